// The PostgreSQL round trips of tests/db through pgpool-II, in front of a
// primary and its streaming replica (PgpoolCluster.h). Every statement goes
// through pgpool, by Tolvane::postgresql's Run or its StatementCache; after
// each one outside a transaction block the test waits until the replica has
// replayed what the primary wrote (pg_last_wal_replay_lsn() on the replica
// against pg_current_wal_lsn() on the primary, both asked directly), so that
// the reads pgpool balances onto the replica find the rows byte for byte.
// That they do land there is counted with SHOW pool_nodes (select_cnt) and
// seen with inet_server_port().
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include "ConditionCases.h"
#include "DbTestSupport.h"
#include "PgpoolCluster.h"
#include "PostgresqlTestSupport.h"
#include "RandomInputs.h"
#include "ServerEnvironment.h"
#include "ShapeCases.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

using namespace std::chrono_literals;
using PgpoolEnvironment = ServerEnvironment<PgpoolCluster>;
using testsupport::NameOf;

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PgpoolEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;

::testing::AssertionResult Connect(PGconn** conn, const std::string& conninfo) {
    *conn = PQconnectdb((conninfo + " client_encoding=UTF8").c_str());
    if (PQstatus(*conn) != CONNECTION_OK)
        return ::testing::AssertionFailure() << conninfo << ": " << PQerrorMessage(*conn);
    return ::testing::AssertionSuccess();
}

// The first value of a text's result, or "<error: ...>".
std::string ValueOf(PGconn* conn, const std::string& sql) {
    const Result r = TakeResult(PQexec(conn, sql.c_str()));
    if (!r.ok) return "<error: " + r.error + ">";
    if (r.rows.empty() || r.rows[0].empty()) return "<no value>";
    return r.rows[0][0];
}

// How the statements of a test reach pgpool.
enum class Via { Run, Cache };

const char* NameOf(Via via) {
    return via == Via::Run ? "Run" : "Cache";
}

// Select counts of the two nodes, as pgpool keeps them.
struct Selects {
    long long primary = 0;
    long long replica = 0;
};

class Pgpool : public ::testing::Test {
  protected:
    void SetUp() override {
        cluster_ = PgpoolEnvironment::server();
        ASSERT_NE(cluster_, nullptr)
            << "cannot start the cluster: " << PgpoolEnvironment::startError();
        ASSERT_TRUE(Connect(&pool_, cluster_->ConnInfo()));
        ASSERT_TRUE(Connect(&primary_, cluster_->primary().ConnInfo()));
        ASSERT_TRUE(Connect(&replica_, cluster_->replica().ConnInfo()));
        // A small cache, so that the round trips evict and deallocate too.
        cache_ = std::make_unique<postgresql::StatementCache>(pool_, 8);
        ASSERT_TRUE(Query("SET client_min_messages = warning").ok);
        // Dates read back as yyyy-mm-dd.
        ASSERT_TRUE(Query("SET DateStyle = ISO, MDY").ok);
    }
    void TearDown() override {
        cache_.reset();
        PQfinish(pool_);
        PQfinish(primary_);
        PQfinish(replica_);
    }

    // Until the replica has replayed all that the primary has written.
    void WaitForReplay() {
        const std::string lsn = ValueOf(primary_, "SELECT pg_current_wal_lsn()");
        const std::string replayed = "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'::pg_lsn";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string last;
        while ((last = ValueOf(replica_, replayed)) != "t") {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the replica has not replayed " << lsn << " in 30 s: " << last;
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    // Outside a transaction block, what ran is on the replica before the
    // next statement; inside one pgpool reads from the primary after a write.
    void Settle() {
        if (PQtransactionStatus(pool_) == PQTRANS_IDLE) WaitForReplay();
    }

    // A statement through pgpool, as a caller runs it.
    Result Run(const SqlStatement& st, Via via = Via::Run) {
        Result r = via == Via::Run
                       ? RunStatement(pool_, st)
                       : Collect([&](const auto& onRow) { return cache_->Run(st, onRow); });
        Settle();
        return r;
    }
    // A text of the test's own, through postgresql::Run.
    Result Query(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    Selects SelectCounts() {
        const Result r = TakeResult(PQexec(pool_, "SHOW pool_nodes"));
        Selects s;
        EXPECT_TRUE(r.ok) << r.error;
        // node_id, hostname, port, status, pg_status, lb_weight, role,
        // pg_role, select_cnt, ...
        for (const auto& row : r.rows) {
            if (row.size() < 9) continue;
            (row[0] == "0" ? s.primary : s.replica) = std::stoll(row[8]);
        }
        return s;
    }

    const PgpoolCluster* cluster_ = nullptr;
    PGconn* pool_ = nullptr;
    PGconn* primary_ = nullptr;
    PGconn* replica_ = nullptr;
    std::unique_ptr<postgresql::StatementCache> cache_;
};

// The round trips of tests/db, each way of building and each way of running.
class PgpoolRoundTrips : public Pgpool, public ::testing::WithParamInterface<std::tuple<Way, Via>> {
  protected:
    Way way() const { return std::get<0>(GetParam()); }
    Via via() const { return std::get<1>(GetParam()); }
    // A table of its own for each pair: the cluster outlives a test.
    std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way()) + "_" + NameOf(via());
    }
    auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kPg, w); };
    }
    auto Runner() {
        return [this](const SqlStatement& st) {
            CountSelect(st.text);
            return Run(st, via());
        };
    }
    auto Querier() {
        return [this](const std::string& sql) {
            CountSelect(sql);
            return Query(sql);
        };
    }
    // The SELECTs sent outside a transaction block, which pgpool balances.
    void CountSelect(const std::string& text) {
        if (text.starts_with("SELECT") && PQtransactionStatus(pool_) == PQTRANS_IDLE)
            ++idleSelects_;
    }
    void SetUp() override {
        Pgpool::SetUp();
        if (!HasFatalFailure()) before_ = SelectCounts();
    }
    // Every SELECT sent outside a transaction block was read on the replica.
    void TearDown() override {
        if (!HasFatalFailure() && pool_ != nullptr) {
            const Selects after = SelectCounts();
            EXPECT_GT(idleSelects_, 0);
            EXPECT_GE(after.replica - before_.replica, idleSelects_);
        }
        Pgpool::TearDown();
    }

    long long idleSelects_ = 0;
    Selects before_;
};

