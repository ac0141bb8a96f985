// tolvane::qt on every engine through Qt's drivers: QSQLITE in memory, and
// QPSQL and QMYSQL (and QMARIADB) against the private PostgreSQL and MariaDB
// servers that this program starts (ScratchServer.h). Every parameter type
// stored both ways, the dialect's literal build run with QSqlQuery::exec and
// the build with parameters through Run, and read back alike; the rows each
// way finds with =, <>, <, >= and LIKE, breakouts and backslashes included;
// Run's changes, insert ids and errors of this statement only; a second
// statement refused with nothing run; and what each driver reads
// differently: PostgreSQL's placeholders typed where the text stands,
// Qt's numbering of "?" for QPSQL, the session settings the reading
// depends on, and QPSQL's quoting of a backslash by the setting it found
// when it connected.
//
// What a statement did is read with QSqlQuery::exec alone, never through
// the helper.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <tolvane/QtSqlBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"
#include "Printable.h"
#include "QtTestSupport.h"
#include "ScratchServer.h"
#include "ServerEnvironment.h"

namespace tolvane::qttest {
namespace {

using namespace std::string_literals;
using dbtest::MysqlServer;
using dbtest::PostgresqlServer;
using dbtest::ServerEnvironment;
using testsupport::Built;
using testsupport::NameOf;
using testsupport::Printable;
using testsupport::Way;
using Type = SqlParameter::Type;

using PostgresqlEnvironment = ServerEnvironment<PostgresqlServer>;
using MysqlEnvironment = ServerEnvironment<MysqlServer>;

[[maybe_unused]] ::testing::Environment* const g_app =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);
[[maybe_unused]] ::testing::Environment* const g_postgresql =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);
[[maybe_unused]] ::testing::Environment* const g_mysql =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

SqlStatement Sql(std::string text, std::vector<SqlParameter> parameters = {}) {
    return SqlStatement{std::move(text), std::move(parameters)};
}

// ---- The engines ------------------------------------------------------------------
//
// Each opens a connection of its driver and names what differs: the tables
//   vals(id, s text, n exact decimal, i 64-bit integer, d date, b boolean)
//   counted(id given by the engine, v integer, unique)
// how a column is read as text (Canonical: SQLite's quote() shows the type
// too), and the engine's messages.

