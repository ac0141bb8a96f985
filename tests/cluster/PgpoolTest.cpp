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

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsDELETE.h>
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
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string last;
        while ((last = ValueOf(replica_, replayed)) != "t") {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the replica has not replayed " << lsn << " in 10 s: " << last;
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
    [[nodiscard]] Way way() const { return std::get<0>(GetParam()); }
    [[nodiscard]] Via via() const { return std::get<1>(GetParam()); }
    // A table of its own for each pair: the cluster outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way()) + "_" + NameOf(via());
    }
    [[nodiscard]] auto Build() const {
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
    // The SELECTs sent outside a transaction block, which pgpool balances,
    // and those it may send to the primary: inside a block, after a write
    // there, or marked with pgpool's comment.
    void CountSelect(const std::string& text) {
        if (text.starts_with("/*NO LOAD BALANCE*/"))
            ++primarySelects_;
        else if (text.starts_with("SELECT"))
            ++(PQtransactionStatus(pool_) == PQTRANS_IDLE ? idleSelects_ : primarySelects_);
    }
    void SetUp() override {
        Pgpool::SetUp();
        if (!HasFatalFailure()) before_ = SelectCounts();
    }
    // Every SELECT sent outside a transaction block was read on the replica:
    // the primary read only those it may read.
    void TearDown() override {
        if (!HasFatalFailure() && pool_ != nullptr) {
            const Selects after = SelectCounts();
            EXPECT_GT(idleSelects_, 0);
            EXPECT_GE(after.replica - before_.replica, idleSelects_);
            EXPECT_LE(after.primary - before_.primary, primarySelects_);
        }
        Pgpool::TearDown();
    }

    long long idleSelects_ = 0;
    long long primarySelects_ = 0;
    Selects before_;
};

