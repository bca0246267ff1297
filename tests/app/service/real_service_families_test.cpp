// The client's calls beyond accounts and snapshots, against the real
// lumaro-service: registration, password, profile and deletion, the store's
// profile, station jobs, the integration token with pushed prices and their
// review, documents, images, address search and design previews. With
// real_service_test.cpp (accounts, snapshots, batches, the event stream)
// every call of the protocol runs here against the service as it answers;
// protocol_calls_test.cpp runs them again against the other forms a service
// may answer in.
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <functional>
#include <gtest/gtest.h>

#include "app/service/account_api.h"
#include "app/service/account_state.h"
#include "app/service/design_previews.h"
#include "app/service/documents_api.h"
#include "app/service/integration_api.h"
#include "app/service/media_api.h"
#include "app/service/places_api.h"
#include "app/service/station_api.h"
#include "app/service/store_api.h"
#include "app/store/store_data_provider.h"
#include "core/protocol/api_error.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::service {
namespace {

using testing::awaitTask;
using testing::waitUntil;

constexpr char MILANO[] = "Marelo Market Milano";  // Base Station online, six prices queued
constexpr char TORINO[] = "Marelo Market Torino";  // Base Station offline

// A small real JPEG: the service reads an image's header before it keeps it.
QByteArray tinyJpeg() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG")) throw std::runtime_error("no JPEG writer");
  return bytes;
}

class RealServiceFamiliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service = std::make_unique<testing::RunningService>(QStringList{"--station-step-ms", "20"});
  }
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;

  QNetworkAccessManager network;
  AppLog log;
  QTemporaryDir dir;
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  QSettingsLocalSettings settings{qsettings};
  testing::ServiceClient owner{network, service->apiBase()};
  AccountState account{owner.api, settings, log, "/"};
  OwnedTasks lasting{log};

  void SetUp() override {
    awaitTask(account.signIn(testing::DEMO_OWNER, testing::DEMO_PASSWORD));
    ASSERT_TRUE(account.isAuthenticated());
  }
  QString storeId(const char* name) const {
    for (const auto& store : account.stores()) {
      if (store.name == name) return QString::fromStdString(store.id);
    }
    throw std::runtime_error(std::string("missing demo store ") + name);
  }
  protocol::StationJob finishedJob(const QString& store, const QString& jobId) {
    protocol::StationJob job;
    EXPECT_TRUE(waitUntil([&] {
      job = awaitTask(apiGetStationJob(owner.api, store, jobId));
      return job.status != "running";
    }));
    return job;
  }
  struct Pushed {
    int status = 0;
    QByteArray body;
  };
  // A request to the inbound integration API, outside /api, as an outside system sends it.
  Pushed pushPrices(const QString& store, const QString& token, const QByteArray& body) {
    QNetworkRequest request(QUrl("http://" + service->address() + "/v1/integration/stores/" + store + "/prices"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Lumaro-Key", token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  }
};

TEST_F(RealServiceFamiliesTest, RegistrationPasswordChangeAndProfile) {
  testing::ServiceClient newcomer{network, service->apiBase()};
  AccountState state{newcomer.api, settings, log, "/"};
  awaitTask(state.signUp("una-password-lunga", "Anna Bianchi", "3331234567", "Bottega Anna"));
  ASSERT_TRUE(state.isAuthenticated()) << state.errorText().toStdString();
  EXPECT_EQ(state.user()->name, "Anna Bianchi");

  awaitTask(state.changePassword("una-password-lunga", "un-altra-password"));
  EXPECT_THROW(awaitTask(apiLogin(newcomer.api, state.user()->username.c_str(), "una-password-lunga")),
               protocol::ApiError);
  awaitTask(apiLogin(newcomer.api, QString::fromStdString(state.user()->username), "un-altra-password"));

  awaitTask(state.updateProfile({"Anna Rossi", std::nullopt, std::nullopt}));
  EXPECT_EQ(state.user()->name, "Anna Rossi");
  EXPECT_EQ(awaitTask(apiGetMe(newcomer.api)).user.name, "Anna Rossi");
  EXPECT_EQ(awaitTask(apiUpdateMe(newcomer.api, {"Anna Rossi", QString("https://cdn/anna.jpg")})).avatarUrl,
            "https://cdn/anna.jpg");

  // Registration gives the store a kind of the directory.
  ASSERT_EQ(state.stores().size(), 1u);
  EXPECT_EQ(state.stores().front().storeKind, "market");

  const auto username = QString::fromStdString(state.user()->username);
  awaitTask(state.deleteAccount(R"({"confirm":true})"));
  EXPECT_FALSE(state.isAuthenticated());
  EXPECT_FALSE(newcomer.token());
  EXPECT_THROW(awaitTask(apiLogin(newcomer.api, username, "un-altra-password")), protocol::ApiError);
}

// The profile answer carries the store's own members: merged into the list,
// the store stays the owner's with its counts. Kinds are the directory's.
TEST_F(RealServiceFamiliesTest, AStoreProfileIsSavedWithAKindAndMergedIntoTheStoreList) {
  const auto bologna = storeId("Marelo Market Bologna");
  const auto before = *std::find_if(account.stores().begin(), account.stores().end(),
                                    [&](const auto& s) { return s.id == bologna.toStdString(); });
  ASSERT_TRUE(before.isOwned());
  ASSERT_GT(before.tagCount, 0);
  StoreProfilePatch patch{"Marelo Bologna Centro", QString("Via dell'Indipendenza 8"), QString("Bologna"),
                          44.4985, 11.3435, "fish", true, std::nullopt};
  awaitTask(account.saveStoreProfile(bologna, patch));
  const auto saved = *std::find_if(account.stores().begin(), account.stores().end(),
                                   [&](const auto& s) { return s.id == bologna.toStdString(); });
  EXPECT_EQ(saved.name, "Marelo Bologna Centro");
  EXPECT_EQ(saved.storeKind, "fish");
  EXPECT_TRUE(saved.isOwned());
  EXPECT_EQ(saved.tagCount, before.tagCount);
  EXPECT_EQ(saved.productCount, before.productCount);
  EXPECT_EQ(account.stores().size(), awaitTask(apiGetMe(owner.api)).stores.size());

  patch.storeKind = "supermercato";
  try {
    awaitTask(account.saveStoreProfile(bologna, patch));
    ADD_FAILURE() << "an unknown kind was saved";
  } catch (const protocol::ApiError& error) {
    EXPECT_EQ(error.status(), 422);
    EXPECT_STREQ(error.what(), "Tipo di negozio non valido");
  }
  const auto after = *std::find_if(account.stores().begin(), account.stores().end(),
                                   [&](const auto& s) { return s.id == bologna.toStdString(); });
  EXPECT_EQ(after, saved);
}

TEST_F(RealServiceFamiliesTest, AStationJobWritesLabelsReportsFailuresAndEmptiesTheQueue) {
  const auto milano = storeId(MILANO);
  const auto before = awaitTask(apiLoadStore(owner.api, milano));
  ASSERT_TRUE(before.snapshot.enqueuedPrices);
  const auto queued = before.snapshot.enqueuedPrices->size();

  const auto jobId = awaitTask(apiPublishStation(owner.api, milano));
  EXPECT_THROW(awaitTask(apiPublishStation(owner.api, milano)), protocol::ApiError);  // one job at a time
  const auto job = finishedJob(milano, jobId);
  EXPECT_EQ(job.status, "done");
  EXPECT_EQ(job.okProductIds.size() + job.failures.size(), queued);
  EXPECT_FALSE(job.okProductIds.empty());
  for (const auto& failure : job.failures) EXPECT_FALSE(failure.eslCode.empty());

  const auto after = awaitTask(apiLoadStore(owner.api, milano));
  const auto stillQueued = after.snapshot.enqueuedPrices ? after.snapshot.enqueuedPrices->size() : 0;
  EXPECT_EQ(stillQueued, job.failures.size());
  EXPECT_NE(after.snapshotRevision, before.snapshotRevision);

  // A store whose station is offline refuses with a message the user can read.
  try {
    awaitTask(apiPublishStation(owner.api, storeId(TORINO)));
    ADD_FAILURE() << "an offline station started a job";
  } catch (const protocol::ApiError& error) {
    EXPECT_EQ(error.status(), 409);
    EXPECT_STRNE(error.what(), "");
  }
}

TEST_F(RealServiceFamiliesTest, ACancelledStationJobEndsAsAnnullato) {
  const auto milano = storeId(MILANO);
  const auto jobId = awaitTask(apiPublishStation(owner.api, milano));
  awaitTask(apiCancelStationJob(owner.api, milano, jobId));
  const auto job = finishedJob(milano, jobId);
  EXPECT_EQ(job.error, "Annullato");
}

// Unticking an item means "not this price": approving part of a review drops
// the rest, and then nothing is pending.
TEST_F(RealServiceFamiliesTest, ApprovingPartOfAReviewDropsTheRest) {
  const auto torino = storeId(TORINO);
  const auto review = awaitTask(apiGetIntegrationPriceReviewPending(owner.api, torino));
  ASSERT_TRUE(review);
  ASSERT_EQ(review->items.size(), 3u);
  const auto before = awaitTask(apiLoadStore(owner.api, torino));
  const auto priceOf = [](const lumaro::store::StoreSnapshot& snapshot, const std::string& id) -> std::string {
    for (const auto& [reparto, list] : snapshot.productsByReparto->entries()) {
      for (const auto& product : *list) {
        if (product->id == id) return product->price.value_or("");
      }
    }
    return "?";
  };

  const auto& chosen = review->items[1];
  awaitTask(apiApproveIntegrationPriceReview(owner.api, torino, QString::fromStdString(review->reviewId),
                                             {QString::fromStdString(chosen.productId)}));
  EXPECT_FALSE(awaitTask(apiGetIntegrationPriceReviewPending(owner.api, torino)));
  const auto after = awaitTask(apiLoadStore(owner.api, torino));
  for (const auto& item : review->items) {
    const bool approved = item.productId == chosen.productId;
    EXPECT_EQ(priceOf(after.snapshot, item.productId), approved ? item.newPrice : priceOf(before.snapshot, item.productId))
        << item.name;
  }

  // Nothing pending: approving or rejecting again is "not found".
  const auto reviewId = QString::fromStdString(review->reviewId);
  const std::function<QCoro::Task<void>()> again[] = {
      [&] { return apiApproveIntegrationPriceReview(owner.api, torino, reviewId, {}); },
      [&] { return apiRejectIntegrationPriceReview(owner.api, torino, reviewId); }};
  for (const auto& call : again) {
    try {
      awaitTask(call());
      ADD_FAILURE() << "an answered review was answered again";
    } catch (const protocol::ApiError& error) {
      EXPECT_EQ(error.status(), 404);
      EXPECT_STREQ(error.what(), "Nessuna revisione prezzi in attesa");
    }
  }
}

TEST_F(RealServiceFamiliesTest, PushedPricesWaitForReviewAndApprovalReachesTheStore) {
  const auto milano = storeId(MILANO);
  auto status = awaitTask(apiRevokeStoreIntegrationToken(owner.api, milano));
  EXPECT_FALSE(status.hasToken);
  status = awaitTask(apiCreateStoreIntegrationToken(owner.api, milano));
  ASSERT_TRUE(status.hasToken);
  ASSERT_TRUE(status.token);
  const auto token = QString::fromStdString(*status.token);
  EXPECT_EQ(awaitTask(apiRevealStoreIntegrationToken(owner.api, milano)), token);
  EXPECT_FALSE(awaitTask(apiGetStoreIntegration(owner.api, milano)).token);  // shown only when asked

  app::store::StoreDataProvider provider({owner.api, network, account, log, lasting}, milano, {.reducedMotion = true});
  ASSERT_TRUE(waitUntil([&] { return provider.bootState() == app::store::StoreStates::BootState::Ready; }));
  const auto& products = *provider.snapshot()->productsByReparto->entries().front().second;
  const auto& target = *products.front();
  ASSERT_TRUE(target.ean);
  const auto body = "{\"items\":[{\"ean\":\"" + QByteArray::fromStdString(*target.ean) + "\",\"price\":\"0,99 €\"}]}";
  EXPECT_EQ(pushPrices(milano, "lmk_sbagliato", body).status, 401);
  const auto answer = pushPrices(milano, token, body);
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body.contains("\"accepted\":1")) << answer.body.toStdString();

  // The event stream tells the provider, which fetches the review.
  ASSERT_TRUE(waitUntil([&] { return provider.integrationPriceReviewCount() == 1; }));
  EXPECT_EQ(provider.integrationPriceReview()->items.front().productId, target.id);
  awaitTask(provider.approveIntegrationPriceReview(provider.integrationPriceReview()->items));
  EXPECT_EQ(provider.integrationPriceReviewCount(), 0);
  EXPECT_TRUE(std::any_of(log.entries().begin(), log.entries().end(),
                          [](const AppLogEntry& e) { return e.msg == "1 prezzo integrazione salvato"; }));
  const auto* updated = &provider.snapshot()->productsByReparto->entries().front().second->front()->price;
  EXPECT_EQ(*updated, "0,99 €");
  EXPECT_FALSE(awaitTask(apiGetIntegrationPriceReviewPending(owner.api, milano)));
}

TEST_F(RealServiceFamiliesTest, ARotatedTokenReplacesTheOldOneAndARejectedReviewIsGone) {
  const auto milano = storeId(MILANO);
  auto status = awaitTask(apiGetStoreIntegration(owner.api, milano));
  if (!status.hasToken) status = awaitTask(apiCreateStoreIntegrationToken(owner.api, milano));
  const auto old = awaitTask(apiRevealStoreIntegrationToken(owner.api, milano));
  const auto rotated = awaitTask(apiRotateStoreIntegrationToken(owner.api, milano));
  ASSERT_TRUE(rotated.token);
  const auto token = QString::fromStdString(*rotated.token);
  EXPECT_NE(token, old);
  EXPECT_EQ(awaitTask(apiRevealStoreIntegrationToken(owner.api, milano)), token);

  const auto loaded = awaitTask(apiLoadStore(owner.api, milano));
  const auto& product = *loaded.snapshot.productsByReparto->entries().back().second->front();
  ASSERT_TRUE(product.ean);
  const auto body = "[{\"ean\":\"" + QByteArray::fromStdString(*product.ean) + "\",\"price\":\"9,99 €\"}]";
  EXPECT_EQ(pushPrices(milano, old, body).status, 401);
  ASSERT_EQ(pushPrices(milano, token, body).status, 200);
  const auto review = awaitTask(apiGetIntegrationPriceReviewPending(owner.api, milano));
  ASSERT_TRUE(review);
  awaitTask(apiRejectIntegrationPriceReview(owner.api, milano, QString::fromStdString(review->reviewId)));
  EXPECT_FALSE(awaitTask(apiGetIntegrationPriceReviewPending(owner.api, milano)));
  EXPECT_EQ(awaitTask(apiLoadStore(owner.api, milano)).snapshotRevision, loaded.snapshotRevision);
}

TEST_F(RealServiceFamiliesTest, DocumentsAreListedDownloadedAndDeleted) {
  const auto store = storeId(TORINO);
  const QByteArray bytes("%PDF-1.4 contratto di prova");
  const auto created = awaitTask(apiCreateStoreDocument(owner.api, store, "contratto.pdf", "application/pdf", bytes));
  EXPECT_EQ(created.fileName, "contratto.pdf");
  const auto listed = awaitTask(apiListStoreDocuments(owner.api, store));
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const auto& d) { return d.id == created.id; }));
  const auto id = QString::fromStdString(created.id);
  EXPECT_EQ(awaitTask(apiDownloadStoreDocument(owner.api, store, id)).bytes, bytes);
  awaitTask(apiDeleteStoreDocument(owner.api, store, id));
  const auto after = awaitTask(apiListStoreDocuments(owner.api, store));
  EXPECT_FALSE(std::any_of(after.begin(), after.end(), [&](const auto& d) { return d.id == created.id; }));
}