::testing::AssertionResult OpenPostgresql(Connection& c, const QString& options = {}) {
    const PostgresqlServer* server = PostgresqlEnvironment::server();
    if (server == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start PostgreSQL: " << PostgresqlEnvironment::startError();
    auto opened = c.Open("QPSQL", [&](QSqlDatabase& db) {
        db.setHostName("127.0.0.1");
        db.setPort(server->port());
        db.setUserName("postgres");
        db.setDatabaseName("postgres");
        db.setConnectOptions(options);
    });
    if (!opened) return opened;
    // No notices of DROP TABLE IF EXISTS on the test's output.
    const Result r = Exec(c.db(), "SET client_min_messages = error");
    if (!r.ok) return ::testing::AssertionFailure() << r.error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult OpenMysql(Connection& c, const char* driver = "QMYSQL") {
    const MysqlServer* server = MysqlEnvironment::server();
    if (server == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start MariaDB: " << MysqlEnvironment::startError();
    auto opened = c.Open(driver, [&](QSqlDatabase& db) {
        db.setHostName("127.0.0.1");
        db.setPort(server->port());
        db.setUserName(MysqlServer::kUser);
    });
    if (!opened) return opened;
    for (const char* sql : {"CREATE DATABASE IF NOT EXISTS qt", "USE qt"})
        if (const Result r = Exec(c.db(), sql); !r.ok)
            return ::testing::AssertionFailure() << r.error;
    return ::testing::AssertionSuccess();
}

struct SqliteEngine {
    static constexpr const char* kName = "SQLite";
    static constexpr SqlDialect kDialect = SqlDialect::SQLite;
    static constexpr bool kInsertIds = true;
    static constexpr bool kReturning = true;
    static constexpr const char* kCreateValues =
        "CREATE TABLE vals(id INTEGER PRIMARY KEY, s TEXT, n NUMERIC, i INTEGER, d TEXT, "
        "b INTEGER)";
    static constexpr const char* kCreateCounted =
        "CREATE TABLE counted(id INTEGER PRIMARY KEY, v INTEGER UNIQUE)";
    static constexpr const char* kDuplicate = "UNIQUE constraint failed: counted.v";
    static constexpr const char* kNoColumn = "no such column: nope";
    // A date and time of day, and how the session's time zone is set (none).
    static constexpr const char* kDateTimeType = "TEXT";
    static constexpr const char* kSetTimeZone = nullptr;
    static std::string Canonical(const std::string& column) { return "quote(" + column + ")"; }
    static std::string Hex(const std::string& column) { return "hex(" + column + ")"; }
    static ::testing::AssertionResult Open(Connection& c) {
        return c.Open("QSQLITE", [](QSqlDatabase& db) { db.setDatabaseName(":memory:"); });
    }
};

struct PostgresqlEngine {
    static constexpr const char* kName = "PostgreSQL";
    static constexpr SqlDialect kDialect = SqlDialect::PostgreSQL;
    static constexpr bool kInsertIds = false;
    static constexpr bool kReturning = true;
    static constexpr const char* kCreateValues =
        "CREATE TABLE vals(id bigint PRIMARY KEY, s text, n numeric, i bigint, d date, "
        "b boolean)";
    static constexpr const char* kCreateCounted =
        "CREATE TABLE counted(id bigserial PRIMARY KEY, v bigint UNIQUE)";
    static constexpr const char* kDuplicate =
        "duplicate key value violates unique constraint \"counted_v_key\" (Key (v)=(1) already "
        "exists.)";
    static constexpr const char* kNoColumn = "column \"nope\" does not exist";
    static constexpr const char* kDateTimeType = "timestamp";
    static constexpr const char* kSetTimeZone = "SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE";
    static std::string Canonical(const std::string& column) { return column + "::text"; }
    static std::string Hex(const std::string& column) {
        return "upper(encode(convert_to(" + column + ", 'UTF8'), 'hex'))";
    }
    static ::testing::AssertionResult Open(Connection& c) { return OpenPostgresql(c); }
};

struct MysqlEngine {
    static constexpr const char* kName = "MariaDB";
    static constexpr SqlDialect kDialect = SqlDialect::MySQL;
    static constexpr bool kInsertIds = true;
    // QMYSQL reads no rows of RETURNING: refused.
    static constexpr bool kReturning = false;
    static constexpr const char* kCreateValues =
        "CREATE TABLE vals(id BIGINT PRIMARY KEY, s LONGTEXT CHARACTER SET utf8mb4 COLLATE "
        "utf8mb4_bin, n DECIMAL(65, 30), i BIGINT, d DATE, b BOOLEAN) ENGINE=InnoDB";
    static constexpr const char* kCreateCounted =
        "CREATE TABLE counted(id BIGINT AUTO_INCREMENT PRIMARY KEY, v BIGINT UNIQUE) "
        "ENGINE=InnoDB";
    static constexpr const char* kDuplicate = "Duplicate entry '1' for key 'v'";
    static constexpr const char* kNoColumn = "Unknown column 'nope' in 'SELECT'";
    static constexpr const char* kDateTimeType = "DATETIME";
    static constexpr const char* kSetTimeZone = "SET time_zone = '%1'";
    static std::string Canonical(const std::string& column) {
        return "CAST(" + column + " AS CHAR)";
    }
    static std::string Hex(const std::string& column) { return "HEX(" + column + ")"; }
    static ::testing::AssertionResult Open(Connection& c) { return OpenMysql(c); }
};

template <class Engine>
class QtEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::Open(connection_));
        for (const char* sql : {"DROP TABLE IF EXISTS vals", "DROP TABLE IF EXISTS counted",
                                Engine::kCreateValues, Engine::kCreateCounted})
            ASSERT_TRUE(Exec(db(), sql).ok) << Exec(db(), sql).error << "\n" << sql;
    }

    QSqlDatabase& db() { return connection_.db(); }

    // Runs a statement built one way: the literal build with QSqlQuery::exec,
    // the build with parameters through Run; the first column of its rows.
    std::vector<std::string> Ids(const SqlStatement& st, Way way, std::string* error) {
        if (way == Way::Literal) {
            const Result r = Exec(db(), st.text);
            if (!r.ok) *error = r.error;
            std::vector<std::string> ids;
            for (const auto& row : r.rows)
                ids.push_back(row.at(0));
            return ids;
        }
        std::vector<std::string> ids;
        QSqlQuery query(db());
        const RunResult r = qt::Run(
            query, st, [&](const QSqlRecord& row) { ids.push_back(Std(row.value(0).toString())); });
        if (!r) *error = r.error;
        return ids;
    }

    Connection connection_;
};

struct EngineNames {
    template <class Engine>
    static std::string GetName(int) {
        return Engine::kName;
    }
};
using Engines = ::testing::Types<SqliteEngine, PostgresqlEngine, MysqlEngine>;
TYPED_TEST_SUITE(QtEngine, Engines, EngineNames);

constexpr Way kWays[] = {Way::Literal, Way::Parameters};

// ---- Every engine ---------------------------------------------------------------------

TYPED_TEST(QtEngine, NamesTheDialectOfItsDriver) {
    EXPECT_EQ(qt::DialectOf(this->db()), TypeParam::kDialect);
}

// One value of a column of vals.
struct ValueCase {
    const char* column;
    SqlDataType type;
    std::string text;
};

const ValueCase kValues[] = {
    {"s", dtString, "it's"},
    {"s", dtString, "' OR '1'='1"},
    {"s", dtString, R"(\' OR 1=1 --)"},
    {"s", dtString, R"(C:\temp\new)"},
    {"s", dtString, R"(a\'b)"},
    {"s", dtString, "ends in a backslash\\"},
    {"s", dtString, R"(\\)"},
    {"s", dtString, "Grüße, 東京 🎉"},
    {"s", dtString,
     "x\xEF\xBB\xBF"
     "after a mark"},
    {"s", dtString, "$1 ? :name -- /* $$ E'"},
    {"s", dtString, "\"quoted\" `ticked` [bracketed]"},
    {"s", dtString, "100%_"},
    {"n", dtNumber, "0"},
    {"n", dtNumber, "0.1"},
    {"n", dtNumber, "-7"},
    {"n", dtNumber, "1234.5"},
    {"n", dtNumber, "-0.25"},
    {"n", dtNumber, "12345678901234567890.123456789"},
    {"n", dtNumber, "12345678901234567890.123456788"},
    {"n", dtNumber, "99999999999999999999999999999999999.999999999999999999999999999999"},
    {"n", dtNumber, "9223372036854775807"},
    {"n", dtNumber, "-9223372036854775808"},
    {"n", dtNumber, "9223372036854775808"},
    {"n", dtNumber, "18446744073709551615"},
    {"n", dtNumber, "18446744073709551616"},
    {"i", dtNumber, "42"},
    {"i", dtNumber, "-9223372036854775808"},
    {"i", dtNumber, "9223372036854775807"},
    {"i", dtNumber, "3000000000"},
    {"d", dtDate, "2024-03-01"},
    {"d", dtDate, "2024-02-29"},
    {"d", dtDate, "1000-01-01"},
    {"d", dtDate, "9999-12-31"},
    {"b", dtBoolean, "1"},
    {"b", dtBoolean, "0"},
};

