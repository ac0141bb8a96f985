// The report over lists and items, closing lists and purging items
// (ReportCases.h) on SQLite, linked in-process: every statement built both
// ways for SqlDialect::SQLite, the literal build run through sqlite::Run and
// the build with parameters through a sqlite::StatementCache, which must
// keep the report as one statement over every date and page.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <tolvane/SqliteBinding.h>
#include "DbTestSupport.h"
#include "ReportCases.h"
#include "SqliteCachedDb.h"

namespace tolvane::dbtest {
namespace {

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

const report::Tables kTables = {"lists", "items"};

class SqliteReportDb : public SqliteCachedDb {};
class SqliteReport : public SqliteBothWays {};

INSTANTIATE_TEST_SUITE_P(BothWays, SqliteReport, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(SqliteReport, ReadsTheRowsOfEveryCase) {
    report::CheckReport(report::SqliteEngine(), kTables, way(), Build(), Runner(), Querier());
}

TEST_P(SqliteReport, PagesHoldEveryListOnce) {
    report::CheckPages(report::SqliteEngine(), kTables, way(), Build(), Runner(), Querier());
}

TEST_P(SqliteReport, ADerivedTableOfDistinctRowsIsGrouped) {
    report::CheckOwnerSummary(report::SqliteEngine(), kTables, way(), Build(), Runner(), Querier());
}

TEST_P(SqliteReport, ASelectWithoutATableRuns) {
    report::CheckSelectWithoutTable(way(), Build(), Runner());
}

TEST_P(SqliteReport, SubqueriesCloseAndPurgeExactlyTheirRows) {
    report::CheckClosingAndPurging(report::SqliteEngine(), kTables, way(), Build(), Runner(),
                                   Querier());
}

TEST_F(SqliteReportDb, TheCacheKeepsOneStatementOverEveryDateAndPage) {
    for (const report::Form form : {report::Form::Join, report::Form::Derived}) {
        cache_->Clear();
        const std::uint64_t hits = cache_->hits();
        const std::uint64_t misses = cache_->misses();
        report::CheckCachedReport(
            report::SqliteEngine(), kTables, form, kSqlite,
            [this](const SqlStatement& st) { return Run(st); }, Querier(),
            [this](const SqlStatement& st) { return RunCached(st); },
            [this] { return cache_->size(); });
        EXPECT_EQ(cache_->misses() - misses, 1u) << report::NameOf(form);
        EXPECT_EQ(cache_->hits() - hits, 364u) << report::NameOf(form);
    }
}

}  // namespace
}  // namespace tolvane::dbtest
