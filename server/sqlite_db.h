// A small RAII layer over SQLite: one connection, prepared statements kept
// for reuse, values always bound as parameters, and transactions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace lumaro::server {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();  // resets the statement for its next use

  // Parameters are numbered from 1.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t number);
  Statement& bind(int index, double number);
  Statement& bindNull(int index);
  Statement& bindBlob(int index, std::string_view bytes);
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, const std::optional<double>& number);

  // True while there is a row to read; false when done.
  bool step();
  void run();  // steps to the end

  // Columns are numbered from 0.
  bool isNull(int column) const;
  std::string text(int column) const;
  std::string blob(int column) const;  // the bytes as stored
  std::optional<std::string> optionalText(int column) const;
  std::int64_t integer(int column) const;
  std::optional<double> optionalReal(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_;
};

class Database {
 public:
  // Opens (creating) the file in WAL mode with foreign keys on.
  explicit Database(const std::string& path);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  void exec(std::string_view sql);
  Statement prepare(const std::string& sql);
  std::int64_t changes() const;

  // BEGIN IMMEDIATE … COMMIT; rolled back when destroyed uncommitted.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

   private:
    Database& db_;
    bool done_ = false;
  };

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace lumaro::server