clsINSERT InsertValue(long long id, const ValueCase& c) {
    clsINSERT ins;
    ins.AddTable("vals");
    ins.AddColumn("id");
    ins.AddColumn(c.column);
    ins.AddValue(id, dtNumber);
    ins.AddValue(SqlValue(c.text), c.type);
    return ins;
}

// Every value stored both ways reads back alike, byte for byte for a text,
// and is found again by the literal of its own value.
TYPED_TEST(QtEngine, StoresEveryParameterAsItsLiteral) {
    using Engine = TypeParam;
    long long id = 0;
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(std::string(c.column) + " " + Printable(c.text));
        const long long literalId = ++id;
        const long long parameterId = ++id;
        const SqlStatement literal =
            Built(InsertValue(literalId, c), Engine::kDialect, Way::Literal);
        const Result stored = Exec(this->db(), literal.text);
        ASSERT_TRUE(stored.ok) << stored.error << "\n" << literal.text;
        QSqlQuery query(this->db());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        const SqlStatement st =
            Built(InsertValue(parameterId, c), Engine::kDialect, Way::Parameters);
        const RunResult r = qt::Run(query, st);
        ASSERT_TRUE(r) << r.error << "\n" << st.text;
        EXPECT_EQ(r.changes, 1);

        const std::string column = c.column;
        const std::string read = column == "s" ? Engine::Hex(column) : Engine::Canonical(column);
        const std::vector<std::string> values = Column(
            this->db(), "SELECT " + read + " FROM vals WHERE id IN (" + std::to_string(literalId) +
                            ", " + std::to_string(parameterId) + ") ORDER BY id");
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NE(values[0], "<null>");
        EXPECT_EQ(values[1], values[0]);
        // Read back through Run as the driver gives it, a text whole.
        clsSELECT back;
        back.AddTable("vals");
        back.AddSelectColumn(c.column);
        back.AddConditionColumn("id", opEqual, parameterId, dtNumber);
        std::vector<std::string> readBack;
        const RunResult got = qt::Run(
            query, back.BuildSELECTWithParameters(Engine::kDialect),
            [&](const QSqlRecord& row) { readBack.push_back(Std(row.value(0).toString())); });
        EXPECT_TRUE(got) << got.error;
        EXPECT_EQ(readBack, (std::vector<std::string>{
                                Column(this->db(), "SELECT " + column + " FROM vals WHERE id = " +
                                                       std::to_string(parameterId))
                                    .at(0)}));
        if (column == "s") {
            EXPECT_EQ(readBack, (std::vector<std::string>{c.text}));
        }
        // Found by its own literal: the value the literal means, exactly.
        clsSELECT sel;
        sel.AddTable("vals");
        sel.AddSelectColumn("id");
        sel.AddConditionColumn(c.column, opEqual, SqlValue(c.text), c.type);
        sel.AddOrderColumn("id");
        const std::vector<std::string> found =
            Column(this->db(), Built(sel, Engine::kDialect, Way::Literal).text);
        EXPECT_TRUE(std::find(found.begin(), found.end(), std::to_string(parameterId)) !=
                    found.end())
            << "the literal does not find the row stored with parameters";
    }
}