INSTANTIATE_TEST_SUITE_P(EachWay, PgpoolRoundTrips,
                         ::testing::Combine(::testing::Values(Way::Literal, Way::Parameters),
                                            ::testing::Values(Via::Run, Via::Cache)),
                         [](const auto& info) {
                             return std::string(NameOf(std::get<0>(info.param))) +
                                    NameOf(std::get<1>(info.param));
                         });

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
    shapes::CheckJoins(shapes::PostgresqlEngine(), Table("items"), Table("lists"), way(), Build(),
                       Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(shapes::PostgresqlEngine(), Table("pages"), way(), " LIMIT ", Build(),
                        Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(shapes::PostgresqlEngine(), Table("many"), way(), false, Build(),
                          Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(shapes::PostgresqlEngine(), Table("largest"), way(), Build(),
                               Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(shapes::PostgresqlEngine(), Table("returned"), way(), Build(), Runner(),
                           Querier());
}

TEST_P(PgpoolRoundTrips, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(typed::PostgresqlEngine(), Table("kinds"), way(), Build(), Runner(),
                      Querier());
}

TEST_P(PgpoolRoundTrips, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(typed::PostgresqlEngine(), Table("chores"), way(), Build(), Runner(),
                        Querier());
}

TEST_P(PgpoolRoundTrips, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(typed::PostgresqlEngine(), Table("ranged"), way(), Build(), Runner(),
                       Querier());
}

TEST_P(PgpoolRoundTrips, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(typed::PostgresqlEngine(), Table("heaps"), way(), Build(), Runner(),
                         Querier());
}

TEST_P(PgpoolRoundTrips, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(typed::PostgresqlEngine(), Table("todo"), way(),
                         {typed::Ids({1, 3}), typed::Ids({2, 5})}, Build(), Runner(), Querier());
}

TEST_P(PgpoolRoundTrips, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const std::string table = Table("docs");
    ASSERT_TRUE(Query("CREATE TABLE " + table + conditions::DocColumns("int", "text")).ok);
    conditions::CheckCases(table, way(), true, Build(), Runner(), Querier());
}

// Reserved words and every quote character in quoted names, which pgpool's
// own reading of a text must take as the server does.
TEST_P(PgpoolRoundTrips, QuotedReservedWordsNameTablesAndColumns) {
    conditions::CheckQuotedNames(kPg, "int", "text", Build(), Runner(), Querier());
}

// Texts with apostrophes and backslashes, the breakout texts first, under
// both standard_conforming_strings: pgpool reads each statement itself to
// route it, and a literal it read otherwise than the server would be sent to
// the wrong node or end early. Every text is written, found by itself
// (exactly its rows), changed and read back byte for byte on the replica,
// which each read names by its port, then deleted.
TEST_P(PgpoolRoundTrips, TextsRoundTripOnTheReplicaUnderEitherStringSetting) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    std::vector<std::string> texts = {kBreakout,       "' OR '1'='1", "\\' OR '1'='1' -- ",
                                      "C:\\temp\\new", "\\",          "\\\\",
                                      "'\\",           "\\'"};
    for (const std::string& t : Texts(300))
        texts.push_back(t);
    const auto n = static_cast<long long>(texts.size());
    const auto text = [&](long long id) -> const std::string& {
        return texts[static_cast<std::size_t>(id % n)];
    };
    const std::string replicaPort = std::to_string(cluster_->replica().port());
    const auto run = Runner();
    const auto query = Querier();
    for (const char* strings : {"on", "off"}) {
        SCOPED_TRACE(std::string("standard_conforming_strings ") + strings);
        ASSERT_TRUE(query(std::string("SET standard_conforming_strings = ") + strings).ok);
        // Reported to the client, and set on both nodes.
        ASSERT_STREQ(PQparameterStatus(pool_, "standard_conforming_strings"), strings);
        ASSERT_EQ(postgresql::CheckLiterals(pool_, kPg), "");
        for (const char* node : {"", "/*NO LOAD BALANCE*/ "})
            EXPECT_EQ(
                query(std::string(node) + "SELECT current_setting('standard_conforming_strings')")
                    .rows.at(0)
                    .at(0),
                strings)
                << node;
        const std::string table = Table(std::string("texts_") + strings);
        ASSERT_TRUE(query("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)").ok);

        ASSERT_TRUE(query("BEGIN").ok);
        for (long long id = 0; id < n; ++id)
            ASSERT_EQ(run(Build()(InsertRow(table, id, "s", SqlValue(text(id))))).affected, 1)
                << Printable(text(id));
        ASSERT_TRUE(query("COMMIT").ok);
        // Found: every row whose text it is, in id order, read on the replica.
        for (long long id = 0; id < n; ++id) {
            shapes::Rows expected;
            for (long long j = 0; j < n; ++j)
                if (text(j) == text(id)) expected.push_back({std::to_string(j), replicaPort});
            clsSELECT sel = SelectIdsWhereText(table, text(id));
            sel.AddSelectColumn("inet_server_port()");
            sel.AddOrderColumn("id");
            const SqlStatement st = Build()(sel);
            const Result r = run(st);
            ASSERT_TRUE(shapes::Ran(r, st));
            ASSERT_EQ(r.rows, expected) << Printable(text(id));
        }
        ASSERT_TRUE(query("BEGIN").ok);
        for (long long id = 0; id < n; ++id)
            ASSERT_EQ(run(Build()(UpdateText(table, id % 2 ? "u" : "", id, text(id), text(id + 7))))
                          .affected,
                      1)
                << Printable(text(id));
        ASSERT_TRUE(query("COMMIT").ok);
        // Read back, byte for byte.
        shapes::Rows rows;
        for (long long id = 0; id < n; ++id)
            rows.push_back({std::to_string(id), text(id + 7), replicaPort});
        EXPECT_TRUE(shapes::SameRows(
            query("SELECT id, s, inet_server_port() FROM " + table + " ORDER BY id").rows, rows));
        for (long long id = 0; id < n; ++id) {
            clsDELETE del;
            del.AddTable(table);
            del.AddConditionColumn("s", opEqual, SqlValue(text(id + 7)));
            del.AddConditionColumn("id", opEqual, id, dtNumber);
            ASSERT_EQ(run(Build()(del)).affected, 1) << Printable(text(id + 7));
        }
        EXPECT_EQ(query("SELECT count(*) FROM " + table).rows.at(0).at(0), "0");
    }
}

// The helper reads standard_conforming_strings from what the server last
// reported; through pgpool that report follows every way a session changes
// the setting, a rolled back SET and SET LOCAL included, and matches the
// setting of both nodes.
TEST_F(Pgpool, TheReportedStringSettingFollowsTheSession) {
    struct Step {
        std::vector<std::string> texts;
        const char* reported;
    };
    const Step steps[] = {
        {{"SET standard_conforming_strings = off"}, "off"},
        {{"RESET standard_conforming_strings"}, "on"},
        {{"BEGIN", "SET standard_conforming_strings = off", "ROLLBACK"}, "on"},
        {{"BEGIN", "SET LOCAL standard_conforming_strings = off"}, "off"},
        {{"COMMIT"}, "on"},
        {{"SET standard_conforming_strings = off", "BEGIN", "SET standard_conforming_strings = on",
          "COMMIT"},
         "on"},
        {{"SET SESSION standard_conforming_strings TO DEFAULT"}, "on"},
    };
    for (const Step& step : steps) {
        std::string sent;
        for (const std::string& text : step.texts) {
            sent += text + "; ";
            ASSERT_TRUE(Query(text).ok) << text;
        }
        SCOPED_TRACE(sent);
        EXPECT_STREQ(PQparameterStatus(pool_, "standard_conforming_strings"), step.reported);
        for (const char* node : {"", "/*NO LOAD BALANCE*/ "}) {
            const Result r =
                Query(std::string(node) + "SELECT current_setting('standard_conforming_strings')");
            ASSERT_EQ(r.rows.size(), 1u) << r.error;
            EXPECT_EQ(r.rows[0].at(0), step.reported) << node;
        }
    }
}

// Where pgpool sends a text, by its shape, as inet_server_port() tells: a
// SELECT goes to the replica unless it calls a volatile function (whether
// that writes or not: random() and pg_is_in_recovery() pull it to the
// primary as the writing function does), reads a catalog or a table the
// replica does not have (temporary, unlogged), writes through a CTE, locks
// rows, or carries pgpool's own comment. Each case is sent through
// postgresql::Run (unnamed statements) and a StatementCache (named ones).
TEST_F(Pgpool, ATextIsSentToTheNodeItsShapeNames) {
    ASSERT_TRUE(Query("CREATE TABLE routed(id int PRIMARY KEY, s text)").ok);
    ASSERT_TRUE(Query("INSERT INTO routed VALUES(0, 'locked')").ok);
    ASSERT_TRUE(Query("CREATE SEQUENCE routed_ids START 100").ok);
    // Neither is on the replica.
    ASSERT_TRUE(Query("CREATE TEMPORARY TABLE routed_temp AS SELECT 1 AS id").ok);
    ASSERT_TRUE(Query("CREATE UNLOGGED TABLE routed_unlogged AS SELECT 1 AS id").ok);
    ASSERT_TRUE(Query("CREATE FUNCTION routed_add(n int) RETURNS int LANGUAGE sql VOLATILE "
                      "AS 'INSERT INTO routed VALUES(n, ''by function'') RETURNING id'")
                    .ok);
    enum Node { kPrimary, kReplica };
    struct Case {
        const char* name;
        std::string text;  // $ID is replaced by a new id for each run
        Node node;
    };
    const Case cases[] = {
        {"plain SELECT", "SELECT inet_server_port()", kReplica},
        {"stable function",
         "SELECT inet_server_port() FROM routed WHERE id = 0 AND now() > '2000-01-01'", kReplica},
        {"read-only volatile function", "SELECT inet_server_port() WHERE random() >= 0", kPrimary},
        {"pg_is_in_recovery()", "SELECT inet_server_port() WHERE NOT pg_is_in_recovery()",
         kPrimary},
        {"writing function", "SELECT inet_server_port() WHERE routed_add($ID) = $ID", kPrimary},
        {"nextval", "SELECT inet_server_port() WHERE nextval('routed_ids') > 0", kPrimary},
        {"writing CTE",
         "WITH w AS (INSERT INTO routed VALUES($ID, 'by CTE') RETURNING id) "
         "SELECT inet_server_port() FROM w",
         kPrimary},
        {"temporary table", "SELECT inet_server_port() FROM routed_temp", kPrimary},
        {"unlogged table", "SELECT inet_server_port() FROM routed_unlogged", kPrimary},
        {"catalog", "SELECT inet_server_port() FROM pg_class WHERE relname = 'routed'", kPrimary},
        {"FOR UPDATE", "SELECT inet_server_port() FROM routed WHERE id = 0 FOR UPDATE", kPrimary},
        {"INSERT RETURNING", "INSERT INTO routed VALUES($ID, 'x') RETURNING inet_server_port()",
         kPrimary},
        {"pgpool's comment", "/*NO LOAD BALANCE*/ SELECT inet_server_port()", kPrimary},
    };
    const std::string ports[] = {std::to_string(cluster_->primary().port()),
                                 std::to_string(cluster_->replica().port())};
    int nextId = 1;
    for (const Via via : {Via::Run, Via::Cache}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " through " + NameOf(via));
            std::string text = c.text;
            const std::string id = std::to_string(nextId++);
            for (std::size_t at; (at = text.find("$ID")) != std::string::npos;)
                text.replace(at, 3, id);
            const Result r = Run(SqlStatement{text, {}}, via);
            ASSERT_TRUE(r.ok) << r.error << "\n" << text;
            ASSERT_EQ(r.rows.size(), 1u) << text;
            EXPECT_EQ(r.rows[0].at(0), ports[c.node]) << text;
        }
    }
    // The writes are there, once each.
    EXPECT_EQ(ValueOf(primary_, "SELECT string_agg(s, ',' ORDER BY id) FROM routed WHERE id > 0"),
              "by function,by CTE,x,by function,by CTE,x");
}

