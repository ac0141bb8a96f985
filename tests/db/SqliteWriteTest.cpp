// The upsert, INSERT ... SELECT, LIKE taken literally, date-times and
// optionals (WriteCases.h) on SQLite, linked in-process: every statement
// built both ways for SqlDialect::SQLite, the literal build run through
// sqlite::Run and the build with parameters through a sqlite::StatementCache.
// SQLite's LIKE ignores the case of ASCII letters (case_sensitive_like is
// off on a new connection); a date-time is stored as its text.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <tolvane/SqliteBinding.h>
#include "DbTestSupport.h"
#include "SqliteCachedDb.h"
#include "WriteCases.h"

namespace tolvane::dbtest {
namespace {

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

class SqliteWriteDb : public SqliteCachedDb {};
class SqliteWrites : public SqliteBothWays {};

INSTANTIATE_TEST_SUITE_P(BothWays, SqliteWrites, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(SqliteWrites, UpsertsInsertUpdateOrLeaveTheirRows) {
    writes::CheckUpsert(writes::SqliteEngine(), "stock", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteWrites, ReturningAfterAnUpsertGivesTheRowsWritten) {
    writes::CheckUpsertReturning(writes::SqliteEngine(), "stock", Build(), Runner(), Querier());
}

TEST_P(SqliteWrites, InsertSelectCopiesExactlyTheSelectedRows) {
    writes::CheckInsertSelect(writes::SqliteEngine(), "stock", "incoming", way(), Build(), Runner(),
                              Querier());
}

TEST_P(SqliteWrites, LikeFindsItsTextLiterally) {
    writes::CheckLike(writes::SqliteEngine(), "paths", way(), Build(), Runner(), Querier());
}

TEST_P(SqliteWrites, DateTimesKeepTheirTimeAndAreFoundByEquality) {
    writes::CheckDateTimes(writes::SqliteEngine(), "events", way(), Build(), Runner(), Querier());
    // Stored as texts, both ways: SQLite has no date-time type.
    EXPECT_EQ(Querier()("SELECT DISTINCT typeof(at) FROM events WHERE at IS NOT NULL").rows,
              (shapes::Rows{{"text"}}));
}

TEST_P(SqliteWrites, OptionalsStoreNullOrTheirValue) {
    writes::CheckOptionals(writes::SqliteEngine(), "opts", way(), Build(), Runner(), Querier());
}

// The one text of the upsert with parameters is prepared once and reused
// for every row after the first.
TEST_F(SqliteWriteDb, TheCacheKeepsOneUpsertForEveryRow) {
    const std::uint64_t misses = cache_->misses();
    const std::uint64_t hits = cache_->hits();
    writes::CheckRepeatedUpsert(
        writes::SqliteEngine(), "stock", Way::Parameters,
        [](const auto& b) { return Built(b, kSqlite, Way::Parameters); },
        [this](const SqlStatement& st) { return RunCached(st); }, Querier());
    // Of the fixture's three INSERTs the first writes its NULL note into
    // the text, the other two are one text: one hit there, four of the
    // upsert's five runs.
    EXPECT_EQ(cache_->misses() - misses, 3u);
    EXPECT_EQ(cache_->hits() - hits, 1u + 4u);
}

}  // namespace
}  // namespace tolvane::dbtest
