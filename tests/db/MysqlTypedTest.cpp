// The typed operations (TypedCases.h) on a private MariaDB server
// (ScratchServer.h) under its default sql_mode, the engine SqlDialect::MySQL
// is tested on: literals through mysql_real_query, parameters through
// mysql_stmt_prepare and mysql::Binding. BOOLEAN is TINYINT(1) here, so a
// boolean is stored and read back as 1 or 0.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

typed::Engine MysqlEngine() {
    typed::Engine e;
    // Compared byte for byte, case and trailing blanks included.
    e.text = "VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    e.whole = "BIGINT";
    e.fraction = "DOUBLE";
    e.date = "DATE";
    e.boolean = "BOOLEAN";
    e.tableOptions = " ENGINE=InnoDB";
    e.trueText = "1";
    e.falseText = "0";
    return e;
}

class MysqlTypedDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        const Result mode = Query("SELECT @@SESSION.sql_mode");
        ASSERT_EQ(mode.rows.size(), 1u);
        ASSERT_EQ(mode.rows[0][0].find("NO_BACKSLASH_ESCAPES"), std::string::npos);
        ASSERT_TRUE(Query("CREATE DATABASE IF NOT EXISTS typed").ok);
        ASSERT_TRUE(Query("USE typed").ok);
    }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    Result Query(const std::string& sql) { return QueryText(conn_, sql); }

    // Prepares the text, binds the parameters with mysql::Binding, executes
    // and reads every column of every row as text, at its full length.
    Result Execute(const SqlStatement& st) {
        Result r;
        MYSQL_STMT* stmt = mysql_stmt_init(conn_);
        mysql::Binding binding(st);
        std::string why;
        if (mysql_stmt_prepare(stmt, st.text.data(), static_cast<unsigned long>(st.text.size())))
            r.error = mysql_stmt_error(stmt);
        else if (!binding.BindTo(stmt, &why))
            r.error = "not bound: " + why;
        else if (mysql_stmt_execute(stmt) != 0)
            r.error = mysql_stmt_error(stmt);
        else if (Fetch(stmt, r))
            r.ok = true;
        r.affected = static_cast<long long>(mysql_stmt_affected_rows(stmt));
        mysql_stmt_close(stmt);
        return r;
    }

    // The rows of an executed statement, if it has any: the first fetch
    // reports each value's length, mysql_stmt_fetch_column then reads it.
    static bool Fetch(MYSQL_STMT* stmt, Result& r) {
        MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
        if (meta == nullptr) return true;
        const unsigned fields = mysql_num_fields(meta);
        mysql_free_result(meta);
        std::vector<MYSQL_BIND> out(fields);
        std::vector<unsigned long> lengths(fields);
        std::vector<my_bool> nulls(fields);
        for (unsigned c = 0; c < fields; ++c) {
            out[c] = MYSQL_BIND{};
            out[c].buffer_type = MYSQL_TYPE_STRING;
            out[c].length = &lengths[c];
            out[c].is_null = &nulls[c];
        }
        if (mysql_stmt_bind_result(stmt, out.data()) != 0 || mysql_stmt_store_result(stmt) != 0) {
            r.error = mysql_stmt_error(stmt);
            return false;
        }
        int rc;
        while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
            auto& row = r.rows.emplace_back();
            for (unsigned c = 0; c < fields; ++c) {
                std::string& value = row.emplace_back(nulls[c] ? 0 : lengths[c], '\0');
                if (value.empty()) continue;
                MYSQL_BIND one{};
                unsigned long got = 0;
                one.buffer_type = MYSQL_TYPE_STRING;
                one.buffer = value.data();
                one.buffer_length = static_cast<unsigned long>(value.size());
                one.length = &got;
                if (mysql_stmt_fetch_column(stmt, &one, c, 0) != 0 || got != value.size()) {
                    r.error = "cannot read a column";
                    return false;
                }
            }
        }
        if (rc != MYSQL_NO_DATA) {
            r.error = mysql_stmt_error(stmt);
            return false;
        }
        return true;
    }

    MYSQL* conn_ = nullptr;
};

class MysqlTyped : public MysqlTypedDb, public ::testing::WithParamInterface<Way> {
  protected:
    Way way() const { return GetParam(); }
    // A table of its own for each way: the server outlives a test.
    std::string Table(const std::string& base) const { return base + "_" + NameOf(way()); }
    auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) {
            return way() == Way::Literal ? Query(st.text) : Execute(st);
        };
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
    typed::CheckFailingCases(kMySql, [stmt](const SqlStatement& st) {
        mysql::Binding binding(st);
        EXPECT_FALSE(binding.ok());
        std::string why;
        EXPECT_FALSE(binding.BindTo(stmt, &why));
        EXPECT_EQ(why, binding.error());
        return why;
    });
    mysql_stmt_close(stmt);
}

}  // namespace
}  // namespace tolvane::dbtest
