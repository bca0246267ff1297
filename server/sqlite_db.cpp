/*
 * Wraps one SQLite connection so that each failed call becomes a DatabaseError, except where a
 * destructor is cleaning up. Database::prepare() compiles an SQL text once, keeps it in cache_ and
 * lends it out as a Statement, which binds, steps and reads, then hands it back reset. Two live
 * Statements for the same text would therefore share one cursor and its bindings. A Statement must
 * be gone before its Database is.
 */
#include "server/sqlite_db.h"

#include <sqlite3.h>

namespace lumaro::server {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

Statement::~Statement() {
  // The compiled statement stays in the cache, so only its state is cleared here. Without the
  // reset it could hold a read open, and without clearing, old values would reach the next use.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before step().
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double number) {
  if (sqlite3_bind_double(statement_, index, number) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<double>& number) {
  return number ? bind(index, *number) : bindNull(index);
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // fail() does not return, so busy and constraint errors leave as exceptions and are not taken
  // for the end of the rows.
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // Asked for after the text, because fetching it may convert the value and change its length. The
  // explicit size keeps embedded zero bytes; NULL reads as an empty string, which optionalText()
  // tells apart.
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  return data ? std::string(data, size) : std::string();
}

std::string Statement::blob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  return data ? std::string(data, size) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<double> Statement::optionalReal(int column) const {
  if (isNull(column)) return std::nullopt;
  return sqlite3_column_double(statement_, column);
}

Database::Database(const std::string& path) {
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use this connection at once.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // Copied before the close, since the message belongs to the handle. A failed open can still
    // leave a handle to release.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw DatabaseError("cannot open " + path + ": " + message);
  }
  // Set first, so that the statements below also wait up to 5 seconds for a lock.
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  // SQLite keeps this setting per connection, and ON DELETE CASCADE has no effect without it.
  exec("PRAGMA foreign_keys=ON");
}

Database::~Database() {
  // Finalized before closing, because sqlite3_close() refuses while statements remain.
  for (auto& [sql, statement] : cache_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void Database::exec(std::string_view sql) {
  char* message = nullptr;
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string reason = message ? message : "unknown error";
    sqlite3_free(message);
    throw DatabaseError("exec: " + reason);
  }
}

// The whole SQL text is the key: values belong in bind(), or each new value would add an entry to
// a cache that is not trimmed.
Statement Database::prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
      fail(db_, "prepare");
    }
    found = cache_.emplace(sql, statement).first;
  }
  return Statement(db_, found->second);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, without cascaded ones, so read it before
// another such statement runs.
std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

// IMMEDIATE takes the write lock at once, so what is read inside cannot be changed by another
// connection before the commit. SQLite does not nest BEGIN, so neither may Transactions.
Database::Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const DatabaseError&) {
      // Nothing more can be done; the connection rolls back on its own.
    }
  }
}

void Database::Transaction::commit() {
  db_.exec("COMMIT");
  // Set after COMMIT succeeds: if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace lumaro::server
