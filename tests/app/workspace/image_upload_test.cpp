// Pictures shrunk and stored: the files a user may pick (photos, PNGs,
// rotated photos, and the ones that are no picture at all), the upload to
// the real lumaro-service with and without object storage, read back, and
// scripted answers for a failing storage.
#include "app/workspace/image_upload.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>
#include <qcoro/qcoronetworkreply.h>

#include "app/service/api_token_store.h"
#include "app/workspace/workspace_controller.h"
#include "core/protocol/user_error.h"
#include "service/fake_secret_store.h"
#include "support/open_store.h"
#include "support/scripted_service_client.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;

// A picture with some detail, so that its JPEG is not trivially small.
QImage picture(int width, int height, bool alpha = false) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(alpha ? Qt::transparent : Qt::darkCyan);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, Qt::yellow);
  gradient.setColorAt(1, Qt::darkRed);
  painter.setBrush(gradient);
  // The ellipse leaves a margin of one eighth on each side, so with alpha the corners stay
  // transparent: 4000 × 3000 gives a 3000 × 2250 ellipse at (500, 375).
  painter.drawEllipse(QRect(width / 8, height / 8, width * 3 / 4, height * 3 / 4));
  return image;
}

// Encodes in memory through a buffer that writes straight into the returned array. The quality of
// 90 makes JPEG output lossy, so tests compare decoded colours by thresholds and not by equality.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes;
}

// Bitwise CRC-32 as PNG chunks require it: start with all ones, fold in each byte from the low
// end, and invert at the end.
std::uint32_t crc32(const QByteArray& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : data) {
    // The cast matters where char is signed: a byte such as 0x89 would otherwise be sign-extended
    // and disturb the upper 24 bits.
    crc ^= static_cast<std::uint8_t>(byte);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG stores its integers: the shifts run 24, 16, 8, 0, so 300
// (0x012C) becomes 00 00 01 2C.
QByteArray bigEndian(std::uint32_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  return bytes;
}

// A PNG that declares width × height pixels (a valid header, a token of data).
QByteArray declaredPng(std::uint32_t width, std::uint32_t height) {
  // The explicit lengths are needed because the literals contain zero bytes, at which a plain
  // conversion from a C string would stop.
  const QByteArray ihdr = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
  const QByteArray idat = "IDAT" + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  const auto chunk = [](const QByteArray& typed) {
    // A chunk's length counts only its data, so the four type letters are subtracted, while the
    // checksum covers type and data together. The IHDR has 17 typed bytes and declares 13; IEND
    // declares 0.
    return bigEndian(static_cast<std::uint32_t>(typed.size() - 4)) + typed + bigEndian(crc32(typed));
  };
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk(idat) + chunk("IEND");
}

// The JPEG with an EXIF block saying "rotate 90° clockwise to view" (orientation 6)
// and, when given, a thumbnail (a whole JPEG of its own) inside the block.
QByteArray withExifOrientation(const QByteArray& jpeg, const QByteArray& thumbnail = {}) {
  const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2) +
                          QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) +
                          QByteArray("\x00\x00\x00\x00", 4);
  const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff + thumbnail;
  // The segment length includes its own two bytes but not the marker. Without a thumbnail the
  // payload is 6 + 26 = 32 bytes and the length 34, written as 00 22. It is a 16-bit field, so the
  // payload must stay within 65533 bytes, which limits the thumbnail.
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  QByteArray app1("\xFF\xE1", 2);
  app1 += static_cast<char>(length >> 8);
  app1 += static_cast<char>(length & 0xFF);
  // The block goes directly after the two-byte start marker, and the rest of the original JPEG
  // follows unchanged.
  return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

// Test files in a temporary directory that is deleted with this object, so the returned paths are
// valid only while it lives.
class ImageFiles {
 public:
  QString write(const QString& name, const QByteArray& bytes) {
    const auto path = dir_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The file is closed when it goes out of scope on return, which flushes the bytes before a
    // caller can open the path. Writing the same name again replaces the contents.
    file.write(bytes);
    return path;
  }

