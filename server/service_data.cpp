/*
 * Keeps accounts, token hashes, stores, memberships and sync counts in SQLite. The constructor
 * creates the tables; the methods then prepare a statement, bind its parameters and read rows or
 * run the write. Rows become records by column position, so the column lists and the two reader
 * functions must change together. No method opens a transaction, so a caller whose steps must hold
 * together starts one through db(). Deleting an account relies on the schema's cascades, which
 * SQLite follows only while foreign key enforcement is on for the connection.
 */
#include "server/service_data.h"

#include "server/credentials.h"

namespace lumaro::server {
namespace {

// IF NOT EXISTS lets this run on every start without touching existing tables, which also means
// that a column added here does not reach a database that already has the table. NOCASE on
// username makes both the UNIQUE rule and plain comparisons ignore ASCII case: "Anna" and "anna"
// are one name.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  avatar_url TEXT,
  company_name TEXT,
  account_role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS tokens_user ON tokens(user_id);
CREATE TABLE IF NOT EXISTS stores (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  store_plan TEXT NOT NULL,
  store_avatar_url TEXT,
  store_kind TEXT,
  address TEXT,
  city TEXT,
  lat REAL,
  lng REAL,
  is_active INTEGER NOT NULL,
  meta TEXT NOT NULL,
  snapshot TEXT NOT NULL,
  revision INTEGER NOT NULL,
  tag_count INTEGER NOT NULL,
  product_count INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS stores_owner ON stores(owner_id);
CREATE TABLE IF NOT EXISTS store_members (
  store_id TEXT NOT NULL REFERENCES stores(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (store_id, user_id)
);
CREATE INDEX IF NOT EXISTS store_members_user ON store_members(user_id);
CREATE TABLE IF NOT EXISTS hub_stats (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  sync_count INTEGER NOT NULL
);
)sql";

// The order is the one readUser counts on. password_hash is left out, so a UserRecord never
// carries it; passwordHash() reads it separately.
constexpr const char* USER_COLUMNS = "id, username, name, avatar_url, company_name, account_role, created_at";
// The names need the table alias s in the query. They fill positions 0 to 14, so a column that a
// query appends, as storesOf does, is number 15. The snapshot text is left out because it has its
// own reader, snapshot().
constexpr const char* STORE_COLUMNS =
    "s.id, s.owner_id, s.name, s.store_plan, s.store_avatar_url, s.store_kind, s.address, s.city, s.lat, s.lng, "
    "s.is_active, s.meta, s.revision, s.tag_count, s.product_count";

UserRecord readUser(const Statement& row) {
  return UserRecord{row.text(0), row.text(1), row.text(2), row.optionalText(3), row.optionalText(4), row.text(5),
                    row.text(6)};
}

// Leaves access at none, since the row alone does not say who is asking; storesOf fills it in.
StoreRecord readStore(const Statement& row) {
  StoreRecord store;
  store.id = row.text(0);
  store.ownerId = row.text(1);
  store.name = row.text(2);
  store.storePlan = row.text(3);
  store.storeAvatarUrl = row.optionalText(4);
  store.storeKind = row.optionalText(5);
  store.address = row.optionalText(6);
  store.city = row.optionalText(7);
  store.lat = row.optionalReal(8);
  store.lng = row.optionalReal(9);
  store.isActive = row.integer(10) != 0;
  store.metaJson = row.text(11);
  store.revision = row.integer(12);
  store.tagCount = row.integer(13);
  store.productCount = row.integer(14);
  return store;
}

}  // namespace

ServiceData::ServiceData(const std::string& databasePath) : db_(databasePath) { db_.exec(SCHEMA); }

std::optional<UserRecord> ServiceData::userById(const std::string& id) {
  auto query = db_.prepare(std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE id = ?1");
  query.bind(1, id);
  if (!query.step()) return std::nullopt;
  return readUser(query);
}

// The column's NOCASE collation applies to this comparison, so the name is found whatever the case
// of its ASCII letters.
std::optional<UserRecord> ServiceData::userByUsername(const std::string& username) {
  auto query = db_.prepare(std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE username = ?1");
  query.bind(1, username);
  if (!query.step()) return std::nullopt;
  return readUser(query);
}

std::optional<std::string> ServiceData::passwordHash(const std::string& userId) {
  auto query = db_.prepare("SELECT password_hash FROM users WHERE id = ?1");
  query.bind(1, userId);
  if (!query.step()) return std::nullopt;
  return query.text(0);
}

// A username that differs from a stored one only in ASCII case breaks the UNIQUE rule, and no row
// is added.
void ServiceData::insertUser(const UserRecord& user, const std::string& passwordHash) {
  auto insert = db_.prepare(
      "INSERT INTO users (id, username, name, avatar_url, company_name, account_role, password_hash, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  insert.bind(1, user.id).bind(2, user.username).bind(3, user.name).bind(4, user.avatarUrl);
  insert.bind(5, user.companyName).bind(6, user.accountRole).bind(7, passwordHash).bind(8, user.createdAt);
  insert.run();
}

// Writes only the name, avatar and company; a changed username, role or creation time in the
// record is ignored. An absent optional clears its column, so pass the full record, not just the
// changed fields.
void ServiceData::updateUser(const UserRecord& user) {
  auto update = db_.prepare("UPDATE users SET name = ?2, avatar_url = ?3, company_name = ?4 WHERE id = ?1");
  update.bind(1, user.id).bind(2, user.name).bind(3, user.avatarUrl).bind(4, user.companyName);
  update.run();
}

void ServiceData::setPasswordHash(const std::string& userId, const std::string& hash) {
  auto update = db_.prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1");
  update.bind(1, userId).bind(2, hash);
  update.run();
}

void ServiceData::deleteUser(const std::string& userId) {
  // Only the users row is named here. Its tokens, memberships, hub_stats row and owned stores go
  // by cascade, and each deleted store takes its own memberships along.
  auto remove = db_.prepare("DELETE FROM users WHERE id = ?1");
  remove.bind(1, userId);
  remove.run();
}

// The plain token exists only in the return value and cannot be read back later. Earlier tokens
// stay valid, as a user may have several rows; revokeTokens removes them all at once.
std::string ServiceData::issueToken(const std::string& userId) {
  auto token = newToken();
  auto insert = db_.prepare("INSERT INTO tokens (token_hash, user_id) VALUES (?1, ?2)");
  insert.bind(1, tokenHash(token)).bind(2, userId);
  insert.run();
  return token;
}

// Hashes the token the same way issueToken did, so both must keep using tokenHash; a different
// hash would leave the stored tokens unmatched.
std::optional<std::string> ServiceData::userIdForToken(const std::string& token) {
  return userIdForTokenHash(tokenHash(token));
}

std::optional<std::string> ServiceData::userIdForTokenHash(const std::string& hash) {
  auto query = db_.prepare("SELECT user_id FROM tokens WHERE token_hash = ?1");
  query.bind(1, hash);
  if (!query.step()) return std::nullopt;
  return query.text(0);
}

void ServiceData::revokeTokens(const std::string& userId) {
  auto remove = db_.prepare("DELETE FROM tokens WHERE user_id = ?1");
  remove.bind(1, userId);
  remove.run();
}

std::int64_t ServiceData::syncCount(const std::string& userId) {
  auto query = db_.prepare("SELECT sync_count FROM hub_stats WHERE user_id = ?1");
  query.bind(1, userId);
  // A user without a hub_stats row has not been counted yet, which reads as 0.
  return query.step() ? query.integer(0) : 0;
}

// Adds in the database instead of reading and writing back: a first call with 40 inserts 40, a
// second with 2 makes it 42. If the user is gone, the SELECT yields no row and nothing is
// inserted, so a late count cannot break the foreign key.
void ServiceData::addSyncCount(const std::string& userId, std::int64_t labels) {
  auto upsert = db_.prepare(
      "INSERT INTO hub_stats (user_id, sync_count) SELECT ?1, ?2 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1) "
      "ON CONFLICT (user_id) DO UPDATE SET sync_count = sync_count + excluded.sync_count");
  upsert.bind(1, userId).bind(2, labels);
  upsert.run();
}

// Membership is tested with IN rather than a join, so a store appears once even if its owner is
// also listed as a member. Inactive stores are included, for members too. The id breaks ties
// between equal names and keeps the order stable.
std::vector<StoreRecord> ServiceData::storesOf(const std::string& userId) {
  auto query = db_.prepare(std::string("SELECT ") + STORE_COLUMNS +
                           ", s.owner_id = ?1 AS owned FROM stores s "
                           "WHERE s.owner_id = ?1 OR s.id IN (SELECT store_id FROM store_members WHERE user_id = ?1) "
                           "ORDER BY owned DESC, s.name, s.id");
  query.bind(1, userId);
  std::vector<StoreRecord> stores;
  while (query.step()) {
    auto store = readStore(query);
    // Column 15 is the owned flag that follows the fifteen STORE_COLUMNS.
    store.access = query.integer(15) != 0 ? StoreAccess::owner : StoreAccess::member;
    stores.push_back(std::move(store));
  }
  return stores;
}

std::optional<StoreRecord> ServiceData::store(const std::string& storeId) {
  auto query = db_.prepare(std::string("SELECT ") + STORE_COLUMNS + " FROM stores s WHERE s.id = ?1");
  query.bind(1, storeId);
  if (!query.step()) return std::nullopt;
  return readStore(query);
}

// Ownership is tested first, so is_active matters only to members: with is_active 0 and a
// membership row the answer is none, while the owner still gets owner. An unknown store also gives
// none, the same as a store the user has no rights to.
StoreAccess ServiceData::access(const std::string& userId, const std::string& storeId) {
  auto query = db_.prepare(
      "SELECT s.owner_id = ?1, s.is_active, EXISTS (SELECT 1 FROM store_members m WHERE m.store_id = s.id AND "
      "m.user_id = ?1) FROM stores s WHERE s.id = ?2");
  query.bind(1, userId).bind(2, storeId);
  if (!query.step()) return StoreAccess::none;
  if (query.integer(0) != 0) return StoreAccess::owner;
  if (query.integer(1) != 0 && query.integer(2) != 0) return StoreAccess::member;
  return StoreAccess::none;
}

// The snapshot text comes separately because StoreRecord has no field for it. The record's access
// is not stored; it depends on the asking user.
void ServiceData::insertStore(const StoreRecord& store, const std::string& snapshotText) {
  auto insert = db_.prepare(
      "INSERT INTO stores (id, owner_id, name, store_plan, store_avatar_url, store_kind, address, city, lat, lng, "
      "is_active, meta, snapshot, revision, tag_count, product_count) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  insert.bind(1, store.id).bind(2, store.ownerId).bind(3, store.name).bind(4, store.storePlan);
  insert.bind(5, store.storeAvatarUrl).bind(6, store.storeKind).bind(7, store.address).bind(8, store.city);
  insert.bind(9, store.lat).bind(10, store.lng).bind(11, std::int64_t{store.isActive ? 1 : 0});
  insert.bind(12, store.metaJson).bind(13, snapshotText).bind(14, store.revision);
  insert.bind(15, store.tagCount).bind(16, store.productCount);
  insert.run();
}

void ServiceData::addMember(const std::string& storeId, const std::string& userId) {
  // OR IGNORE makes adding an existing member a no-op instead of a primary key error.
  auto insert = db_.prepare("INSERT OR IGNORE INTO store_members (store_id, user_id) VALUES (?1, ?2)");
  insert.bind(1, storeId).bind(2, userId);
  insert.run();
}

// Leaves the plan, meta, counts, snapshot and revision as they are, so a profile change does not
// count as a new snapshot. The name and avatar columns are also written by writeSnapshot, and the
// later write wins.
void ServiceData::updateStoreProfile(const StoreRecord& store) {
  auto update = db_.prepare(
      "UPDATE stores SET name = ?2, store_avatar_url = ?3, store_kind = ?4, address = ?5, city = ?6, lat = ?7, "
      "lng = ?8, is_active = ?9 WHERE id = ?1");
  update.bind(1, store.id).bind(2, store.name).bind(3, store.storeAvatarUrl).bind(4, store.storeKind);
  update.bind(5, store.address).bind(6, store.city).bind(7, store.lat).bind(8, store.lng);
  update.bind(9, std::int64_t{store.isActive ? 1 : 0});
  update.run();
}

std::optional<ServiceData::StoredSnapshot> ServiceData::snapshot(const std::string& storeId) {
  // One statement reads all three from the same row, so the text and the revision belong together.
  auto query = db_.prepare("SELECT snapshot, revision, meta FROM stores WHERE id = ?1");
  query.bind(1, storeId);
  if (!query.step()) return std::nullopt;
  return StoredSnapshot{query.text(0), query.integer(1), query.text(2)};
}

// The increment happens in SQL and RETURNING hands back the result, so revision 4 becomes 5
// without a separate read. The old revision is not compared here.
std::int64_t ServiceData::writeSnapshot(const std::string& storeId, const std::string& text,
                                        const SnapshotFacts& facts) {
  auto update = db_.prepare(
      "UPDATE stores SET snapshot = ?2, revision = revision + 1, name = ?3, store_plan = ?4, store_avatar_url = ?5, "
      "tag_count = ?6, product_count = ?7 WHERE id = ?1 RETURNING revision");
  update.bind(1, storeId).bind(2, text).bind(3, facts.storeName).bind(4, facts.storePlan);
  update.bind(5, facts.storeAvatarUrl).bind(6, facts.tagCount).bind(7, facts.productCount);
  // No returned row means that the id matched no store and nothing was written.
  if (!update.step()) throw DatabaseError("store vanished during a write");
  // Copied out before run(), because a column can be read only while the statement stands on its
  // row.
  const auto revision = update.integer(0);
  update.run();
  return revision;
}

}  // namespace lumaro::server
