// The StatementCache of tolvane::sqlite and of tolvane::postgresql, on what
// Run alone cannot show: that a statement is prepared once and reused, which
// one is evicted, that a schema change is survived, what is never kept, that
// statements run from onRow use their own, and that nothing is left on the
// connection or the server. (Run's own cases run through both caches in
// RunTest.)
//
// What the engine holds is read from the engine: the statements of an SQLite
// connection with sqlite3_next_stmt and sqlite3_sql, those of a PostgreSQL
// session from pg_prepared_statements.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/SqliteBinding.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include "PostgresqlTestSupport.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;
using Texts = std::set<std::string>;

[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

SqlStatement Sql(std::string text, std::vector<SqlParameter> parameters = {}) {
    return SqlStatement{std::move(text), std::move(parameters)};
}

// The first column of every row, as text.
std::function<void(const Row&)> Into(std::vector<std::string>& out) {
    return [&out](const Row& row) { out.emplace_back(row.Text(0)); };
}

// SELECT s FROM items WHERE id = <id>, built with parameters.
SqlStatement SelectS(SqlDialect dialect, long long id) {
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("s");
    sel.AddConditionColumn("id", opEqual, id, dtNumber);
    return sel.BuildSELECTWithParameters(dialect);
}

SqlStatement InsertItem(SqlDialect dialect, long long id, const std::string& s) {
    clsINSERT ins;
    ins.AddTable("items");
    ins.AddColumn("id");
    ins.AddColumn("s");
    ins.AddValue(id, dtNumber);
    ins.AddValue(s);
    return ins.BuildINSERTWithParameters(dialect);
}

// A statement whose build failed, with its reason.
SqlStatement FailedBuild(SqlDialect dialect) {
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("s");
    sel.AddConditionColumn("id", opEqual, "abc", dtNumber);
    return sel.BuildSELECTWithParameters(dialect);
}

// Texts of statements A, B, C, ... for the eviction order.
SqlStatement Numbered(char name) {
    return Sql("SELECT '"s + name + "'");
}

// Steps of the eviction order with a capacity of 2: which statement runs,
// whether it is found kept, and which are kept afterwards.
struct EvictionStep {
    char name;
    bool hit;
    const char* kept;
};
constexpr EvictionStep kEvictionSteps[] = {
    {'A', false, "A"},  {'B', false, "AB"}, {'A', true, "AB"},  {'C', false, "AC"},
    {'B', false, "BC"}, {'C', true, "BC"},  {'A', false, "AC"}, {'A', true, "AC"},
};

Texts TextsOf(const char* names) {
    Texts out;
    for (; *names != '\0'; ++names)
        out.insert(Numbered(*names).text);
    return out;
}

// Walks the eviction order with a cache of capacity 2: each step's rows,
// hits and misses, and the texts the engine holds prepared (kept()).
template <class Cache, class Kept>
void CheckEvictionOrder(Cache& cache, Kept&& kept) {
    std::uint64_t hits = 0, misses = 0;
    for (const EvictionStep& step : kEvictionSteps) {
        SCOPED_TRACE(step.name);
        std::vector<std::string> rows;
        ASSERT_TRUE(cache.Run(Numbered(step.name), Into(rows)));
        EXPECT_EQ(rows, std::vector<std::string>{std::string(1, step.name)});
        (step.hit ? hits : misses) += 1;
        EXPECT_EQ(cache.hits(), hits);
        EXPECT_EQ(cache.misses(), misses);
        EXPECT_EQ(kept(), TextsOf(step.kept));
        EXPECT_EQ(cache.size(), kept().size());
    }
}

// ---- SQLite -------------------------------------------------------------------

class SqliteCache : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        ASSERT_EQ(Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, s TEXT);"
                       "INSERT INTO items VALUES(1, 'one'), (2, 'two'), (3, 'three')"),
                  "");
    }
    // Every cache is gone by now; SQLite closes only a connection whose
    // statements were all finalized.
    void TearDown() override { EXPECT_EQ(sqlite3_close(db_), SQLITE_OK); }

    std::string Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return "";
        std::string why = message ? message : "(no message)";
        sqlite3_free(message);
        return why;
    }

    // The texts of the statements the connection holds.
    [[nodiscard]] Texts Live() const {
        Texts out;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
            out.insert(sqlite3_sql(s));
        return out;
    }
    [[nodiscard]] std::size_t LiveCount() const {
        std::size_t n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
            ++n;
        return n;
    }
    [[nodiscard]] sqlite3_stmt* OnlyStatement() const {
        sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(sqlite3_next_stmt(db_, s), nullptr);
        return s;
    }

    sqlite3* db_ = nullptr;
};

