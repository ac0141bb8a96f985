// The round trip of W1, the typical SELECT, through a database engine: what
// a program pays per statement when it fills a builder, builds it with
// parameters and runs it, three ways, on SQLite in memory and on a private
// PostgreSQL server (tests/db/ScratchServer.h) over the loopback:
//
//   /Run          fill + build + sqlite::Run or postgresql::Run: the text is
//                 prepared each time (sqlite3_prepare_v2; PQexecParams, which
//                 the server parses and plans each time)
//   /Cache        fill + build + StatementCache::Run: prepared once, then
//                 reset, rebound and run
//   /CacheBuilt   StatementCache::Run of a statement built once beforehand:
//                 the cache's own part, without the builder
//   /HandWritten  no builder: the statement written and prepared once by
//                 hand, its values bound straight from the inputs
//                 (sqlite3_reset, sqlite3_bind_*, sqlite3_step;
//                 PQexecPrepared), every value of every row read as text, as
//                 Run hands them over
//
// The tables hold the rows W1's conditions look for (MakeData): of 10
// customers and 200 orders, 20 pairs of five columns come back, sorted, a
// result for which preparing the text is about a third of Run's time.
// Before anything is timed the three ways run once and must give the same
// rows in the same order, and the hand-written text must be the build's: a
// way that gives other rows measures nothing.
//
// PostgreSQL needs its server programs (initdb, pg_ctl). When its server
// cannot be started its rows are left out, and the context of the JSON
// output says why ("postgresql": "skipped: ...").
#include <libpq-fe.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/SqliteBinding.h>
#include "ScratchServer.h"
#include "Workloads.h"

