// An SQLite database in memory as the SQLite tests use it: tables of texts,
// of numbers and of untyped values, and statements run on it whole, their
// parameters bound by tolvane::sqlite::BindParameters.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <tolvane/SqliteBinding.h>
#include "DbTestSupport.h"
#include "RandomInputs.h"
#include "SqliteTestSupport.h"

namespace tolvane::dbtest {

// A statement without parameters.
inline SqlStatement Sql(std::string text) {
    return SqlStatement{std::move(text), {}};
}

// A statement with its parameters, every byte visible, for failure messages.
inline std::string Describe(const SqlStatement& st) {
    static constexpr const char* kTypes[] = {"Text", "Number", "Date", "Boolean"};
    std::string out = "statement " + Printable(st.text);
    for (const SqlParameter& p : st.parameters)
        out += "\n  " + std::string(kTypes[static_cast<int>(p.type)]) + " " + Printable(p.text);
    return out;
}

// The fixture: a fresh database for each test, which ASCII case counts for in
// LIKE, with the tables
//   texts(id INTEGER PRIMARY KEY, s TEXT)     indexed on s
//   nums(id INTEGER PRIMARY KEY, v NUMERIC)   indexed on v
//   vals(id INTEGER PRIMARY KEY, v)           no affinity
class SqliteDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        for (const char* sql : {
                 "PRAGMA case_sensitive_like = ON",
                 "CREATE TABLE texts(id INTEGER PRIMARY KEY, s TEXT)",
                 "CREATE INDEX texts_s ON texts(s)",
                 // NUMERIC affinity keeps a real that is a whole number
                 // within 64 bits as that integer.
                 "CREATE TABLE nums(id INTEGER PRIMARY KEY, v NUMERIC)",
                 "CREATE INDEX nums_v ON nums(v)",
                 // No affinity: every value keeps the type it was written as.
                 "CREATE TABLE vals(id INTEGER PRIMARY KEY, v)",
             })
            ASSERT_TRUE(Runs(Sql(sql)));
        // The pragma is in force: ASCII case counts in LIKE.
        Result r;
        ASSERT_TRUE(Runs(Sql("SELECT 'ABC' LIKE 'abc', 'abc' LIKE 'abc'"), &r));
        ASSERT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"0", "1"}}));
    }
    void TearDown() override { sqlite3_close(db_); }

    // Prepares the whole text as exactly one statement, binds its parameters
    // with BindParameters, and steps it to the end. Rows hold each column's
    // bytes (sqlite3_column_bytes, so NUL bytes stay); cells, when asked
    // for, the typed columns as well.
    Result Exec(const SqlStatement& st, std::vector<std::vector<Cell>>* cells = nullptr) {
        Result r;
        sqlite3_stmt* stmt = nullptr;
        if (PrepareWhole(db_, st.text, &stmt, &r.error) != SQLITE_OK) return r;
        std::string why;
        int rc = sqlite::BindParameters(stmt, st, &why);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            r.error = "binding failed: " + why;
            return r;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto& row = r.rows.emplace_back();
            auto* typed = cells ? &cells->emplace_back() : nullptr;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                Cell cell = ReadCell(stmt, i);
                row.push_back(cell.bytes);
                if (typed) typed->push_back(std::move(cell));
            }
        }
        if (rc == SQLITE_DONE) {
            r.ok = true;
            r.affected = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db_);
        } else {
            r.error = sqlite3_errmsg(db_);
        }
        sqlite3_finalize(stmt);
        return r;
    }

    ::testing::AssertionResult Runs(const SqlStatement& st, Result* out = nullptr) {
        Result r = Exec(st);
        if (!r.ok) return ::testing::AssertionFailure() << r.error << "\n" << Describe(st);
        if (out) *out = std::move(r);
        return ::testing::AssertionSuccess();
    }

    // Runs a statement that must change exactly `rows` rows.
    ::testing::AssertionResult Changes(const SqlStatement& st, long long rows) {
        Result r;
        if (auto ran = Runs(st, &r); !ran) return ran;
        if (r.affected != rows)
            return ::testing::AssertionFailure()
                   << r.affected << " rows changed, expected " << rows << "\n"
                   << Describe(st);
        return ::testing::AssertionSuccess();
    }

    // The one value a statement selects, typed.
    ::testing::AssertionResult ReadsOne(const SqlStatement& st, Cell& cell) {
        std::vector<std::vector<Cell>> cells;
        const Result r = Exec(st, &cells);
        if (!r.ok) return ::testing::AssertionFailure() << r.error << "\n" << Describe(st);
        if (cells.size() != 1 || cells[0].size() != 1)
            return ::testing::AssertionFailure() << cells.size() << " rows\n" << Describe(st);
        cell = cells[0][0];
        return ::testing::AssertionSuccess();
    }

    sqlite3* db_ = nullptr;
};

}  // namespace tolvane::dbtest