// One prepared statement serves every build of the shape, whatever values
// it is bound to; between Runs it is reset and holds no value (its expanded
// text shows NULL for the placeholder).
TEST_F(SqliteCache, OneStatementServesEveryBuildOfTheShape) {
    sqlite::StatementCache cache(db_, 4);
    const std::pair<long long, const char*> runs[] = {{1, "one"}, {2, "two"}, {3, "three"},
                                                      {1, "one"}, {4, ""},    {2, "two"}};
    sqlite3_stmt* stmt = nullptr;
    for (const auto& [id, s] : runs) {
        SCOPED_TRACE(id);
        std::vector<std::string> rows;
        const RunResult r = cache.Run(SelectS(SqlDialect::SQLite, id), Into(rows));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(rows, *s ? std::vector<std::string>{s} : std::vector<std::string>{});
        sqlite3_stmt* now = OnlyStatement();
        if (stmt == nullptr) stmt = now;
        EXPECT_EQ(now, stmt);
        EXPECT_EQ(sqlite3_stmt_busy(now), 0);
        char* expanded = sqlite3_expanded_sql(now);
        EXPECT_STREQ(expanded, "SELECT s FROM items  WHERE id = NULL");
        sqlite3_free(expanded);
    }
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 5u);
    EXPECT_EQ(cache.size(), 1u);
}

// The statement used longest ago goes first, and a hit makes a statement
// the one used last.
TEST_F(SqliteCache, EvictsTheStatementUsedLongestAgo) {
    sqlite::StatementCache cache(db_, 2);
    CheckEvictionOrder(cache, [this] { return Live(); });
    cache.Clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(LiveCount(), 0u);
}

// A kept statement follows the schema: sqlite3_prepare_v3 prepares it again
// when a column is added or the table is made anew, keeping its bindings,
// and a table that is gone is this Run's error, after which the statement
// works again once the table is back.
TEST_F(SqliteCache, AKeptStatementFollowsTheSchema) {
    sqlite::StatementCache cache(db_, 4);
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("*");
    sel.AddConditionColumn("id", opEqual, 2, dtNumber);
    const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::SQLite);
    std::vector<std::vector<std::string>> rows;
    const auto all = [&rows](const Row& row) {
        auto& out = rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i)
            out.emplace_back(row.Text(i));
    };

    ASSERT_TRUE(cache.Run(st, all));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two"}}));
    sqlite3_stmt* const stmt = OnlyStatement();

    ASSERT_EQ(Exec("ALTER TABLE items ADD COLUMN extra TEXT DEFAULT 'x'"), "");
    rows.clear();
    ASSERT_TRUE(cache.Run(st, all));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two", "x"}}));
    EXPECT_EQ(OnlyStatement(), stmt);

    ASSERT_EQ(Exec("DROP TABLE items"), "");
    const RunResult gone = cache.Run(st, all);
    EXPECT_EQ(gone.error, "no such table: items");
    ASSERT_TRUE(cache.Run(Sql("SELECT 1")));

    ASSERT_EQ(Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, v INTEGER);"
                   "INSERT INTO items VALUES(2, 20)"),
              "");
    rows.clear();
    const RunResult back = cache.Run(st, all);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "20"}}));
    EXPECT_EQ(cache.misses(), 2u);  // st once, SELECT 1 once
    EXPECT_EQ(cache.hits(), 3u);
}

