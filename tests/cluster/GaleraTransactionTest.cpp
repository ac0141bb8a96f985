// mysql::RunInTransaction on a three-node MariaDB Galera cluster
// (GaleraCluster.h). Row locks are no cluster's: while a transaction on node
// 1 has changed a row, node 2 changes it too without waiting, and node 1's
// COMMIT then fails with the deadlock error (1213), every statement of its
// transaction having succeeded. Run again from its BEGIN, the transaction
// commits on top of node 2's change; changed by node 2 in every run, it
// fails as often as it is tried.
#include <mysql.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include <tolvane/RunResult.h>
#include "GaleraCluster.h"
#include "ServerEnvironment.h"

namespace tolvane::dbtest {
namespace {

class GaleraEnvironment : public ServerEnvironment<GaleraCluster> {
  public:
    void TearDown() override {
        ServerEnvironment<GaleraCluster>::TearDown();
        mysql_library_end();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GaleraEnvironment);

RunResult Sql(MYSQL* conn, const std::string& sql) {
    return mysql::Run(conn, {sql, {}});
}

// Connects *conn to a node and uses the test's database, which node 1
// creates. Before each SELECT, UPDATE and DELETE the session waits until its
// node has applied what the cluster ordered before it (wsrep_sync_wait = 3),
// so that a run on node 1 starts from node 2's last change.
::testing::AssertionResult ConnectToNode(MYSQL** conn, int node) {
    const GaleraCluster* cluster = GaleraEnvironment::server();
    if (cluster == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start the Galera cluster: " << GaleraEnvironment::startError();
    *conn = mysql_init(nullptr);
    if (*conn == nullptr) return ::testing::AssertionFailure() << "mysql_init failed";
    mysql_options(*conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(*conn, "127.0.0.1", GaleraCluster::kUser, "", nullptr,
                           static_cast<unsigned>(cluster->port(node)), nullptr, 0) == nullptr)
        return ::testing::AssertionFailure() << "node " << node + 1 << ": " << mysql_error(*conn);
    std::vector<std::string> setUp = {"SET SESSION wsrep_sync_wait = 3", "SELECT 1"};
    if (node == 0) setUp.emplace_back("CREATE DATABASE IF NOT EXISTS galera_transactions");
    setUp.emplace_back("USE galera_transactions");
    for (const std::string& sql : setUp)
        if (const RunResult r = Sql(*conn, sql); !r)
            return ::testing::AssertionFailure()
                   << "node " << node + 1 << ": " << r.error << "\nstatement: " << sql;
    return ::testing::AssertionSuccess();
}

class GaleraTransaction : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int node = 0; node < GaleraCluster::kNodes; ++node)
            ASSERT_TRUE(ConnectToNode(&conns_[static_cast<std::size_t>(node)], node));
        ASSERT_TRUE(Sql(conns_[0], "DROP TABLE IF EXISTS contested"));
        ASSERT_TRUE(Sql(conns_[0],
                        "CREATE TABLE contested(id BIGINT PRIMARY KEY, n BIGINT) "
                        "ENGINE=InnoDB"));
        ASSERT_TRUE(Sql(conns_[0], "INSERT INTO contested(id, n) VALUES(1, 0)"));
    }
    void TearDown() override {
        for (MYSQL* conn : conns_)
            if (conn) mysql_close(conn);
    }

    // n of the row on each node.
    std::vector<long long> NOnEveryNode() {
        std::vector<long long> out;
        for (MYSQL* conn : conns_) {
            long long n = -1;
            const RunResult r = mysql::Run(conn, {"SELECT n FROM contested WHERE id = 1", {}},
                                           [&](const Row& row) { n = row.Int(0); });
            EXPECT_TRUE(r) << r.error;
            out.push_back(n);
        }
        return out;
    }

    // One RunInTransaction on node 1 that adds 1 to n, node 2 adding 10 in
    // its first `interfering` runs, each after node 1's UPDATE.
    struct Outcome {
        RunResult result;
        int calls = 0;
        bool updatesRan = true;  // every UPDATE of node 1 succeeded
    };
    Outcome RunContested(int interfering) {
        EXPECT_TRUE(Sql(conns_[0], "UPDATE contested SET n = 0"));
        // Node 2 has the reset before it changes the row.
        EXPECT_EQ(NOnEveryNode(), (std::vector<long long>{0, 0, 0}));
        Outcome o;
        o.result = mysql::RunInTransaction(conns_[0], [&](MYSQL* conn) {
            ++o.calls;
            RunResult mine = Sql(conn, "UPDATE contested SET n = n + 1 WHERE id = 1");
            if (!mine) o.updatesRan = false;
            if (mine && o.calls <= interfering) {
                const RunResult theirs = Sql(conns_[1], "UPDATE contested SET n = n + 10");
                EXPECT_TRUE(theirs) << theirs.error;
            }
            return mine;
        });
        return o;
    }

    std::array<MYSQL*, GaleraCluster::kNodes> conns_{};
};

// Node 2 changes the row in the first run only. Mostly node 1's first COMMIT
// fails and its second commits: n is node 2's 10 and node 1's 1 on every
// node. Where the cluster applied node 2's change on node 1 before node 1
// committed, node 1's first COMMIT can succeed, node 2's change being lost
// (seen by the cluster tests, once in a run of the whole suite): that round
// has nothing to retry, and another is played, up to five.
TEST_F(GaleraTransaction, ACommitThatLosesToAnotherNodeIsRunAgain) {
    bool retried = false;
    for (int round = 0; round < 5 && !retried; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const Outcome o = RunContested(1);
        ASSERT_TRUE(o.result) << o.result.error;
        EXPECT_TRUE(o.updatesRan);
        const std::vector<long long> n = NOnEveryNode();
        EXPECT_EQ(n[1], n[0]);
        EXPECT_EQ(n[2], n[0]);
        if (o.calls == 1) continue;
        retried = true;
        EXPECT_EQ(o.calls, 2);
        EXPECT_EQ(n, (std::vector<long long>{11, 11, 11}));
    }
    EXPECT_TRUE(retried) << "no COMMIT failed in five rounds";
}

// Node 2 changes the row in every run: each COMMIT fails, and after three
// runs the last failure, 1213, is returned; only node 2's changes stay.
TEST_F(GaleraTransaction, ACommitThatAlwaysLosesIsGivenUpAfterTheAttempts) {
    bool spent = false;
    for (int round = 0; round < 5 && !spent; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const Outcome o = RunContested(3);
        EXPECT_TRUE(o.updatesRan);
        if (o.result) continue;  // a COMMIT won, as above
        spent = true;
        EXPECT_EQ(o.result.code, 1213) << o.result.error;
        EXPECT_EQ(o.calls, 3);
        EXPECT_EQ(NOnEveryNode(), (std::vector<long long>{30, 30, 30}));
    }
    EXPECT_TRUE(spent) << "a COMMIT won in each of five rounds";
}

}  // namespace
}  // namespace tolvane::dbtest
