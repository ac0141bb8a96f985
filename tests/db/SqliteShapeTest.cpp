// Joins, row limits, INSERTs of many rows and RETURNING (ShapeCases.h) on
// SQLite, linked in-process: every statement built both ways for
// SqlDialect::SQLite and run through sqlite::Run, which prepares the whole
// text as one statement, binds its parameters and reads every row.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <tolvane/SqliteBinding.h>
#include <tolvane/clsINSERT.h>
#include "DbTestSupport.h"
#include "ShapeCases.h"
#include "SqliteDb.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

// RIGHT and FULL joins came with SQLite 3.39, RETURNING with 3.35.
shapes::Engine SqliteEngine() {
    shapes::Engine e;
    e.intType = "INTEGER";
    e.textType = "TEXT";
    e.autoId = "id INTEGER PRIMARY KEY";
    e.rightJoin = e.fullJoin = sqlite3_libversion_number() >= 3039000;
    return e;
}

class SqliteShapeDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sqlite3_libversion_number(), 3035000) << "no RETURNING before SQLite 3.35";
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    Result Run(const SqlStatement& st) { return RunStatement(db_, st); }
    Result Query(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    sqlite3* db_ = nullptr;
};

class SqliteShapes : public SqliteShapeDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }

    // The three callables of the shared checks, for this way.
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kSqlite, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return Run(st); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return Query(sql); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, SqliteShapes, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(SqliteShapes, JoinsReadExactlyTheirRows) {
    shapes::CheckJoins(SqliteEngine(), "items", "lists", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteShapes, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(SqliteEngine(), "pages", way(), " LIMIT ", Build(), Runner(), Querier());
}

// With parameters NUL bytes are bound as they are and stored; the literal
// build cannot write them (next test).
TEST_P(SqliteShapes, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(SqliteEngine(), "many", way(), way() == Way::Parameters, Build(),
                          Runner(), Querier());
}

TEST_P(SqliteShapes, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(SqliteEngine(), "largest", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteShapes, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(SqliteEngine(), "returned", way(), Build(), Runner(), Querier());
}

// A NUL byte in any row fails the literal build of the whole INSERT, the
// reason naming the row and the value; with parameters the same rows build
// and are stored.
TEST_P(SqliteShapes, ANulByteInOneRowFailsOnlyTheLiteralBuild) {
    ASSERT_TRUE(Query("CREATE TABLE nul(id INTEGER PRIMARY KEY, s TEXT)").ok);
    clsINSERT ins;
    ins.AddTable("nul");
    ins.AddColumn("id");
    ins.AddColumn("s");
    const std::string texts[] = {"it's", "a\0b"s, "\\"};
    for (int i = 0; i < 3; ++i) {
        ins.AddValue(i + 1, dtNumber);
        ins.AddValue(SqlValue(texts[i]));
        ins.AddRow();
    }
    const SqlStatement st = Built(ins, kSqlite, way());
    if (way() == Way::Literal) {
        EXPECT_TRUE(testsupport::Failed(st)) << Printable(st.text);
        EXPECT_TRUE(st.error.starts_with("row 2, value 2")) << st.error;
        EXPECT_EQ(Run(st).error, st.error);
        EXPECT_TRUE(Query("SELECT id FROM nul").rows.empty());
    } else {
        ASSERT_TRUE(shapes::Ran(Run(st), st));
        EXPECT_TRUE(shapes::SameRows(Query("SELECT id, s FROM nul ORDER BY id").rows,
                                     {{"1", texts[0]}, {"2", texts[1]}, {"3", texts[2]}}));
    }
}

TEST_F(SqliteShapeDb, PrepareRefusesAFailedShapeWithItsReason) {
    shapes::CheckFailingShapes(kSqlite,
                               [this](const SqlStatement& st) { return PrepareRefusal(db_, st); });
}

}  // namespace
}  // namespace tolvane::dbtest