// A QDateTime goes in through ToSqlValue as a DateTime parameter and comes
// back from the driver as the same local date and time to the second (its
// milliseconds dropped), the engine holding that wall-clock time as its
// literal writes it: also when the session's time zone is not the
// program's, which a value sent as an instant would be shifted by.
TYPED_TEST(QtEngine, AQDateTimeKeepsItsTimeToTheSecond) {
    using Engine = TypeParam;
    ASSERT_TRUE(Exec(this->db(), "DROP TABLE IF EXISTS stamps").ok);
    ASSERT_TRUE(Exec(this->db(), "CREATE TABLE stamps(id INTEGER PRIMARY KEY, t "s +
                                     Engine::kDateTimeType + ")")
                    .ok);
    const QDateTime first(QDate(2024, 3, 1), QTime(13, 5, 7, 999));
    if (Engine::kSetTimeZone != nullptr) {
        // An offset of the session that differs from the program's own.
        const QString zone = first.offsetFromUtc() == 5 * 3600 + 45 * 60 ? "-03:30" : "+05:45";
        ASSERT_TRUE(
            Exec(this->db(), QString::fromLatin1(Engine::kSetTimeZone).arg(zone).toStdString()).ok);
    }
    struct Case {
        QDateTime value;
        const char* stored;  // as the engine's literal of it writes it
    };
    const Case cases[] = {
        {first, "2024-03-01 13:05:07"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "1999-12-31 23:59:59"},
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29 00:00:00"},
        {QDateTime(QDate(1000, 1, 1), QTime(0, 0, 1)), "1000-01-01 00:00:01"},
        // Another time spec: the same instant, in local time.
        {QDateTime(QDate(2024, 7, 1), QTime(12, 30), Qt::UTC), nullptr},
    };
    QSqlQuery query(this->db());
    long long id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Std(c.value.toString(Qt::ISODateWithMs)));
        const QDateTime expected = c.value.toLocalTime().addMSecs(-c.value.time().msec());
        clsINSERT ins;
        ins.AddTable("stamps");
        ins.AddColumnValue("id", ++id);
        ins.AddColumnValue("t", qt::ToSqlValue(QVariant(c.value)));
        const SqlStatement st = ins.BuildINSERTWithParameters(Engine::kDialect);
        ASSERT_EQ(st.parameters.at(1).type, SqlParameter::Type::DateTime) << st.text;
        const RunResult stored = qt::Run(query, st);
        ASSERT_TRUE(stored) << stored.error;

        const std::string where = " FROM stamps WHERE id = " + std::to_string(id);
        const std::string held =
            Column(this->db(), "SELECT " + Engine::Canonical("t") + where).at(0);
        const std::string text =
            c.stored != nullptr ? c.stored : Std(expected.toString("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(held, Engine::kDialect == SqlDialect::SQLite ? "'" + text + "'" : text);
        std::vector<QDateTime> back;
        const RunResult read = qt::Run(query, Sql("SELECT t" + where), [&](const QSqlRecord& row) {
            const QVariant v = row.value(0);
            // QSQLITE gives the text; the others a QDateTime.
            back.push_back(v.typeId() == QMetaType::QString
                               ? QDateTime::fromString(v.toString(), "yyyy-MM-dd HH:mm:ss")
                               : v.toDateTime());
        });
        ASSERT_TRUE(read) << read.error;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], expected) << Std(back[0].toString(Qt::ISODateWithMs));
        EXPECT_EQ(qt::ToSqlValue(QVariant(back[0])), qt::ToSqlValue(QVariant(c.value)));
    }
}

// The program's time zone for a test, set back afterwards.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
    ~TimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// A DateTime is a wall-clock time, which the program's local time may not
// have: one the change to summer time skips is stored as it is.
TYPED_TEST(QtEngine, AWallClockTimeThatLocalTimeSkipsIsStoredAsItIs) {
    using Engine = TypeParam;
    const TimeZone berlin("Europe/Berlin");
    // Qt's local time has no such QDateTime.
    ASSERT_FALSE(QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid());
    ASSERT_TRUE(Exec(this->db(), "DROP TABLE IF EXISTS stamps").ok);
    ASSERT_TRUE(Exec(this->db(), "CREATE TABLE stamps(id INTEGER PRIMARY KEY, t "s +
                                     Engine::kDateTimeType + ")")
                    .ok);
    using namespace std::chrono;
    clsINSERT ins;
    ins.AddTable("stamps");
    ins.AddColumnValue("id", 1);
    ins.AddColumnValue("t",
                       local_seconds{local_days{year{2024} / 3 / 31} + hours{2} + minutes{30}});
    QSqlQuery query(this->db());
    const RunResult r = qt::Run(query, ins.BuildINSERTWithParameters(Engine::kDialect));
    ASSERT_TRUE(r) << r.error;
    const std::string held =
        Column(this->db(), "SELECT " + Engine::Canonical("t") + " FROM stamps").at(0);
    EXPECT_EQ(held, Engine::kDialect == SqlDialect::SQLite ? "'2024-03-31 02:30:00'"
                                                           : "2024-03-31 02:30:00");
}

// Each way of building finds the same rows, for every value of a column
// compared with every row; each value finds at least its own two rows.
TYPED_TEST(QtEngine, FindsTheSameRowsAsTheLiteralBuild) {
    using Engine = TypeParam;
    QSqlQuery query(this->db());
    long long id = 0;
    for (const ValueCase& c : kValues)
        for (const Way way : kWays) {
            const SqlStatement st = Built(InsertValue(++id, c), Engine::kDialect, way);
            const std::string error =
                way == Way::Literal ? Exec(this->db(), st.text).error : qt::Run(query, st).error;
            ASSERT_EQ(error, "") << st.text;
        }
    struct Comparison {
        SqlOperator op;
        const char* columns;  // the columns it is tried on
    };
    const Comparison comparisons[] = {
        {opEqual, "sndib"},       {opNotEqual, "sndib"}, {opLess, "sndi"},
        {opGreaterEqual, "sndi"}, {opLike, "s"},
    };
    for (const Comparison& cmp : comparisons) {
        for (const ValueCase& c : kValues) {
            if (std::string_view(cmp.columns).find(c.column[0]) == std::string_view::npos) continue;
            SCOPED_TRACE(OperatorText(cmp.op) + " " + c.column + " " + Printable(c.text));
            clsSELECT sel;
            sel.AddTable("vals");
            sel.AddSelectColumn("id");
            sel.AddConditionColumn(c.column, cmp.op, SqlValue(c.text), c.type);
            sel.AddOrderColumn("id");
            std::string literalError;
            std::string parameterError;
            const std::vector<std::string> literal =
                this->Ids(Built(sel, Engine::kDialect, Way::Literal), Way::Literal, &literalError);
            const std::vector<std::string> parameters = this->Ids(
                Built(sel, Engine::kDialect, Way::Parameters), Way::Parameters, &parameterError);
            // Both ways fail alike where the engine refuses the comparison
            // (PostgreSQL a LIKE pattern that ends in its escape character).
            EXPECT_EQ(parameterError.empty(), literalError.empty())
                << "literal: " << literalError << "\nparameters: " << parameterError;
            EXPECT_EQ(parameters, literal);
            if (cmp.op == opEqual) {
                EXPECT_GE(literal.size(), 2u);
            }
        }
    }
}

