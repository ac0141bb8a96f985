// The upsert, INSERT ... SELECT, LIKE taken literally, date-times and
// optionals (WriteCases.h) on a private MariaDB server (ScratchServer.h)
// under its default sql_mode: every statement built both ways for
// SqlDialect::MySQL and run through mysql::Run, which prepares the literal
// text as it does the one with parameters and binds a date-time as
// MYSQL_TYPE_DATETIME. The upsert is ON DUPLICATE KEY UPDATE, which takes
// every unique key for the conflict; LIKE follows the column's collation,
// byte for byte in one column and ignoring case in the other.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "WriteCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

class MysqlWriteDb : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(ConnectToDatabase(&conn_, "writes")); }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    auto Runner() {
        return [this](const SqlStatement& st) { return RunStatement(conn_, st); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return QueryText(conn_, sql); };
    }

    MYSQL* conn_ = nullptr;
};

class MysqlWrites : public MysqlWriteDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // Tables of their own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, MysqlWrites, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(MysqlWrites, UpsertsInsertUpdateOrLeaveTheirRows) {
    writes::CheckUpsert(writes::MysqlEngine(), Table("stock"), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlWrites, ReturningAfterAnUpsertGivesTheRowsWritten) {
    writes::CheckUpsertReturning(writes::MysqlEngine(), Table("stock"), Build(), Runner(),
                                 Querier());
}

TEST_P(MysqlWrites, InsertSelectCopiesExactlyTheSelectedRows) {
    writes::CheckInsertSelect(writes::MysqlEngine(), Table("stock"), Table("incoming"), way(),
                              Build(), Runner(), Querier());
}

TEST_P(MysqlWrites, LikeFindsItsTextLiterally) {
    writes::CheckLike(writes::MysqlEngine(), Table("paths"), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlWrites, DateTimesKeepTheirTimeAndAreFoundByEquality) {
    writes::CheckDateTimes(writes::MysqlEngine(), Table("events"), way(), Build(), Runner(),
                           Querier());
}

TEST_P(MysqlWrites, OptionalsStoreNullOrTheirValue) {
    writes::CheckOptionals(writes::MysqlEngine(), Table("opts"), way(), Build(), Runner(),
                           Querier());
}

}  // namespace
}  // namespace tolvane::dbtest
