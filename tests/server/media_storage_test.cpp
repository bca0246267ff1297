/*
 * Drives the image endpoints of a running service over HTTP: an owner asks for a presigned upload
 * URL, a client without a login sends the bytes there, and the public URL then serves them. The
 * fixture gives the service a clock the test can move, so a URL expires without waiting. Each test
 * calls start() first, with or without object storage, because the helpers need the port and store
 * id it sets. A small synthetic JPEG is the accepted sample, and damaged variants check that the
 * contents are examined, not just the declared type.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json/object.hpp>

#include "server/media_storage.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

constexpr std::int64_t START_MS = 1'765'900'000'000;
// The marker structure of a baseline JPEG of the given frame header (the
// scan's data is not decoded by the service, so filler stands for it).
std::string jpeg(std::string_view frame = std::string_view("\x08\x00\x10\x00\x20\x01\x01\x11\x00", 9),
                 std::string_view tail = "\xFF\xD9") {
  // A segment's length field counts its own two bytes but not the marker: a 14-byte body gives 16,
  // written high byte first as 00 10.
  const auto segment = [](char marker, std::string_view body) {
    const auto length = body.size() + 2;
    return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + std::string(body);
  };
  // Literals holding NUL bytes get an explicit size, since a bare const char* would end at the
  // first one. The default image comes to 2 + 18 + 69 + 13 + 10 + 1000 + 2 = 1114 bytes.
  return std::string("\xFF\xD8", 2) + segment('\xE0', std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
         segment('\xDB', std::string(65, '\x01')) + segment('\xC0', frame) +
         segment('\xDA', std::string("\x01\x01\x00\x00\x3F\x00", 6)) + std::string(1000, 'j') + std::string(tail);
}
const std::string JPEG = jpeg();


class MediaTest : public ::testing::Test {
 protected:
  // Declared before the service so that it is destroyed after it: members go in reverse order, and
  // the service uses this directory until then.
  TempDir dir;
  // Shared with the service's nowMs callback, which holds its own copy of the pointer; atomic
  // because a test moves the time while the service is running.
  std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(START_MS);
  std::unique_ptr<RunningService> service;
  std::unique_ptr<Client> owner;
  std::string storeId;

  void start(bool objectStorage) {
    service = std::make_unique<RunningService>(
        dir.path(), ServiceConfig{.databasePath = {}, .nowMs = [clock = clock] { return clock->load(); },
                                  .objectStorage = objectStorage});
    owner = std::make_unique<Client>(service->port());
    signInDemoOwner(*service, *owner, START_MS);
    storeId = storeIdIn(*owner, "Milano");
  }

  // The length is only what the client declares, so a test can announce a size it never uploads.
  json::value request(std::string_view kind, std::int64_t length, std::string_view type = "image/jpeg") {
    return {{"kind", kind}, {"storeId", storeId}, {"contentType", type}, {"contentLength", length}};
  }

  // The path and query of a URL the service handed out.
  std::string target(const std::string& url) {
    const auto prefix = "http://127.0.0.1:" + std::to_string(service->port());
    EXPECT_TRUE(url.starts_with(prefix)) << url;
    return url.substr(prefix.size());
  }

  // Uses a new Client without the owner's login: the signed URL alone has to authorise the upload.
  Answer put(const std::string& uploadUrl, const std::string& bytes, const char* type = "image/jpeg") {
    Client storage(service->port());
    return storage.sendTo(http::verb::put, target(uploadUrl), bytes, {{"Content-Type", type}});
  }

  Answer fetch(const std::string& publicUrl) {
    Client anyone(service->port());
    return anyone.sendTo(http::verb::get, target(publicUrl), std::nullopt, {});
  }
};

TEST_F(MediaTest, PresignUploadAndPublicRead) {
  start(true);
  const auto presigned = owner->send(http::verb::post, "/media/presign", request("product", JPEG.size()));
  ASSERT_EQ(presigned.status, 200) << presigned.text;
  const auto uploadUrl = presigned.str("uploadUrl");
  const auto publicUrl = presigned.str("publicUrl");
  EXPECT_NE(uploadUrl, publicUrl);
  EXPECT_EQ(fetch(publicUrl).status, 404);

  // A changed signature, length or object is refused; a PNG too.
  auto tampered = uploadUrl;
  // Picks a character that surely differs from the present one; a fixed '0' could leave the
  // signature unchanged.
  tampered.back() = tampered.back() == '0' ? '1' : '0';
  EXPECT_EQ(put(tampered, JPEG).status, 403);
  auto longer = uploadUrl;
  // Skips the seven characters of "length=" and overwrites the first digit; the image has 1114
  // bytes, so 9 is a real change.
  longer.replace(longer.find("length=") + 7, 1, "9");
  EXPECT_EQ(put(longer, JPEG).status, 403);
  EXPECT_EQ(put(uploadUrl, "\x89PNG\r\n", "image/png").status, 415);
  // The declared type is acceptable this time, so the bytes themselves have to cause the 415.
  EXPECT_EQ(put(uploadUrl, "\x89PNG\r\n").status, 415);
  EXPECT_EQ(put(uploadUrl, JPEG + "more").status, 413);
  // Exactly as long as declared and with a JPEG's first three bytes, so only the missing marker
  // structure is left to refuse.
  EXPECT_EQ(put(uploadUrl, std::string("\xFF\xD8\xFF", 3) + std::string(JPEG.size() - 3, 'x')).status, 415);

  // The same URL still works after the refusals above: a failed attempt does not use it up.
  ASSERT_EQ(put(uploadUrl, JPEG).status, 200);
  const auto image = fetch(publicUrl);
  ASSERT_EQ(image.status, 200);
  EXPECT_EQ(image.text, JPEG);
  EXPECT_EQ(image.headers.at("Content-Type"), "image/jpeg");

  // An expired URL is refused.
  const auto later = owner->send(http::verb::post, "/media/presign", request("user_avatar", JPEG.size()));
  // One millisecond past the lifetime of a URL issued at START_MS. It is a fresh URL, so an
  // earlier upload cannot explain the 403.
  clock->store(START_MS + UPLOAD_URL_LIFETIME_MS + 1);
  EXPECT_EQ(put(later.str("uploadUrl"), JPEG).status, 403);
}

TEST_F(MediaTest, PresignRefusesWhatTheStorageWouldNotKeep) {
  start(true);
  // Zero bytes get the same answer as one byte too many. The last row leaves out storeId, which is
  // reported as a store not found.
  const std::vector<std::tuple<json::value, int, std::string>> cases{
      {request("product", MAX_IMAGE_BYTES + 1), 413, "Immagine troppo grande (massimo 400 KB)"},
      {request("product", 0), 413, "Immagine troppo grande (massimo 400 KB)"},
      {request("product", 10, "image/png"), 415, "Sono accettate solo immagini JPEG"},
      {request("banner", 10), 400, "Tipo di immagine non valido"},
      {json::value{{"kind", "store_avatar"}, {"contentType", "image/jpeg"}, {"contentLength", 10}}, 404,
       "Negozio non trovato"}};
  for (const auto& [body, status, message] : cases) {
    const auto answer = owner->send(http::verb::post, "/media/presign", body);
    EXPECT_EQ(answer.status, status) << json::serialize(body);
    EXPECT_EQ(answer.str("error"), message) << json::serialize(body);
  }
  Client stranger(service->port());
  EXPECT_EQ(stranger.send(http::verb::post, "/media/presign", request("product", 10)).status, 401);
}

TEST_F(MediaTest, WithoutObjectStorageTheLocalUploadStillWorks) {
  start(false);
  const auto presigned = owner->send(http::verb::post, "/media/presign", request("product", JPEG.size()));
  EXPECT_EQ(presigned.status, 503);
  EXPECT_EQ(presigned.str("error"), "Object storage non configurato");

  json::value local{{"kind", "product"}, {"storeId", storeId}, {"contentType", "image/jpeg"}, {"dataBase64", toBase64(JPEG)}};
  const auto stored = owner->send(http::verb::post, "/media/local", local);
  ASSERT_EQ(stored.status, 200) << stored.text;
  EXPECT_EQ(fetch(stored.str("publicUrl")).text, JPEG);

  local.as_object()["dataBase64"] = "iVBORw0KGgo=";  // a PNG header
  EXPECT_EQ(owner->send(http::verb::post, "/media/local", local).status, 415);
  // Files that only begin like a JPEG.
  const std::string zeroWidth("\x08\x00\x10\x00\x00\x01\x01\x11\x00", 9);
  const std::string twoComponents("\x08\x00\x10\x00\x20\x02\x01\x11\x00\x02\x11\x00", 12);
  // Each input breaks one thing: no segments after the first bytes, a zero in the frame header, a
  // second component, no end marker, a cut inside the second segment (2 + 18 bytes are whole, 10
  // more are not), and a segment length running far past the end.
  for (const auto& bytes : {std::string("\xFF\xD8\xFF", 3) + "<html><script>alert(1)</script></html>",
                            jpeg(zeroWidth), jpeg(twoComponents), jpeg(std::string_view("\x08\x00\x10\x00\x20\x01\x01\x11\x00", 9), ""),
                            JPEG.substr(0, 30), std::string("\xFF\xD8\xFF\xC0\xFF\xFF", 6)}) {
    local.as_object()["dataBase64"] = toBase64(bytes);
    const auto refused = owner->send(http::verb::post, "/media/local", local);
    EXPECT_EQ(refused.status, 415) << toBase64(bytes);
    EXPECT_EQ(refused.body.is_object() ? refused.str("error") : "", "Sono accettate solo immagini JPEG");
  }
  // Text that is not base64 is a malformed request (400), unlike decodable bytes that are no JPEG
  // (415).
  local.as_object()["dataBase64"] = "***";
  EXPECT_EQ(owner->send(http::verb::post, "/media/local", local).status, 400);
  // Four characters decode to three bytes. MAX_IMAGE_BYTES / 3 drops at most 2 bytes in rounding
  // and the two extra groups add 6, so the result is at least 4 bytes over the limit. It is no
  // JPEG either, yet the size decides the answer.
  local.as_object()["dataBase64"] = std::string((MAX_IMAGE_BYTES / 3 + 2) * 4, 'A');
  EXPECT_EQ(owner->send(http::verb::post, "/media/local", local).status, 413);
}

}  // namespace
}  // namespace lumaro::server