// Outside a transaction block a read is balanced onto the replica whether or
// not the replica has replayed the session's own write: with the replay
// paused, a row just written is not found, until the replay goes on. Inside
// a transaction block the reads after a write go to the primary and find it.
TEST_F(Pgpool, ABalancedReadSeesOnlyWhatTheReplicaHasReplayed) {
    ASSERT_TRUE(Query("CREATE TABLE lagging(id int PRIMARY KEY, s text)").ok);
    // Resumed however the test ends: every later test waits for the replay.
    struct Resume {
        PGconn* replica;
        ~Resume() { PQclear(PQexec(replica, "SELECT pg_wal_replay_resume()")); }
    } resume{replica_};
    ASSERT_TRUE(TakeResult(PQexec(replica_, "SELECT pg_wal_replay_pause()")).ok);
    const auto idsOf = [this](const SqlStatement& st) {
        const Result r = RunStatement(pool_, st);
        EXPECT_TRUE(r.ok) << r.error;
        std::string ids;
        for (const auto& row : r.rows)
            ids += row.at(0) + ";";
        return ids;
    };
    clsSELECT all;
    all.AddTable("lagging");
    all.AddSelectColumn("id");
    all.AddOrderColumn("id");
    const SqlStatement select = all.BuildSELECTWithParameters(kPg);
    const SqlStatement write = InsertRow("lagging", 1, "s", "it's").BuildINSERTWithParameters(kPg);
    // Not Run: that would wait for the replay.
    ASSERT_EQ(RunStatement(pool_, write).affected, 1);
    EXPECT_EQ(idsOf(select), "");
    ASSERT_TRUE(RunStatement(pool_, SqlStatement{"BEGIN", {}}).ok);
    EXPECT_EQ(idsOf(select), "");  // no write in this block yet: the replica
    ASSERT_EQ(
        RunStatement(pool_, InsertRow("lagging", 2, "s", "a\\b").BuildINSERTWithParameters(kPg))
            .affected,
        1);
    EXPECT_EQ(idsOf(select), "1;2;");
    ASSERT_TRUE(RunStatement(pool_, SqlStatement{"COMMIT", {}}).ok);
    EXPECT_EQ(idsOf(select), "");
    ASSERT_TRUE(TakeResult(PQexec(replica_, "SELECT pg_wal_replay_resume()")).ok);
    WaitForReplay();
    EXPECT_EQ(idsOf(select), "1;2;");
}

