/*
 * Keeps tokens and pending reviews in two SQLite tables, with at most one row per store in each.
 * Construction creates the tables, and each method then runs a single prepared statement. No
 * method opens a transaction, so a caller that checks and then writes must hold one around both
 * calls. A review's prices are stored as one JSON text, written and read back by the two helpers
 * below.
 */
#include "server/integration_data.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include "core/store/json_text_writer.h"

namespace lumaro::server {
namespace json = boost::json;

namespace {

// The store id as primary key is what makes a save replace the earlier row. IF NOT EXISTS leaves
// an existing table as it is, so a column added here won't appear in databases already created.
// SQLite follows the cascade only on connections with foreign keys enabled.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS integration_tokens (
  store_id TEXT PRIMARY KEY REFERENCES stores(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  sealed_token TEXT NOT NULL,
  token_prefix TEXT NOT NULL,
  created_at TEXT NOT NULL,
  rotated_at TEXT,
  last_used_at TEXT,
  last_push_at TEXT
);
CREATE TABLE IF NOT EXISTS price_reviews (
  store_id TEXT PRIMARY KEY REFERENCES stores(id) ON DELETE CASCADE,
  review_id TEXT NOT NULL,
  items TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql";

// The member names must match those in readItems, which skips entries that lack one.
std::string itemsText(const std::vector<PushedPrice>& items) {
  json::array array;
  for (const auto& item : items) {
    array.push_back(json::object{{"productId", item.productId}, {"ean", item.ean}, {"newCents", item.newCents}});
  }
  return store::jsonText(array);
}

// Reads leniently: text that doesn't parse gives an empty list, and an unfit entry is skipped
// while the others are kept. Cents must be a whole number, so 349 is read and 3.49 is not.
std::vector<PushedPrice> readItems(const std::string& text) {
  std::vector<PushedPrice> items;
  boost::system::error_code error;
  const auto array = json::parse(text, error);
  if (error || !array.is_array()) return items;
  for (const auto& entry : array.get_array()) {
    const auto* object = entry.if_object();
    if (!object) continue;
    const auto* id = object->if_contains("productId");
    const auto* ean = object->if_contains("ean");
    const auto* cents = object->if_contains("newCents");
    if (id && id->is_string() && ean && ean->is_string() && cents && cents->is_int64()) {
      items.push_back({std::string(id->get_string()), std::string(ean->get_string()), cents->get_int64()});
    }
  }
  return items;
}

}  // namespace

IntegrationData::IntegrationData(Database& db) : db_(db) { db_.exec(SCHEMA); }

std::optional<IntegrationTokenRecord> IntegrationData::token(const std::string& storeId) {
  auto query = db_.prepare(
      "SELECT token_hash, sealed_token, token_prefix, created_at, rotated_at, last_used_at, last_push_at "
      "FROM integration_tokens WHERE store_id = ?1");
  query.bind(1, storeId);
  if (!query.step()) return std::nullopt;
  // The column numbers follow the order of the SELECT list; change both together.
  return IntegrationTokenRecord{query.text(0),         query.text(1),         query.text(2),
                                query.text(3),         query.optionalText(4), query.optionalText(5),
                                query.optionalText(6)};
}

void IntegrationData::saveToken(const std::string& storeId, const IntegrationTokenRecord& record) {
  // REPLACE removes the old row and inserts a new one, so every column must be given; one left out
  // would not keep its old value.
  auto upsert = db_.prepare(
      "INSERT OR REPLACE INTO integration_tokens (store_id, token_hash, sealed_token, token_prefix, created_at, "
      "rotated_at, last_used_at, last_push_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  upsert.bind(1, storeId).bind(2, record.tokenHash).bind(3, record.sealedToken).bind(4, record.tokenPrefix);
  upsert.bind(5, record.createdAt).bind(6, record.rotatedAt).bind(7, record.lastUsedAt).bind(8, record.lastPushAt);
  upsert.run();
}

void IntegrationData::deleteToken(const std::string& storeId) {
  auto remove = db_.prepare("DELETE FROM integration_tokens WHERE store_id = ?1");
  remove.bind(1, storeId);
  remove.run();
}

void IntegrationData::touchToken(const std::string& storeId, const std::string& usedAt, bool push) {
  // A push sets both times to ?2; any other use keeps last_push_at. Without a row for the store,
  // nothing is updated.
  auto update = db_.prepare(
      "UPDATE integration_tokens SET last_used_at = ?2, last_push_at = CASE WHEN ?3 THEN ?2 ELSE last_push_at END "
      "WHERE store_id = ?1");
  update.bind(1, storeId).bind(2, usedAt).bind(3, std::int64_t{push ? 1 : 0});
  update.run();
}

std::optional<PendingReview> IntegrationData::pendingReview(const std::string& storeId) {
  auto query = db_.prepare("SELECT review_id, items FROM price_reviews WHERE store_id = ?1");
  query.bind(1, storeId);
  if (!query.step()) return std::nullopt;
  return PendingReview{query.text(0), readItems(query.text(1))};
}

void IntegrationData::saveReview(const std::string& storeId, const PendingReview& review, const std::string& at) {
  // A new review replaces the store's earlier one whole, prices and id together; the two lists are
  // not merged.
  auto upsert = db_.prepare(
      "INSERT OR REPLACE INTO price_reviews (store_id, review_id, items, updated_at) VALUES (?1, ?2, ?3, ?4)");
  upsert.bind(1, storeId).bind(2, review.reviewId).bind(3, itemsText(review.items)).bind(4, at);
  upsert.run();
}

void IntegrationData::deleteReview(const std::string& storeId) {
  // A store without a pending review is left as it is, with no error.
  auto remove = db_.prepare("DELETE FROM price_reviews WHERE store_id = ?1");
  remove.bind(1, storeId);
  remove.run();
}

}  // namespace lumaro::server
