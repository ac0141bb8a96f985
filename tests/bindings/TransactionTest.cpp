// Transaction and RunInTransaction of tolvane::sqlite, tolvane::postgresql
// and tolvane::mysql, on the engines themselves: SQLite on a database file
// that two connections share, and the private PostgreSQL and MariaDB servers
// this program starts (ScratchServer.h). The same cases on each engine: a
// guard that is not committed leaves no row, also when an exception passes;
// Commit keeps the rows, once; a second guard leaves the open transaction
// alone; RunInTransaction commits what work did or rolls it back. Then, on
// each engine, a conflict of two sessions that a new run cures, and one
// that lasts until the attempts are spent. What a session has committed is
// read through another session, which sees nothing else.
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include <tolvane/PostgresqlBinding.h>
#include <tolvane/RunResult.h>
#include <tolvane/SqliteBinding.h>
#include "MysqlTestSupport.h"
#include "PostgresqlTestSupport.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);
[[maybe_unused]] ::testing::Environment* const g_mysql =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

const std::string kAlready =
    "the connection is already in a transaction, which this guard leaves alone";
const std::string kEnded = "the transaction has already ended: Commit was called";
const std::string kGone =
    "the transaction was ended by a statement run in it (a COMMIT, a ROLLBACK, or a failure the "
    "engine rolled it back for); nothing was committed";

struct Thrown {};

// A statement that ends the open transaction behind the guard's back, and
// whether the rows inserted before it stay.
struct Ender {
    const char* sql;
    bool keeps;
};

// A failure of Run and the code and SQLSTATE the engine gives it.
struct Coded {
    const char* name;
    const char* sql;
    int code;
    const char* sqlState;
};

// ---- The engines --------------------------------------------------------------
//
// Each: sessions on one database of the test's own, holding the table
//   tx(id integer primary key, n integer)
// the helper's calls by one name, and whether a session is in a transaction
// as its client library says.

struct SqliteEngine {
    using Conn = sqlite3*;
    using Transaction = sqlite::Transaction;
    static constexpr const char* kName = "SQLite";
    static constexpr const char* kNoConnection = "no database connection (db is null)";
    static constexpr int kRefusalCode = SQLITE_MISUSE;
    static inline const Ender kEnders[] = {{"COMMIT", true}, {"ROLLBACK", false}};
    static inline const Coded kCoded[] = {
        {"a duplicate key", "INSERT INTO tx(id, n) VALUES(1, 0)", SQLITE_CONSTRAINT_PRIMARYKEY, ""},
        {"a NOT NULL column", "INSERT INTO tx(id, n) VALUES(2, NULL)", SQLITE_CONSTRAINT_NOTNULL,
         ""},
        {"a syntax error", "SELEC 1", SQLITE_ERROR, ""},
        {"two statements, refused by the helper", "SELECT 1; SELECT 2", SQLITE_MISUSE, ""},
    };

    // A database file of its own for each test; both connections use it.
    ::testing::AssertionResult Create() {
        static int count = 0;
        path = (std::filesystem::temp_directory_path() /
                ("tolvane-transaction-" + std::to_string(getpid()) + "-" + std::to_string(++count) +
                 ".db"))
                   .string();
        Remove();
        return ::testing::AssertionSuccess();
    }
    void Remove() const {
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-journal");
    }
    ::testing::AssertionResult Open(Conn* c) const {
        if (sqlite3_open(path.c_str(), c) == SQLITE_OK) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << sqlite3_errmsg(*c);
    }
    static void Close(Conn c) { sqlite3_close(c); }
    static constexpr const char* kCreate =
        "CREATE TABLE tx(id INTEGER PRIMARY KEY, n INTEGER NOT NULL)";
    static constexpr const char* kDrop = "DROP TABLE IF EXISTS tx";