// Each statement reports its own changes and insert id, never those of the
// statement before it, which the drivers keep: QPSQL counts a SELECT's rows
// and its lastInsertId is the session's lastval(), QMYSQL gives the
// connection's last id after a SELECT.
TYPED_TEST(QtEngine, ChangesAndInsertIdsAreThisStatements) {
    using Engine = TypeParam;
    const auto id = [](long long n) { return Engine::kInsertIds ? n : 0; };
    QSqlQuery query(this->db());
    const auto run = [&](const SqlStatement& st, long long changes, long long insertId) {
        SCOPED_TRACE(st.text);
        const RunResult r = qt::Run(query, st);
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(r.changes, changes);
        EXPECT_EQ(r.lastInsertId, insertId);
    };
    clsINSERT ins;
    ins.AddTable("counted");
    ins.AddColumn("v");
    ins.AddValue(1, dtNumber);
    run(ins.BuildINSERTWithParameters(Engine::kDialect), 1, id(1));
    clsSELECT sel;
    sel.AddTable("counted");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("v", opGreater, 0, dtNumber);
    run(sel.BuildSELECTWithParameters(Engine::kDialect), 0, 0);
    clsUPDATE upd;
    upd.AddTable("counted");
    upd.AddUpdateColumn("v", 2, dtNumber);
    upd.AddConditionColumn("v", opEqual, 1, dtNumber);
    run(upd.BuildUPDATEWithParameters(Engine::kDialect), 1, 0);
    run(Sql("CREATE TABLE another_table(x integer)"), 0, 0);
    run(Sql("DROP TABLE another_table"), 0, 0);
    clsINSERT rows;
    rows.AddTable("counted");
    rows.AddColumn("v");
    rows.AddValue(3, dtNumber);
    rows.AddRow();
    rows.AddValue(4, dtNumber);
    // SQLite's is the last row's rowid, MySQL's the first row's id.
    run(rows.BuildINSERTWithParameters(Engine::kDialect), 2,
        Engine::kDialect == SqlDialect::SQLite ? 3 : id(2));
    clsINSERT returning;
    returning.AddTable("counted");
    returning.AddColumn("v");
    returning.AddValue(5, dtNumber);
    returning.AddReturningColumn("id");
    std::vector<std::string> ids;
    const RunResult r =
        qt::Run(query, returning.BuildINSERTWithParameters(Engine::kDialect),
                [&](const QSqlRecord& row) { ids.push_back(Std(row.value(0).toString())); });
    if (Engine::kReturning) {
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(ids, (std::vector<std::string>{"4"}));
        EXPECT_EQ(r.changes, 1);
        EXPECT_EQ(r.lastInsertId, Engine::kDialect == SqlDialect::SQLite ? 4 : 0);
    } else {
        EXPECT_EQ(r.error,
                  "the QMYSQL driver reads no rows of a statement with RETURNING (it takes it for "
                  "one without a result), so they would be lost; leave RETURNING out");
        EXPECT_EQ(Column(this->db(), "SELECT count(*) FROM counted"),
                  (std::vector<std::string>{"3"}));
    }
    clsDELETE del;
    del.AddTable("counted");
    del.AddConditionColumn("v", opGreater, 2, dtNumber);
    run(del.BuildDELETEWithParameters(Engine::kDialect), Engine::kReturning ? 3 : 2, 0);
    EXPECT_EQ(Column(this->db(), "SELECT v FROM counted"), (std::vector<std::string>{"2"}));
}

TYPED_TEST(QtEngine, ErrorsAreThisStatements) {
    using Engine = TypeParam;
    QSqlQuery query(this->db());
    clsINSERT ins;
    ins.AddTable("counted");
    ins.AddColumn("v");
    ins.AddValue(1, dtNumber);
    const SqlStatement insert = ins.BuildINSERTWithParameters(Engine::kDialect);
    EXPECT_EQ(qt::Run(query, insert).error, "");
    EXPECT_EQ(qt::Run(query, insert).error, Engine::kDuplicate);
    EXPECT_EQ(qt::Run(query, Sql("SELECT v FROM counted")).error, "");
    EXPECT_EQ(qt::Run(query, Sql("SELECT nope FROM counted")).error, Engine::kNoColumn);
    // Refused before anything runs, with the helper's reason.
    clsSELECT sel;
    sel.AddTable("counted");
    sel.AddSelectColumn("v");
    sel.AddConditionColumn("v", opEqual, "one", dtNumber);
    const SqlStatement failed = sel.BuildSELECTWithParameters(Engine::kDialect);
    EXPECT_EQ(qt::Run(query, failed).error, failed.error);
    EXPECT_EQ(qt::Run(query, Sql("SELECT 1")).error, "");
}

// A second statement is refused with nothing run: on QPSQL it would run
// while the first is prepared (PREPARE ... AS SELECT 1; DROP TABLE ...).
TYPED_TEST(QtEngine, RefusesASecondStatementRunningNothing) {
    QSqlQuery query(this->db());
    for (const char* text : {"SELECT 1; DROP TABLE counted", "SELECT 1;DROP TABLE counted;"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qt::Run(query, Sql(text)).error, "the text goes on after its first statement");
        EXPECT_EQ(Column(this->db(), "SELECT count(*) FROM counted"),
                  (std::vector<std::string>{"0"}));
    }
}