// Only a text that prepared is kept: a failed build (refused with its
// reason before anything), a syntax error and the texts that Prepare
// refuses leave nothing on the connection.
TEST_F(SqliteCache, WhatDoesNotPrepareIsNotKept) {
    sqlite::StatementCache cache(db_, 4);
    const SqlStatement failed = FailedBuild(SqlDialect::SQLite);
    ASSERT_TRUE(failed.text.empty());
    ASSERT_FALSE(failed.error.empty());
    const std::string syntax = Exec("SELEC s FROM items");
    ASSERT_NE(syntax, "");
    struct Case {
        const char* name;
        SqlStatement statement;
        std::string error;
        std::uint64_t misses;  // after both Runs of it, counted from the start
    };
    const Case cases[] = {
        {"a failed build", failed, failed.error, 0},
        {"a syntax error", Sql("SELEC s FROM items"), syntax, 2},
        {"two statements", Sql("SELECT 1; SELECT 2"), "the text goes on after its first statement",
         4},
        {"no statement", Sql("-- nothing"), "the text holds no statement", 6},
        {"a NUL byte", Sql("SELECT 1\0 garbage"s), "the statement text holds a NUL byte", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int again = 0; again < 2; ++again) {
            const RunResult r = cache.Run(c.statement);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(cache.size(), 0u);
            EXPECT_EQ(LiveCount(), 0u);
        }
        EXPECT_EQ(cache.misses(), c.misses);
    }
    EXPECT_EQ(cache.hits(), 0u);
}

// A kept statement that fails as it steps stays kept and serves the next
// Run, which reports its own outcome, not the earlier failure.
TEST_F(SqliteCache, AFailingStepLeavesTheStatementUsable) {
    sqlite::StatementCache cache(db_, 4);
    const std::string duplicate = Exec("INSERT INTO items(id, s) VALUES(1, 'again')");
    ASSERT_NE(duplicate, "");
    struct Step {
        long long id;
        std::string error;
        long long lastInsertId;
    };
    const Step steps[] = {{4, "", 4}, {1, duplicate, 0}, {5, "", 5}, {5, duplicate, 0}, {6, "", 6}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        const RunResult r = cache.Run(InsertItem(SqlDialect::SQLite, step.id, "new"));
        EXPECT_EQ(r.error, step.error);
        EXPECT_EQ(r.changes, step.error.empty() ? 1 : 0);
        EXPECT_EQ(r.lastInsertId, step.lastInsertId);
    }
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 4u);
    std::vector<std::string> ids;
    ASSERT_TRUE(sqlite::Run(db_, Sql("SELECT id FROM items ORDER BY id"), Into(ids)));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

// onRow may run statements through the same cache while a kept statement
// steps: the same text, on a statement of its own; enough others to evict
// everything idle; and Clear, which finalizes the running statement only
// once its Run ends. The outer Run reads all its rows. (A statement
// finalized under its Run shows under AddressSanitizer.)
TEST_F(SqliteCache, RunsFromOnRowDoNotDisturbTheRunningStatement) {
    sqlite::StatementCache cache(db_, 2);
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("id", opGreater, 0, dtNumber);
    sel.AddOrderColumn("id");
    const SqlStatement all = sel.BuildSELECTWithParameters(SqlDialect::SQLite);

    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "with Clear" : "without Clear");
        ASSERT_TRUE(cache.Run(all));  // kept, so the next Run of it is a hit
        std::vector<std::string> outer, inner;
        const RunResult r = cache.Run(all, [&](const Row& row) {
            outer.emplace_back(row.Text(0));
            std::vector<std::string> nested;
            EXPECT_TRUE(cache.Run(all, Into(nested)));
            inner.push_back(std::to_string(nested.size()));
            for (const char name : {'A', 'B', 'C'})
                EXPECT_TRUE(cache.Run(Numbered(name)));
            if (clear) cache.Clear();
        });
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(outer, (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(inner, (std::vector<std::string>{"3", "3", "3"}));
        EXPECT_LE(cache.size(), cache.capacity());
        EXPECT_EQ(LiveCount(), cache.size());
    }
}