    static RunResult Run(Conn c, const std::string& sql,
                         const std::function<void(const Row&)>& onRow = {}) {
        return sqlite::Run(c, {sql, {}}, onRow);
    }
    static RunResult RunIn(Conn c, const std::function<RunResult(Conn)>& work, int attempts = 3) {
        return sqlite::RunInTransaction(c, work, attempts);
    }
    static bool InTransaction(Conn c) { return sqlite3_get_autocommit(c) == 0; }

    std::string path;
};

struct PostgresqlEngine {
    using Conn = PGconn*;
    using Transaction = postgresql::Transaction;
    static constexpr const char* kName = "PostgreSQL";
    static constexpr const char* kNoConnection = "no connection";
    static constexpr int kRefusalCode = 0;
    static inline const Ender kEnders[] = {{"COMMIT", true}, {"ROLLBACK", false}};
    static inline const Coded kCoded[] = {
        {"a duplicate key", "INSERT INTO tx(id, n) VALUES(1, 0)", 0, "23505"},
        {"a NOT NULL column", "INSERT INTO tx(id, n) VALUES(2, NULL)", 0, "23502"},
        {"a syntax error", "SELEC 1", 0, "42601"},
        {"two statements, refused by the helper", "SELECT 1; SELECT 2", 0, ""},
    };

    static ::testing::AssertionResult Create() { return ::testing::AssertionSuccess(); }
    static void Remove() {}
    static ::testing::AssertionResult Open(Conn* c) {
        if (auto connected = ConnectToScratchServer(c); !connected) return connected;
        // No notices of DROP TABLE IF EXISTS on the test's output.
        if (const RunResult r = Run(*c, "SET client_min_messages = error"); !r)
            return ::testing::AssertionFailure() << r.error;
        return ::testing::AssertionSuccess();
    }
    static void Close(Conn c) { PQfinish(c); }
    static constexpr const char* kCreate =
        "CREATE TABLE tx(id integer PRIMARY KEY, n integer NOT NULL)";
    static constexpr const char* kDrop = "DROP TABLE IF EXISTS tx";

    static RunResult Run(Conn c, const std::string& sql,
                         const std::function<void(const Row&)>& onRow = {}) {
        return postgresql::Run(c, {sql, {}}, onRow);
    }
    static RunResult RunIn(Conn c, const std::function<RunResult(Conn)>& work, int attempts = 3) {
        return postgresql::RunInTransaction(c, work, attempts);
    }
    static bool InTransaction(Conn c) {
        const PGTransactionStatusType status = PQtransactionStatus(c);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
};

struct MysqlEngine {
    using Conn = MYSQL*;
    using Transaction = mysql::Transaction;
    static constexpr const char* kName = "MariaDB";
    static constexpr const char* kNoConnection = "no connection (conn is null)";
    static constexpr int kRefusalCode = 0;
    // DDL commits the open transaction first.
    static inline const Ender kEnders[] = {
        {"COMMIT", true}, {"ROLLBACK", false}, {"CREATE TABLE IF NOT EXISTS tx_ddl(id INT)", true}};
    static inline const Coded kCoded[] = {
        {"a duplicate key", "INSERT INTO tx(id, n) VALUES(1, 0)", 1062, "23000"},
        {"a NOT NULL column", "INSERT INTO tx(id, n) VALUES(2, NULL)", 1048, "23000"},
        {"a syntax error", "SELEC 1", 1064, "42000"},
        {"two statements, refused by the helper", "SELECT 1; SELECT 2", 0, ""},
    };

    static ::testing::AssertionResult Create() { return ::testing::AssertionSuccess(); }
    static void Remove() {}
    static ::testing::AssertionResult Open(Conn* c) {
        if (auto connected = ConnectToScratchServer(c); !connected) return connected;
        for (const char* sql : {"CREATE DATABASE IF NOT EXISTS transactions", "USE transactions"})
            if (const Result r = QueryText(*c, sql); !r.ok)
                return ::testing::AssertionFailure() << r.error;
        return ::testing::AssertionSuccess();
    }
    static void Close(Conn c) { mysql_close(c); }
    static constexpr const char* kCreate =
        "CREATE TABLE tx(id INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB";
    static constexpr const char* kDrop = "DROP TABLE IF EXISTS tx";

