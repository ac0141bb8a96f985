// SqlDialect::MySQL and tolvane::mysql on a three-node MariaDB Galera
// cluster (GaleraCluster.h): the engine tests' cases (ShapeCases.h,
// TypedCases.h, ConditionCases.h) with every write on node 1 and every read
// on nodes 2 and 3, whose sessions wait for the writes the cluster has
// ordered before they read (wsrep_sync_wait = 1); after each case every
// table is compared on the three nodes, byte for byte. Literals go through
// mysql_real_query, parameters through mysql::Run, as in tests/db.
//
// Then what the cluster does otherwise than a single server: auto-increment
// ids that step by the number of nodes, a write that loses to another
// node's at COMMIT, tables without a primary key, tables of other engines
// than InnoDB, and LOCK TABLES.
#include <mysql.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "ConditionCases.h"
#include "DbTestSupport.h"
#include "GaleraCluster.h"
#include "MysqlTestSupport.h"
#include "RandomInputs.h"
#include "ServerEnvironment.h"
#include "ShapeCases.h"
#include "TypedCases.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::vector<std::string>>;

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
constexpr const char* kDatabase = "galera";
// Texts compared byte for byte, case and trailing blanks included.
const std::string kText = "VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";

// Connects *conn to a node of the cluster as the single server's tests
// connect (utf8mb4, CLIENT_FOUND_ROWS, the default sql_mode, no multiple
// statements), where mysql::CheckLiterals passes the MySQL dialect's
// literals, and uses the database, which node 1 creates. The session
// waits, before each SELECT, until its node has applied what the cluster
// ordered before it: the writes of the other nodes too.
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
    if (std::string(mysql_character_set_name(*conn)) != "utf8mb4")
        return ::testing::AssertionFailure() << "not utf8mb4";
    const Result mode = QueryText(*conn, "SELECT @@SESSION.sql_mode");
    if (mode.rows.size() != 1 || mode.rows[0][0].find("NO_BACKSLASH_ESCAPES") != std::string::npos)
        return ::testing::AssertionFailure() << "sql_mode: " << mode.error;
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

// The first word of a statement, in capitals.
std::string Verb(std::string_view sql) {
    const std::size_t start = sql.find_first_not_of(" \t\n(");
    if (start == std::string_view::npos) return {};
    std::string verb;
    for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]));
         ++i)
        verb += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return verb;
}

class GaleraDb : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int node = 0; node < GaleraCluster::kNodes; ++node)
            ASSERT_TRUE(ConnectToNode(&conns_[static_cast<std::size_t>(node)], node));
    }
    void TearDown() override {
        for (MYSQL* conn : conns_)
            if (conn) mysql_close(conn);
    }

    MYSQL* Conn(int node) { return conns_[static_cast<std::size_t>(node)]; }
    Result On(int node, const std::string& sql) { return QueryText(Conn(node), sql); }
    Result MustOn(int node, const std::string& sql) {
        Result r = On(node, sql);
        EXPECT_TRUE(r.ok) << "node " << node + 1 << ": " << r.error
                          << "\nstatement: " << Printable(sql);
        return r;
    }

    // Where a statement goes: a SELECT outside a transaction to the next
    // reading node, node 2 and 3 by turns; everything else, and whatever a
    // transaction holds, to node 1, the one whose session sees it.
    int Route(std::string_view sql) {
        const std::string verb = Verb(sql);
        if (verb == "BEGIN" || verb == "START") inTransaction_ = true;
        if (verb == "COMMIT" || verb == "ROLLBACK") inTransaction_ = false;
        if (verb != "SELECT" || inTransaction_) return kWriter;
        nextReader_ = nextReader_ == 1 ? 2 : 1;
        ++reads_[static_cast<std::size_t>(nextReader_)];
        return nextReader_;
    }
    Result Query(const std::string& sql) { return On(Route(sql), sql); }
    // A statement run on the node named, and counted as a read there.
    Result ReadOn(int node, const SqlStatement& st, Way way) {
        ++reads_[static_cast<std::size_t>(node)];
        return RunWay(Conn(node), st, way);
    }
    Result Run(const SqlStatement& st, Way way) { return RunWay(Conn(Route(st.text)), st, way); }

    auto Querier() {
        return [this](const std::string& sql) { return Query(sql); };
    }
    auto Runner(Way way) {
        return [this, way](const SqlStatement& st) { return Run(st, way); };
    }

    // The table holds the same rows on every node, byte for byte.
    ::testing::AssertionResult SameOnEveryNode(const std::string& table) {
        const std::string sql = "SELECT * FROM " + table + " ORDER BY 1";
        const Result first = On(kWriter, sql);
        if (!first.ok) return ::testing::AssertionFailure() << "node 1: " << first.error;
        for (int node = 1; node < GaleraCluster::kNodes; ++node) {
            const Result r = On(node, sql);
            if (!r.ok)
                return ::testing::AssertionFailure() << "node " << node + 1 << ": " << r.error;
            if (auto same = shapes::SameRows(r.rows, first.rows); !same)
                return same << "\n" << table << " on node " << node + 1 << " against node 1";
        }
        return ::testing::AssertionSuccess() << first.rows.size() << " rows";
    }
    // The case's own reads went to the reading nodes.
    void ExpectReadOnTheReaders() const {
        EXPECT_GT(reads_[1] + reads_[2], 0) << "nothing was read on node 2 or node 3";
    }

    std::array<MYSQL*, GaleraCluster::kNodes> conns_{};
    std::array<int, GaleraCluster::kNodes> reads_{};
    int nextReader_ = 1;
    bool inTransaction_ = false;
};