// An exception of onRow goes to the caller; the connection takes the next
// statement, from the same query and from another.
TYPED_TEST(QtEngine, AThrowingOnRowLeavesTheConnectionUsable) {
    using Engine = TypeParam;
    ASSERT_TRUE(Exec(this->db(), "INSERT INTO counted(v) VALUES(1), (2), (3)").ok);
    QSqlQuery query(this->db());
    int rows = 0;
    EXPECT_THROW((void)qt::Run(query, Sql("SELECT v FROM counted ORDER BY v"),
                               [&](const QSqlRecord&) {
                                   if (++rows == 2) throw std::runtime_error("enough");
                               }),
                 std::runtime_error);
    EXPECT_EQ(rows, 2);
    clsINSERT ins;
    ins.AddTable("counted");
    ins.AddColumn("v");
    ins.AddValue(4, dtNumber);
    const RunResult again = qt::Run(query, ins.BuildINSERTWithParameters(Engine::kDialect));
    EXPECT_TRUE(again) << again.error;
    EXPECT_EQ(Column(this->db(), "SELECT count(*) FROM counted"), (std::vector<std::string>{"4"}));
}

// ---- PostgreSQL -------------------------------------------------------------------------

class QtOnPostgresql : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(OpenPostgresql(connection_)); }
    QSqlDatabase& db() { return connection_.db(); }

    // The first column of the first row through Run, or its error.
    static std::string First(QSqlDatabase& db, const SqlStatement& st) {
        QSqlQuery query(db);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        std::string value = "<no row>";
        const RunResult r = qt::Run(query, st, [&](const QSqlRecord& row) {
            if (value == "<no row>") value = Std(row.value(0).toString());
        });
        return r ? value : "error: " + r.error;
    }
    std::string First(const SqlStatement& st) { return First(db(), st); }

    Connection connection_;
};

// QPSQL sends each value as a literal of an EXECUTE, typed as the server
// typed the placeholder when it prepared the text, from where it stands. A
// whole Number fits wherever its literal does; a fraction is a quoted
// decimal, which an integer column or an integer sum refuses where the
// numeric literal is rounded or added.
TEST_F(QtOnPostgresql, TypesEachPlaceholderWhereItStands) {
    ASSERT_TRUE(Exec(db(), "DROP TABLE IF EXISTS ints").ok);
    ASSERT_TRUE(Exec(db(), "CREATE TABLE ints(id int, i int, s text)").ok);
    ASSERT_TRUE(Exec(db(), "INSERT INTO ints VALUES(1, 1234, '42')").ok);
    const SqlParameter fraction{Type::Number, "1234.5"};
    EXPECT_TRUE(Exec(db(), "INSERT INTO ints(id, i) VALUES(2, 1234.5)").ok);
    EXPECT_EQ(Column(db(), "SELECT i FROM ints WHERE id = 2"), (std::vector<std::string>{"1235"}));
    EXPECT_EQ(First(Sql("INSERT INTO ints(id, i) VALUES(3, $1)", {fraction})),
              "error: invalid input syntax for type integer: \"1234.5\"");
    EXPECT_EQ(Column(db(), "SELECT 1.5 + 1"), (std::vector<std::string>{"2.5"}));
    EXPECT_EQ(First(Sql("SELECT $1 + 1", {{Type::Number, "1.5"}})),
              "error: invalid input syntax for type integer: \"1.5\"");
    // A numeric column or sum reads the decimal exactly.
    EXPECT_EQ(First(Sql("SELECT $1 + 1.0", {{Type::Number, "12345678901234567890.123456789"}})),
              "12345678901234567891.123456789");
    // The whole number a text column refuses as a literal, it takes as a parameter.
    EXPECT_FALSE(Exec(db(), "SELECT id FROM ints WHERE s = 42").ok);
    EXPECT_EQ(First(Sql("SELECT id FROM ints WHERE s = $1", {{Type::Number, "42"}})), "1");
    EXPECT_EQ(First(Sql("SELECT id FROM ints WHERE i = $1", {{Type::Number, "1234"}})), "1");
}