    static RunResult Run(Conn c, const std::string& sql,
                         const std::function<void(const Row&)>& onRow = {}) {
        return mysql::Run(c, {sql, {}}, onRow);
    }
    static RunResult RunIn(Conn c, const std::function<RunResult(Conn)>& work, int attempts = 3) {
        return mysql::RunInTransaction(c, work, attempts);
    }
    static bool InTransaction(Conn c) { return (c->server_status & SERVER_STATUS_IN_TRANS) != 0; }
};

template <class Engine>
class TransactionOn : public ::testing::Test {
  protected:
    using Conn = typename Engine::Conn;
    using Transaction = typename Engine::Transaction;

    void SetUp() override {
        ASSERT_TRUE(engine_.Create());
        conn_ = Session();
        other_ = Session();
        ASSERT_NE(other_, nullptr);
        for (const char* sql : {Engine::kDrop, Engine::kCreate})
            ASSERT_TRUE(Must(conn_, sql));
    }
    void TearDown() override {
        for (const Conn c : sessions_)
            Engine::Close(c);
        engine_.Remove();
    }

    // A new session on the test's database, closed after the test.
    Conn Session() {
        Conn c = nullptr;
        const ::testing::AssertionResult opened = engine_.Open(&c);
        sessions_.push_back(c);
        EXPECT_TRUE(opened);
        return opened ? c : nullptr;
    }

    static ::testing::AssertionResult Must(Conn c, const std::string& sql) {
        const RunResult r = Engine::Run(c, sql);
        if (r) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.error << "\nstatement: " << sql;
    }
    static RunResult Insert(Conn c, int id, int n = 0) {
        return Engine::Run(c, "INSERT INTO tx(id, n) VALUES(" + std::to_string(id) + ", " +
                                  std::to_string(n) + ")");
    }
    // The ids of tx as session c sees them, in order.
    static std::vector<long long> IdsOf(Conn c) {
        std::vector<long long> ids;
        const RunResult r = Engine::Run(c, "SELECT id FROM tx ORDER BY id",
                                        [&](const Row& row) { ids.push_back(row.Int(0)); });
        EXPECT_TRUE(r) << r.error;
        return ids;
    }
    static long long N(Conn c, int id) {
        long long n = -1;
        const RunResult r = Engine::Run(c, "SELECT n FROM tx WHERE id = " + std::to_string(id),
                                        [&](const Row& row) { n = row.Int(0); });
        EXPECT_TRUE(r) << r.error;
        return n;
    }

    Engine engine_;
    Conn conn_ = nullptr;
    Conn other_ = nullptr;  // another session: sees what conn_ committed, and nothing else
    std::vector<Conn> sessions_;
};

struct EngineNames {
    template <class Engine>
    static std::string GetName(int) {
        return Engine::kName;
    }
};
using Engines = ::testing::Types<SqliteEngine, PostgresqlEngine, MysqlEngine>;
TYPED_TEST_SUITE(TransactionOn, Engines, EngineNames);

using Ids = std::vector<long long>;

TYPED_TEST(TransactionOn, AGuardNotCommittedRollsBackAlsoWhenAnExceptionPasses) {
    using Engine = TypeParam;
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "an exception passes" : "the scope ends");
        try {
            typename TestFixture::Transaction t(this->conn_);
            ASSERT_TRUE(t) << t.error();
            EXPECT_EQ(t.error(), "");
            EXPECT_TRUE(Engine::InTransaction(this->conn_));
            ASSERT_TRUE(this->Insert(this->conn_, 1));
            ASSERT_TRUE(this->Insert(this->conn_, 2));
            EXPECT_EQ(this->IdsOf(this->conn_), (Ids{1, 2}));
            EXPECT_EQ(this->IdsOf(this->other_), Ids{});
            if (throws) throw Thrown{};
        } catch (const Thrown&) {
        }
        EXPECT_FALSE(Engine::InTransaction(this->conn_));
        EXPECT_EQ(this->IdsOf(this->conn_), Ids{});
        EXPECT_EQ(this->IdsOf(this->other_), Ids{});
    }
    // The session goes on outside a transaction: its next row is kept.
    ASSERT_TRUE(this->Insert(this->conn_, 3));
    EXPECT_EQ(this->IdsOf(this->other_), (Ids{3}));
}