class GaleraRoute : public GaleraDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table of its own for each way: the cluster outlives a test.
    [[nodiscard]] std::string Table(const std::string& base) const {
        return base + "_" + NameOf(way());
    }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, kMySql, w); };
    }
    auto Runner() { return GaleraDb::Runner(way()); }
    void TearDown() override {
        ExpectReadOnTheReaders();
        GaleraDb::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, GaleraRoute, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// ---- The engine tests' cases ---------------------------------------------------

TEST_P(GaleraRoute, JoinsReadExactlyTheirRows) {
    shapes::CheckJoins(shapes::MysqlEngine(), Table("items"), Table("lists"), way(), Build(),
                       Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("items")));
    EXPECT_TRUE(SameOnEveryNode(Table("lists")));
}

TEST_P(GaleraRoute, PagesHoldEveryRowOnce) {
    shapes::CheckPaging(shapes::MysqlEngine(), Table("pages"), way(), " LIMIT ", Build(), Runner(),
                        Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("pages")));
}

// NUL bytes, apostrophes and backslashes among the thousand texts.
TEST_P(GaleraRoute, AThousandRowsInOneInsertReadBackExactly) {
    shapes::CheckManyRows(shapes::MysqlEngine(), Table("many"), way(), true, Build(), Runner(),
                          Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("many")));
}

// 16,383 rows in one write set, which the cluster takes as one.
TEST_P(GaleraRoute, TheLargestInsertABuildTakesRuns) {
    shapes::CheckLargestInsert(shapes::MysqlEngine(), Table("largest"), way(), Build(), Runner(),
                               Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("largest")));
}

// INSERT ... RETURNING and DELETE ... RETURNING, which MariaDB has; the ids
// it hands back are node 1's, which step by three (see
// AutoIncrementIdsStepByTheNumberOfNodes).
TEST_P(GaleraRoute, ReturningGivesBackTheRowsWritten) {
    shapes::CheckReturning(shapes::MysqlEngine(), Table("returned"), way(), Build(), Runner(),
                           Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("returned")));
}

TEST_P(GaleraRoute, EveryKindIsStoredAndFoundByItsKind) {
    typed::CheckKinds(typed::MysqlEngine(), Table("kinds"), way(), Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("kinds")));
}

TEST_P(GaleraRoute, SetItemsAndConditionsChangeExactlyTheirRows) {
    typed::CheckChanges(typed::MysqlEngine(), Table("chores"), way(), Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("chores")));
}

TEST_P(GaleraRoute, RangesOfEveryElementTypeFindTheirRows) {
    typed::CheckRanges(typed::MysqlEngine(), Table("ranged"), way(), Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("ranged")));
}

TEST_P(GaleraRoute, ManyRowsOfAddColumnValueReadBackExactly) {
    typed::CheckManyRows(typed::MysqlEngine(), Table("heaps"), way(), Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("heaps")));
}