 private:
  QTemporaryDir dir_;
};

// Uses EXPECT because a function that returns a value cannot contain ASSERT. A failure is recorded
// and decoding goes on; undecodable bytes give a null image, which then misses the expected size
// too.
QImage decodedJpeg(const QByteArray& bytes) {
  EXPECT_TRUE(bytes.startsWith("\xFF\xD8")) << "not a JPEG";
  return QImage::fromData(bytes, "JPEG");
}

TEST(CompressImageFile, PicturesShrinkAndOthersAreRefusedWithTheirTexts) {
  ImageFiles files;
  const auto photo = encoded(picture(4000, 3000), "JPEG");
  // An empty refusal means that the file must compress to the given size; otherwise the size is
  // unused and the text must match exactly.
  struct Case {
    QString path;
    QSize size;            // when compressed
    std::string refusal;   // when refused
  };
  // The longer side is reduced to 256 with the proportions kept: 4000 × 3000 becomes 256 × 192.
  // Smaller pictures are not enlarged, so 100 × 50 stays. Rotation counts before scaling: 400 ×
  // 200 is viewed as 200 × 400 and ends as 128 × 256.
  const Case cases[] = {
      {files.write("photo.jpg", photo), {256, 192}, ""},
      {files.write("tall.jpg", encoded(picture(3000, 4000), "JPEG")), {192, 256}, ""},
      {files.write("logo.png", encoded(picture(300, 300, true), "PNG")), {256, 256}, ""},
      {files.write("small.png", encoded(picture(100, 50), "PNG")), {100, 50}, ""},
      {files.write("rotated.jpg", withExifOrientation(encoded(picture(400, 200), "JPEG"))), {128, 256}, ""},
      // The content decides, not the name.
      {files.write("photo-without-extension", photo), {256, 192}, ""},
      {files.write("notes.jpg", "Lista della spesa: pane, latte\n"), {}, "Seleziona un file immagine valido"},
      {files.write("empty.png", ""), {}, "Seleziona un file immagine valido"},
      {files.write("cut.jpg", photo.left(photo.size() / 2)), {}, "Immagine non valida"},
      // The thumbnail's end inside the EXIF block is not the picture's end.
      {files.write("cut-with-thumbnail.jpg",
                   withExifOrientation(photo, encoded(picture(160, 120), "JPEG")).left(photo.size() / 2)),
       {},
       "Immagine non valida"},
      {files.write("whole-with-thumbnail.jpg", withExifOrientation(photo, encoded(picture(160, 120), "JPEG"))),
       {192, 256},
       ""},
      {files.write("huge.png", declaredPng(100000, 100000)), {}, "Immagine non valida"},
      {files.write("broken.png", declaredPng(40, 40)), {}, "Immagine non valida"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    try {
      const auto compressed = compressImageFile(c.path);
      // Getting here means nothing was thrown, which is wrong for a file that should be refused.
      EXPECT_TRUE(c.refusal.empty()) << "compressed, expected: " << c.refusal;
      EXPECT_EQ(compressed.size, c.size);
      EXPECT_EQ(decodedJpeg(compressed.jpeg).size(), c.size);
      // /9j/ is the Base64 form of FF D8 FF, the bytes with which a JPEG begins.
      EXPECT_TRUE(compressed.dataUrl().startsWith("data:image/jpeg;base64,/9j/"));
      // The prefix up to and including the comma is 23 characters long; what follows must decode
      // to the same bytes.
      EXPECT_EQ(QByteArray::fromBase64(compressed.dataUrl().mid(23).toLatin1()), compressed.jpeg);
    } catch (const protocol::UserError& error) {
      // A good picture that is refused fails here as well, since its expected text is empty.
      EXPECT_EQ(error.what(), c.refusal);
    }
  }
}

TEST(CompressImageFile, TheViewIsTheRotatedOneAndTransparencyIsWhite) {
  ImageFiles files;
  // Left half red, right half blue; the EXIF rotation turns the red half to the top.
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The temporary painter ends with this statement, so the image is no longer being painted on
  // when it is encoded.
  QPainter(&image).fillRect(0, 0, 200, 200, Qt::red);
  const auto rotated = compressImageFile(files.write("r.jpg", withExifOrientation(encoded(image, "JPEG"))));
  const auto seen = decodedJpeg(rotated.jpeg);
  // The result is 128 × 256, so the two points lie on the middle column, 20 rows from the top and
  // 20 from the bottom, well away from the colour border at row 128 where scaling and JPEG blend
  // red and blue.
  EXPECT_GT(qRed(seen.pixel(64, 20)), 200);
  EXPECT_GT(qBlue(seen.pixel(64, 236)), 200);

  QImage clear(50, 50, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const auto white = decodedJpeg(compressImageFile(files.write("clear.png", encoded(clear, "PNG"))).jpeg);
  // JPEG has no alpha, and Qt::transparent is black underneath, so merely dropping the alpha would
  // give a gray value near 0 here.
  EXPECT_GT(qGray(white.pixel(25, 25)), 245);
}

// Uploads to the real service, read back from the address it answers.
class ImageUploadTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter chooses the storage: true starts the service with its defaults, false without
  // object storage. The service and the network come before the operator, which is built from
  // both.
  testing::RunningService service{GetParam() ? QStringList{} : QStringList{"--no-object-storage"}};
  QNetworkAccessManager network;
  testing::Operator owner{network, service.apiBase(), testing::DEMO_OWNER};
  ImageFiles files;

  QImage fetched(const QString& publicUrl) {
    // The service may answer an address relative to itself or an absolute one; only the relative
    // one is resolved against the API base.
    const QUrl url = QUrl(publicUrl).isRelative() ? service.apiBase().resolved(QUrl(publicUrl)) : QUrl(publicUrl);
    // The coroutine takes what it needs as parameters, which live in its own frame, and not as
    // captures, which would live in the lambda object.
    auto reading = [](QNetworkAccessManager& net, QUrl address) -> QCoro::Task<QByteArray> {
      // The reply is owned here and deleted when the coroutine ends, after readAll() has taken its
      // bytes.
      std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(address)));
      co_await qCoro(reply.get()).waitForFinished();
      co_return reply->readAll();
    };
    return decodedJpeg(awaitTask(reading(network, url)));
  }
};