TEST_F(RealServiceFamiliesTest, AnUploadedImageIsServedAtItsPublicAddress) {
  const auto url = awaitTask(uploadImage(owner.api, network, MediaKind::product, storeId(MILANO), tinyJpeg()));
  ASSERT_FALSE(url.isEmpty());
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
  ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->readAll(), tinyJpeg());
}

TEST_F(RealServiceFamiliesTest, AddressSearchFindsACityWithItsCoordinates) {
  const auto session = newPlacesSessionToken();
  const auto suggestions = awaitTask(apiPlacesAutocomplete(owner.api, "Via Roma 1, Milano", session));
  ASSERT_FALSE(suggestions.empty());
  const auto details = awaitTask(apiPlaceDetails(owner.api, QString::fromStdString(suggestions.front().placeId),
                                                 session));
  EXPECT_EQ(details.city, "Milano");
  ASSERT_TRUE(details.lat && details.lng);
  EXPECT_NEAR(*details.lat, 45.46, 0.2);
  EXPECT_NEAR(*details.lng, 9.19, 0.2);
}

TEST_F(RealServiceFamiliesTest, DesignPreviewsArePngsCachedByStoreAndDesign) {
  const auto milano = storeId(MILANO);
  const auto loaded = awaitTask(apiLoadStore(owner.api, milano));
  ASSERT_FALSE(loaded.snapshot.designTemplates->empty());
  const auto designId = QString::fromStdString(
      std::string(loaded.snapshot.designTemplates->front().as_object().at("id").as_string()));
  DesignPreviewCache cache(owner.api);
  const auto preview = awaitTask(cache.preview(milano, designId));
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->bytes.startsWith("\x89PNG"));
  EXPECT_FALSE(awaitTask(cache.preview(milano, "nessun-design")));
}

