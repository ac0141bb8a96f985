// The upsert, INSERT ... SELECT, LIKE taken literally, date-times and
// optionals (WriteCases.h) on a private PostgreSQL server that this test
// starts (ScratchServer.h): every statement built both ways for
// SqlDialect::PostgreSQL, the literal build run through postgresql::Run and
// the build with parameters through a postgresql::StatementCache, which
// sends a date-time as a timestamp (OID 1114). PostgreSQL's LIKE counts
// letter case; the date-times go into a timestamp column.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <tolvane/PostgresqlBinding.h>
#include "DbTestSupport.h"
#include "PostgresqlCachedDb.h"
#include "PostgresqlTestSupport.h"
#include "WriteCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

class PostgresqlWriteDb : public PostgresqlCachedDb {};
class PostgresqlWrites : public PostgresqlBothWays {
  protected:
    [[nodiscard]] std::string Table(const std::string& base) const { return base + Suffix(); }
};

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlWrites,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(PostgresqlWrites, UpsertsInsertUpdateOrLeaveTheirRows) {
    writes::CheckUpsert(writes::PostgresqlEngine(), Table("stock"), way(), Build(), Runner(),
                        Querier());
}

TEST_P(PostgresqlWrites, ReturningAfterAnUpsertGivesTheRowsWritten) {
    writes::CheckUpsertReturning(writes::PostgresqlEngine(), Table("stock"), Build(), Runner(),
                                 Querier());
}

TEST_P(PostgresqlWrites, InsertSelectCopiesExactlyTheSelectedRows) {
    writes::CheckInsertSelect(writes::PostgresqlEngine(), Table("stock"), Table("incoming"), way(),
                              Build(), Runner(), Querier());
}

TEST_P(PostgresqlWrites, LikeFindsItsTextLiterally) {
    writes::CheckLike(writes::PostgresqlEngine(), Table("paths"), way(), Build(), Runner(),
                      Querier());
}

TEST_P(PostgresqlWrites, DateTimesKeepTheirTimeAndAreFoundByEquality) {
    writes::CheckDateTimes(writes::PostgresqlEngine(), Table("events"), way(), Build(), Runner(),
                           Querier());
}

TEST_P(PostgresqlWrites, OptionalsStoreNullOrTheirValue) {
    writes::CheckOptionals(writes::PostgresqlEngine(), Table("opts"), way(), Build(), Runner(),
                           Querier());
}

// The one text of the upsert with parameters is prepared once and reused
// for every row after the first.
TEST_F(PostgresqlWriteDb, TheCacheKeepsOneUpsertForEveryRow) {
    const std::uint64_t misses = cache_->misses();
    const std::uint64_t hits = cache_->hits();
    writes::CheckRepeatedUpsert(
        writes::PostgresqlEngine(), "stock_cache", Way::Parameters,
        [](const auto& b) { return Built(b, kPg, Way::Parameters); },
        [this](const SqlStatement& st) { return RunCached(st); }, Querier());
    // Of the fixture's three INSERTs the first writes its NULL note into
    // the text, the other two are one text: one hit there, four of the
    // upsert's five runs.
    EXPECT_EQ(cache_->misses() - misses, 3u);
    EXPECT_EQ(cache_->hits() - hits, 1u + 4u);
}

}  // namespace
}  // namespace tolvane::dbtest
