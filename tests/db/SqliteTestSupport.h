// What the SQLite tests share: a statement prepared from the whole of its
// text, stepped through with each result column read with its SQLite type,
// and the double a decimal stands for. Free of the binding helper, which
// SqliteDb.h adds, so that the round trips of literals need only SQLite.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "RandomInputs.h"

namespace tolvane::dbtest {

// One result column with its SQLite type, for checks that the text of a
// value cannot make (an integer against a real, a double to the last bit).
struct Cell {
    int type = SQLITE_NULL;
    std::string bytes;  // sqlite3_column_bytes of them, so NUL bytes stay
    sqlite3_int64 integer = 0;
    double real = 0;
};

// Column i of the row the statement stands on. The type is read first: after
// a conversion sqlite3_column_type no longer says what was stored.
inline Cell ReadCell(sqlite3_stmt* stmt, int i) {
    Cell c;
    c.type = sqlite3_column_type(stmt, i);
    c.integer = sqlite3_column_int64(stmt, i);
    c.real = sqlite3_column_double(stmt, i);
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
    c.bytes.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    return c;
}

// Prepares the whole text as exactly one statement: sqlite3_prepare_v2 reads
// one, and its tail must be the end of the text, so that nothing after a
// literal that ended early can go unseen. Returns SQLITE_OK with *stmt to
// finalize; else the error code, *stmt null and the reason in *error. A text
// that is no statement or more than one is SQLITE_MISUSE.
inline int PrepareWhole(sqlite3* db, std::string_view sql, sqlite3_stmt** stmt,
                        std::string* error) {
    const char* tail = nullptr;
    const char* const end = sql.data() + sql.size();
    *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), stmt, &tail);
    if (rc != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return rc;
    }
    if (*stmt == nullptr || tail != end) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        *error = "not exactly one statement; after the first: " +
                 Printable(std::string_view(tail, static_cast<std::size_t>(end - tail)));
        return SQLITE_MISUSE;
    }
    return SQLITE_OK;
}

// Steps a prepared statement to its end, every row's columns read with their
// SQLite type into *rows when rows is not null. Returns SQLITE_DONE, or the
// code of the step that failed with sqlite3_errmsg in *error. The statement
// is left to the caller to finalize. sqlite::Run reads the rows of the tests
// that need only their bytes; this loop is for those that check the type a
// value was stored as, which a Row does not tell (the integer 42 and the
// text '42' read alike there).
inline int StepAll(sqlite3* db, sqlite3_stmt* stmt, std::vector<std::vector<Cell>>* rows,
                   std::string* error) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows == nullptr) continue;
        auto& row = rows->emplace_back();
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            row.push_back(ReadCell(stmt, i));
    }
    if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db);
    return rc;
}

// The correctly rounded double of a decimal in plain notation, read without
// regard to the locale.
inline double Rounded(const std::string& decimal) {
    double x = 0;
    const auto [ptr, ec] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), x);
    EXPECT_TRUE(ec == std::errc() && ptr == decimal.data() + decimal.size()) << decimal;
    return x;
}

}  // namespace tolvane::dbtest