// Ids are percent-encoded in paths, and the service reads them back whole:
// blanks, accents and reserved characters, an encoded '/' included.
TEST_F(RealServiceFamiliesTest, AnIdWithBlanksAccentsAndReservedCharactersReachesItsResource) {
  const auto milano = storeId(MILANO);
  auto loaded = awaitTask(apiLoadStore(owner.api, milano));
  const QString designId = "design è 1/a?b#c%20";
  auto design = loaded.snapshot.designTemplates->front().as_object();
  design["id"] = designId.toStdString();
  auto designs = *loaded.snapshot.designTemplates;
  designs.push_back(design);
  loaded.snapshot.designTemplates = std::make_shared<const decltype(designs)>(std::move(designs));
  awaitTask(apiSaveStore(owner.api, milano, loaded.snapshot, loaded.snapshotRevision));

  DesignPreviewCache cache(owner.api);
  const auto preview = awaitTask(cache.preview(milano, designId));
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->bytes.startsWith("\x89PNG"));
  EXPECT_FALSE(awaitTask(cache.preview(milano, "design è 1")));
}

TEST(RealServiceMediaFallbackTest, WithoutObjectStorageTheImageGoesToTheServicesOwnStorage) {
  testing::RunningService service({"--no-object-storage"});
  QNetworkAccessManager network;
  testing::ServiceClient client{network, service.apiBase()};
  awaitTask(apiLogin(client.api, testing::DEMO_OWNER, testing::DEMO_PASSWORD));
  const auto url = awaitTask(uploadImage(client.api, network, MediaKind::userAvatar, std::nullopt, tinyJpeg()));
  ASSERT_TRUE(url.startsWith("http://" + service.address() + "/")) << url.toStdString();
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
  ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->readAll(), tinyJpeg());
}

}  // namespace
}  // namespace lumaro::app::service
