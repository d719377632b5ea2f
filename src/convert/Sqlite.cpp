/*
 * Wraps SQLite's C handles in owners that finalize, close or roll back when destroyed, and reports
 * failures as SqlStatus values. Statements come from a connection's Prepare and keep a plain copy
 * of its pointer, used to fetch error texts. A statement is bound, stepped, read while a row is
 * current, then reset for its next use. A transaction keeps a reference to its SqliteDatabase, so
 * that object must neither go nor be moved from before the transaction ends.
 */
#include "Sqlite.h"

#include <utility>

namespace sonvia::convert {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

void SqliteStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the view need not live until
  // Step.
  sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

SqlStatus SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW || code == SQLITE_DONE) return {code, {}};
  // Copied at once, since the next call on the connection may overwrite the message.
  return {code, sqlite3_errmsg(db_)};
}

SqlStatus SqliteStatement::Run() {
  SqlStatus status;
  do {
    status = Step();
  } while (status.code == SQLITE_ROW);
  Reset();
  return status;
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  // Text before size: sqlite3_column_text may convert the value, and the byte count must be that
  // of the converted form. Taking the length from SQLite also keeps embedded zero bytes.
  const auto* text = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::optional<SqliteDatabase> SqliteDatabase::Open(const std::string& path, bool create, int busyMs,
                                                   SqlStatus* status) {
  sqlite3* raw = nullptr;
  // Extended codes carry the primary one in their low byte, as 779 & 0xff = 11 (SQLITE_CORRUPT),
  // which damaged() relies on.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Owned before the check, because a failed open usually still yields a handle that must be
  // closed.
  SqliteDatabase db(raw);
  if (code != SQLITE_OK) {
    *status = {code, raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code)};
    return std::nullopt;
  }
  sqlite3_busy_timeout(raw, busyMs);
  *status = {};
  return db;
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close_v2(db_);
}

SqlStatus SqliteDatabase::StatusOf(int code) const {
  if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return {code, {}};
  return {code, sqlite3_errmsg(db_)};
}

SqlStatus SqliteDatabase::Exec(const char* sql) {
  return StatusOf(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

std::optional<SqliteStatement> SqliteDatabase::Prepare(std::string_view sql, SqlStatus* status) {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  *status = StatusOf(code);
  if (code != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  return SqliteStatement(db_, raw);
}

// A query without rows gives nothing while status holds SQLITE_DONE, which counts as ok, so the
// optional alone tells whether there was a value.
std::optional<std::int64_t> SqliteDatabase::QueryInt(const char* sql, SqlStatus* status) {
  auto statement = Prepare(sql, status);
  if (!statement) return std::nullopt;
  *status = statement->Step();
  if (status->code != SQLITE_ROW) return std::nullopt;
  *status = {};
  return statement->Int(0);
}

std::optional<std::string> SqliteDatabase::QueryText(const char* sql, SqlStatus* status) {
  auto statement = Prepare(sql, status);
  if (!statement) return std::nullopt;
  *status = statement->Step();
  if (status->code != SQLITE_ROW) return std::nullopt;
  *status = {};
  return statement->Text(0);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db)
    : db_(db), begun_(db.Exec("BEGIN IMMEDIATE")), open_(begun_.ok()) {}

SqliteTransaction::~SqliteTransaction() {
  if (open_) static_cast<void>(db_.Exec("ROLLBACK"));
}

SqlStatus SqliteTransaction::Commit() {
  // After a failed BEGIN this repeats its error. A failed COMMIT leaves open_ set, so the
  // destructor still rolls back.
  if (!open_) return begun_;
  SqlStatus status = db_.Exec("COMMIT");
  if (status.ok()) open_ = false;
  return status;
}

}  // namespace sonvia::convert
