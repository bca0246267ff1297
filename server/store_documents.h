// A store's documents (contracts and similar files) under
// /api/stores/{id}/documents: list, upload as Base64, delete, download.
// At most MAX_DOCUMENTS per store and MAX_DOCUMENT_BYTES each; the bytes
// live in the database beside the name the user gave, made safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_server.h"
#include "server/service_context.h"
#include "server/sqlite_db.h"

namespace lumaro::server {

inline constexpr std::size_t MAX_DOCUMENTS = 5;
inline constexpr std::size_t MAX_DOCUMENT_BYTES = 15 * 1024 * 1024;

// The file name without any directory part, control characters or
// surrounding blanks, cut to 255 bytes on a character boundary; "documento" when nothing is left.
std::string safeFileName(std::string_view name);
// A Content-Disposition value that offers the name as is (RFC 6266) with an
// ASCII fallback for older readers.
std::string attachmentDisposition(std::string_view fileName);

// Stores a document (the name already made safe) and returns its id. The
// documents table must exist (a StoreDocuments was made on the database).
std::string insertStoreDocument(Database& db, const std::string& storeId, const std::string& fileName,
                                const std::string& contentType, std::string_view bytes, const std::string& createdAt);

class StoreDocuments {
 public:
  StoreDocuments(ServiceContext& context);

  // `rest`: the path after ".../documents". The caller checked the user's access.
  HttpReply route(const HttpRequest& request, const std::string& storeId, const std::vector<std::string>& rest);

 private:
  HttpReply list(const std::string& storeId);
  HttpReply create(const HttpRequest& request, const std::string& storeId);
  HttpReply remove(const std::string& storeId, const std::string& documentId);
  HttpReply download(const std::string& storeId, const std::string& documentId);

  ServiceContext& context_;
  Database& db_;
};

}  // namespace lumaro::server
