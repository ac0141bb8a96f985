// How the SQLite tests run a statement: as a caller would, through
// sqlite::Run (RunStatement), and, for the dialect tests, on a database in
// memory with tables of texts, of numbers and of untyped values (SqliteDb),
// each statement prepared whole by the test and its parameters bound by
// tolvane::sqlite::BindParameters, its values read with their SQLite type.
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

// Runs a statement as a caller would: sqlite::Run prepares the whole text as
// one statement, binds its parameters, steps it to the end and hands over
// every row, each column read as its bytes.
inline Result RunStatement(sqlite3* db, const SqlStatement& st) {
    return Collect([&](const auto& onRow) { return sqlite::Run(db, st, onRow); });
}

// Hands a failed build to sqlite::Prepare, checks that it refused it as a
// misuse with nothing prepared, and returns the reason it gave.
inline std::string PrepareRefusal(sqlite3* db, const SqlStatement& st) {
    sqlite3_stmt* stmt = nullptr;
    std::string why;
    EXPECT_EQ(sqlite::Prepare(db, st, &stmt, &why), SQLITE_MISUSE);
    EXPECT_EQ(stmt, nullptr);
    sqlite3_finalize(stmt);
    return why;
}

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
    // for, the typed columns as well. Not sqlite::Run: these tests read the
    // SQLite type of a value (ReadsOne), which a Row does not give, and bind
    // with BindParameters a statement that PrepareWhole, not sqlite::Prepare,
    // made, whose reason for a text of two statements they check.
    Result Exec(const SqlStatement& st, std::vector<std::vector<Cell>>* cells = nullptr) {
        Result r;
        sqlite3_stmt* stmt = nullptr;
        if (PrepareWhole(db_, st.text, &stmt, &r.error) != SQLITE_OK) return r;
        std::string why;
        if (sqlite::BindParameters(stmt, st, &why) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            r.error = "binding failed: " + why;
            return r;
        }
        std::vector<std::vector<Cell>> typed;
        if (StepAll(db_, stmt, &typed, &r.error) == SQLITE_DONE) {
            r.ok = true;
            r.affected = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db_);
        }
        sqlite3_finalize(stmt);
        for (const auto& row : typed) {
            auto& bytes = r.rows.emplace_back();
            for (const Cell& cell : row)
                bytes.push_back(cell.bytes);
        }
        if (cells) *cells = std::move(typed);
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