// A statement that a node refuses, on either node and either way of running,
// leaves the session and both nodes as they were: the next statement runs,
// a refused statement aborts only its own transaction block, and pgpool
// detaches no node.
TEST_F(Pgpool, ARefusedStatementLeavesTheSessionUsable) {
    ASSERT_TRUE(Query("CREATE TABLE refusing(id int PRIMARY KEY, s text)").ok);
    ASSERT_TRUE(Query("INSERT INTO refusing VALUES(1, 'it''s')").ok);
    const SqlStatement good = SelectById("refusing", "s", 1).BuildSELECTWithParameters(kPg);
    // A text for an int column: refused on the replica as the parameter is bound.
    clsSELECT badId;
    badId.AddTable("refusing");
    badId.AddSelectColumn("s");
    badId.AddConditionColumn("id", opEqual, SqlValue("one"));
    const SqlStatement refused[] = {
        {"SELECT 1 / (id - 1) FROM refusing", {}},                              // the replica
        InsertRow("refusing", 1, "s", "again").BuildINSERTWithParameters(kPg),  // the primary
        badId.BuildSELECTWithParameters(kPg),
    };
    for (const Via via : {Via::Run, Via::Cache}) {
        for (const SqlStatement& st : refused) {
            SCOPED_TRACE(st.text + " through " + NameOf(via));
            EXPECT_FALSE(Run(st, via).ok);
            EXPECT_EQ(Run(good, via).rows, (shapes::Rows{{"it's"}}));
            ASSERT_TRUE(Query("BEGIN").ok);
            EXPECT_FALSE(Run(st, via).ok);
            EXPECT_EQ(PQtransactionStatus(pool_), PQTRANS_INERROR);
            ASSERT_TRUE(Query("ROLLBACK").ok);
            EXPECT_EQ(Run(good, via).rows, (shapes::Rows{{"it's"}}));
        }
    }
    const Result nodes = TakeResult(PQexec(pool_, "SHOW pool_nodes"));
    ASSERT_EQ(nodes.rows.size(), 2u);
    for (const auto& node : nodes.rows)
        EXPECT_EQ(node.at(3), "up") << "node " << node.at(0);
    EXPECT_EQ(ValueOf(primary_, "SELECT s FROM refusing"), "it's");
}

