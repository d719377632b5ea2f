#pragma once
// Owners for an SQLite connection and its statements, with errors as results.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonvia::convert {

// What an SQLite call came to. The caller must look at it.
struct [[nodiscard]] SqlStatus {
  int code = SQLITE_OK;
  std::string message;  // SQLite's own text; empty when it succeeded
  bool ok() const { return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW; }
  // The file is no database, or a damaged one.
  bool damaged() const { return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT; }
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Parameters count from 1, as in SQLite.
  void Bind(int index, std::int64_t value);
  void Bind(int index, std::string_view text);
  // The next row: SQLITE_ROW, SQLITE_DONE at the end, or the error.
  SqlStatus Step();
  // Steps to the end (a statement without rows).
  SqlStatus Run();
  // Back to its start, parameters cleared, for the next use.
  void Reset();

  // Columns of the current row, counting from 0.
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  friend class SqliteDatabase;
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteDatabase {
 public:
  // Opens the database file at path for reading and writing, made when create is true and it
  // does not exist. Waits up to busyMs for another connection's lock.
  static std::optional<SqliteDatabase> Open(const std::string& path, bool create, int busyMs,
                                            SqlStatus* status);

  SqliteDatabase(SqliteDatabase&& other) noexcept;
  SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
  SqliteDatabase(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  // Runs statements that give no rows.
  SqlStatus Exec(const char* sql);
  std::optional<SqliteStatement> Prepare(std::string_view sql, SqlStatus* status);
  // The one integer a query such as "PRAGMA user_version" gives.
  std::optional<std::int64_t> QueryInt(const char* sql, SqlStatus* status);
  // The one text a query gives.
  std::optional<std::string> QueryText(const char* sql, SqlStatus* status);

 private:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  SqlStatus StatusOf(int code) const;
  sqlite3* db_ = nullptr;
};

// "BEGIN IMMEDIATE": the write lock is taken at the start, so that the transaction cannot fail
// half way for another writer. Rolled back when it goes without Commit.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db);
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  const SqlStatus& begun() const { return begun_; }
  SqlStatus Commit();

 private:
  SqliteDatabase& db_;
  SqlStatus begun_;
  bool open_ = false;
};

}  // namespace sonvia::convert