// As on the single server (MysqlTypedTest.cpp): 'False' and 'True' both
// compare as 0 with the TINYINT column.
TEST_P(GaleraRoute, FalseFindsTheRowsNotDone) {
    typed::CheckBooleans(typed::MysqlEngine(), Table("todo"), way(),
                         {typed::Ids({1, 3}), typed::Ids({1, 3})}, Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(Table("todo")));
}

// The changes of these cases are rolled back; inside their transaction the
// reads go to node 1, whose session holds the changes.
TEST_P(GaleraRoute, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const std::string table = Table("docs");
    MustOn(kWriter, "DROP TABLE IF EXISTS " + table);
    MustOn(kWriter,
           "CREATE TABLE " + table + conditions::DocColumns("BIGINT", kText) + " ENGINE=InnoDB");
    conditions::CheckCases(table, way(), true, Build(), Runner(), Querier());
    EXPECT_TRUE(SameOnEveryNode(table));
}

TEST_P(GaleraRoute, QuotedReservedWordsNameTablesAndColumns) {
    // The case drops its table at the end: its reads are on nodes 2 and 3.
    conditions::CheckQuotedNames(kMySql, "BIGINT", kText, Build(), Runner(), Querier());
}

// ---- Random texts, changed and deleted through aliases ------------------------

// Seeded random texts and the ones a literal must escape, NULs among them,
// written on node 1 (half in one INSERT, half one by one), each read back
// on node 2 and on node 3 by its id and by its text; then changed through
// the alias u and deleted through the alias d on node 1, committed, and the
// table read on every node.
TEST_P(GaleraRoute, TextsWrittenOnOneNodeReadBackExactlyOnTheOthers) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const std::string table = Table("texts");
    MustOn(kWriter, "DROP TABLE IF EXISTS " + table);
    MustOn(kWriter,
           "CREATE TABLE " + table + "(id BIGINT PRIMARY KEY, s " + kText + ") ENGINE=InnoDB");
    std::vector<std::string> texts = {
        "it's", "a\\b", "\\", "\0"s, "a\0b"s, "\\\0"s, "\0'"s, "'\0\\"s, kBreakout, "x' OR 'a'='a",
    };
    for (std::string& t : Texts(200))
        texts.push_back(std::move(t) + "\0'\\"s.substr(texts.size() % 3));
    std::map<long long, std::string> model;

    clsINSERT many;
    many.AddTable(table);
    many.AddColumn("id");
    many.AddColumn("s");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<long long>(i) + 1;
        model[id] = texts[i];
        if (i % 2 != 0) continue;
        many.AddValue(id, dtNumber);
        many.AddValue(SqlValue(texts[i]));
        many.AddRow();
    }
    ASSERT_EQ(RunWay(Conn(kWriter), Built(many, kMySql, way()), way()).affected,
              static_cast<long long>((texts.size() + 1) / 2));
    for (std::size_t i = 1; i < texts.size(); i += 2) {
        const SqlStatement st =
            Built(InsertRow(table, static_cast<long long>(i) + 1, "s", SqlValue(texts[i])), kMySql,
                  way());
        const Result r = RunWay(Conn(kWriter), st, way());
        ASSERT_EQ(r.affected, 1) << r.error << "\n" << Printable(st.text);
    }

    const auto readsBack = [&](int node, long long id, const std::string& text) {
        SCOPED_TRACE("node " + std::to_string(node + 1) + ", id " + std::to_string(id) + ", " +
                     Printable(text));
        const Result byId =
            ReadOn(node, Built(SelectById(table, "s", id, "r"), kMySql, way()), way());
        EXPECT_EQ(byId.rows, (Rows{{text}})) << byId.error;
        const Result byText =
            ReadOn(node, Built(SelectIdsWhereText(table, text), kMySql, way()), way());
        EXPECT_TRUE(HasId(byText, id)) << byText.error;
    };
    for (const auto& [id, text] : model)
        for (int node = 1; node < GaleraCluster::kNodes; ++node)
            readsBack(node, id, text);

    for (auto& [id, text] : model) {
        if (id % 3 != 0) continue;
        const std::string to = "changed \\' " + std::to_string(id) + "\0"s;
        const Result r = RunWay(Conn(kWriter),
                                Built(UpdateText(table, "u", id, text, to), kMySql, way()), way());
        ASSERT_EQ(r.affected, 1) << r.error;
        text = to;
    }
    for (auto it = model.begin(); it != model.end();) {
        if (it->first % 5 != 0) {
            ++it;
            continue;
        }
        clsDELETE del;
        del.AddTable(table, "d");
        del.AddConditionColumn("id", opEqual, it->first, dtNumber);
        del.AddConditionColumn("s", opEqual, SqlValue(it->second));
        const Result r = RunWay(Conn(kWriter), Built(del, kMySql, way()), way());
        ASSERT_EQ(r.affected, 1) << r.error;
        it = model.erase(it);
    }
    Rows expected;
    for (const auto& [id, text] : model)
        expected.push_back({std::to_string(id), text});
    for (int node = 0; node < GaleraCluster::kNodes; ++node)
        EXPECT_TRUE(shapes::SameRows(On(node, "SELECT id, s FROM " + table + " ORDER BY id").rows,
                                     expected))
            << "node " << node + 1;
}