TYPED_TEST(TransactionOn, CommitKeepsTheRowsAndEndsTheGuard) {
    using Engine = TypeParam;
    {
        typename TestFixture::Transaction t(this->conn_);
        ASSERT_TRUE(t) << t.error();
        ASSERT_TRUE(this->Insert(this->conn_, 1));
        ASSERT_TRUE(this->Insert(this->conn_, 2));
        const RunResult committed = t.Commit();
        EXPECT_TRUE(committed) << committed.error;
        EXPECT_TRUE(t);
        EXPECT_FALSE(Engine::InTransaction(this->conn_));
        EXPECT_EQ(this->IdsOf(this->other_), (Ids{1, 2}));
        const RunResult again = t.Commit();
        EXPECT_EQ(again.error, kEnded);
        EXPECT_EQ(again.code, Engine::kRefusalCode);
        // Outside the transaction now: the guard's end undoes nothing.
        ASSERT_TRUE(this->Insert(this->conn_, 3));
    }
    EXPECT_EQ(this->IdsOf(this->other_), (Ids{1, 2, 3}));
}

// The caller ended the transaction the guard began: Commit commits nothing
// and says so, and the guard's end undoes nothing.
TYPED_TEST(TransactionOn, CommitAfterTheTransactionEndedIsRefused) {
    using Engine = TypeParam;
    int id = 0;
    Ids kept;
    for (const Ender& ender : Engine::kEnders) {
        SCOPED_TRACE(ender.sql);
        {
            typename TestFixture::Transaction t(this->conn_);
            ASSERT_TRUE(t) << t.error();
            ASSERT_TRUE(this->Insert(this->conn_, ++id));
            ASSERT_TRUE(this->Must(this->conn_, ender.sql));
            if (ender.keeps) kept.push_back(id);
            EXPECT_FALSE(Engine::InTransaction(this->conn_));
            EXPECT_EQ(t.Commit().error, kGone);
        }
        EXPECT_EQ(this->IdsOf(this->other_), kept);
    }
}

// A guard on a session already in a transaction, begun by another guard
// or by the caller's BEGIN, begins nothing and ends nothing; MySQL's BEGIN
// would have committed the open transaction.
TYPED_TEST(TransactionOn, ASecondGuardLeavesTheOpenTransactionAlone) {
    using Engine = TypeParam;
    using Conn = typename TestFixture::Conn;
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "begun by a guard" : "begun by the caller");
        std::optional<typename TestFixture::Transaction> outer;
        if (guarded) {
            outer.emplace(this->conn_);
            ASSERT_TRUE(*outer) << outer->error();
        } else {
            ASSERT_TRUE(this->Must(this->conn_, "BEGIN"));
        }
        ASSERT_TRUE(this->Insert(this->conn_, 1));
        {
            typename TestFixture::Transaction inner(this->conn_);
            EXPECT_FALSE(inner);
            EXPECT_EQ(inner.error(), kAlready);
            ASSERT_TRUE(this->Insert(this->conn_, 2));
            const RunResult committed = inner.Commit();
            EXPECT_EQ(committed.error, kAlready);
            EXPECT_EQ(committed.code, Engine::kRefusalCode);
            EXPECT_EQ(this->IdsOf(this->other_), Ids{});
        }
        EXPECT_TRUE(Engine::InTransaction(this->conn_));
        int calls = 0;
        const RunResult nested = Engine::RunIn(this->conn_, [&](Conn) {
            ++calls;
            return RunResult{};
        });
        EXPECT_EQ(nested.error, kAlready);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(Engine::InTransaction(this->conn_));
        EXPECT_EQ(this->IdsOf(this->conn_), (Ids{1, 2}));
        EXPECT_EQ(this->IdsOf(this->other_), Ids{});
        if (guarded) {
            const RunResult committed = outer->Commit();
            EXPECT_TRUE(committed) << committed.error;
        } else {
            ASSERT_TRUE(this->Must(this->conn_, "COMMIT"));
        }
        EXPECT_EQ(this->IdsOf(this->other_), (Ids{1, 2}));
        ASSERT_TRUE(this->Must(this->conn_, "DELETE FROM tx"));
    }
}