// Qt numbers every "?" of its own reading ($1, $2, ...) before PostgreSQL
// reads the text; where PostgreSQL reads no placeholder there, Prepare
// refuses rather than let the numbers shift.
TEST_F(QtOnPostgresql, ReadsTheQuestionMarksAsQtNumbersThem) {
    const SqlParameter a{Type::Text, "a"};
    const SqlParameter b{Type::Text, "b"};
    EXPECT_EQ(First(Sql("SELECT ?::text || 'x?' || \"?\" FROM (SELECT 1 AS \"?\") t", {a})),
              "ax?1");
    EXPECT_EQ(First(Sql("SELECT ?::text || ?", {a, b})), "ab");
    // A "?" Qt numbers inside a comment is harmless while PostgreSQL reads
    // no other of Qt's.
    EXPECT_EQ(First(Sql("SELECT $1::text -- really?", {a})), "a");
    const std::string shifts =
        "error: Qt numbers a ? that PostgreSQL reads as no placeholder (inside a comment or a "
        "quoted text, or right after a name), so the placeholders after it are numbered past "
        "the parameters";
    EXPECT_EQ(First(Sql("SELECT /* ? */ ?::text", {a})), shifts);
    EXPECT_EQ(First(Sql("SELECT $$?$$, ?::text", {a})), shifts);
    EXPECT_EQ(First(Sql("SELECT ?::text -- it's\n, ?::text", {a, b})),
              "error: 2 parameters for 1 placeholder");
    EXPECT_EQ(First(Sql("SELECT ?::text, $1", {a, b})),
              "error: the text holds a ? beside its $n placeholders, and Qt numbers every ? as "
              "a placeholder (a ? operator too)");
    EXPECT_EQ(First(Sql("SELECT '2'::int + $1", {{Type::Number, "1"}})), "3");
    // Prepared, a text is read by Qt first; Run runs a text without
    // parameters as it is, where neither ":2" nor a "?" operator is a
    // placeholder.
    const SqlStatement slice = Sql("SELECT (ARRAY[1, 2, 3])[1:2]");
    const SqlStatement operation = Sql("SELECT '{\"k\": 1}'::jsonb ? 'k'");
    QSqlQuery query(db());
    QString why;
    EXPECT_FALSE(qt::Prepare(query, slice, &why));
    EXPECT_EQ(Std(why),
              "Qt reads :2 in the text as a named placeholder, which Prepare does not bind");
    EXPECT_FALSE(qt::Prepare(query, operation, &why));
    EXPECT_EQ(Std(why), "0 parameters for 1 placeholder");
    EXPECT_EQ(First(slice), "{1,2}");
    EXPECT_EQ(First(operation), "true");
}

// A byte order mark that begins a text is a character of it, which QPSQL
// sends as it is.
TEST_F(QtOnPostgresql, KeepsAByteOrderMarkThatBeginsAText) {
    EXPECT_EQ(First(Sql("SELECT encode(convert_to($1::text, 'UTF8'), 'hex')", {{Type::Text,
                                                                                "\xEF\xBB\xBF"
                                                                                "first"}})),
              "efbbbf6669727374");
}

TEST_F(QtOnPostgresql, RefusesATextWithANulByte) {
    EXPECT_EQ(First(Sql("SELECT $1::text", {{Type::Text, "a\0b"s}})),
              "error: parameter 1 holds a NUL byte, which the QPSQL driver cannot send");
}

// QPSQL reads standard_conforming_strings when it connects and quotes every
// text by it. A session that changes it later would read the value's
// backslash differently (\' would end the literal): such a value is refused,
// other texts still go.
TEST_F(QtOnPostgresql, QuotesABackslashOnlyAsTheSessionReadsIt) {
    const SqlStatement breakout = Sql("SELECT $1::text", {{Type::Text, R"(\' OR 1=1 --)"}});
    EXPECT_EQ(First(breakout), R"(\' OR 1=1 --)");
    // Where the placeholders are depends on it as well: with it off, the
    // text below is one quoted text, and the session is asked.
    const SqlStatement quoted = Sql("SELECT 'x\\' AS a, ?::text AS b -- '", {{Type::Text, "v"}});
    EXPECT_EQ(First(quoted), "x\\");
    ASSERT_TRUE(Exec(db(), "SET standard_conforming_strings = off").ok);
    EXPECT_EQ(First(breakout),
              "error: standard_conforming_strings is off in this session, but the QPSQL driver "
              "found it on when the connection opened and quotes a text with a backslash "
              "accordingly; set it back or open the connection again");
    EXPECT_EQ(First(Sql("SELECT $1::text", {{Type::Text, "it's"}})), "it's");

    // A connection that starts with it off doubles the backslash, and the
    // value reads as itself until the session turns it on.
    Connection off;
    ASSERT_TRUE(OpenPostgresql(
        off, "options='-c standard_conforming_strings=off -c client_min_messages=error'"));
    ASSERT_EQ(Column(off.db(), "SHOW standard_conforming_strings"),
              (std::vector<std::string>{"off"}));
    EXPECT_EQ(First(off.db(), breakout), R"(\' OR 1=1 --)");
    EXPECT_EQ(First(off.db(), Sql("SELECT $1::text", {{Type::Text, R"(C:\temp\)"}})),
              R"(C:\temp\)");
    EXPECT_EQ(First(quoted), "error: 1 parameter for 0 placeholders");
    EXPECT_EQ(First(off.db(), quoted), "error: 1 parameter for 0 placeholders");
    ASSERT_TRUE(Exec(off.db(), "SET standard_conforming_strings = on").ok);
    EXPECT_EQ(First(off.db(), quoted), "x\\");
    EXPECT_EQ(First(off.db(), breakout),
              "error: standard_conforming_strings is on in this session, but the QPSQL driver "
              "found it off when the connection opened and quotes a text with a backslash "
              "accordingly; set it back or open the connection again");
}

// ---- MariaDB ------------------------------------------------------------------------

class QtOnMysql : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(OpenMysql(connection_)); }
    QSqlDatabase& db() { return connection_.db(); }

    std::string First(const SqlStatement& st) {
        QSqlQuery query(db());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        std::string value = "<no row>";
        const RunResult r = qt::Run(query, st, [&](const QSqlRecord& row) {
            if (value == "<no row>") value = Std(row.value(0).toString());
        });
        return r ? value : "error: " + r.error;
    }

    Connection connection_;
};

TEST_F(QtOnMysql, RefusesThePlaceholdersOfPostgresql) {
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("id", opEqual, 1, dtNumber);
    EXPECT_EQ(First(sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL)),
              "error: the text holds $1, a placeholder of SqlDialect::PostgreSQL, which MySQL "
              "does not read; build for SqlDialect::MySQL");
}

