// Joins, row limits, INSERTs of many rows and RETURNING (ShapeCases.h) on a
// private PostgreSQL server that this test starts (ScratchServer.h): every
// statement built both ways for SqlDialect::PostgreSQL and run through
// postgresql::Run, which takes exactly one statement. The Standard
// row limit, OFFSET n ROWS FETCH FIRST m ROWS ONLY, is read here too.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsINSERT.h>
#include "DbTestSupport.h"
#include "PostgresqlTestSupport.h"
#include "ShapeCases.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

using shapes::PostgresqlEngine;

class PostgresqlShapeDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        ASSERT_EQ(Run("SHOW standard_conforming_strings").rows.at(0).at(0), "on");
        // No notice for each DROP TABLE IF EXISTS of a table not there yet.
        Run("SET client_min_messages = warning");
    }
    void TearDown() override { PQfinish(conn_); }

    // Runs the statement through postgresql::Run, whichever way it was built.
    Result Run(const SqlStatement& st) { return RunStatement(conn_, st); }
    Result Run(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    auto Runner() {
        return [this](const SqlStatement& st) { return Run(st); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return Run(sql); };
    }

    PGconn* conn_ = nullptr;
};

class PostgresqlShapes : public PostgresqlShapeDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table of its own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + (way() == Way::Literal ? "lit" : "par");
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kPg, w); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlShapes,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(PostgresqlShapes, JoinsReadExactlyTheirRows) {
    shapes::CheckJoins(PostgresqlEngine(), Table("items"), Table("lists"), way(), Build(), Runner(),
                       Querier());
}

TEST_P(PostgresqlShapes, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(PostgresqlEngine(), Table("pages"), way(), " LIMIT ", Build(), Runner(),
                        Querier());
}

// The Standard build writes the limit as SQL:2008 has it, which PostgreSQL
// reads as it reads LIMIT and OFFSET.
TEST_F(PostgresqlShapeDb, StandardRowLimitsPageAlike) {
    shapes::CheckPaging(
        PostgresqlEngine(), "pages_std", Way::Literal, " FETCH FIRST ",
        [](const auto& b) { return Built(b, SqlDialect::Standard, Way::Literal); }, Runner(),
        Querier());
}

TEST_P(PostgresqlShapes, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(PostgresqlEngine(), Table("many"), way(), false, Build(), Runner(),
                          Querier());
}

TEST_P(PostgresqlShapes, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(PostgresqlEngine(), Table("largest"), way(), Build(), Runner(),
                               Querier());
}

TEST_P(PostgresqlShapes, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(PostgresqlEngine(), Table("returned"), way(), Build(), Runner(),
                           Querier());
}

// A text column holds no NUL byte: the literal build of an INSERT with one
// in any row fails, naming the row and the value, and with parameters
// ExecParams refuses to send it. Either way no row is written.
TEST_P(PostgresqlShapes, ANulByteInOneRowWritesNoRow) {
    const std::string table = Table("nul");
    Run("DROP TABLE IF EXISTS " + table);
    ASSERT_TRUE(Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)").ok);
    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumn("id");
    ins.AddColumn("s");
    const std::string texts[] = {"it's", "a\0b"s, "\\"};
    for (int i = 0; i < 3; ++i) {
        ins.AddValue(i + 1, dtNumber);
        ins.AddValue(SqlValue(texts[i]));
        ins.AddRow();
    }
    const SqlStatement st = Built(ins, kPg, way());
    if (way() == Way::Literal) {
        EXPECT_TRUE(testsupport::Failed(st)) << Printable(st.text);
        EXPECT_TRUE(st.error.starts_with("row 2, value 2")) << st.error;
    } else {
        EXPECT_EQ(st.parameters.size(), 6u);
    }
    std::string why;
    PGresult* res = postgresql::ExecParams(conn_, st, &why);
    EXPECT_EQ(res, nullptr);
    PQclear(res);
    EXPECT_NE(why, "");
    if (way() == Way::Literal) {
        EXPECT_EQ(why, st.error);
    }
    EXPECT_TRUE(Run("SELECT id FROM " + table).rows.empty());
}

TEST_F(PostgresqlShapeDb, ExecParamsRefusesAFailedShapeWithItsReason) {
    shapes::CheckFailingShapes(
        kPg, [this](const SqlStatement& st) { return ExecParamsRefusal(conn_, st); });
}

}  // namespace
}  // namespace tolvane::dbtest