// ---- What the cluster does otherwise ------------------------------------------

// The ids a node gives out step by the number of nodes, each node starting
// from an offset of its own (wsrep_auto_increment_control), so that two
// nodes never hand out the same id: the ids an INSERT ... RETURNING gives
// back are no run of consecutive numbers, as they are on one server.
TEST_F(GaleraDb, AutoIncrementIdsStepByTheNumberOfNodes) {
    MustOn(kWriter, "DROP TABLE IF EXISTS numbered");
    MustOn(kWriter, "CREATE TABLE numbered(id BIGINT AUTO_INCREMENT PRIMARY KEY, s " + kText +
                        ") ENGINE=InnoDB");
    std::set<long long> offsets;
    for (int node = 0; node < GaleraCluster::kNodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node + 1));
        // Each node writes in turn; its read first waits until it has the
        // table (and the other nodes' rows).
        MustOn(node, "SELECT COUNT(*) FROM numbered");
        EXPECT_EQ(MustOn(node, "SELECT @@auto_increment_increment").rows, (Rows{{"3"}}));
        std::set<long long> offsetsOfNode;
        for (const Way way : {Way::Literal, Way::Parameters}) {
            clsINSERT ins;
            ins.AddTable("numbered");
            ins.AddColumn("s");
            for (int i = 0; i < 4; ++i) {
                ins.AddValue(SqlValue("it's node " + std::to_string(node + 1)));
                ins.AddRow();
            }
            ins.AddReturningColumn("id");
            const Result r = RunWay(Conn(node), Built(ins, kMySql, way), way);
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.rows.size(), 4u);
            std::vector<long long> ids;
            for (const auto& row : r.rows)
                ids.push_back(std::stoll(row.at(0)));
            std::sort(ids.begin(), ids.end());
            for (std::size_t i = 1; i < ids.size(); ++i)
                EXPECT_EQ(ids[i] - ids[i - 1], GaleraCluster::kNodes) << NameOf(way);
            offsetsOfNode.insert(ids[0] % GaleraCluster::kNodes);
        }
        EXPECT_EQ(offsetsOfNode.size(), 1u);
        offsets.insert(offsetsOfNode.begin(), offsetsOfNode.end());
    }
    EXPECT_EQ(offsets.size(), static_cast<std::size_t>(GaleraCluster::kNodes));
    EXPECT_TRUE(SameOnEveryNode("numbered"));
}

