// Joins, row limits, INSERTs of many rows and RETURNING (ShapeCases.h) on a
// private MariaDB server (ScratchServer.h) under its default sql_mode, the
// engine SqlDialect::MySQL is tested on: literals through mysql_real_query,
// parameters through mysql::Run. MariaDB has no FULL JOIN and takes RETURNING
// on INSERT and on a DELETE of one table only; the builds of the rest fail,
// and the server shows why they must.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "ShapeCases.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

using shapes::MysqlEngine;

class MysqlShapeDb : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(ConnectToDatabase(&conn_, "shapes")); }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    Result Query(const std::string& sql) { return QueryText(conn_, sql); }

    auto Querier() {
        return [this](const std::string& sql) { return Query(sql); };
    }

    MYSQL* conn_ = nullptr;
};

class MysqlShapes : public MysqlShapeDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table of its own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return RunWay(conn_, st, way()); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, MysqlShapes, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(MysqlShapes, JoinsReadExactlyTheirRows) {
    shapes::CheckJoins(MysqlEngine(), Table("items"), Table("lists"), way(), Build(), Runner(),
                       Querier());
}

TEST_P(MysqlShapes, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(MysqlEngine(), Table("pages"), way(), " LIMIT ", Build(), Runner(),
                        Querier());
}

// The Standard build writes the limit as SQL:2008 has it, which MariaDB
// (10.6 on) reads as it reads LIMIT and OFFSET. The listing's only value is
// a number, which every sql_mode reads alike.
TEST_F(MysqlShapeDb, StandardRowLimitsPageAlike) {
    shapes::CheckPaging(
        MysqlEngine(), "pages_std", Way::Literal, " FETCH FIRST ",
        [](const auto& b) { return Built(b, SqlDialect::Standard, Way::Literal); },
        [this](const SqlStatement& st) { return Query(st.text); }, Querier());
}

// NUL bytes too: the literal build writes them as \0, a parameter carries
// them as they are.
TEST_P(MysqlShapes, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(MysqlEngine(), Table("many"), way(), true, Build(), Runner(), Querier());
}

TEST_P(MysqlShapes, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(MysqlEngine(), Table("largest"), way(), Build(), Runner(),
                               Querier());
}

TEST_P(MysqlShapes, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(MysqlEngine(), Table("returned"), way(), Build(), Runner(), Querier());
}

// What the MySQL builds refuse to write, written by hand: FULL is no join
// to MariaDB but a table alias, so "items FULL JOIN lists ON ..." is read
// as an INNER join and quietly drops the rows without a match; RETURNING on
// an UPDATE, and on the multi-table DELETE an alias needs, are syntax
// errors and change nothing.
TEST_F(MysqlShapeDb, TheServerReadsNoneOfTheShapesWhoseBuildFails) {
    for (const char* table : {"full_items", "full_lists"})
        ASSERT_TRUE(Query("DROP TABLE IF EXISTS "s + table).ok);
    ASSERT_TRUE(Query("CREATE TABLE full_lists(id BIGINT PRIMARY KEY)").ok);
    ASSERT_TRUE(Query("CREATE TABLE full_items(id BIGINT PRIMARY KEY, list_id BIGINT)").ok);
    ASSERT_TRUE(Query("INSERT INTO full_lists(id) VALUES(1), (2)").ok);
    ASSERT_TRUE(Query("INSERT INTO full_items(id, list_id) VALUES(10, 1), (11, 9)").ok);
    // A FULL join would read 3 rows: (10, 1), (11, NULL), (NULL, 2).
    const Result full = Query(
        "SELECT COUNT(*) FROM full_items FULL JOIN full_lists ON full_lists.id = FULL.list_id");
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_EQ(full.rows, (shapes::Rows{{"1"}}));

    const Result update = Query("UPDATE full_items SET list_id = 2 WHERE id = 10 RETURNING id");
    EXPECT_FALSE(update.ok);
    const Result del = Query("DELETE i FROM full_items AS i WHERE i.id = 11 RETURNING id");
    EXPECT_FALSE(del.ok);
    EXPECT_EQ(Query("SELECT id, list_id FROM full_items ORDER BY id").rows,
              (shapes::Rows{{"10", "1"}, {"11", "9"}}));
    // The control: without an alias the DELETE takes it.
    EXPECT_EQ(Query("DELETE FROM full_items WHERE id = 11 RETURNING id").rows,
              (shapes::Rows{{"11"}}));
}

TEST_F(MysqlShapeDb, BindingRefusesAFailedShapeWithItsReason) {
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    const std::string sql = "SELECT 1";
    ASSERT_EQ(mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())), 0)
        << mysql_stmt_error(stmt);
    shapes::CheckFailingShapes(kMySql,
                               [stmt](const SqlStatement& st) { return BindingRefusal(stmt, st); });
    mysql_stmt_close(stmt);
}

}  // namespace
}  // namespace tolvane::dbtest
