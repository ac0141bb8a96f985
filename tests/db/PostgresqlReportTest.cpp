// The report over lists and items, closing lists and purging items
// (ReportCases.h) on a private PostgreSQL server that this test starts
// (ScratchServer.h): every statement built both ways for
// SqlDialect::PostgreSQL, the literal build run through postgresql::Run and
// the build with parameters through a postgresql::StatementCache, which
// must keep the report as one statement over every date and page.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <tolvane/PostgresqlBinding.h>
#include "DbTestSupport.h"
#include "PostgresqlTestSupport.h"
#include "ReportCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

class PostgresqlReportDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        // No notice for each DROP TABLE IF EXISTS of a table not there yet.
        ASSERT_TRUE(Run("SET client_min_messages = warning").ok);
        cache_ = std::make_unique<postgresql::StatementCache>(conn_);
    }
    // The cache goes first: it deallocates its statements on the connection.
    void TearDown() override {
        cache_.reset();
        PQfinish(conn_);
    }

    Result Run(const SqlStatement& st) { return RunStatement(conn_, st); }
    Result Run(const std::string& sql) { return Run(SqlStatement{sql, {}}); }
    Result RunCached(const SqlStatement& st) {
        return Collect([&](const auto& onRow) { return cache_->Run(st, onRow); });
    }

    auto Querier() {
        return [this](const std::string& sql) { return Run(sql); };
    }

    PGconn* conn_ = nullptr;
    std::unique_ptr<postgresql::StatementCache> cache_;
};

class PostgresqlReport : public PostgresqlReportDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // Tables of their own for each way: the server outlives a test.
    [[nodiscard]] report::Tables Tables() const {
        const std::string suffix = way() == Way::Literal ? "_lit" : "_par";
        return {"lists" + suffix, "items" + suffix};
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kPg, w); };
    }
    // A literal through postgresql::Run, a statement with parameters through
    // the cache.
    auto Runner() {
        return [this](const SqlStatement& st) {
            return way() == Way::Parameters ? RunCached(st) : Run(st);
        };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlReport,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(PostgresqlReport, ReadsTheRowsOfEveryCase) {
    report::CheckReport(report::PostgresqlEngine(), Tables(), way(), Build(), Runner(), Querier());
}

TEST_P(PostgresqlReport, PagesHoldEveryListOnce) {
    report::CheckPages(report::PostgresqlEngine(), Tables(), way(), Build(), Runner(), Querier());
}

TEST_P(PostgresqlReport, ADerivedTableOfDistinctRowsIsGrouped) {
    report::CheckOwnerSummary(report::PostgresqlEngine(), Tables(), way(), Build(), Runner(),
                              Querier());
}

TEST_P(PostgresqlReport, ASelectWithoutATableRuns) {
    report::CheckSelectWithoutTable(way(), Build(), Runner());
}

TEST_P(PostgresqlReport, SubqueriesCloseAndPurgeExactlyTheirRows) {
    report::CheckClosingAndPurging(report::PostgresqlEngine(), Tables(), way(), Build(), Runner(),
                                   Querier());
}

TEST_F(PostgresqlReportDb, TheCacheKeepsOneStatementOverEveryDateAndPage) {
    const report::Tables tables = {"lists_cache", "items_cache"};
    for (const report::Form form : {report::Form::Join, report::Form::Derived}) {
        cache_->Clear();
        const std::uint64_t hits = cache_->hits();
        const std::uint64_t misses = cache_->misses();
        report::CheckCachedReport(
            report::PostgresqlEngine(), tables, form, kPg,
            [this](const SqlStatement& st) { return Run(st); }, Querier(),
            [this](const SqlStatement& st) { return RunCached(st); },
            [this] { return cache_->size(); });
        EXPECT_EQ(cache_->misses() - misses, 1u) << report::NameOf(form);
        EXPECT_EQ(cache_->hits() - hits, 364u) << report::NameOf(form);
    }
}

}  // namespace
}  // namespace tolvane::dbtest
