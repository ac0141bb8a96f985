// The upsert, INSERT ... SELECT, LIKE taken literally, date-times and
// optionals of the db tests (tests/db/WriteCases.h) through tolvane::qt::Run,
// both ways of building, on QSQLITE in memory and on QPSQL and QMYSQL
// against the private PostgreSQL and MariaDB servers that this program
// starts (ScratchServer.h). A date-time parameter is bound as a QDateTime
// on QPSQL and QMYSQL, as its text on QSQLITE. QMYSQL reads no rows of
// RETURNING, which the helper refuses there, and its connection counts
// without CLIENT_FOUND_ROWS. What the
// tables hold is read with QSqlQuery::exec alone, never through the helper.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <tolvane/QtSqlBinding.h>
#include "Builds.h"
#include "DbTestSupport.h"
#include "QtTestSupport.h"
#include "ScratchServer.h"
#include "ServerEnvironment.h"
#include "WriteCases.h"

namespace tolvane::qttest {
namespace {

using dbtest::MysqlServer;
using dbtest::PostgresqlServer;
using dbtest::ServerEnvironment;
using testsupport::Built;
using testsupport::NameOf;
using testsupport::Way;

namespace writes = dbtest::writes;

using PostgresqlEnvironment = ServerEnvironment<PostgresqlServer>;
using MysqlEnvironment = ServerEnvironment<MysqlServer>;

[[maybe_unused]] ::testing::Environment* const g_app =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);
[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);
[[maybe_unused]] ::testing::Environment* const g_mysql =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

// A value as the db tests read it: NULL as "", a date-time as
// yyyy-mm-dd hh:mm:ss, a date as yyyy-mm-dd.
std::string TextOf(const QSqlRecord& record, int i) {
    if (record.isNull(i)) return "";
    const QVariant v = record.value(i);
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return Std(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QDate:
            return Std(v.toDate().toString(Qt::ISODate));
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
    static writes::Engine Engine() { return writes::SqliteEngine(); }
    static constexpr const char* kSessionZone = "";
    static constexpr const char* kDateTimeText = "at";
    static ::testing::AssertionResult Open(Connection& c) {
        return c.Open("QSQLITE", [](QSqlDatabase& db) { db.setDatabaseName(":memory:"); });
    }
};

struct PostgresqlDriver {
    static constexpr const char* kName = "PostgreSQL";
    static constexpr SqlDialect kDialect = SqlDialect::PostgreSQL;
    static writes::Engine Engine() { return writes::PostgresqlEngine(); }
    static constexpr const char* kSessionZone = "SET TIME ZONE 'Asia/Kolkata'";
    static constexpr const char* kDateTimeText = "CAST(at AS text)";
    static ::testing::AssertionResult Open(Connection& c) {
        const PostgresqlServer* server = PostgresqlEnvironment::server();
        if (server == nullptr)
            return ::testing::AssertionFailure()
                   << "cannot start PostgreSQL: " << PostgresqlEnvironment::startError();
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

// Without CLIENT_FOUND_ROWS a row set to what it holds (DO NOTHING) counts
// 0, an updated row 2.
struct MysqlDriver {
    static constexpr const char* kName = "MariaDB";
    static constexpr SqlDialect kDialect = SqlDialect::MySQL;
    static writes::Engine Engine() {
        writes::Engine e = writes::MysqlEngine();
        e.untouchedCount = 0;
        e.returning = writes::UpsertReturning::Refused;
        return e;
    }
    static constexpr const char* kSessionZone = "SET time_zone = '+05:30'";
    static constexpr const char* kDateTimeText = "CAST(at AS CHAR)";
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
        for (const char* sql : {"CREATE DATABASE IF NOT EXISTS qt_writes", "USE qt_writes"})
            if (const Result r = Exec(c.db(), sql); !r.ok)
                return ::testing::AssertionFailure() << r.error;
        return ::testing::AssertionSuccess();
    }
};

template <class Driver>
class QtWrites : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Driver::Open(connection_)); }

    QSqlDatabase& db() { return connection_.db(); }

    [[nodiscard]] auto Build(Way way) const {
        return [way](const auto& b) { return Built(b, Driver::kDialect, way); };
    }
    // Either way of building through qt::Run, every value of every row.
    auto Runner() {
        return [this](const SqlStatement& st) {
            dbtest::Result r;
            QSqlQuery query(db());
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

    Connection connection_;
};

struct DriverNames {
    template <class Driver>
    static std::string GetName(int) {
        return Driver::kName;
    }
};
using Drivers = ::testing::Types<SqliteDriver, PostgresqlDriver, MysqlDriver>;
TYPED_TEST_SUITE(QtWrites, Drivers, DriverNames);

constexpr Way kWays[] = {Way::Literal, Way::Parameters};

TYPED_TEST(QtWrites, UpsertsInsertUpdateOrLeaveTheirRows) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckUpsert(TypeParam::Engine(), "stock", way, this->Build(way), this->Runner(),
                            this->Querier());
    }
}

TYPED_TEST(QtWrites, ReturningAfterAnUpsertGivesTheRowsWritten) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckUpsertReturning(TypeParam::Engine(), "stock", this->Build(way), this->Runner(),
                                     this->Querier());
    }
}

TYPED_TEST(QtWrites, InsertSelectCopiesExactlyTheSelectedRows) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckInsertSelect(TypeParam::Engine(), "stock", "incoming", way, this->Build(way),
                                  this->Runner(), this->Querier());
    }
}

TYPED_TEST(QtWrites, LikeFindsItsTextLiterally) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckLike(TypeParam::Engine(), "paths", way, this->Build(way), this->Runner(),
                          this->Querier());
    }
}

TYPED_TEST(QtWrites, DateTimesKeepTheirTimeAndAreFoundByEquality) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckDateTimes(TypeParam::Engine(), "events", way, this->Build(way), this->Runner(),
                               this->Querier());
    }
}

TYPED_TEST(QtWrites, OptionalsStoreNullOrTheirValue) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckOptionals(TypeParam::Engine(), "opts", way, this->Build(way), this->Runner(),
                               this->Querier());
    }
}

// The process's local time zone for as long as the object lives.
class LocalZone {
  public:
    explicit LocalZone(const char* zone) {
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

  private:
    std::optional<std::string> old_;
};

// A date-time has no time zone, and a timestamp (PostgreSQL) or DATETIME
// (MariaDB) column neither: neither the process's local time zone, which a
// QDateTime may be read in, nor the session's changes what a date-time
// parameter stores or finds. Here the process keeps Newfoundland's time,
// 2:30 or 3:30 west of UTC and with the changes of summer time, and the
// session 5:30 east of UTC.
TYPED_TEST(QtWrites, ADateTimeIsTheSameInEveryTimeZone) {
    const LocalZone local("America/St_Johns");
    ASSERT_EQ(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).offsetFromUtc(), -9000)
        << "no time zone data for America/St_Johns";
    if (*TypeParam::kSessionZone) {
        const Result r = Exec(this->db(), TypeParam::kSessionZone);
        ASSERT_TRUE(r.ok) << r.error;
    }
    // Read as texts: the drivers would read a QDateTime in local time, in
    // which 2024-03-10 02:30 is no time.
    writes::Engine engine = TypeParam::Engine();
    engine.dateTimeRead = TypeParam::kDateTimeText;
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        writes::CheckDateTimes(engine, "events_zoned", way, this->Build(way), this->Runner(),
                               this->Querier());
    }
}

}  // namespace
}  // namespace tolvane::qttest