INSTANTIATE_TEST_SUITE_P(EachWay, PgpoolRoundTrips,
                         ::testing::Combine(::testing::Values(Way::Literal, Way::Parameters),
                                            ::testing::Values(Via::Run, Via::Cache)),
                         [](const auto& info) {
                             return std::string(NameOf(std::get<0>(info.param))) +
                                    NameOf(std::get<1>(info.param));
                         });

shapes::Engine ShapeEngine() {
    shapes::Engine e;
    e.intType = "int";
    e.textType = "text";
    e.autoId = "id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    return e;
}

typed::Engine TypedEngine() {
    typed::Engine e;
    e.text = "text";
    e.whole = "bigint";
    e.fraction = "double precision";
    e.date = "date";
    e.boolean = "boolean";
    e.trueText = "t";
    e.falseText = "f";
    return e;
}

TEST_F(Pgpool, TheNodesAreThePrimaryAndItsStreamingReplica) {
    const Result nodes = TakeResult(PQexec(pool_, "SHOW pool_nodes"));
    ASSERT_TRUE(nodes.ok) << nodes.error;
    ASSERT_EQ(nodes.rows.size(), 2u);
    // node_id, hostname, port, status, pg_status, lb_weight, role
    const std::string ports[] = {std::to_string(cluster_->primary().port()),
                                 std::to_string(cluster_->replica().port())};
    const char* roles[] = {"primary", "standby"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        ASSERT_GE(nodes.rows[i].size(), 7u);
        EXPECT_EQ(nodes.rows[i][2], ports[i]);
        EXPECT_EQ(nodes.rows[i][3], "up");
        EXPECT_EQ(nodes.rows[i][6], roles[i]);
    }
    EXPECT_EQ(ValueOf(primary_, "SELECT pg_is_in_recovery()"), "f");
    EXPECT_EQ(ValueOf(replica_, "SELECT pg_is_in_recovery()"), "t");
    EXPECT_EQ(ValueOf(primary_, "SELECT state FROM pg_stat_replication"), "streaming");
}

TEST_P(PgpoolRoundTrips, JoinsReadExactlyTheirRows) {
    shapes::CheckJoins(ShapeEngine(), Table("items"), Table("lists"), way(), Build(), Runner(),
                       Querier());
}

TEST_P(PgpoolRoundTrips, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(ShapeEngine(), Table("pages"), way(), " LIMIT ", Build(), Runner(),
                        Querier());
}

TEST_P(PgpoolRoundTrips, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(ShapeEngine(), Table("many"), way(), false, Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(ShapeEngine(), Table("largest"), way(), Build(), Runner(),
                               Querier());
}

TEST_P(PgpoolRoundTrips, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(ShapeEngine(), Table("returned"), way(), Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(TypedEngine(), Table("kinds"), way(), Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(TypedEngine(), Table("chores"), way(), Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(TypedEngine(), Table("ranged"), way(), Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(TypedEngine(), Table("heaps"), way(), Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(TypedEngine(), Table("todo"), way(),
                         {typed::Ids({1, 3}), typed::Ids({2, 5})}, Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const std::string table = Table("docs");
    ASSERT_TRUE(Query("CREATE TABLE " + table + conditions::DocColumns("int", "text")).ok);
    conditions::CheckCases(table, way(), true, Build(), Runner(), Querier());
}

}  // namespace
}  // namespace tolvane::dbtest
