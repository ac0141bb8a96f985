// What the StatementCaches do when memory runs out.
//
// This executable replaces the global operator new and delete with versions
// over malloc and free that can be told to fail at the N-th allocation, and
// gives SQLite an allocator that can do the same (SQLITE_CONFIG_MALLOC).
// Each case, a Run of a cache in a given state, is swept over N from 0 until
// it runs without an injected failure. After every attempt, with nothing
// armed, the cache must be consistent with its engine and go on working:
//   - the Run returned or threw std::bad_alloc, nothing else; a failure of
//     SQLite's memory is an error of the RunResult (or std::bad_alloc where
//     SQLite could not give a value's bytes), never a wrong row;
//   - the statements the engine holds are exactly those the cache counts
//     (sqlite3_next_stmt; pg_prepared_statements on PostgreSQL), never more
//     than its capacity, and they are the ones kept before the Run or the
//     ones a Run that completed keeps;
//   - the same Run, once more, gives the right rows, and then the cache
//     keeps what a Run that never ran out of memory keeps;
//   - destroying the cache leaves nothing on the connection.
// Only the Run under test runs while failures are armed.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/SqliteBinding.h>
#include "PostgresqlTestSupport.h"
#include "ReplacedNew.h"

// ---- Allocation with injected failures ------------------------------------

namespace {

// Fails the allocation whose index, counted from when it was armed, is nth.
struct Plan {
    bool armed = false;
    std::size_t nth = 0;
    std::size_t seen = 0;
    std::size_t injected = 0;

    bool FailsNow() noexcept {
        if (!armed) return false;
        const bool fail = seen++ == nth;
        if (fail) ++injected;
        return fail;
    }
};
Plan g_new;     // operator new
Plan g_sqlite;  // SQLite's own allocations

// SQLite's default allocator, and a wrapper that fails by g_sqlite.
sqlite3_mem_methods g_sqliteDefault;
void* SqliteMalloc(int size) {
    return g_sqlite.FailsNow() ? nullptr : g_sqliteDefault.xMalloc(size);
}
void* SqliteRealloc(void* p, int size) {
    return g_sqlite.FailsNow() ? nullptr : g_sqliteDefault.xRealloc(p, size);
}
// Set before SQLite initializes, which the first sqlite3_open does.
const bool g_sqliteConfigured = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_sqliteDefault) != SQLITE_OK) return false;
    static sqlite3_mem_methods methods = g_sqliteDefault;
    methods.xMalloc = SqliteMalloc;
    methods.xRealloc = SqliteRealloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}();

}  // namespace

void* tolvane::testsupport::AllocateForTest(std::size_t size, std::size_t alignment) noexcept {
    return g_new.FailsNow() ? nullptr : AllocateAligned(size, alignment);
}

