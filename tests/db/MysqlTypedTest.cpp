// The typed operations (TypedCases.h) on a private MariaDB server
// (ScratchServer.h) under its default sql_mode, the engine SqlDialect::MySQL
// is tested on: literals through mysql_real_query, parameters through
// mysql::Run. BOOLEAN is TINYINT(1) here, so a boolean is stored and read
// back as 1 or 0.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

using typed::MysqlEngine;

class MysqlTypedDb : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(ConnectToDatabase(&conn_, "typed")); }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    Result Query(const std::string& sql) { return QueryText(conn_, sql); }

    MYSQL* conn_ = nullptr;
};

class MysqlTyped : public MysqlTypedDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table of its own for each way: the server outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return RunWay(conn_, st, way()); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return Query(sql); };
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, MysqlTyped, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(MysqlTyped, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(MysqlEngine(), Table("kinds"), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlTyped, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(MysqlEngine(), Table("chores"), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlTyped, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(MysqlEngine(), Table("ranged"), way(), Build(), Runner(), Querier());
}

TEST_P(MysqlTyped, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(MysqlEngine(), Table("heaps"), way(), Build(), Runner(), Querier());
}

// The typed false is 0, or a TINY parameter 0. The untyped
// AddConditionColumn("done", opEqual, false) writes the text 'False' (or
// binds the string "False"), which MariaDB compares with the TINYINT
// column as a number: a text that starts with no digit is 0, so 'False'
// finds the rows not done by chance, and 'True' finds them too.
TEST_P(MysqlTyped, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(MysqlEngine(), Table("todo"), way(),
                         {typed::Ids({1, 3}), typed::Ids({1, 3})}, Build(), Runner(), Querier());
}

TEST_P(MysqlTyped, EveryValueANothingWritesNoValue) {
    typed::CheckEveryValueNothing(MysqlEngine(), Table("empty"), Build(), Runner(), Querier());
}

TEST_F(MysqlTypedDb, BindingRefusesAFailedTypedBuildWithItsReason) {
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    const std::string sql = "SELECT 1";
    ASSERT_EQ(mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())), 0)
        << mysql_stmt_error(stmt);
    typed::CheckFailingCases(kMySql,
                             [stmt](const SqlStatement& st) { return BindingRefusal(stmt, st); });
    mysql_stmt_close(stmt);
}

}  // namespace
}  // namespace tolvane::dbtest