// A capacity of 0 keeps nothing and runs as Run does; a moved cache keeps
// its statements, and the cache moved from refuses as a null connection.
TEST_F(SqliteCache, NoCapacityAndMoves) {
    sqlite::StatementCache none(db_, 0);
    std::vector<std::string> rows;
    ASSERT_TRUE(none.Run(SelectS(SqlDialect::SQLite, 1), Into(rows)));
    ASSERT_TRUE(none.Run(SelectS(SqlDialect::SQLite, 2), Into(rows)));
    EXPECT_EQ(rows, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.misses(), 2u);

    sqlite::StatementCache first(db_, 4);
    ASSERT_TRUE(first.Run(SelectS(SqlDialect::SQLite, 1)));
    sqlite::StatementCache second(std::move(first));
    ASSERT_TRUE(second.Run(SelectS(SqlDialect::SQLite, 2)));
    EXPECT_EQ(second.hits(), 1u);
    EXPECT_EQ(LiveCount(), 1u);
    const std::string refusal = "no database connection (db is null)";
    EXPECT_EQ(first.Run(SelectS(SqlDialect::SQLite, 1)).error, refusal);  // NOLINT: moved from
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(sqlite::StatementCache(nullptr).Run(Sql("SELECT 1")).error, refusal);
    second = sqlite::StatementCache(db_, 4);
    EXPECT_EQ(LiveCount(), 0u);
}

// ---- PostgreSQL ---------------------------------------------------------------

class PostgresqlCache : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        for (const char* sql :
             {"SET client_min_messages = error", "DEALLOCATE ALL", "DROP TABLE IF EXISTS items",
              "CREATE TABLE items(id bigint PRIMARY KEY, s text, n bigint)",
              "INSERT INTO items VALUES(1, 'one', 42), (2, 'two', 3000000000), (3, 'three', 7)"})
            ASSERT_EQ(Exec(sql), "") << sql;
    }
    // Every cache is gone by now, and with it every statement it prepared.
    void TearDown() override {
        if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) {
            EXPECT_EQ(Kept(), Texts{});
            EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_IDLE);
        }
        PQfinish(conn_);
    }

    std::string Exec(const std::string& sql) {
        const Result r = TakeResult(PQexec(conn_, sql.c_str()));
        return r.ok ? "" : r.error;
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        const Result r = TakeResult(PQexec(conn_, sql.c_str()));
        EXPECT_TRUE(r.ok) << r.error << sql;
        return r.rows;
    }
    // The texts of the statements that the caches prepared on the server,
    // and their names.
    Texts Kept() {
        Texts out;
        for (const auto& row : Rows("SELECT statement FROM pg_prepared_statements "
                                    "WHERE name LIKE 'tolvane\\_%'"))
            out.insert(row.at(0));
        return out;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& row : Rows("SELECT name FROM pg_prepared_statements "
                                    "WHERE name LIKE 'tolvane\\_%' ORDER BY name"))
            out.push_back(row.at(0));
        return out;
    }

    PGconn* conn_ = nullptr;
};

// One server-side statement serves every build of the shape, under one name.
TEST_F(PostgresqlCache, OneStatementServesEveryBuildOfTheShape) {
    postgresql::StatementCache cache(conn_, 4);
    const std::pair<long long, const char*> runs[] = {{1, "one"}, {2, "two"}, {3, "three"},
                                                      {1, "one"}, {4, ""},    {2, "two"}};
    std::vector<std::string> names;
    for (const auto& [id, s] : runs) {
        SCOPED_TRACE(id);
        std::vector<std::string> rows;
        const SqlStatement st = SelectS(SqlDialect::PostgreSQL, id);
        const RunResult r = cache.Run(st, Into(rows));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(rows, *s ? std::vector<std::string>{s} : std::vector<std::string>{});
        EXPECT_EQ(Kept(), Texts{st.text});
        if (names.empty()) names = Names();
        EXPECT_EQ(Names(), names);
    }
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 5u);
}

// The statement used longest ago is evicted, and deallocated on the server
// before the Run that evicted it returns.
TEST_F(PostgresqlCache, EvictsAndDeallocatesTheStatementUsedLongestAgo) {
    postgresql::StatementCache cache(conn_, 2);
    CheckEvictionOrder(cache, [this] { return Kept(); });
}