namespace tolvane::dbtest {
namespace {

using Texts = std::set<std::string>;

[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr std::size_t kCapacity = 2;
// No sweep comes near this many allocations; one that does is a failure.
constexpr std::size_t kMaxSweep = 2000;

// A statement that selects its own letter, with a parameter so that binding
// is part of every Run: SELECT 'A' || ? (SQLite) or 'A' || $1 (PostgreSQL),
// given the parameter "!".
SqlStatement Letter(char name, SqlDialect dialect) {
    const char* placeholder = dialect == SqlDialect::PostgreSQL ? "$1::text" : "?";
    return SqlStatement{std::string("SELECT '") + name + "' || " + placeholder,
                        {{SqlParameter::Type::Text, "!"}}};
}

// A cache state and the Run made on it: the letters kept before, the one
// run, and whether onRow runs the same letter again through the cache.
struct Case {
    const char* name;
    const char* before;  // the letters run first, in order
    char run;
    const char* after;  // the letters kept after the Run completes
    bool nested;
};
constexpr Case kCases[] = {
    {"a miss into an empty cache", "", 'A', "A", false},
    {"a miss with room", "A", 'B', "AB", false},
    {"a miss that evicts", "AB", 'C', "BC", false},
    {"a hit", "AB", 'A', "AB", false},
    {"a Run from onRow of the text running", "A", 'A', "A", true},
};

// What one armed Run did.
struct Attempt {
    bool threw = false;
    bool injected = false;
    RunResult result;
    std::vector<std::string> rows;
};

enum class Failing { OperatorNew, Sqlite };

// Runs `run` with the nth allocation of `failing` failing.
template <class Cache>
Attempt Armed(Failing failing, std::size_t nth, Cache& cache, const SqlStatement& st, bool nested) {
    Attempt a;
    a.rows.reserve(8);
    const std::function<void(const Row&)> onRow = [&](const Row& row) {
        a.rows.emplace_back(row.Text(0));
        if (nested) {
            // Runs its own statement, under the same failing allocation.
            const RunResult inner = cache.Run(st);
            EXPECT_TRUE(inner || inner.error.ends_with("out of memory")) << inner.error;
        }
    };
    Plan& plan = failing == Failing::OperatorNew ? g_new : g_sqlite;
    plan = Plan{true, nth, 0, 0};
    try {
        a.result = cache.Run(st, onRow);
    } catch (const std::bad_alloc&) {
        a.threw = true;
    }
    a.injected = plan.injected > 0;
    plan.armed = false;
    return a;
}

Texts LettersOf(const char* names, SqlDialect dialect) {
    Texts out;
    for (; *names != '\0'; ++names)
        out.insert(Letter(*names, dialect).text);
    return out;
}

// The checks after an attempt, the same for both engines: `held` gives the
// texts the engine holds for the cache.
template <class Cache>
void CheckAfter(const Case& c, const Attempt& a, Cache& cache, SqlDialect dialect,
                const std::function<Texts()>& held) {
    const std::string letter(1, c.run);
    if (!a.threw && a.result) {
        EXPECT_FALSE(a.rows.empty());
        for (const std::string& row : a.rows)
            EXPECT_EQ(row, letter + "!");
    }
    const Texts now = held();
    EXPECT_EQ(now.size(), cache.size());
    EXPECT_LE(cache.size(), cache.capacity());
    EXPECT_TRUE(now == LettersOf(c.before, dialect) || now == LettersOf(c.after, dialect))
        << now.size() << " statements held";
    // The same Run, with memory enough, works and leaves what it always does.
    std::vector<std::string> rows;
    const RunResult again =
        cache.Run(Letter(c.run, dialect), [&](const Row& row) { rows.emplace_back(row.Text(0)); });
    EXPECT_TRUE(again) << again.error;
    EXPECT_EQ(rows, std::vector<std::string>{letter + "!"});
    EXPECT_EQ(held(), LettersOf(c.after, dialect));
}

// ---- SQLite -------------------------------------------------------------------

Texts SqliteHeld(sqlite3* db) {
    Texts out;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        out.insert(sqlite3_sql(s));
    return out;
}

void SweepSqlite(Failing failing) {
    ASSERT_TRUE(g_sqliteConfigured);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::size_t nth = 0;
        for (; nth < kMaxSweep; ++nth) {
            SCOPED_TRACE(nth);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
            std::optional<sqlite::StatementCache> cache(std::in_place, db, kCapacity);
            for (const char* b = c.before; *b != '\0'; ++b)
                ASSERT_TRUE(cache->Run(Letter(*b, SqlDialect::SQLite)));
            const SqlStatement st = Letter(c.run, SqlDialect::SQLite);
            const Attempt a = Armed(failing, nth, *cache, st, c.nested);
            if (failing == Failing::OperatorNew) {
                EXPECT_TRUE(a.threw || a.result) << a.result.error;
            } else if (!a.threw && !a.result) {
                EXPECT_TRUE(a.result.error.ends_with("out of memory")) << a.result.error;
            }
            CheckAfter(c, a, *cache, SqlDialect::SQLite, [db] { return SqliteHeld(db); });
            cache.reset();
            EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
            if (!a.injected) break;
        }
        EXPECT_LT(nth, kMaxSweep);
    }
}

TEST(StatementCacheOutOfMemory, SqliteBookkeeping) {
    SweepSqlite(Failing::OperatorNew);
}

TEST(StatementCacheOutOfMemory, SqliteOwnMemory) {
    SweepSqlite(Failing::Sqlite);
}

// ---- PostgreSQL ---------------------------------------------------------------

Texts PostgresqlHeld(PGconn* conn) {
    Texts out;
    const Result r = TakeResult(
        PQexec(conn, "SELECT statement FROM pg_prepared_statements WHERE name LIKE 'tolvane\\_%'"));
    EXPECT_TRUE(r.ok) << r.error;
    for (const auto& row : r.rows)
        out.insert(row.at(0));
    return out;
}

// libpq allocates with malloc, which nothing here makes fail; what can run
// out is the cache's own bookkeeping and the reading of the rows.
TEST(StatementCacheOutOfMemory, PostgresqlBookkeeping) {
    PGconn* conn = nullptr;
    ASSERT_TRUE(ConnectToScratchServer(&conn));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::size_t nth = 0;
        for (; nth < kMaxSweep; ++nth) {
            SCOPED_TRACE(nth);
            std::optional<postgresql::StatementCache> cache(std::in_place, conn, kCapacity);
            for (const char* b = c.before; *b != '\0'; ++b)
                ASSERT_TRUE(cache->Run(Letter(*b, SqlDialect::PostgreSQL)));
            const SqlStatement st = Letter(c.run, SqlDialect::PostgreSQL);
            const Attempt a = Armed(Failing::OperatorNew, nth, *cache, st, c.nested);
            EXPECT_TRUE(a.threw || a.result) << a.result.error;
            CheckAfter(c, a, *cache, SqlDialect::PostgreSQL,
                       [conn] { return PostgresqlHeld(conn); });
            cache.reset();
            EXPECT_EQ(PostgresqlHeld(conn), Texts{});
            EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
            if (!a.injected) break;
        }
        EXPECT_LT(nth, kMaxSweep);
    }
    PQfinish(conn);
}

}  // namespace
}  // namespace tolvane::dbtest
