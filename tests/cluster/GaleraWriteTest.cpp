// The upsert and INSERT ... SELECT of the engine tests (tests/db/WriteCases.h)
// on a three-node MariaDB Galera cluster of this program's own
// (GaleraCluster.h), SqlDialect::MySQL both ways: every write on node 1,
// every read on nodes 2 and 3 by turns, whose sessions wait for the writes
// the cluster has ordered before they read (wsrep_sync_wait = 1). Literals
// go through mysql_real_query, parameters through mysql::Run. After each
// check the tables are compared on the three nodes, byte for byte: an
// upsert's write set carries the row it inserted or updated, and DO
// NOTHING's none.
#include <mysql.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "GaleraCluster.h"
#include "MysqlTestSupport.h"
#include "ServerEnvironment.h"
#include "WriteCases.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

class GaleraEnvironment : public ServerEnvironment<GaleraCluster> {
  public:
    void TearDown() override {
        ServerEnvironment<GaleraCluster>::TearDown();
        mysql_library_end();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GaleraEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;
constexpr int kWriter = 0;
constexpr const char* kDatabase = "galera_writes";

// Connects *conn to a node as the single server's tests connect (utf8mb4,
// CLIENT_FOUND_ROWS, the default sql_mode, no multiple statements), where
// mysql::CheckLiterals passes the MySQL dialect's literals, and uses the
// database, which node 1 creates. The session's reads wait until its node
// has applied what the cluster ordered before them.
::testing::AssertionResult ConnectToNode(MYSQL** conn, int node) {
    const GaleraCluster* cluster = GaleraEnvironment::server();
    if (cluster == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start the Galera cluster: " << GaleraEnvironment::startError();
    *conn = mysql_init(nullptr);
    if (*conn == nullptr) return ::testing::AssertionFailure() << "mysql_init failed";
    mysql_options(*conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(*conn, "127.0.0.1", GaleraCluster::kUser, "", nullptr,
                           static_cast<unsigned>(cluster->port(node)), nullptr,
                           CLIENT_FOUND_ROWS) == nullptr)
        return ::testing::AssertionFailure() << "node " << node + 1 << ": " << mysql_error(*conn);
    if (const std::string why = mysql::CheckLiterals(*conn, kMySql); !why.empty())
        return ::testing::AssertionFailure() << "node " << node + 1 << ": " << why;
    std::vector<std::string> setUp = {"SET SESSION wsrep_sync_wait = 1", "SELECT 1"};
    if (node == kWriter) setUp.push_back("CREATE DATABASE IF NOT EXISTS "s + kDatabase);
    setUp.push_back("USE "s + kDatabase);
    for (const std::string& sql : setUp)
        if (const Result r = QueryText(*conn, sql); !r.ok)
            return ::testing::AssertionFailure()
                   << "node " << node + 1 << ": " << r.error << "\nstatement: " << sql;
    return ::testing::AssertionSuccess();
}

bool IsSelect(std::string_view sql) {
    const std::size_t start = sql.find_first_not_of(" \t\n(");
    if (start == std::string_view::npos) return false;
    std::string verb;
    for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]));
         ++i)
        verb += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return verb == "SELECT";
}

class GaleraWrites : public ::testing::TestWithParam<Way> {
  protected:
    void SetUp() override {
        for (int node = 0; node < GaleraCluster::kNodes; ++node)
            ASSERT_TRUE(ConnectToNode(&conns_[static_cast<std::size_t>(node)], node));
    }
    void TearDown() override {
        EXPECT_GT(reads_, 0) << "nothing was read on node 2 or node 3";
        for (MYSQL* conn : conns_)
            if (conn) mysql_close(conn);
    }

    [[nodiscard]] Way way() const { return GetParam(); }
    // Tables of their own for each way: the cluster outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    MYSQL* Conn(int node) { return conns_[static_cast<std::size_t>(node)]; }

    // A SELECT to the next reading node, node 2 and 3 by turns; everything
    // else to node 1.
    int Route(std::string_view sql) {
        if (!IsSelect(sql)) return kWriter;
        ++reads_;
        nextReader_ = nextReader_ == 1 ? 2 : 1;
        return nextReader_;
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) { return RunWay(Conn(Route(st.text)), st, way()); };
    }
    auto Querier() {
        return [this](const std::string& sql) { return QueryText(Conn(Route(sql)), sql); };
    }

    // The table holds the same rows on every node, byte for byte.
    ::testing::AssertionResult SameOnEveryNode(const std::string& table) {
        const std::string sql = "SELECT * FROM " + table + " ORDER BY 1";
        const Result first = QueryText(Conn(kWriter), sql);
        if (!first.ok) return ::testing::AssertionFailure() << "node 1: " << first.error;
        for (int node = 1; node < GaleraCluster::kNodes; ++node) {
            const Result r = QueryText(Conn(node), sql);
            if (!r.ok)
                return ::testing::AssertionFailure() << "node " << node + 1 << ": " << r.error;
            if (auto same = shapes::SameRows(r.rows, first.rows); !same)
                return same << "\n" << table << " on node " << node + 1 << " against node 1";
        }
        return ::testing::AssertionSuccess() << first.rows.size() << " rows";
    }

    std::array<MYSQL*, GaleraCluster::kNodes> conns_{};
    int reads_ = 0;
    int nextReader_ = 1;
};

INSTANTIATE_TEST_SUITE_P(BothWays, GaleraWrites, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(GaleraWrites, UpsertsInsertUpdateOrLeaveTheirRows) {
    writes::CheckUpsert(writes::MysqlEngine(), Table("stock"), way(), Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("stock")));
}

TEST_P(GaleraWrites, ReturningAfterAnUpsertGivesTheRowsWritten) {
    writes::CheckUpsertReturning(writes::MysqlEngine(), Table("stock"), Build(), Runner(),
                                 Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("stock")));
}

// The same upsert text for five rows, on one node.
TEST_P(GaleraWrites, OneUpsertForManyRows) {
    writes::CheckRepeatedUpsert(writes::MysqlEngine(), Table("stock"), way(), Build(), Runner(),
                                Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("stock")));
}

TEST_P(GaleraWrites, InsertSelectCopiesExactlyTheSelectedRows) {
    writes::CheckInsertSelect(writes::MysqlEngine(), Table("stock"), Table("incoming"), way(),
                              Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("stock")));
    EXPECT_TRUE(SameOnEveryNode(Table("incoming")));
}

}  // namespace
}  // namespace tolvane::dbtest