// Two caches on one connection prepare the same text under names of their
// own; clearing or destroying one deallocates its statements only.
TEST_F(PostgresqlCache, TwoCachesOnOneConnectionKeepApart) {
    const SqlStatement st = SelectS(SqlDialect::PostgreSQL, 2);
    std::optional<postgresql::StatementCache> first(std::in_place, conn_, 4);
    postgresql::StatementCache second(conn_, 4);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(first->Run(st));
        ASSERT_TRUE(second.Run(st));
    }
    EXPECT_EQ(first->hits(), 1u);
    EXPECT_EQ(second.hits(), 1u);
    const std::vector<std::string> both = Names();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[0], both[1]);
    // Each the first statement of its cache, told apart by the cache's part
    // of the name, not by skipping a name the other took.
    for (const std::string& name : both)
        EXPECT_TRUE(name.ends_with("_1")) << name;

    first->Clear();
    EXPECT_EQ(first->size(), 0u);
    const std::vector<std::string> left = Names();
    ASSERT_EQ(left.size(), 1u);
    const std::string firstName = left[0] == both[0] ? both[1] : both[0];
    std::vector<std::string> rows;
    ASSERT_TRUE(second.Run(st, Into(rows)));
    EXPECT_EQ(rows, std::vector<std::string>{"two"});
    EXPECT_EQ(second.hits(), 2u);

    ASSERT_TRUE(first->Run(st));  // prepared again, under a new name
    const std::vector<std::string> again = Names();
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(std::count(again.begin(), again.end(), firstName), 0);
    first.reset();
    EXPECT_EQ(Names(), left);
    ASSERT_TRUE(second.Run(st));
    EXPECT_EQ(second.hits(), 3u);
}

// Inside a transaction block a statement is deallocated only where that
// cannot abort the block (see the header); the rest is deallocated by the
// first Run after the block. The block goes on as it would without the
// cache, and one aborted by an error of its own is deallocated after as well.
TEST_F(PostgresqlCache, DeallocationWaitsForTheEndOfATransactionBlock) {
#ifdef LIBPQ_HAS_CLOSE_PREPARED
    const bool atOnce = true;
#else
    const bool atOnce = false;
#endif
    postgresql::StatementCache cache(conn_, 4);
    const SqlStatement insert = InsertItem(SqlDialect::PostgreSQL, 10, "ten");
    const SqlStatement select = SelectS(SqlDialect::PostgreSQL, 10);
    ASSERT_EQ(Exec("BEGIN"), "");
    ASSERT_TRUE(cache.Run(insert));
    cache.Clear();
    EXPECT_EQ(Kept(), atOnce ? Texts{} : Texts{insert.text});
    EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_INTRANS);
    ASSERT_EQ(Exec("COMMIT"), "");
    EXPECT_EQ(Rows("SELECT s FROM items WHERE id = 10"),
              (std::vector<std::vector<std::string>>{{"ten"}}));
    ASSERT_TRUE(cache.Run(select));
    EXPECT_EQ(Kept(), Texts{select.text});

    // The program drops the statements itself inside a block: deallocating
    // the missing name must not abort the block.
    ASSERT_EQ(Exec("BEGIN"), "");
    ASSERT_EQ(Exec("DEALLOCATE ALL"), "");
    cache.Clear();
    EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_INTRANS);
    ASSERT_EQ(Exec("COMMIT"), "");
    ASSERT_TRUE(cache.Run(select));
    EXPECT_EQ(Kept(), Texts{select.text});

    ASSERT_EQ(Exec("BEGIN"), "");
    EXPECT_NE(Exec("SELECT nope FROM items"), "");
    EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_INERROR);
    cache.Clear();
    ASSERT_EQ(Exec("ROLLBACK"), "");
    EXPECT_EQ(Kept(), atOnce ? Texts{} : Texts{select.text});
    std::vector<std::string> rows;
    ASSERT_TRUE(cache.Run(SelectS(SqlDialect::PostgreSQL, 1), Into(rows)));
    EXPECT_EQ(rows, std::vector<std::string>{"one"});
    EXPECT_EQ(Kept(), Texts{select.text});  // the same text, prepared anew
    EXPECT_EQ(cache.size(), 1u);
}

