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
#include "PostgresqlTestSupport.h"
#include "WriteCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

class PostgresqlWriteDb : public ::testing::Test {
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

class PostgresqlWrites : public PostgresqlWriteDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // Tables of their own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + (way() == Way::Literal ? "_lit" : "_par");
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