TYPED_TEST(TransactionOn, NoConnectionBeginsNothing) {
    using Engine = TypeParam;
    typename TestFixture::Transaction t(nullptr);
    EXPECT_FALSE(t);
    EXPECT_EQ(t.error(), Engine::kNoConnection);
    const RunResult committed = t.Commit();
    EXPECT_EQ(committed.error, Engine::kNoConnection);
    EXPECT_EQ(committed.code, Engine::kRefusalCode);
    int calls = 0;
    const RunResult r = Engine::RunIn(nullptr, [&](typename TestFixture::Conn) {
        ++calls;
        return RunResult{};
    });
    EXPECT_EQ(r.error, Engine::kNoConnection);
    EXPECT_EQ(calls, 0);
}

// What work returns decides: a success is committed and returned as it is,
// a failure rolled back and returned, without a new run when it is no
// conflict; an exception rolls back and reaches the caller.
TYPED_TEST(TransactionOn, RunInTransactionCommitsOrRollsBackWhatWorkDid) {
    using Engine = TypeParam;
    using Conn = typename TestFixture::Conn;
    enum class Ends { Succeeds, Fails, Throws };
    for (const Ends ends : {Ends::Succeeds, Ends::Fails, Ends::Throws}) {
        SCOPED_TRACE(static_cast<int>(ends));
        int calls = 0;
        const auto work = [&](Conn c) -> RunResult {
            ++calls;
            RunResult two = Engine::Run(c, "INSERT INTO tx(id, n) VALUES(1, 0), (2, 0)");
            if (!two) return two;
            if (ends == Ends::Throws) throw Thrown{};
            if (ends == Ends::Fails) return this->Insert(c, 1);  // a duplicate key
            return two;
        };
        if (ends == Ends::Throws) {
            EXPECT_THROW((void)Engine::RunIn(this->conn_, work), Thrown);
        } else {
            const RunResult r = Engine::RunIn(this->conn_, work);
            if (ends == Ends::Succeeds) {
                EXPECT_TRUE(r) << r.error;
                EXPECT_EQ(r.changes, 2);
            } else {
                EXPECT_FALSE(r);
                EXPECT_EQ(r.code, Engine::kCoded[0].code) << r.error;
                EXPECT_EQ(r.sqlState, Engine::kCoded[0].sqlState) << r.error;
            }
        }
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(Engine::InTransaction(this->conn_));
        EXPECT_EQ(this->IdsOf(this->other_), ends == Ends::Succeeds ? (Ids{1, 2}) : Ids{});
        ASSERT_TRUE(this->Must(this->conn_, "DELETE FROM tx"));
    }
}

// Run's failures carry the engine's own code and SQLSTATE, a success and the
// helper's refusals none but SQLite's result code.
TYPED_TEST(TransactionOn, FailuresCarryTheEnginesCodes) {
    using Engine = TypeParam;
    ASSERT_TRUE(this->Insert(this->conn_, 1));
    const RunResult fine = Engine::Run(this->conn_, "SELECT 1");
    EXPECT_TRUE(fine) << fine.error;
    EXPECT_EQ(fine.code, 0);
    EXPECT_EQ(fine.sqlState, "");
    for (const Coded& c : Engine::kCoded) {
        SCOPED_TRACE(c.name);
        const RunResult r = Engine::Run(this->conn_, c.sql);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.code, c.code) << r.error;
        EXPECT_EQ(r.sqlState, c.sqlState) << r.error;
    }
}

