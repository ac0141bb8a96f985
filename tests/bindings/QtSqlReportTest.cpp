// The report over lists and items, closing lists and purging items of the
// db tests (tests/db/ReportCases.h) through tolvane::qt::Run, both ways of
// building, on QSQLITE in memory and on QPSQL and QMYSQL against the
// private PostgreSQL and MariaDB servers that this program starts
// (ScratchServer.h). QMYSQL reads no rows of RETURNING, so its DELETEs go
// without and are judged by their count. What the tables hold is read with
// QSqlQuery::exec alone, never through the helper.
#include <QtCore/QDate>
#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tolvane/QtSqlBinding.h>
#include "Builds.h"
#include "DbTestSupport.h"
#include "QtTestSupport.h"
#include "ReportCases.h"
#include "ScratchServer.h"
#include "ServerEnvironment.h"

namespace tolvane::qttest {
namespace {

using dbtest::MysqlServer;
using dbtest::PostgresqlServer;
using dbtest::ServerEnvironment;
using testsupport::Built;
using testsupport::NameOf;
using testsupport::Way;

namespace report = dbtest::report;

using PostgresqlEnvironment = ServerEnvironment<PostgresqlServer>;
using MysqlEnvironment = ServerEnvironment<MysqlServer>;

// Runs one set of report checks against three databases by instantiating the QtReport fixture for
// each driver struct. A driver struct supplies its dialect, its Engine settings and the way to
// open a connection. SetUp opens that connection, then each test passes the shared check its
// callables: Build turns a builder into a statement, Runner executes it through qt::Run, and
// Querier, where the check takes it, runs plain SQL beside it. GoogleTest owns the registered
// environments and sets them up in order of registration, so the QCoreApplication exists before
// the servers start, and is torn down last.
[[maybe_unused]] ::testing::Environment* const g_app =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);
[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);
[[maybe_unused]] ::testing::Environment* const g_mysql =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

// A value as the db tests read it: NULL as "", a date as yyyy-mm-dd, a
// boolean and QMYSQL's TINYINT (a char to QVariant) as the number 1 or 0.
std::string TextOf(const QSqlRecord& record, int i) {
    // Tested before the switch because a null QVariant of type bool would convert to false and
    // read as "0". NULL and an empty string come out alike here.
    if (record.isNull(i)) return "";
    const QVariant v = record.value(i);
    switch (v.typeId()) {
        case QMetaType::QDate:
            return Std(v.toDate().toString(Qt::ISODate));
        case QMetaType::Bool:
            return v.toBool() ? "1" : "0";
        // A value of 1 has to give "1"; as text, a char type may convert to the character with
        // code 1 instead.
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return std::to_string(v.toInt());
        default:
            return Std(v.toString());
    }
}

std::vector<std::string> RowOf(const QSqlRecord& record) {
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(record.count()));
    for (int i = 0; i < record.count(); ++i)
        row.push_back(TextOf(record, i));
    return row;
}

// ---- The drivers ------------------------------------------------------------------

struct SqliteDriver {
    static constexpr const char* kName = "SQLite";
    static constexpr SqlDialect kDialect = SqlDialect::SQLite;
    static report::Engine Engine() { return report::SqliteEngine(); }
    static ::testing::AssertionResult Open(Connection& c) {
        // A database in memory belongs to its connection, so every test starts empty and leaves
        // nothing behind.
        return c.Open("QSQLITE", [](QSqlDatabase& db) { db.setDatabaseName(":memory:"); });
    }
};

struct PostgresqlDriver {
    static constexpr const char* kName = "PostgreSQL";
    static constexpr SqlDialect kDialect = SqlDialect::PostgreSQL;
    // QPSQL gives a boolean as a bool.
    static report::Engine Engine() {
        report::Engine e = report::PostgresqlEngine();
        // These two have to agree with TextOf, which writes a bool as 1 or 0.
        e.trueText = "1";
        e.falseText = "0";
        return e;
    }
    static ::testing::AssertionResult Open(Connection& c) {
        const PostgresqlServer* server = PostgresqlEnvironment::server();
        if (server == nullptr)
            return ::testing::AssertionFailure()
                   << "cannot start PostgreSQL: " << PostgresqlEnvironment::startError();
        // The lambda may capture by reference because Connection::Open calls it before returning
        // and doesn't store it.
        auto opened = c.Open("QPSQL", [&](QSqlDatabase& db) {
            db.setHostName("127.0.0.1");
            db.setPort(server->port());
            db.setUserName("postgres");
            db.setDatabaseName("postgres");
        });
        if (!opened) return opened;
        // No notices of DROP TABLE IF EXISTS on the test's output.
        const Result r = Exec(c.db(), "SET client_min_messages = error");
        if (!r.ok) return ::testing::AssertionFailure() << r.error;
        return ::testing::AssertionSuccess();
    }
};

