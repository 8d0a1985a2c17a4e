#pragma once
// The few SQLite calls the library index makes again and again: a statement run for its
// effect or one number, the index's own key-value table, optional columns, and statements
// and read transactions that end however a call ends (a read left open would hold back the
// WAL's checkpoints).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fig::sql {

bool execute(sqlite3* database, const char* sql);
std::optional<int64_t> integer_of(sqlite3* database, const char* sql);
std::optional<std::string> meta_value(sqlite3* database, const char* key);
bool set_meta(sqlite3* database, const char* key, const std::string& value);

void bind_optional_text(sqlite3_stmt* statement, int column, const std::optional<std::string>& text);
void bind_optional_integer(sqlite3_stmt* statement, int column, const std::optional<uint64_t>& number);
std::optional<std::string> optional_text(sqlite3_stmt* statement, int column);
std::optional<uint64_t> optional_integer(sqlite3_stmt* statement, int column);

// Resets a statement when the call using it ends, so that no read stays open (an open read
// would hold back the WAL's checkpoints).
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement_;
};

// A prepared statement finalized when the call ends; a read left open would hold back the
// WAL's checkpoints.
class Statement {
public:
    Statement(sqlite3* database, const char* sql) { ok_ = sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return statement_; }
    void bind(int column, const std::string& text) {
        sqlite3_bind_text(statement_, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int column, int64_t number) { sqlite3_bind_int64(statement_, column, number); }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

// Ends a read transaction however the call ends.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* database) : database_(database), open_(execute(database, "BEGIN")) {}
    ~ReadTransaction() {
        if (open_)
            execute(database_, "COMMIT");
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    bool open() const { return open_; }

private:
    sqlite3* database_;
    bool open_;
};

}  // namespace fig::sql
