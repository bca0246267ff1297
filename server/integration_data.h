// The stored side of the inbound integration: one token per store (its hash
// for checking, the token sealed for showing again, its prefix and times)
// and the store's pending price review.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/sqlite_db.h"

namespace lumaro::server {

struct IntegrationTokenRecord {
  std::string tokenHash;
  std::string sealedToken;
  std::string tokenPrefix;
  std::string createdAt;
  std::optional<std::string> rotatedAt;
  std::optional<std::string> lastUsedAt;
  std::optional<std::string> lastPushAt;
};

// One price pushed for review; the rest of a review row is read from the snapshot.
struct PushedPrice {
  std::string productId;
  std::string ean;
  std::int64_t newCents = 0;
};

struct PendingReview {
  std::string reviewId;
  std::vector<PushedPrice> items;
};

class IntegrationData {
 public:
  explicit IntegrationData(Database& db);

  std::optional<IntegrationTokenRecord> token(const std::string& storeId);
  // Inserts or replaces the store's token.
  void saveToken(const std::string& storeId, const IntegrationTokenRecord& record);
  void deleteToken(const std::string& storeId);
  void touchToken(const std::string& storeId, const std::string& usedAt, bool push);

  std::optional<PendingReview> pendingReview(const std::string& storeId);
  void saveReview(const std::string& storeId, const PendingReview& review, const std::string& at);
  void deleteReview(const std::string& storeId);

 private:
  Database& db_;
};

}  // namespace lumaro::server
