/*
 * Checks how documents attached to a store are named, stored, served and limited. The first test
 * calls the naming functions directly; the others go through HTTP as the demo owner, with the
 * fixture's upload() sending the bytes as Base64 inside JSON to the Firenze store. Further stores
 * are used where a test needs an empty list or must show that ids do not cross from one store to
 * another.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include "server/store_documents.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

TEST(DocumentNames, NamesAreMadeSafeForStorageAndHeaders) {
  // Only the part after the last slash or backslash is kept, line breaks are removed and outer
  // spaces trimmed. A name with nothing usable left, such as "..", becomes "documento".
  const std::vector<std::pair<std::string, std::string>> names{
      {"contratto.pdf", "contratto.pdf"},     {"../../etc/passwd", "passwd"},   {"C:\\tmp\\a b.docx", "a b.docx"},
      {"  riga\r\nrotta.pdf ", "rigarotta.pdf"}, {"..", "documento"},           {"", "documento"},
      {"perché.pdf", "perché.pdf"}};
  for (const auto& [given, expected] : names) EXPECT_EQ(safeFileName(given), expected) << given;
  // The accented letter takes two bytes, making 256 in all. Keeping only its first byte would
  // leave invalid UTF-8, so the whole letter goes and 254 bytes remain.
  const auto longName = std::string(254, 'a') + "é";  // the cut falls inside the accented letter
  EXPECT_EQ(safeFileName(longName), std::string(254, 'a'));

  // The plain filename gets one underscore for each byte outside ASCII and for each quote, so "é"
  // turns into two. The filename* form carries the exact name, percent-encoded as UTF-8.
  EXPECT_EQ(attachmentDisposition("perché \"x\".pdf"),
            "attachment; filename=\"perch__ _x_.pdf\"; filename*=UTF-8''perch%C3%A9%20%22x%22.pdf");
}

class StoreDocumentsTest : public ::testing::Test {
 protected:
  TempDir dir;
  RunningService service{dir.path()};
  Client owner{service.port()};
  std::string storeId;
  std::string path;

  void SetUp() override {
    signInDemoOwner(service, owner);
    storeId = storeIdIn(owner, "Firenze");
    path = "/stores/" + storeId + "/documents";
  }

  Answer upload(const std::string& name, std::string_view bytes, const char* type = "application/pdf") {
    return owner.send(http::verb::post, path,
                      json::value{{"fileName", name}, {"contentType", type}, {"fileBase64", toBase64(bytes)}});
  }
};

TEST_F(StoreDocumentsTest, UploadListDownloadAndDelete) {
  EXPECT_TRUE(owner.send(http::verb::get, path)["documents"].as_array().empty());
  // The explicit length is needed because of the embedded NUL: built from the bare literal, the
  // string would stop after 8 bytes. The 19 bytes are the literal's 18 characters and its closing
  // NUL.
  const std::string bytes("%PDF-1.4\0\x01\xff binary", 19);
  const auto created = upload("Contratto è firmato.pdf", bytes);
  ASSERT_EQ(created.status, 201) << created.text;
  const auto& document = created["document"].as_object();
  EXPECT_EQ(document.at("fileName"), "Contratto è firmato.pdf");
  EXPECT_TRUE(document.at("createdAt").is_string());
  const auto id = std::string(document.at("id").as_string());

  // A content type that is no type at all is accepted at upload; the line break in it must not
  // reach the response headers, and the download below answers with application/octet-stream.
  const auto second = upload("listino.xlsx", "x", "not a type\r\nX-Injected: 1");
  ASSERT_EQ(second.status, 201);
  const auto listed = owner.send(http::verb::get, path)["documents"].as_array();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].at("fileName"), "listino.xlsx");  // newest first

  const auto file = owner.send(http::verb::get, path + "/" + id + "/file");
  ASSERT_EQ(file.status, 200);
  // The bytes come back unchanged after Base64, storage and download, NUL and 0xff included.
  EXPECT_EQ(file.text, bytes);
  EXPECT_EQ(file.headers.at("Content-Type"), "application/pdf");
  EXPECT_EQ(file.headers.at("Content-Disposition"),
            "attachment; filename=\"Contratto __ firmato.pdf\"; filename*=UTF-8''Contratto%20%C3%A8%20firmato.pdf");
  const auto other = owner.send(http::verb::get, path + "/" + std::string(second["document"].at("id").as_string()) + "/file");
  EXPECT_EQ(other.headers.at("Content-Type"), "application/octet-stream");

  EXPECT_EQ(owner.send(http::verb::delete_, path + "/" + id).status, 200);
  // Deleting is not idempotent in its answer: the second request finds nothing and gets 404.
  EXPECT_EQ(owner.send(http::verb::delete_, path + "/" + id).status, 404);
  EXPECT_EQ(owner.send(http::verb::get, path + "/" + id + "/file").status, 404);
  EXPECT_EQ(owner.send(http::verb::get, path)["documents"].as_array().size(), 1u);

  // Another store's documents are not reachable through this one.
  const auto otherPath = "/stores/" + storeIdIn(owner, "Bologna") + "/documents";
  const auto secondId = std::string(second["document"].at("id").as_string());
  // The owner can open both stores, so the 404 comes from looking the id up within the store named
  // in the path, not from missing access.
  EXPECT_EQ(owner.send(http::verb::get, otherPath + "/" + secondId + "/file").status, 404);
  EXPECT_EQ(owner.send(http::verb::delete_, otherPath + "/" + secondId).status, 404);
}

TEST_F(StoreDocumentsTest, LimitsAndBadUploadsAreRefusedWithTheirMessages) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(upload("doc" + std::to_string(i) + ".pdf", "x").status, 201);
  const auto sixth = upload("sesto.pdf", "x");
  EXPECT_EQ(sixth.status, 409);
  EXPECT_EQ(sixth.str("error"), "Puoi caricare al massimo 5 documenti");
  EXPECT_EQ(owner.send(http::verb::get, path)["documents"].as_array().size(), 5u);

  // Firenze now holds its five documents, so the remaining cases use a store with room, where the
  // count limit cannot hide the error under test.
  const auto otherPath = "/stores/" + storeIdIn(owner, "Torino") + "/documents";
  const auto send = [&](const json::value& body) { return owner.send(http::verb::post, otherPath, body); };
  // One byte over the limit is refused with 413, while exactly MAX_DOCUMENT_BYTES passes below.
  // The limit applies to the decoded bytes, not to the longer Base64 text.
  const auto tooLarge = send(json::value{{"fileName", "grande.pdf"}, {"fileBase64", toBase64(std::string(MAX_DOCUMENT_BYTES + 1, 'a'))}});
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_EQ(tooLarge.str("error"), "Il file supera i 15 MB");
  EXPECT_EQ(send(json::value{{"fileName", "giusto.pdf"}, {"fileBase64", toBase64(std::string(MAX_DOCUMENT_BYTES, 'a'))}}).status,
            201);
  // Missing content gets the same message as broken Base64, and a name of spaces only counts as
  // missing.
  const std::vector<std::pair<json::value, std::string>> bad{
      {json::value{{"fileName", "a.pdf"}, {"fileBase64", "non base64!"}}, "File non valido: il contenuto non è in Base64"},
      {json::value{{"fileName", "a.pdf"}}, "File non valido: il contenuto non è in Base64"},
      {json::value{{"fileName", "  "}, {"fileBase64", "eA=="}}, "Nome del file mancante"},
      {json::value{{"fileBase64", "eA=="}}, "Nome del file mancante"}};
  for (const auto& [body, message] : bad) {
    const auto answer = send(body);
    EXPECT_EQ(answer.status, 400) << json::serialize(body);
    EXPECT_EQ(answer.str("error"), message) << json::serialize(body);
  }
  // Only the file of exactly the maximum size was stored; none of the refused uploads left an
  // entry.
  EXPECT_EQ(owner.send(http::verb::get, otherPath)["documents"].as_array().size(), 1u);
}

}  // namespace
}  // namespace lumaro::server