// The tolvane statements prepared in this session on each node, as a STABLE
// function reads them: pgpool sends a text that names a catalog (such as
// pg_prepared_statements) to the primary, but balances a call of a stable
// function onto the replica.
class PgpoolCache : public Pgpool {
  protected:
    void SetUp() override {
        Pgpool::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Query("CREATE OR REPLACE FUNCTION prepared_here() RETURNS text "
                          "LANGUAGE sql STABLE AS $$SELECT coalesce(string_agg(name, ',' ORDER "
                          "BY name), '<none>') FROM pg_prepared_statements WHERE name LIKE "
                          "'tolvane%'$$")
                        .ok);
    }
    std::string PreparedOn(bool primary) {
        const Result r = Query(std::string(primary ? "/*NO LOAD BALANCE*/ " : "") +
                               "SELECT prepared_here(), inet_server_port()");
        EXPECT_TRUE(r.ok) << r.error;
        if (r.rows.size() != 1) return "<no row>";
        const int port = primary ? cluster_->primary().port() : cluster_->replica().port();
        EXPECT_EQ(r.rows[0].at(1), std::to_string(port));
        return r.rows[0].at(0);
    }
    Result RunCached(postgresql::StatementCache& cache, const SqlStatement& st) {
        Result r = Collect([&](const auto& onRow) { return cache.Run(st, onRow); });
        EXPECT_TRUE(r.ok) << r.error << "\n" << st.text;
        Settle();
        return r;
    }
};