TEST_P(ImageUploadTest, APhotoAndALogoAreStoredSmall) {
  const auto storeId = owner.storeId();
  const auto photo = files.write("photo.jpg", encoded(picture(4000, 3000), "JPEG"));
  const auto url = awaitTask(uploadCompressedImage(owner.client.api, network, photo, service::MediaKind::product, storeId));
  // Later steps fetch this address, so an empty one ends the test here.
  ASSERT_FALSE(url.isEmpty());
  EXPECT_EQ(fetched(url).size(), QSize(256, 192));

  const auto logo = files.write("logo.png", encoded(picture(300, 300, true), "PNG"));
  const auto logoUrl =
      awaitTask(uploadCompressedImage(owner.client.api, network, logo, service::MediaKind::storeAvatar, storeId));
  EXPECT_EQ(fetched(logoUrl).size(), QSize(256, 256));
}

TEST_P(ImageUploadTest, TheProductDialogTakesTheUploadedAddress) {
  testing::OpenStore store(owner);
  WorkspaceController controller(*store);
  auto& dialog = *controller.addProductDialog();
  dialog.openAdd(QString::fromStdString(store->snapshot()->productsByReparto->entries().back().first), false);
  auto& uploader = *dialog.imageUploader();

  // A refused file: nothing changes, nothing is shown.
  dialog.chooseImageFile(QUrl::fromLocalFile(files.write("notes.jpg", "testo")));
  EXPECT_TRUE(testing::waitUntil([&] { return !uploader.busy(); }));
  EXPECT_FALSE(dialog.hasImage());

  dialog.chooseImageFile(QUrl::fromLocalFile(files.write("p.jpg", encoded(picture(1200, 900), "JPEG"))));
  EXPECT_TRUE(uploader.busy());
  // A second file while the first uploads is ignored.
  dialog.chooseImageFile(QUrl::fromLocalFile(files.write("q.png", encoded(picture(30, 30), "PNG"))));
  // The busy flag must already be down once the image is set, which the next line checks without
  // waiting again.
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.hasImage(); }));
  EXPECT_FALSE(uploader.busy());
  // The size tells which file won: 1200 × 900 shrinks to 256 × 192, while the ignored second file
  // would have stayed 30 × 30.
  EXPECT_EQ(fetched(dialog.image()).size(), QSize(256, 192));
}