// ---- Conflicts on each engine -------------------------------------------------

using SqliteTransaction = TransactionOn<SqliteEngine>;
using PostgresqlTransaction = TransactionOn<PostgresqlEngine>;
using MysqlTransaction = TransactionOn<MysqlEngine>;

// The other connection holds a lock the run needs, and SQLite says
// SQLITE_BUSY at once (no busy handler): its write lock, which the run's
// INSERT needs too; or its read lock, which the run's COMMIT must see go
// first (a rollback journal), the INSERT having gone through. The lock is
// released at the start of the second run, or never: then the third run's
// failure is returned and nothing of the runs is left.
TEST_F(SqliteTransaction, ABusyDatabaseIsRunAgainUntilTheAttemptsAreSpent) {
    struct Case {
        const char* name;
        const char* hold;  // what the other connection does in its transaction
        bool atCommit;     // the run's COMMIT is what fails, not its INSERT
    };
    const Case cases[] = {
        {"a write lock, at the INSERT", "INSERT INTO tx(id, n) VALUES(100, 0)", false},
        {"a read lock, at the COMMIT", "SELECT COUNT(*) FROM tx", true},
    };
    for (const Case& c : cases) {
        for (const int releaseAt : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (releaseAt ? ", released" : ", held"));
            ASSERT_TRUE(Must(other_, "BEGIN"));
            ASSERT_TRUE(Must(other_, c.hold));
            int calls = 0;
            const RunResult r = SqliteEngine::RunIn(conn_, [&](sqlite3* db) {
                if (++calls == releaseAt) {
                    EXPECT_TRUE(Must(other_, "COMMIT"));
                }
                RunResult inserted = Insert(db, calls);
                // Busy at the INSERT only while the other writes.
                if (c.atCommit || calls == releaseAt) {
                    EXPECT_TRUE(inserted) << inserted.error;
                } else {
                    EXPECT_EQ(inserted.code, SQLITE_BUSY) << inserted.error;
                }
                return inserted;
            });
            EXPECT_FALSE(SqliteEngine::InTransaction(conn_));
            if (releaseAt != 0) {
                EXPECT_TRUE(r) << r.error;
                EXPECT_EQ(calls, 2);
                EXPECT_EQ(IdsOf(conn_), c.atCommit ? (Ids{2}) : (Ids{2, 100}));
            } else {
                EXPECT_FALSE(r);
                EXPECT_EQ(r.code, SQLITE_BUSY) << r.error;
                EXPECT_EQ(r.error, "database is locked");
                EXPECT_EQ(calls, 3);
                ASSERT_TRUE(Must(other_, "ROLLBACK"));
                EXPECT_EQ(IdsOf(conn_), Ids{});
            }
            ASSERT_TRUE(Must(conn_, "DELETE FROM tx"));
        }
    }
}

// As many runs as asked for, one at least; a failure that is no conflict is
// not run again.
TEST_F(SqliteTransaction, AttemptsCountEveryRun) {
    ASSERT_TRUE(Must(other_, "BEGIN"));
    ASSERT_TRUE(Insert(other_, 100));
    for (const auto& [attempts, runs] : {std::pair{5, 5}, {1, 1}, {0, 1}, {-3, 1}}) {
        SCOPED_TRACE(attempts);
        int calls = 0;
        const RunResult r = SqliteEngine::RunIn(
            conn_,
            [&](sqlite3* db) {
                ++calls;
                return Insert(db, 1);
            },
            attempts);
        EXPECT_EQ(r.code, SQLITE_BUSY) << r.error;
        EXPECT_EQ(calls, runs);
    }
    ASSERT_TRUE(Must(other_, "ROLLBACK"));
}

