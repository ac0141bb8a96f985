// The typed operations (TypedCases.h) on SQLite, linked in-process: every
// statement built both ways for SqlDialect::SQLite and run through
// sqlite::Run. SQLite has no boolean type: a boolean is 1 or 0 in an
// INTEGER column, and a date is the text yyyy-mm-dd.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/SqliteBinding.h>
#include "DbTestSupport.h"
#include "SqliteDb.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

typed::Engine SqliteEngine() {
    typed::Engine e;
    e.text = "TEXT";
    e.whole = "INTEGER";
    e.fraction = "REAL";
    e.date = "DATE";
    e.midnightInDate = "2024-02-29 00:00:00";
    e.boolean = "INTEGER";
    e.trueText = "1";
    e.falseText = "0";
    return e;
}

class SqliteTypedDb : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
    void TearDown() override { sqlite3_close(db_); }

    Result Run(const SqlStatement& st) { return RunStatement(db_, st); }
    Result Query(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    sqlite3* db_ = nullptr;
};

class SqliteTyped : public SqliteTypedDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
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

INSTANTIATE_TEST_SUITE_P(BothWays, SqliteTyped, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(SqliteTyped, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(SqliteEngine(), "kinds", way(), Build(), Runner(), Querier());
}

// Each value is stored with the SQLite type of its kind, whatever the
// column's affinity: a text of digits stays TEXT in a column of none, where
// a number would be an INTEGER.
TEST_P(SqliteTyped, EachKindKeepsItsSqliteType) {
    ASSERT_TRUE(Query("CREATE TABLE loose(id INTEGER PRIMARY KEY, v)").ok);
    const struct {
        SqlValue value;
        const char* type;
    } cases[] = {{"0042", "text"},          {"", "text"},
                 {42, "integer"},           {0.5, "real"},
                 {true, "integer"},         {std::chrono::year{2024} / 2 / 29, "text"},
                 {SqlValue::Null(), "null"}};
    long long id = 0;
    for (const auto& c : cases) {
        clsINSERT ins;
        ins.AddTable("loose");
        ins.AddColumnValue("id", ++id);
        ins.AddColumnValue("v", c.value);
        const SqlStatement st = Built(ins, kSqlite, way());
        ASSERT_TRUE(shapes::Ran(Run(st), st));
        EXPECT_EQ(Query("SELECT typeof(v) FROM loose WHERE id = " + std::to_string(id)).rows,
                  (shapes::Rows{{c.type}}))
            << st.text;
    }
}

TEST_P(SqliteTyped, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(SqliteEngine(), "chores", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteTyped, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(SqliteEngine(), "ranged", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteTyped, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(SqliteEngine(), "heaps", way(), Build(), Runner(), Querier());
}

// The typed false is 0 (or the integer 0, bound), and finds the rows not
// done. The untyped AddConditionColumn("done", opEqual, false) writes the
// text 'False' (or binds the text "False"): SQLite compares an INTEGER
// column with a text that is no number as a text, which no integer equals,
// so it finds no row at all, and 'True' none either.
TEST_P(SqliteTyped, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(SqliteEngine(), "todo", way(), {{}, {}}, Build(), Runner(), Querier());
}

TEST_P(SqliteTyped, EveryValueANothingWritesNoValue) {
    typed::CheckEveryValueNothing(SqliteEngine(), "empty", Build(), Runner(), Querier());
}

TEST_F(SqliteTypedDb, PrepareRefusesAFailedTypedBuildWithItsReason) {
    typed::CheckFailingCases(kSqlite,
                             [this](const SqlStatement& st) { return PrepareRefusal(db_, st); });
}

}  // namespace
}  // namespace tolvane::dbtest