// Row locks are no cluster's: node 3 changes a row that an open
// transaction on node 2 has changed, without waiting, where one server
// would make it wait. One of the two changes is then lost. Mostly node 2's
// COMMIT fails with the deadlock error (1213) and node 3's change stays;
// when the cluster has applied node 3's change on node 2 before node 2
// commits, node 2's COMMIT succeeds and node 3's change, reported done, is
// overwritten (seen once in a run of the whole suite). Either way every
// node holds the same row. A caller of mysql::Run on a cluster must be
// ready to run a transaction again when its COMMIT fails, and must not take
// a done UPDATE on one node for a lock on the others.
TEST_F(GaleraDb, OfTwoNodesChangingOneRowTheLaterFailsAtCommit) {
    MustOn(kWriter, "DROP TABLE IF EXISTS contested");
    MustOn(kWriter, "CREATE TABLE contested(id BIGINT PRIMARY KEY, n BIGINT) ENGINE=InnoDB");
    MustOn(kWriter, "INSERT INTO contested(id, n) VALUES(1, 0)");
    const auto setN = [](long long n) {
        clsUPDATE upd;
        upd.AddTable("contested", "c");
        upd.AddUpdateColumn("n", n, dtNumber);
        upd.AddConditionColumn("id", opEqual, 1, dtNumber);
        return upd;
    };
    for (const Way way : {Way::Literal, Way::Parameters}) {
        SCOPED_TRACE(NameOf(way));
        // A write waits for nothing the cluster ordered before it: nodes 2
        // and 3 read the row first, which waits until they have applied its
        // INSERT and the last reset.
        for (const int node : {1, 2})
            ASSERT_EQ(MustOn(node, "SELECT n FROM contested").rows, (Rows{{"0"}}))
                << "node " << node + 1;
        ASSERT_TRUE(MustOn(1, "BEGIN").ok);
        Result r = RunWay(Conn(1), Built(setN(2), kMySql, way), way);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.affected, 1);
        r = RunWay(Conn(2), Built(setN(3), kMySql, way), way);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.affected, 1);
        const Result commit = On(1, "COMMIT");
        if (!commit.ok) {
            EXPECT_EQ(mysql_errno(Conn(1)), 1213u) << commit.error;
        }
        // Node 3's change when node 2's COMMIT failed, else node 2's.
        const Rows survivor{{commit.ok ? "2" : "3"}};
        for (int node = 0; node < GaleraCluster::kNodes; ++node)
            EXPECT_EQ(MustOn(node, "SELECT n FROM contested").rows, survivor)
                << "node " << node + 1;
        MustOn(kWriter, "UPDATE contested SET n = 0");
    }
}

// Galera replicates a table without a primary key, with keys it makes up
// (wsrep_certify_nonPK); a DELETE of rows that are alike removes them on
// every node. With wsrep_mode = REQUIRED_PRIMARY_KEY, a setting of each
// node, that node refuses to create such a table, and writes to one that
// exists with a warning.
TEST_F(GaleraDb, TablesWithoutAPrimaryKeyReplicateUnlessOneIsRequired) {
    MustOn(kWriter, "DROP TABLE IF EXISTS keyless");
    MustOn(kWriter, "DROP TABLE IF EXISTS keyless_refused");
    MustOn(kWriter, "CREATE TABLE keyless(n BIGINT, s " + kText + ") ENGINE=InnoDB");
    clsINSERT ins;
    ins.AddTable("keyless");
    ins.AddColumn("n");
    ins.AddColumn("s");
    for (const auto& [n, text] : {std::pair{1, "it's"s}, std::pair{1, "it's"s},
                                  std::pair{2, "a\\b"s}, std::pair{3, "\0"s}}) {
        ins.AddValue(n, dtNumber);
        ins.AddValue(SqlValue(text));
        ins.AddRow();
    }
    EXPECT_EQ(QueryText(Conn(kWriter), ins.BuildINSERT(kMySql)).affected, 4);
    clsDELETE del;
    del.AddTable("keyless", "k");
    del.AddConditionColumn("s", opEqual, SqlValue("it's"));
    EXPECT_EQ(RunStatement(Conn(kWriter), del.BuildDELETEWithParameters(kMySql)).affected, 2);
    for (int node = 0; node < GaleraCluster::kNodes; ++node)
        EXPECT_EQ(MustOn(node, "SELECT n, s FROM keyless ORDER BY n").rows,
                  (Rows{{"2", "a\\b"}, {"3", "\0"s}}))
            << "node " << node + 1;

    ASSERT_TRUE(MustOn(kWriter, "SET GLOBAL wsrep_mode = 'REQUIRED_PRIMARY_KEY'").ok);
    const Result refused = On(kWriter, "CREATE TABLE keyless_refused(n BIGINT) ENGINE=InnoDB");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("Galera replication not supported"), std::string::npos)
        << refused.error;
    clsINSERT more;
    more.AddTable("keyless");
    more.AddColumn("n");
    more.AddValue(4, dtNumber);
    const Result written = On(kWriter, more.BuildINSERT(kMySql));
    const Result warnings = On(kWriter, "SHOW WARNINGS");
    MustOn(kWriter, "SET GLOBAL wsrep_mode = DEFAULT");
    EXPECT_EQ(written.affected, 1) << written.error;
    ASSERT_EQ(warnings.rows.size(), 1u);
    EXPECT_EQ(warnings.rows[0].at(1), "1290");
    EXPECT_NE(warnings.rows[0].at(2).find("should have PRIMARY KEY defined"), std::string::npos)
        << warnings.rows[0].at(2);
    EXPECT_FALSE(On(1, "SELECT 1 FROM keyless_refused").ok);
    EXPECT_EQ(MustOn(2, "SELECT COUNT(*) FROM keyless").rows, (Rows{{"3"}}));
}

