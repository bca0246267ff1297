/*
 * Keeps the files attached to a store in a table of their own and serves them over HTTP. route()
 * picks the action from the method and the path segments left over, and each action works on rows
 * of the given store. An upload is checked and decoded, its name and type are reduced to harmless
 * forms, and it is inserted within the per-store limit; a download sends the stored bytes back as
 * an attachment built from those same two fields.
 */
#include "server/store_documents.h"

#include <boost/beast/http/field.hpp>
#include <cctype>

#include "core/protocol/iso8601.h"
#include "server/base64.h"
#include "server/credentials.h"
#include "server/http_json.h"
#include "server/service_data.h"
#include "server/service_texts.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

// Run at each construction, hence IF NOT EXISTS. Deleting a store deletes its documents through
// the cascade, which relies on the foreign_keys setting of the connection.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS store_documents (
  id TEXT PRIMARY KEY,
  store_id TEXT NOT NULL REFERENCES stores(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  created_at TEXT NOT NULL,
  bytes BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS store_documents_store ON store_documents(store_id);
)sql";

constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
constexpr std::string_view DEFAULT_CONTENT_TYPE = "application/octet-stream";

// "type/subtype" of token characters only, so a stored type cannot carry parameters or header breaks.
std::string safeContentType(const std::optional<std::string>& given) {
  // The cast matters: isalnum() is undefined for negative values, which a plain char above 0x7f
  // can have.
  const auto isToken = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
  };
  if (!given) return std::string(DEFAULT_CONTENT_TYPE);
  const auto type = trimmed(*given);
  const auto slash = type.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == type.size() || type.size() > 127) {
    return std::string(DEFAULT_CONTENT_TYPE);
  }
  for (std::size_t i = 0; i < type.size(); ++i) {
    // A second slash is no token character either. "text/plain; charset=utf-8" falls back to the
    // default at its semicolon, while "text/plain" is kept.
    if (i != slash && !isToken(type[i])) return std::string(DEFAULT_CONTENT_TYPE);
  }
  return type;
}

json::object documentJson(const Statement& row) {
  // Reads by position, so the query in list() must select id, file_name and created_at in this
  // order.
  return {{"id", row.text(0)}, {"fileName", row.text(1)}, {"createdAt", row.text(2)}};
}

}  // namespace

std::string safeFileName(std::string_view name) {
  // Both separators count, whatever system the name comes from: "C:\docs\menu.pdf" becomes
  // "menu.pdf".
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string clean;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Drops control characters, line breaks among them, but keeps bytes from 0x80 up, so accented
    // UTF-8 names survive.
    if (byte >= 0x20 && byte != 0x7f) clean += c;
  }
  clean = trimmed(clean);
  if (clean.size() > MAX_FILE_NAME_BYTES) {
    // The limit is in bytes, so a cut could split a UTF-8 character. The loop steps back over
    // continuation bytes: if a two-byte character fills bytes 254 and 255, the cut moves to 254
    // and the character goes whole.
    std::size_t cut = MAX_FILE_NAME_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
  }
  if (clean.empty() || clean == "." || clean == "..") return "documento";
  return clean;
}