// The StatementCache's failures carry the codes as Run's do.
TEST_F(SqliteTransaction, TheCacheGivesTheEnginesCodes) {
    ASSERT_TRUE(Insert(conn_, 1));
    sqlite::StatementCache cache(conn_, 4);
    for (int run = 0; run < 2; ++run) {
        const RunResult r = cache.Run({"INSERT INTO tx(id, n) VALUES(1, 0)", {}});
        EXPECT_EQ(r.code, SQLITE_CONSTRAINT_PRIMARYKEY) << r.error;
    }
    EXPECT_EQ(cache.Run({"SELECT nope FROM tx", {}}).code, SQLITE_ERROR);
    EXPECT_EQ(cache.Run({"SELECT ?", {}}).code, SQLITE_RANGE);
    EXPECT_EQ(cache.Run({"", {}}).code, SQLITE_MISUSE);
}

// The other session changes the row that a SERIALIZABLE run has read and
// then changes: the run fails with a serialization failure (40001). The
// other changes it in the first run only, or in every run: then the third
// run's failure is returned, and only the other's changes are kept.
TEST_F(PostgresqlTransaction, ASerializationFailureIsRunAgainUntilTheAttemptsAreSpent) {
    ASSERT_TRUE(Insert(conn_, 1, 0));
    struct Case {
        int interfering;  // runs in which the other session changes the row
        bool commits;
        long long n;  // 10 for each change of the other, 1 for the run's
        int calls;
    };
    for (const Case& c : {Case{1, true, 11, 2}, Case{3, false, 30, 3}}) {
        SCOPED_TRACE(c.interfering);
        ASSERT_TRUE(Must(conn_, "UPDATE tx SET n = 0"));
        int calls = 0;
        const RunResult r = PostgresqlEngine::RunIn(conn_, [&](PGconn* db) {
            ++calls;
            for (const char* sql :
                 {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "SELECT n FROM tx WHERE id = 1"})
                if (RunResult done = PostgresqlEngine::Run(db, sql); !done) return done;
            if (calls <= c.interfering) {
                EXPECT_TRUE(Must(other_, "UPDATE tx SET n = n + 10 WHERE id = 1"));
            }
            RunResult changed = PostgresqlEngine::Run(db, "UPDATE tx SET n = n + 1 WHERE id = 1");
            if (calls <= c.interfering) {
                EXPECT_EQ(changed.sqlState, "40001") << changed.error;
            }
            return changed;
        });
        EXPECT_EQ(static_cast<bool>(r), c.commits) << r.error;
        if (!c.commits) {
            EXPECT_EQ(r.sqlState, "40001") << r.error;
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(PostgresqlEngine::InTransaction(conn_));
        EXPECT_EQ(N(other_, 1), c.n);
    }
}

// A statement of the block failed and work went on: COMMIT would end the
// aborted block as a ROLLBACK without an error, so Commit refuses it.
TEST_F(PostgresqlTransaction, CommitOfAnAbortedBlockIsRefused) {
    {
        Transaction t(conn_);
        ASSERT_TRUE(t) << t.error();
        ASSERT_TRUE(Insert(conn_, 1));
        const RunResult failed = PostgresqlEngine::Run(conn_, "SELECT nope FROM tx");
        EXPECT_EQ(failed.sqlState, "42703") << failed.error;
        const RunResult committed = t.Commit();
        EXPECT_EQ(committed.error,
                  "a statement of the transaction failed, which aborted it; it is rolled back and "
                  "nothing was committed");
        EXPECT_FALSE(PostgresqlEngine::InTransaction(conn_));
    }
    EXPECT_EQ(IdsOf(other_), Ids{});
}

TEST_F(PostgresqlTransaction, TheCacheGivesTheEnginesCodes) {
    ASSERT_TRUE(Insert(conn_, 1));
    postgresql::StatementCache cache(conn_, 4);
    for (int run = 0; run < 2; ++run) {
        const RunResult r = cache.Run({"INSERT INTO tx(id, n) VALUES(1, 0)", {}});
        EXPECT_EQ(r.sqlState, "23505") << r.error;
    }
    EXPECT_EQ(cache.Run({"SELECT nope FROM tx", {}}).sqlState, "42703");
}

// Two sessions lock rows in opposite orders: the run holds row 1 and asks
// for row 2, which the other holds, while the other waits for row 1. InnoDB
// rolls back the run, the lighter of the two (the other has changed ten
// rows), with 1213; the other goes on and commits, and the second run
// commits after it.
TEST_F(MysqlTransaction, ADeadlockIsRunAgain) {
    for (int id = 1; id <= 11; ++id)
        ASSERT_TRUE(Insert(conn_, id, 0));
    MYSQL* const watcher = Session();
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(Must(other_, "BEGIN"));
    ASSERT_TRUE(Must(other_, "UPDATE tx SET n = n + 10 WHERE id >= 2"));
    std::thread blocked;
    RunResult otherChanged, otherCommitted, deadlocked;
    int calls = 0;
    const RunResult r = MysqlEngine::RunIn(conn_, [&](MYSQL* db) {
        ++calls;
        if (RunResult first = MysqlEngine::Run(db, "UPDATE tx SET n = n + 1 WHERE id = 1"); !first)
            return first;
        if (calls == 1) {
            blocked = std::thread([&] {
                otherChanged = MysqlEngine::Run(other_, "UPDATE tx SET n = n + 10 WHERE id = 1");
                otherCommitted = MysqlEngine::Run(other_, "COMMIT");
            });
            // Until the other waits for row 1.
            long long waiting = 0;
            for (int i = 0; i < 200 && waiting == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const RunResult read = MysqlEngine::Run(
                    watcher,
                    "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK "
                    "WAIT'",
                    [&](const Row& row) { waiting = row.Int(0); });
                EXPECT_TRUE(read) << read.error;
            }
            EXPECT_EQ(waiting, 1);
        }
        RunResult second = MysqlEngine::Run(db, "UPDATE tx SET n = n + 1 WHERE id = 2");
        if (calls == 1) deadlocked = second;
        return second;
    });
    if (blocked.joinable()) blocked.join();
    EXPECT_EQ(deadlocked.code, 1213) << deadlocked.error;
    EXPECT_EQ(deadlocked.sqlState, "40001");
    EXPECT_TRUE(otherChanged) << otherChanged.error;
    EXPECT_TRUE(otherCommitted) << otherCommitted.error;
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(N(watcher, 1), 11);
    EXPECT_EQ(N(watcher, 2), 11);
    EXPECT_EQ(N(watcher, 3), 10);
}

// The other session holds the row for good: every run waits
// innodb_lock_wait_timeout (1 second here) and fails with 1205, the last
// failure is returned and nothing of the runs is left.
TEST_F(MysqlTransaction, ALockWaitTimeoutIsRunAgainUntilTheAttemptsAreSpent) {
    ASSERT_TRUE(Insert(conn_, 1, 0));
    ASSERT_TRUE(Must(conn_, "SET SESSION innodb_lock_wait_timeout = 1"));
    ASSERT_TRUE(Must(other_, "BEGIN"));
    ASSERT_TRUE(Must(other_, "UPDATE tx SET n = 5 WHERE id = 1"));
    int calls = 0;
    const RunResult r = MysqlEngine::RunIn(conn_, [&](MYSQL* db) {
        ++calls;
        if (RunResult added = Insert(db, 10 + calls); !added) return added;
        return MysqlEngine::Run(db, "UPDATE tx SET n = n + 1 WHERE id = 1");
    });
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, 1205) << r.error;
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(MysqlEngine::InTransaction(conn_));
    ASSERT_TRUE(Must(other_, "ROLLBACK"));
    EXPECT_EQ(IdsOf(other_), (Ids{1}));
    EXPECT_EQ(N(other_, 1), 0);
}

}  // namespace
}  // namespace tolvane::dbtest
