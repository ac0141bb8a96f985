// The report over lists and items, closing lists and purging items
// (ReportCases.h) on a private MariaDB server (ScratchServer.h) under its
// default sql_mode: every statement built both ways for SqlDialect::MySQL
// and run through mysql::Run, which prepares the literal text as it does
// the one with parameters. MariaDB has no NULLS FIRST or LAST, which the
// build writes as an order item of its own, and takes RETURNING on the
// DELETEs here, each of one table without alias.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "ReportCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

class MysqlReport : public ::testing::TestWithParam<Way> {
  protected:
    void SetUp() override { ASSERT_TRUE(ConnectToDatabase(&conn_, "report")); }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    [[nodiscard]] Way way() const { return GetParam(); }
    // Tables of their own for each way: the server outlives a test.
    [[nodiscard]] report::Tables Tables() const {
        const std::string suffix = std::string("_") + NameOf(way());
        return {"lists" + suffix, "items" + suffix};
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return RunStatement(conn_, st); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return QueryText(conn_, sql); };
    }

    MYSQL* conn_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(BothWays, MysqlReport, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(MysqlReport, ReadsTheRowsOfEveryCase) {
    report::CheckReport(report::MysqlEngine(), Tables(), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlReport, PagesHoldEveryListOnce) {
    report::CheckPages(report::MysqlEngine(), Tables(), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlReport, ADerivedTableOfDistinctRowsIsGrouped) {
    report::CheckOwnerSummary(report::MysqlEngine(), Tables(), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlReport, ASelectWithoutATableRuns) {
    report::CheckSelectWithoutTable(way(), Build(), Runner());
}

TEST_P(MysqlReport, SubqueriesCloseAndPurgeExactlyTheirRows) {
    report::CheckClosingAndPurging(report::MysqlEngine(), Tables(), way(), Build(), Runner(),
                                   Querier());
}

}  // namespace
}  // namespace tolvane::dbtest