// After an ALTER TABLE the server refuses to run a prepared SELECT * whose
// columns changed ("cached plan must not change result type"), as a
// statement prepared by hand shows. The cache prepares it again and runs it
// once more, outside a transaction block; inside one the refusal is the
// Run's error, and the first Run after the block prepares it anew. A
// statement the server dropped (DEALLOCATE ALL) is prepared again as well.
TEST_F(PostgresqlCache, AStatementTheServerCannotRunIsPreparedAgain) {
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("*");
    sel.AddConditionColumn("id", opEqual, 2, dtNumber);
    const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
    std::vector<std::vector<std::string>> rows;
    const auto all = [&rows](const Row& row) {
        auto& out = rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i)
            out.emplace_back(row.Text(i));
    };
    const auto byHand = [&] {
        const postgresql::Parameters p(st);
        return TakeResult(
            PQexecPrepared(conn_, "by_hand", p.count(), p.values(), p.lengths(), p.formats(), 0));
    };
    ASSERT_EQ(TakeResult(PQprepare(conn_, "by_hand", st.text.c_str(), 1, nullptr)).error, "");

    postgresql::StatementCache cache(conn_, 4);
    ASSERT_TRUE(cache.Run(st, all));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two", "3000000000"}}));
    const std::vector<std::string> before = Names();

    ASSERT_EQ(Exec("ALTER TABLE items ADD COLUMN extra text DEFAULT 'x'"), "");
    EXPECT_NE(byHand().error.find("cached plan must not change result type"), std::string::npos);
    rows.clear();
    const RunResult r = cache.Run(st, all);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two", "3000000000", "x"}}));
    EXPECT_EQ(Kept(), Texts{st.text});
    EXPECT_NE(Names(), before);  // the old one deallocated

    ASSERT_EQ(Exec("ALTER TABLE items DROP COLUMN extra"), "");
    ASSERT_EQ(Exec("BEGIN"), "");
    rows.clear();
    EXPECT_EQ(cache.Run(st, all).error, "cached plan must not change result type");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_INERROR);
    ASSERT_EQ(Exec("ROLLBACK"), "");
    ASSERT_TRUE(cache.Run(st, all));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two", "3000000000"}}));
    EXPECT_EQ(Kept(), Texts{st.text});

    ASSERT_EQ(Exec("DEALLOCATE ALL"), "");
    rows.clear();
    ASSERT_TRUE(cache.Run(st, all));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2", "two", "3000000000"}}));
    EXPECT_EQ(Kept(), Texts{st.text});
    EXPECT_EQ(cache.misses(), 2u);  // the first Run and the one after the block
    EXPECT_EQ(cache.hits(), 3u);
}

// The server fixes the types of a prepared statement's parameters, and the
// helper sends 42 as int4, 3000000000 as int8 and 1.5 as numeric: the same
// text with each is a statement of its own, and each finds what a literal
// finds (1.5 no bigint), where one statement typed int4 would refuse
// 3000000000 and 1.5.
TEST_F(PostgresqlCache, ParameterTypesKeepStatementsApart) {
    postgresql::StatementCache cache(conn_, 4);
    const auto where = [](const char* n) {
        clsSELECT sel;
        sel.AddTable("items");
        sel.AddSelectColumn("id");
        sel.AddConditionColumn("n", opEqual, n, dtNumber);
        return sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
    };
    const std::pair<const char*, std::vector<std::string>> runs[] = {
        {"42", {"1"}}, {"3000000000", {"2"}}, {"1.5", {}}, {"7", {"3"}}, {"3000000001", {}}};
    for (const auto& [n, ids] : runs) {
        SCOPED_TRACE(n);
        std::vector<std::string> rows;
        const RunResult r = cache.Run(where(n), Into(rows));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(rows, ids);
        std::vector<std::vector<std::string>> expected;
        for (const std::string& id : ids)
            expected.push_back({id});
        EXPECT_EQ(Rows("SELECT id FROM items WHERE n = "s + n), expected);
    }
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(cache.hits(), 2u);
}

