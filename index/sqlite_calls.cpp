/*
 * Wrappers that prepare, step and finalize a statement in a single call, so none of them leaves a
 * statement open, plus binders and readers that map std::optional to SQL NULL and back. Each
 * wrapper reports failure only as false or nullopt; SQLite's error text is not kept.
 */
#include "index/sqlite_calls.h"

namespace fig::sql {

// No row callback and no error message are taken; sql may hold several statements, run in turn.
bool execute(sqlite3* database, const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Only the first row's first column is read; a failed prepare and an empty result both give
// nullopt.
std::optional<int64_t> integer_of(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<int64_t> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// SQLITE_STATIC holds because key outlives the step and finalize below; a key that is absent gives
// nullopt.
std::optional<std::string> meta_value(sqlite3* database, const char* key) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT value FROM meta WHERE key = ?1", -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    std::optional<std::string> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

// INSERT OR REPLACE overwrites the value of a key already present.
bool set_meta(sqlite3* database, const char* key, const std::string& value) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)", -1, &statement,
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

// SQLITE_STATIC: the caller's string must outlive every step of the statement.
void bind_optional_text(sqlite3_stmt* statement, int column, const std::optional<std::string>& text) {
    if (text)
        sqlite3_bind_text(statement, column, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, column);
}

// A number above INT64_MAX is stored as a negative integer; optional_integer casts it back
// unchanged.
void bind_optional_integer(sqlite3_stmt* statement, int column, const std::optional<uint64_t>& number) {
    if (number)
        sqlite3_bind_int64(statement, column, static_cast<int64_t>(*number));
    else
        sqlite3_bind_null(statement, column);
}

std::optional<std::string> optional_text(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The length comes from sqlite3_column_bytes, read after the text, so embedded zero bytes are
    // kept.
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<uint64_t> optional_integer(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return static_cast<uint64_t>(sqlite3_column_int64(statement, column));
}

}  // namespace fig::sql