namespace tolvane::bench {
namespace {

const SelectInput& W1() {
    static const SelectInput in = MakeSelect(5, 3, 2);
    return in;
}

SqlStatement BuildW1(SqlDialect dialect) {
    clsSELECT sql;
    Fill(sql, W1());
    return sql.BuildSELECTWithParameters(dialect);
}

// The statement as a programmer writes it by hand.
constexpr const char* kSqliteText =
    "SELECT c.Field_0, o.Field_1 AS F1, c.Field_2, o.Field_3, c.Field_4 FROM Customers  c,  "
    "Orders  o WHERE o.Field_0 = ? AND c.Field_1 > ? AND o.Field_2 LIKE ? ORDER BY c.Field_0 "
    "ASC, o.O1 DESC";
constexpr const char* kPostgresqlText =
    "SELECT c.Field_0, o.Field_1 AS F1, c.Field_2, o.Field_3, c.Field_4 FROM Customers  c,  "
    "Orders  o WHERE o.Field_0 = $1 AND c.Field_1 > $2 AND o.Field_2 LIKE $3 ORDER BY c.Field_0 "
    "ASC, o.O1 DESC";

// W1's condition values, as the hand-written program binds them: a text, a
// number and a LIKE pattern.
const std::string& W1Text() {
    return W1().conditions[0].text;
}
long long W1Number() {
    return W1().conditions[1].number;
}
const std::string& W1Pattern() {
    return W1().conditions[2].text;
}

// The tables W1 reads. Of the customers, the even ones have Field_1 at or
// below -463 and are left out; of the orders, every 25th has Field_0
// 'O''Brien 0' and every other of those a Field_2 that matches 'A2%': 5
// customers by 4 orders.
std::vector<std::string> MakeData(bool postgresql) {
    const std::string number = postgresql ? "integer" : "INTEGER";
    std::vector<std::string> sql = {
        "CREATE TABLE Customers(Field_0 text, Field_1 " + number + ", Field_2 text, Field_4 text)",
        "CREATE TABLE Orders(Field_0 text, Field_1 text, Field_2 text, Field_3 text, O1 " + number +
            ")",
    };
    std::string customers = "INSERT INTO Customers VALUES";
    for (int k = 0; k < 10; ++k) {
        const int field1 = k % 2 == 0 ? -480 - k : 10 * k - 300;
        customers += (k == 0 ? " " : ", ") + ("('Customer " + std::to_string(1000 + k) + "', ") +
                     std::to_string(field1) + ", 'street " + std::to_string(k) + "', 'city " +
                     std::to_string(k % 7) + "')";
    }
    sql.push_back(customers);
    std::string orders = "INSERT INTO Orders VALUES";
    for (int k = 0; k < 200; ++k) {
        const std::string field0 = k % 25 == 0 ? "O''Brien 0" : "Norway " + std::to_string(k);
        const std::string field2 =
            (k / 25) % 2 == 0 ? "A2-" + std::to_string(k) : "B" + std::to_string(k);
        orders += (k == 0 ? " " : ", ") +
                  ("('" + field0 + "', 'item " + std::to_string(k) + "', '" + field2 + "', 'note " +
                   std::to_string(k % 13) + "', " + std::to_string(k % 17) + ")");
    }
    sql.push_back(orders);
    sql.push_back("CREATE INDEX orders_field_0 ON Orders(Field_0)");
    sql.push_back("ANALYZE");
    return sql;
}

// What a way read of its rows: their count and every value, for the check,
// and the bytes, which every way reads.
struct Sink {
    std::size_t rows = 0;
    std::size_t bytes = 0;
    std::vector<std::string>* keep = nullptr;  // every value, when checking
    void Value(const char* text, std::size_t size) {
        bytes += size;
        if (keep) keep->emplace_back(text, size);
    }
};

std::function<void(const Row&)> Reader(Sink& sink) {
    return [&sink](const Row& row) {
        ++sink.rows;
        for (std::size_t i = 0; i < row.size(); ++i)
            sink.Value(row.Text(i).data(), row.Text(i).size());
    };
}

void SetCounters(benchmark::State& state, const Sink& sink) {
    state.counters["rows"] =
        static_cast<double>(sink.rows) / static_cast<double>(state.iterations());
    state.counters["bytes"] =
        static_cast<double>(sink.bytes) / static_cast<double>(state.iterations());
}

// ---- SQLite ------------------------------------------------------------------

struct SqliteSetup {
    sqlite3* db = nullptr;
    sqlite3_stmt* byHand = nullptr;
    std::unique_ptr<sqlite::StatementCache> cache;
};
SqliteSetup g_sqlite;

bool SetUpSqlite(std::string& why) {
    if (sqlite3_open(":memory:", &g_sqlite.db) != SQLITE_OK) {
        why = "cannot open an SQLite database in memory";
        return false;
    }
    for (const std::string& sql : MakeData(false)) {
        char* message = nullptr;
        if (sqlite3_exec(g_sqlite.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            why = std::string("SQLite: ") + (message ? message : "?");
            sqlite3_free(message);
            return false;
        }
    }
    if (sqlite3_prepare_v2(g_sqlite.db, kSqliteText, -1, &g_sqlite.byHand, nullptr) != SQLITE_OK) {
        why = std::string("SQLite: ") + sqlite3_errmsg(g_sqlite.db);
        return false;
    }
    g_sqlite.cache = std::make_unique<sqlite::StatementCache>(g_sqlite.db, 16);
    return true;
}

void SqliteHandWritten(Sink& sink) {
    sqlite3_stmt* stmt = g_sqlite.byHand;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, W1Text().data(), static_cast<int>(W1Text().size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, W1Number());
    sqlite3_bind_text(stmt, 3, W1Pattern().data(), static_cast<int>(W1Pattern().size()),
                      SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++sink.rows;
        for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            sink.Value(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
    }
}

// The cache's own part: the statement built once, beforehand.
const SqlStatement& SqliteBuilt() {
    static const SqlStatement st = BuildW1(SqlDialect::SQLite);
    return st;
}
RunResult SqliteCacheBuilt(Sink& sink) {
    return g_sqlite.cache->Run(SqliteBuilt(), Reader(sink));
}

RunResult SqliteRun(Sink& sink) {
    return sqlite::Run(g_sqlite.db, BuildW1(SqlDialect::SQLite), Reader(sink));
}
RunResult SqliteCache(Sink& sink) {
    return g_sqlite.cache->Run(BuildW1(SqlDialect::SQLite), Reader(sink));
}

// ---- PostgreSQL --------------------------------------------------------------

struct PostgresqlSetup {
    std::unique_ptr<dbtest::PostgresqlServer> server;
    PGconn* conn = nullptr;
    std::unique_ptr<postgresql::StatementCache> cache;
    std::string numberText;
};
PostgresqlSetup g_postgresql;

bool PostgresqlOk(PGresult* res, std::string& why) {
    const ExecStatusType status = PQresultStatus(res);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) why = std::string("PostgreSQL: ") + PQresultErrorMessage(res);
    PQclear(res);
    return ok;
}

bool SetUpPostgresql(std::string& why) {
    try {
        g_postgresql.server = dbtest::PostgresqlServer::Start();
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    PGconn*& conn = g_postgresql.conn;
    conn = PQconnectdb((g_postgresql.server->ConnInfo() + " client_encoding=UTF8").c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        why = PQerrorMessage(conn);
        return false;
    }
    for (const std::string& sql : MakeData(true))
        if (!PostgresqlOk(PQexec(conn, sql.c_str()), why)) return false;
    if (!PostgresqlOk(PQprepare(conn, "w1_by_hand", kPostgresqlText, 3, nullptr), why))
        return false;
    g_postgresql.numberText = std::to_string(W1Number());
    g_postgresql.cache = std::make_unique<postgresql::StatementCache>(conn, 16);
    return true;
}

void PostgresqlHandWritten(Sink& sink) {
    const char* values[] = {W1Text().c_str(), g_postgresql.numberText.c_str(), W1Pattern().c_str()};
    PGresult* res = PQexecPrepared(g_postgresql.conn, "w1_by_hand", 3, values, nullptr, nullptr, 0);
    const int columns = PQnfields(res);
    for (int r = 0, rows = PQntuples(res); r < rows; ++r) {
        ++sink.rows;
        for (int c = 0; c < columns; ++c)
            sink.Value(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c)));
    }
    PQclear(res);
}

const SqlStatement& PostgresqlBuilt() {
    static const SqlStatement st = BuildW1(SqlDialect::PostgreSQL);
    return st;
}
RunResult PostgresqlCacheBuilt(Sink& sink) {
    return g_postgresql.cache->Run(PostgresqlBuilt(), Reader(sink));
}

RunResult PostgresqlRun(Sink& sink) {
    return postgresql::Run(g_postgresql.conn, BuildW1(SqlDialect::PostgreSQL), Reader(sink));
}
RunResult PostgresqlCache(Sink& sink) {
    return g_postgresql.cache->Run(BuildW1(SqlDialect::PostgreSQL), Reader(sink));
}

// ---- Timing and the check ----------------------------------------------------

using Way = RunResult (*)(Sink&);
using HandWay = void (*)(Sink&);

void TimeWay(benchmark::State& state, Way way) {
    Sink sink;
    for (auto _ : state) {
        const RunResult r = way(sink);
        if (!r) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
    SetCounters(state, sink);
}

void TimeHand(benchmark::State& state, HandWay way) {
    Sink sink;
    for (auto _ : state)
        way(sink);
    SetCounters(state, sink);
}

// The three ways of one engine give the same rows (the cache both when it
// prepares and when it reuses), and the hand-written text is the build's.
bool Agree(const char* engine, const std::string& built, const char* byHand, Way run, Way cache,
           HandWay hand) {
    if (built != byHand) {
        std::fprintf(stderr, "%s: the build's text differs from the hand-written one:\n  %s\n",
                     engine, built.c_str());
        return false;
    }
    std::vector<std::vector<std::string>> values;
    for (const Way way : {run, cache, cache}) {
        Sink sink;
        sink.keep = &values.emplace_back();
        if (const RunResult r = way(sink); !r) {
            std::fprintf(stderr, "%s: %s\n", engine, r.error.c_str());
            return false;
        }
    }
    Sink sink;
    sink.keep = &values.emplace_back();
    hand(sink);
    constexpr std::size_t kValues = 20 * 5;
    for (const auto& v : values) {
        if (v.size() != kValues || v != values.front()) {
            std::fprintf(stderr, "%s: the ways disagree (%zu values, %zu expected)\n", engine,
                         v.size(), kValues);
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
    using namespace tolvane::bench;
    using tolvane::SqlDialect;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::string why;
    if (!SetUpSqlite(why)) {
        std::fprintf(stderr, "aborting: %s\n", why.c_str());
        return 1;
    }
    if (!Agree("SQLite", BuildW1(SqlDialect::SQLite).text, kSqliteText, SqliteRun, SqliteCache,
               SqliteHandWritten)) {
        std::fprintf(stderr, "aborting: nothing was timed\n");
        return 1;
    }
    constexpr auto kUnit = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("RoundTrip/SQLite/Run", TimeWay, SqliteRun)->Unit(kUnit);
    benchmark::RegisterBenchmark("RoundTrip/SQLite/Cache", TimeWay, SqliteCache)->Unit(kUnit);
    benchmark::RegisterBenchmark("RoundTrip/SQLite/CacheBuilt", TimeWay, SqliteCacheBuilt)
        ->Unit(kUnit);
    benchmark::RegisterBenchmark("RoundTrip/SQLite/HandWritten", TimeHand, SqliteHandWritten)
        ->Unit(kUnit);

    if (SetUpPostgresql(why)) {
        if (!Agree("PostgreSQL", BuildW1(SqlDialect::PostgreSQL).text, kPostgresqlText,
                   PostgresqlRun, PostgresqlCache, PostgresqlHandWritten)) {
            std::fprintf(stderr, "aborting: nothing was timed\n");
            return 1;
        }
        benchmark::AddCustomContext("postgresql", "started");
        benchmark::RegisterBenchmark("RoundTrip/PostgreSQL/Run", TimeWay, PostgresqlRun)
            ->Unit(kUnit);
        benchmark::RegisterBenchmark("RoundTrip/PostgreSQL/Cache", TimeWay, PostgresqlCache)
            ->Unit(kUnit);
        benchmark::RegisterBenchmark("RoundTrip/PostgreSQL/CacheBuilt", TimeWay,
                                     PostgresqlCacheBuilt)
            ->Unit(kUnit);
        benchmark::RegisterBenchmark("RoundTrip/PostgreSQL/HandWritten", TimeHand,
                                     PostgresqlHandWritten)
            ->Unit(kUnit);
    } else {
        // One line: the reason's first.
        benchmark::AddCustomContext("postgresql", "skipped: " + why.substr(0, why.find('\n')));
        std::fprintf(stderr, "PostgreSQL left out: %s\n", why.c_str());
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The caches before their connections, the server last.
    g_postgresql.cache.reset();
    PQfinish(g_postgresql.conn);
    g_postgresql.server.reset();
    g_sqlite.cache.reset();
    sqlite3_finalize(g_sqlite.byHand);
    sqlite3_close(g_sqlite.db);
    return 0;
}