// A name the program prepared itself is skipped, and the program's
// statement is left alone, Clear included.
TEST_F(PostgresqlCache, ANameTheProgramTookIsSkipped) {
    postgresql::StatementCache cache(conn_, 4);
    ASSERT_TRUE(cache.Run(Numbered('A')));
    const std::vector<std::string> first = Names();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].substr(first[0].size() - 2), "_1");
    const std::string next = first[0].substr(0, first[0].size() - 1) + "2";
    ASSERT_EQ(Exec("PREPARE " + next + " AS SELECT 'mine'"), "");
    std::vector<std::string> rows;
    ASSERT_TRUE(cache.Run(Numbered('B'), Into(rows)));
    EXPECT_EQ(rows, std::vector<std::string>{"B"});
    EXPECT_EQ(Kept(), (Texts{Numbered('A').text, Numbered('B').text,
                             "PREPARE " + next + " AS SELECT 'mine'"}));
    cache.Clear();
    EXPECT_EQ(Names(), std::vector<std::string>{next});
    ASSERT_EQ(Exec("DEALLOCATE " + next), "");
}

// Only a text the server prepared is kept: a failed build, a NUL byte in a
// parameter, a text of two statements and a syntax error leave nothing
// prepared. A kept statement that fails as it runs stays kept, and the
// session is ready for the next statement.
TEST_F(PostgresqlCache, WhatDoesNotPrepareIsNotKept) {
    postgresql::StatementCache cache(conn_, 4);
    const SqlStatement failed = FailedBuild(SqlDialect::PostgreSQL);
    ASSERT_TRUE(failed.text.empty());
    const std::string syntax = Exec("SELEC s FROM items");
    ASSERT_NE(syntax.find("syntax error at or near \"SELEC\""), std::string::npos) << syntax;
    const SqlStatement nul = InsertItem(SqlDialect::PostgreSQL, 9, "a\0b"s);
    struct Case {
        const char* name;
        SqlStatement statement;
        std::string error;
    };
    const Case cases[] = {
        {"a failed build", failed, failed.error},
        {"a NUL byte", nul, "parameter $2 holds a NUL byte, which a text parameter cannot carry"},
        {"two statements", Sql("SELECT 1; SELECT 2"), "the text goes on after its first statement"},
        {"a syntax error", Sql("SELEC s FROM items"), "syntax error at or near \"SELEC\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = cache.Run(c.statement);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(cache.size(), 0u);
        EXPECT_EQ(Kept(), Texts{});
    }
    EXPECT_EQ(cache.misses(), 1u);  // the syntax error only

    const RunResult duplicate = cache.Run(InsertItem(SqlDialect::PostgreSQL, 1, "again"));
    EXPECT_NE(duplicate.error.find("duplicate key value violates unique constraint"),
              std::string::npos)
        << duplicate.error;
    EXPECT_EQ(PQtransactionStatus(conn_), PQTRANS_IDLE);
    const RunResult added = cache.Run(InsertItem(SqlDialect::PostgreSQL, 9, "nine"));
    ASSERT_TRUE(added) << added.error;
    EXPECT_EQ(added.changes, 1);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(cache.size(), 1u);
}

// A capacity of 0 prepares nothing on the server; a moved cache keeps its
// statements, and the cache moved from refuses as a null connection.
TEST_F(PostgresqlCache, NoCapacityAndMoves) {
    postgresql::StatementCache none(conn_, 0);
    std::vector<std::string> rows;
    ASSERT_TRUE(none.Run(SelectS(SqlDialect::PostgreSQL, 1), Into(rows)));
    EXPECT_EQ(rows, std::vector<std::string>{"one"});
    EXPECT_EQ(Kept(), Texts{});

    postgresql::StatementCache first(conn_, 4);
    ASSERT_TRUE(first.Run(SelectS(SqlDialect::PostgreSQL, 1)));
    postgresql::StatementCache second(std::move(first));
    ASSERT_TRUE(second.Run(SelectS(SqlDialect::PostgreSQL, 2)));
    EXPECT_EQ(second.hits(), 1u);
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_EQ(first.Run(SelectS(SqlDialect::PostgreSQL, 1)).error,  // NOLINT: moved from
              "no connection");
    EXPECT_EQ(postgresql::StatementCache(nullptr).Run(Sql("SELECT 1")).error, "no connection");
    second = postgresql::StatementCache(conn_, 4);
    EXPECT_EQ(Kept(), Texts{});
}

}  // namespace
}  // namespace tolvane::dbtest