// Gives the name twice: in plain ASCII for clients that know just `filename`, and percent-encoded
// UTF-8 for the rest. "menù.pdf" becomes "men__.pdf" and "men%C3%B9.pdf", since its accented
// letter takes two bytes.
std::string attachmentDisposition(std::string_view fileName) {
  std::string ascii;
  std::string encoded;
  constexpr char HEX[] = "0123456789ABCDEF";
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = std::isalnum(byte) || std::string_view("-._~").find(c) != std::string_view::npos;
    // A quote or backslash would end or alter the quoted string, so each becomes an underscore.
    ascii += byte < 0x80 && byte >= 0x20 && c != '"' && c != '\\' ? c : '_';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += HEX[byte >> 4];
      encoded += HEX[byte & 0x0F];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

// Stores what it is given: the name, type, size and document limit are for the caller to check, as
// create() does.
std::string insertStoreDocument(Database& db, const std::string& storeId, const std::string& fileName,
                                const std::string& contentType, std::string_view bytes, const std::string& createdAt) {
  const auto id = newUuid();
  auto insert = db.prepare(
      "INSERT INTO store_documents (id, store_id, file_name, content_type, created_at, bytes) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.bind(1, id).bind(2, storeId).bind(3, fileName).bind(4, contentType).bind(5, createdAt).bindBlob(6, bytes);
  insert.run();
  return id;
}

StoreDocuments::StoreDocuments(ServiceContext& context) : context_(context), db_(context.data.db()) { db_.exec(SCHEMA); }

HttpReply StoreDocuments::route(const HttpRequest& request, const std::string& storeId,
                                const std::vector<std::string>& rest) {
  const auto method = request.method();
  if (rest.empty()) {
    if (method == http::verb::get) return list(storeId);
    if (method == http::verb::post) return create(request, storeId);
    // Names the methods this path does accept, as a 405 answer must.
    return methodNotAllowed("GET, POST");
  }
  if (rest.size() == 1) return method == http::verb::delete_ ? remove(storeId, rest[0]) : methodNotAllowed("DELETE");
  if (rest.size() == 2 && rest[1] == "file") {
    return method == http::verb::get ? download(storeId, rest[0]) : methodNotAllowed("GET");
  }
  return errorReply(http::status::not_found, texts::NOT_FOUND);
}

HttpReply StoreDocuments::list(const std::string& storeId) {
  // Documents created at the same instant fall back to rowid, newest first. The bytes are not
  // selected, so a long list stays light.
  auto query = db_.prepare(
      "SELECT id, file_name, created_at FROM store_documents WHERE store_id = ?1 ORDER BY created_at DESC, rowid DESC");
  query.bind(1, storeId);
  json::array documents;
  while (query.step()) documents.push_back(documentJson(query));
  return jsonReply(http::status::ok, {{"documents", std::move(documents)}});
}

HttpReply StoreDocuments::create(const HttpRequest& request, const std::string& storeId) {
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto& object = std::get<json::object>(body);
  const auto name = stringMember(object, "fileName");
  if (!name || trimmed(*name).empty()) return errorReply(http::status::bad_request, texts::DOCUMENT_NAME_MISSING);
  const auto encoded = stringMember(object, "fileBase64");
  if (!encoded) return errorReply(http::status::bad_request, texts::DOCUMENT_NOT_BASE64);
  // Refused by its length before anything is decoded.
  if (encoded->size() > (MAX_DOCUMENT_BYTES + 2) / 3 * 4 + 2) {
    return errorReply(http::status::payload_too_large, texts::DOCUMENT_TOO_LARGE);
  }
  const auto bytes = decodeBase64(*encoded);
  if (!bytes) return errorReply(http::status::bad_request, texts::DOCUMENT_NOT_BASE64);
  // The length check above is rough, so the exact size is tested too. If the limit were 10 bytes,
  // it would let 18 characters through, because 10 bytes take 16; yet 16 characters can also hold
  // 12 bytes.
  if (bytes->size() > MAX_DOCUMENT_BYTES) return errorReply(http::status::payload_too_large, texts::DOCUMENT_TOO_LARGE);

  // A name such as "docs/" passes the check for emptiness but has nothing after the slash, and is
  // stored as "documento".
  const auto fileName = safeFileName(*name);
  const auto createdAt = protocol::formatIso8601(context_.nowMs());
  // Counting and inserting share one write transaction, so another connection cannot add a
  // document between them and exceed the limit. Decoding is already done, which keeps the lock
  // short; the early return below rolls back.
  Database::Transaction transaction(db_);
  auto count = db_.prepare("SELECT COUNT(*) FROM store_documents WHERE store_id = ?1");
  count.bind(1, storeId);
  // COUNT(*) yields a row even for a store without documents, so the result of step() needs no
  // check.
  count.step();
  if (static_cast<std::size_t>(count.integer(0)) >= MAX_DOCUMENTS) {
    return errorReply(http::status::conflict, texts::TOO_MANY_DOCUMENTS);
  }
  const auto id =
      insertStoreDocument(db_, storeId, fileName, safeContentType(stringMember(object, "contentType")), *bytes, createdAt);
  transaction.commit();
  // Answers with the cleaned name, which may differ from the one sent.
  return jsonReply(http::status::created,
                   {{"document", {{"id", id}, {"fileName", fileName}, {"createdAt", createdAt}}}});
}

HttpReply StoreDocuments::remove(const std::string& storeId, const std::string& documentId) {
  // Matching the store as well means that another store's document id is answered as not found and
  // deletes nothing.
  auto remove = db_.prepare("DELETE FROM store_documents WHERE id = ?1 AND store_id = ?2");
  remove.bind(1, documentId).bind(2, storeId);
  remove.run();
  if (db_.changes() == 0) return errorReply(http::status::not_found, texts::DOCUMENT_NOT_FOUND);
  return jsonReply(http::status::ok, {{"ok", true}});
}

HttpReply StoreDocuments::download(const std::string& storeId, const std::string& documentId) {
  auto query = db_.prepare("SELECT file_name, content_type, bytes FROM store_documents WHERE id = ?1 AND store_id = ?2");
  query.bind(1, documentId).bind(2, storeId);
  if (!query.step()) return errorReply(http::status::not_found, texts::DOCUMENT_NOT_FOUND);
  // 11 is how Beast writes HTTP/1.1.
  HttpReply reply{HttpResponse{http::status::ok, 11}, {}};
  reply.response.set(http::field::content_type, query.text(1));
  reply.response.set(http::field::content_disposition, attachmentDisposition(query.text(0)));
  // Keeps browsers from guessing another type from the content than the one stored.
  reply.response.set("X-Content-Type-Options", "nosniff");
  reply.response.set(http::field::cache_control, "no-store");
  // The row can be read until `query` is stepped again or destroyed, so the bytes are copied into
  // the body here.
  reply.response.body() = query.blob(2);
  return reply;
}

}  // namespace lumaro::server
