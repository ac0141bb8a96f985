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
#include "PostgresqlCachedDb.h"
#include "PostgresqlTestSupport.h"
#include "ReportCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

class PostgresqlReportDb : public PostgresqlCachedDb {};
class PostgresqlReport : public PostgresqlBothWays {
  protected:
    [[nodiscard]] report::Tables Tables() const { return {"lists" + Suffix(), "items" + Suffix()}; }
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