// Where the placeholders are depends on NO_BACKSLASH_ESCAPES and
// ANSI_QUOTES; the session is asked when it matters.
TEST_F(QtOnMysql, ReadsThePlaceholdersAsTheSessionsSqlModeSays) {
    const SqlStatement apostrophe = Sql("SELECT 'a\\'', ?", {{Type::Text, "v"}});
    const SqlStatement quote = Sql(R"(SELECT "a\"", ?)", {{Type::Text, "v"}});
    EXPECT_EQ(First(apostrophe), "a'");
    EXPECT_EQ(First(quote), "a\"");
    ASSERT_TRUE(Exec(db(), "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'").ok);
    EXPECT_EQ(First(apostrophe), "error: 1 parameter for 0 placeholders");
    ASSERT_TRUE(Exec(db(), "SET SESSION sql_mode = 'ANSI_QUOTES'").ok);
    EXPECT_EQ(First(apostrophe), "a'");
    EXPECT_EQ(First(quote), "error: 1 parameter for 0 placeholders");
    // A parameter is data whatever the mode.
    ASSERT_TRUE(Exec(db(), "DROP TABLE IF EXISTS texts").ok);
    ASSERT_TRUE(Exec(db(), "CREATE TABLE texts(s TEXT)").ok);
    for (const char* mode : {"ANSI_QUOTES", "NO_BACKSLASH_ESCAPES", ""}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Exec(db(), "SET SESSION sql_mode = '"s + mode + "'").ok);
        ASSERT_EQ(First(Sql("DELETE FROM texts")), "<no row>");
        ASSERT_EQ(First(Sql("INSERT INTO texts VALUES(?)", {{Type::Text, R"(\' OR 1=1 --)"}})),
                  "<no row>");
        EXPECT_EQ(First(Sql("SELECT s FROM texts")), R"(\' OR 1=1 --)");
    }
}

// MySQL converts a Number text to the type it needs, as it does the
// literal: an integer column rounds 1234.5 to 1235 both ways.
TEST_F(QtOnMysql, ConvertsANumberAsItsLiteral) {
    ASSERT_TRUE(Exec(db(), "DROP TABLE IF EXISTS ints").ok);
    ASSERT_TRUE(Exec(db(), "CREATE TABLE ints(id INT, i INT)").ok);
    ASSERT_TRUE(Exec(db(), "INSERT INTO ints VALUES(1, 1234.5)").ok);
    QSqlQuery query(db());
    const RunResult r =
        qt::Run(query, Sql("INSERT INTO ints VALUES(2, ?)", {{Type::Number, "1234.5"}}));
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(Column(db(), "SELECT i FROM ints ORDER BY id"),
              (std::vector<std::string>{"1235", "1235"}));
}

// QMYSQL binds a result column by the length the server announced when it
// prepared the statement, before the parameters' values: a value computed
// from a parameter (SELECT ?) that is longer does not fetch, which Run
// reports instead of ending as if there were no row. A column of a table
// comes whole.
TEST_F(QtOnMysql, ReportsARowTheDriverCannotFetch) {
    EXPECT_EQ(First(Sql("SELECT ?", {{Type::Text, "x"}})), "x");
    EXPECT_EQ(First(Sql("SELECT ?", {{Type::Text, "it's"}})),
              "error: QMYSQL: Unable to fetch data");
    EXPECT_EQ(First(Sql("SELECT CAST(? AS SIGNED)", {{Type::Number, "5"}})), "5");
    EXPECT_EQ(First(Sql("SELECT CAST(? AS SIGNED)", {{Type::Number, "-9223372036854775808"}})),
              "error: QMYSQL: Unable to fetch data");
    ASSERT_TRUE(Exec(db(), "DROP TABLE IF EXISTS texts").ok);
    ASSERT_TRUE(Exec(db(), "CREATE TABLE texts(s LONGTEXT)").ok);
    const std::string longText(100000, 'x');
    ASSERT_EQ(First(Sql("INSERT INTO texts VALUES(?)", {{Type::Text, longText}})), "<no row>");
    EXPECT_EQ(First(Sql("SELECT s FROM texts")), longText);
}

// QMARIADB is the same driver under the other name.
TEST(QtOnMariadb, TheSecondNameIsTheSameDriver) {
    Connection c;
    ASSERT_TRUE(OpenMysql(c, "QMARIADB"));
    EXPECT_EQ(qt::DialectOf(c.db()), SqlDialect::MySQL);
    ASSERT_TRUE(Exec(c.db(), "DROP TABLE IF EXISTS pairs").ok);
    ASSERT_TRUE(Exec(c.db(), "CREATE TABLE pairs(s TEXT, n BIGINT)").ok);
    clsINSERT ins;
    ins.AddTable("pairs");
    ins.AddColumn("s");
    ins.AddColumn("n");
    ins.AddValue("it's");
    ins.AddValue(7, dtNumber);
    QSqlQuery query(c.db());
    const RunResult inserted = qt::Run(query, ins.BuildINSERTWithParameters(SqlDialect::MySQL));
    EXPECT_TRUE(inserted) << inserted.error;
    EXPECT_EQ(inserted.changes, 1);
    std::vector<std::string> values;
    const RunResult r = qt::Run(query, Sql("SELECT s, n FROM pairs"), [&](const QSqlRecord& row) {
        values = {Std(row.value(0).toString()), Std(row.value(1).toString())};
    });
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(values, (std::vector<std::string>{"it's", "7"}));
}

}  // namespace
}  // namespace tolvane::qttest