struct MysqlDriver {
    static constexpr const char* kName = "MariaDB";
    static constexpr SqlDialect kDialect = SqlDialect::MySQL;
    static report::Engine Engine() {
        report::Engine e = report::MysqlEngine();
        e.deleteReturning = false;
        return e;
    }
    static ::testing::AssertionResult Open(Connection& c) {
        const MysqlServer* server = MysqlEnvironment::server();
        if (server == nullptr)
            return ::testing::AssertionFailure()
                   << "cannot start MariaDB: " << MysqlEnvironment::startError();
        auto opened = c.Open("QMYSQL", [&](QSqlDatabase& db) {
            db.setHostName("127.0.0.1");
            db.setPort(server->port());
            db.setUserName(MysqlServer::kUser);
        });
        if (!opened) return opened;
        // The connection opens without a database, so one is created and then selected, in that
        // order. Each test connects anew to the same server: IF NOT EXISTS lets the second and
        // later tests pass, and USE has to be repeated because it holds for one connection only.
        for (const char* sql : {"CREATE DATABASE IF NOT EXISTS qt_report", "USE qt_report"})
            if (const Result r = Exec(c.db(), sql); !r.ok)
                return ::testing::AssertionFailure() << r.error;
        return ::testing::AssertionSuccess();
    }
};

// Every test uses the same two names. On the two servers the database outlives a connection, so a
// check may meet tables left by an earlier one.
const report::Tables kTables = {"lists", "items"};

template <class Driver>
class QtReport : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so a missing driver or server is
    // reported once with its reason.
    void SetUp() override { ASSERT_TRUE(Driver::Open(connection_)); }

    QSqlDatabase& db() { return connection_.db(); }

    [[nodiscard]] auto Build(Way way) const {
        // Captures only the way, by value, so the callable doesn't depend on the fixture.
        return [way](const auto& b) { return Built(b, Driver::kDialect, way); };
    }
    // Either way of building through qt::Run, every value of every row.
    auto Runner() {
        // Captures the fixture, so the callable must not outlive the test. The query is local to
        // each call and therefore gone before the connection is removed.
        return [this](const SqlStatement& st) {
            dbtest::Result r;
            QSqlQuery query(db());
            // Rows are collected while Run is still going, so a run that fails partway can return
            // ok as false along with the rows read so far.
            const RunResult ran = qt::Run(
                query, st, [&r](const QSqlRecord& record) { r.rows.push_back(RowOf(record)); });
            r.ok = static_cast<bool>(ran);
            r.error = ran.error;
            r.affected = ran.changes;
            return r;
        };
    }
    // A text of the test's own, with QSqlQuery::exec alone.
    auto Querier() {
        return [this](const std::string& sql) {
            dbtest::Result r;
            // Sets no affected count; a check can rely only on ok, error and rows from this
            // callable.
            QSqlQuery query(db());
            r.ok = query.exec(QString::fromStdString(sql));
            if (!r.ok) {
                r.error = Std(query.lastError().text());
                return r;
            }
            while (query.next())
                r.rows.push_back(RowOf(query.record()));
            return r;
        };
    }

    // GoogleTest builds a new fixture for each test, so no two tests share a connection.
    Connection connection_;
};

struct DriverNames {
    template <class Driver>
    static std::string GetName(int) {
        // The name replaces the type's index in the suite name, giving QtReport/SQLite rather than
        // QtReport/0.
        return Driver::kName;
    }
};
using Drivers = ::testing::Types<SqliteDriver, PostgresqlDriver, MysqlDriver>;
TYPED_TEST_SUITE(QtReport, Drivers, DriverNames);

constexpr Way kWays[] = {Way::Literal, Way::Parameters};

TYPED_TEST(QtReport, ReadsTheRowsOfEveryCase) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        // The base class depends on TypeParam, so its members are found only through this->. Both
        // ways run on one connection, the second on the database as the first left it.
        report::CheckReport(TypeParam::Engine(), kTables, way, this->Build(way), this->Runner(),
                            this->Querier());
    }
}

TYPED_TEST(QtReport, PagesHoldEveryListOnce) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        report::CheckPages(TypeParam::Engine(), kTables, way, this->Build(way), this->Runner(),
                           this->Querier());
    }
}

TYPED_TEST(QtReport, ADerivedTableOfDistinctRowsIsGrouped) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        report::CheckOwnerSummary(TypeParam::Engine(), kTables, way, this->Build(way),
                                  this->Runner(), this->Querier());
    }
}

TYPED_TEST(QtReport, ASelectWithoutATableRuns) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        // Takes no table names and no Querier, since the statement reads no table.
        report::CheckSelectWithoutTable(way, this->Build(way), this->Runner());
    }
}

TYPED_TEST(QtReport, SubqueriesCloseAndPurgeExactlyTheirRows) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        // On MariaDB the Engine passed here has deleteReturning off, so the affected count that
        // Runner copies from Run is what tells how many rows went.
        report::CheckClosingAndPurging(TypeParam::Engine(), kTables, way, this->Build(way),
                                       this->Runner(), this->Querier());
    }
}

}  // namespace
}  // namespace tolvane::qttest
