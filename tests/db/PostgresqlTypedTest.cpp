// The typed operations (TypedCases.h) on a private PostgreSQL server
// (ScratchServer.h): both ways built for SqlDialect::PostgreSQL and run
// through postgresql::Run. A boolean column is a boolean here, which
// takes TRUE and FALSE and a bool parameter, and refuses 1 and 0.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/PostgresqlBinding.h>
#include "DbTestSupport.h"
#include "PostgresqlTestSupport.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

using typed::PostgresqlEngine;

class PostgresqlTypedDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        // No notice for each DROP TABLE IF EXISTS of a table not there yet;
        // dates read back as yyyy-mm-dd.
        Run("SET client_min_messages = warning");
        ASSERT_TRUE(Run("SET DateStyle = ISO, MDY").ok);
    }
    void TearDown() override { PQfinish(conn_); }

    Result Run(const SqlStatement& st) { return RunStatement(conn_, st); }
    Result Run(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    PGconn* conn_ = nullptr;
};

class PostgresqlTyped : public PostgresqlTypedDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table of its own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kPg, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return Run(st); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return Run(sql); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlTyped,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(PostgresqlTyped, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(PostgresqlEngine(), Table("kinds"), way(), Build(), Runner(), Querier());
}

TEST_P(PostgresqlTyped, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(PostgresqlEngine(), Table("chores"), way(), Build(), Runner(), Querier());
}

TEST_P(PostgresqlTyped, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(PostgresqlEngine(), Table("ranged"), way(), Build(), Runner(), Querier());
}

TEST_P(PostgresqlTyped, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(PostgresqlEngine(), Table("heaps"), way(), Build(), Runner(), Querier());
}

// The typed false is FALSE, or a bool parameter. The untyped
// AddConditionColumn("done", opEqual, false) writes the text 'False', or
// binds a Text parameter of unspecified type: PostgreSQL takes the type
// from the boolean column and reads the text as a boolean, so here the
// untyped condition finds the same rows as the typed one.
TEST_P(PostgresqlTyped, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(PostgresqlEngine(), Table("todo"), way(),
                         {typed::Ids({1, 3}), typed::Ids({2, 5})}, Build(), Runner(), Querier());
}

TEST_P(PostgresqlTyped, EveryValueANothingWritesNoValue) {
    typed::CheckEveryValueNothing(PostgresqlEngine(), Table("empty"), Build(), Runner(), Querier());
}

TEST_F(PostgresqlTypedDb, ExecParamsRefusesAFailedTypedBuildWithItsReason) {
    typed::CheckFailingCases(
        kPg, [this](const SqlStatement& st) { return ExecParamsRefusal(conn_, st); });
}

}  // namespace
}  // namespace tolvane::dbtest