INSTANTIATE_TEST_SUITE_P(Storage, ImageUploadTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ObjectStorage" : "ServiceStorage"; });

// What a well-behaved service never answers.
class ScriptedImageUploadTest : public ::testing::Test, protected testing::ScriptedServiceClient {
 protected:
  ImageFiles files;
  // Written through files, which must therefore be declared first.
  QString photo = files.write("photo.jpg", encoded(picture(800, 600), "JPEG"));

  // Turns the outcome into text for comparison; a successful upload yields "no failure", so it
  // cannot pass for an expected error.
  std::string failureOf(QString path) {
    try {
      awaitTask(uploadCompressedImage(api, network, path, service::MediaKind::product, QString("s1")));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }
};

TEST_F(ScriptedImageUploadTest, AFailingStoragePutIsReported) {
  // The presigned address points back at the same responder, so both the presign request and the
  // PUT are recorded in one list.
  const auto put = responder.baseUrl().toString() + "/bucket/obj-1";
  responder.answer("/api/media/presign",
                   {200, "application/json", R"({"uploadUrl":")" + put.toUtf8() + R"(","publicUrl":"x"})"});
  responder.answer("/bucket/obj-1", {500, "text/plain", "broken"});
  EXPECT_EQ(failureOf(photo), "Caricamento immagine fallito (storage)");
  // Must stop the test on a mismatch, because the next lines index the second request.
  ASSERT_EQ(responder.requests().size(), 2);
  EXPECT_EQ(responder.requests()[1].method, "PUT");
  EXPECT_EQ(responder.requests()[1].headers.value("content-type"), "image/jpeg");
  // The PUT goes to a storage address and not to the service's API, so it must carry no
  // authorization header.
  EXPECT_FALSE(responder.requests()[1].headers.contains("authorization"));
  EXPECT_EQ(decodedJpeg(responder.requests()[1].body).size(), QSize(256, 192));
}

TEST_F(ScriptedImageUploadTest, WithoutObjectStorageThePictureGoesToTheService) {
  // A 503 to the presign request does not fail the upload: the picture is then posted to the
  // service's own endpoint, and the address it answers is returned.
  responder.answer("/api/media/presign", {503, "application/json", R"({"error":"Object storage non configurato"})"});
  responder.answer("/api/media/local", {200, "application/json", R"({"publicUrl":"https://cdn.example/p.jpg"})"});
  EXPECT_EQ(awaitTask(uploadCompressedImage(api, network, photo, service::MediaKind::product, QString("s1"))),
            "https://cdn.example/p.jpg");
  const auto body = responder.requests().last().body;
  EXPECT_TRUE(body.contains(R"("kind":"product")"));
  EXPECT_TRUE(body.contains(R"("storeId":"s1")"));
  // The field holds the bare Base64 of the JPEG, without the data URL prefix.
  EXPECT_TRUE(body.contains(R"("dataBase64":"/9j/)"));
}

TEST_F(ScriptedImageUploadTest, NothingIsSentForARefusedFile) {
  EXPECT_EQ(failureOf(files.write("notes.jpg", "testo")), "Seleziona un file immagine valido");
  EXPECT_EQ(failureOf(files.write("huge.png", declaredPng(100000, 100000))), "Immagine non valida");
  // The file is checked and compressed before the presign request, so a refusal leaves the service
  // untouched.
  EXPECT_TRUE(responder.requests().isEmpty());
}

}  // namespace
}  // namespace lumaro::app::workspace
