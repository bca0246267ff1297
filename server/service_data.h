// Everything the service keeps, in one SQLite database: accounts, token
// hashes, stores with their snapshot text and revision, and memberships.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/sqlite_db.h"

namespace lumaro::server {

struct UserRecord {
  std::string id;
  std::string username;
  std::string name;
  std::optional<std::string> avatarUrl;
  std::optional<std::string> companyName;
  std::string accountRole = "owner";  // "owner" or "member"
  std::string createdAt;              // ISO-8601
};

enum class StoreAccess { none, member, owner };

struct StoreRecord {
  std::string id;
  std::string ownerId;
  std::string name;
  std::string storePlan;
  std::optional<std::string> storeAvatarUrl;
  std::optional<std::string> storeKind;
  std::optional<std::string> address;
  std::optional<std::string> city;
  std::optional<double> lat;
  std::optional<double> lng;
  bool isActive = true;
  std::string metaJson = "{}";  // StoreMeta as JSON text
  std::int64_t revision = 1;
  std::int64_t tagCount = 0;
  std::int64_t productCount = 0;
  StoreAccess access = StoreAccess::none;  // of the user who asked, when listed for one
};

// What a snapshot write stores beside the text.
struct SnapshotFacts {
  std::string storeName;
  std::string storePlan;
  std::optional<std::string> storeAvatarUrl;
  std::int64_t tagCount = 0;
  std::int64_t productCount = 0;
};

class ServiceData {
 public:
  explicit ServiceData(const std::string& databasePath);

  Database& db() { return db_; }

  std::optional<UserRecord> userById(const std::string& id);
  std::optional<UserRecord> userByUsername(const std::string& username);
  std::optional<std::string> passwordHash(const std::string& userId);
  void insertUser(const UserRecord& user, const std::string& passwordHash);
  void updateUser(const UserRecord& user);
  void setPasswordHash(const std::string& userId, const std::string& hash);
  // Removes the account, its tokens, its memberships and the stores it owns.
  void deleteUser(const std::string& userId);

  // A new token for the user; only its hash is kept.
  std::string issueToken(const std::string& userId);
  std::optional<std::string> userIdForToken(const std::string& token);
  std::optional<std::string> userIdForTokenHash(const std::string& hash);
  void revokeTokens(const std::string& userId);

  // Labels written by the station jobs the user started.
  std::int64_t syncCount(const std::string& userId);
  void addSyncCount(const std::string& userId, std::int64_t labels);

  // The stores the user owns or is a member of, owned first, each by name.
  std::vector<StoreRecord> storesOf(const std::string& userId);
  std::optional<StoreRecord> store(const std::string& storeId);
  // Owners may open their stores; members only the active ones.
  StoreAccess access(const std::string& userId, const std::string& storeId);

  void insertStore(const StoreRecord& store, const std::string& snapshotText);
  void addMember(const std::string& storeId, const std::string& userId);
  void updateStoreProfile(const StoreRecord& store);

  struct StoredSnapshot {
    std::string text;
    std::int64_t revision = 0;
    std::string metaJson;
  };
  std::optional<StoredSnapshot> snapshot(const std::string& storeId);
  // Stores the text and bumps the revision; call inside a transaction that
  // also checked the revision. Returns the new revision.
  std::int64_t writeSnapshot(const std::string& storeId, const std::string& text, const SnapshotFacts& facts);

 private:
  Database db_;
};

}  // namespace lumaro::server