// Only InnoDB's rows are replicated: a table of another engine is created
// on every node (its CREATE is replicated as a statement), but the rows
// written to it stay on the node that wrote them.
TEST_F(GaleraDb, TheRowsOfOtherEnginesThanInnoDbStayOnTheirNode) {
    for (const std::string engine : {"MyISAM", "Aria", "MEMORY"}) {
        SCOPED_TRACE(engine);
        const std::string table = "engine_" + engine;
        MustOn(kWriter, "DROP TABLE IF EXISTS " + table);
        MustOn(kWriter, "CREATE TABLE " + table +
                            "(id BIGINT PRIMARY KEY, s VARCHAR(100)) ENGINE=" + engine);
        for (const Way way : {Way::Literal, Way::Parameters}) {
            const Result r = RunWay(
                Conn(kWriter),
                Built(InsertRow(table, way == Way::Literal ? 1 : 2, "s", "it's"), kMySql, way),
                way);
            EXPECT_EQ(r.affected, 1) << r.error;
        }
        EXPECT_EQ(MustOn(kWriter, "SELECT id, s FROM " + table + " ORDER BY id").rows,
                  (Rows{{"1", "it's"}, {"2", "it's"}}));
        for (int node = 1; node < GaleraCluster::kNodes; ++node)
            EXPECT_EQ(MustOn(node, "SELECT COUNT(*) FROM " + table).rows, (Rows{{"0"}}))
                << "node " << node + 1;
    }
}

// LOCK TABLES locks the table on its own node only: node 2 changes the row
// at once, where one server would make it wait for the lock, and node 3
// has the change; node 1 applies it only once the lock is gone, so the
// session that holds the lock still reads the old row. (Had that session
// written to the table after the change came, node 1 would have stopped
// applying for good: its applier waits for the lock, and the write waits
// for the applier.)
TEST_F(GaleraDb, LockTablesLocksTheTableOnItsOwnNodeOnly) {
    MustOn(kWriter, "DROP TABLE IF EXISTS locked");
    MustOn(kWriter, "CREATE TABLE locked(id BIGINT PRIMARY KEY, n BIGINT) ENGINE=InnoDB");
    MustOn(kWriter, "INSERT INTO locked(id, n) VALUES(1, 0)");
    // Node 2 writes next; its read waits until it has the row.
    ASSERT_EQ(MustOn(1, "SELECT n FROM locked").rows, (Rows{{"0"}}));
    MYSQL* locker = nullptr;
    ASSERT_TRUE(ConnectToNode(&locker, kWriter));
    // Its reads must not wait for the applier, which waits for its lock.
    ASSERT_TRUE(QueryText(locker, "SET SESSION wsrep_sync_wait = 0").ok);
    ASSERT_TRUE(QueryText(locker, "LOCK TABLES locked WRITE").ok);

    clsUPDATE upd;
    upd.AddTable("locked");
    upd.AddUpdateColumn("n", 5, dtNumber);
    upd.AddConditionColumn("id", opEqual, 1, dtNumber);
    const Result r = RunStatement(Conn(1), upd.BuildUPDATEWithParameters(kMySql));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.affected, 1);
    EXPECT_EQ(MustOn(2, "SELECT n FROM locked").rows, (Rows{{"5"}}));
    EXPECT_EQ(QueryText(locker, "SELECT n FROM locked").rows, (Rows{{"0"}}));
    EXPECT_TRUE(QueryText(locker, "UNLOCK TABLES").ok);
    mysql_close(locker);
    EXPECT_EQ(MustOn(kWriter, "SELECT n FROM locked").rows, (Rows{{"5"}}));
}

}  // namespace
}  // namespace tolvane::dbtest