// A cached SELECT is prepared on the replica alone and runs there again; made
// stale by a change of its table's column, it is deallocated there and
// prepared anew; Clear deallocates it.
TEST_F(PgpoolCache, ACachedSelectIsPreparedAndRunOnTheReplica) {
    ASSERT_TRUE(Query("CREATE TABLE kept(id int PRIMARY KEY, s text)").ok);
    ASSERT_TRUE(Query("INSERT INTO kept VALUES(1, 'it''s'), (2, 'a\\b')").ok);
    postgresql::StatementCache cache(pool_, 4);
    const SqlStatement byId = SelectById("kept", "s", 1).BuildSELECTWithParameters(kPg);
    const Selects before = SelectCounts();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RunCached(cache, byId).rows, (shapes::Rows{{"it's"}}));
    const Selects after = SelectCounts();
    EXPECT_EQ(cache.hits(), 2u);
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(after.primary - before.primary, 0);
    EXPECT_EQ(after.replica - before.replica, 3);
    const std::string name = PreparedOn(false);
    EXPECT_TRUE(name.starts_with("tolvane_")) << name;
    EXPECT_EQ(PreparedOn(true), "<none>");

    // The column's type changes under the prepared SELECT: the replica
    // refuses the old plan, and the cache prepares the text again.
    ASSERT_TRUE(Query("ALTER TABLE kept ALTER COLUMN s TYPE int USING length(s)").ok);
    EXPECT_EQ(RunCached(cache, byId).rows, (shapes::Rows{{"4"}}));
    EXPECT_EQ(cache.hits(), 3u);
    const std::string renamed = PreparedOn(false);
    EXPECT_TRUE(renamed.starts_with("tolvane_")) << renamed;
    EXPECT_NE(renamed, name);
    EXPECT_EQ(PreparedOn(true), "<none>");

    cache.Clear();
    EXPECT_EQ(PreparedOn(false), "<none>");
    EXPECT_EQ(PreparedOn(true), "<none>");
}

// After a write in a transaction block, pgpool parses a cached SELECT again
// on the primary, so that it reads the block's own write. From then on the
// statement runs on the primary, outside any block too: it is balanced no
// more. And what the cache deallocates is deallocated there alone: the copy
// on the replica stays prepared until the session ends.
TEST_F(PgpoolCache, ACachedSelectUsedAfterAWriteStaysOnThePrimary) {
    ASSERT_TRUE(Query("CREATE TABLE kept_tx(id int PRIMARY KEY, s text)").ok);
    postgresql::StatementCache cache(pool_, 4);
    const SqlStatement byId = SelectById("kept_tx", "s", 1).BuildSELECTWithParameters(kPg);
    EXPECT_EQ(RunCached(cache, byId).rows, shapes::Rows{});
    const std::string name = PreparedOn(false);
    EXPECT_TRUE(name.starts_with("tolvane_")) << name;

    ASSERT_TRUE(Query("BEGIN").ok);
    EXPECT_EQ(RunCached(cache, InsertRow("kept_tx", 1, "s", "new").BuildINSERTWithParameters(kPg))
                  .affected,
              1);
    EXPECT_EQ(RunCached(cache, byId).rows, (shapes::Rows{{"new"}}));
    ASSERT_TRUE(Query("COMMIT").ok);
    EXPECT_EQ(cache.misses(), 2u);  // the SELECT and the INSERT, each prepared once

    const Selects before = SelectCounts();
    EXPECT_EQ(RunCached(cache, byId).rows, (shapes::Rows{{"new"}}));
    const Selects after = SelectCounts();
    EXPECT_EQ(after.primary - before.primary, 1);
    EXPECT_EQ(after.replica - before.replica, 0);

    cache.Clear();
    EXPECT_EQ(PreparedOn(true), "<none>");
    EXPECT_EQ(PreparedOn(false), name);
}

}  // namespace
}  // namespace tolvane::dbtest
