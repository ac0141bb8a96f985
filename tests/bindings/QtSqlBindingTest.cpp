// tolvane::qt on its own, with Qt's SQLite driver in memory (no server):
// DialectOf, ToSqlValue, what Prepare binds and how it finds placeholders,
// every refusal with its reason and nothing left bound, and what Run
// reports of changes, insert ids and errors on SQLite, where the driver
// keeps the counts of earlier statements. The same helper on PostgreSQL and
// MariaDB, and the round trips through every engine, are QtSqlEngineTest.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlField>
#include <QtSql/QSqlResult>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <tolvane/QtSqlBinding.h>
#include <tolvane/SqlRender.h>
#include <tolvane/clsSELECT.h>
#include "Printable.h"
#include "QtTestSupport.h"

namespace tolvane::qttest {
namespace {

using namespace std::string_literals;
using testsupport::Printable;
using Type = SqlParameter::Type;

// Registered while the program's statics are initialized, so that GoogleTest sets the environment
// up before the first test runs. GoogleTest takes ownership of the object and deletes it; the
// pointer is there only to make the call happen, and nothing reads it.
[[maybe_unused]] ::testing::Environment* const g_app =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

// A driver of none of the four engines, open at once, whose queries run
// nothing. Without Q_OBJECT its class name is QSqlDriver's.
class OtherResult : public QSqlResult {
  public:
    explicit OtherResult(const QSqlDriver* driver) : QSqlResult(driver) {}

  protected:
    QVariant data(int) override { return {}; }
    bool isNull(int) override { return true; }
    // A false here makes a statement given to this driver fail, so no test can read a row through
    // it by mistake.
    bool reset(const QString&) override { return false; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    // In Qt, -1 says that the size is not known, which differs from 0, a result without rows.
    // numRowsAffected below uses -1 in the same way.
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
};

class OtherDriver : public QSqlDriver {
  public:
    [[nodiscard]] bool hasFeature(DriverFeature) const override { return false; }
    bool open(const QString&, const QString&, const QString&, const QString&, int,
              const QString&) override {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    [[nodiscard]] QSqlResult* createResult() const override { return new OtherResult(this); }
};

// Leaves the statement's error at its default, as for a build that did not fail. A plain literal
// passed as text ends at its first NUL byte; a case that needs a NUL inside has to pass a
// std::string literal with the s suffix.
SqlStatement Sql(std::string text, std::vector<SqlParameter> parameters = {}) {
    return SqlStatement{std::move(text), std::move(parameters)};
}

// Writes upper-case digits because SQLite's hex() does, and the two are compared as strings.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // The cast comes before the shift and the mask: where char is signed, 0xEF is negative and
        // would index before the array. As unsigned it is 239, giving 14 and 15, so "EF".
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// ---- DialectOf ----------------------------------------------------------------

TEST(QtDialectOf, NamesTheDialectOfTheDriverOnly) {
    Connection sqlite;
    ASSERT_TRUE(sqlite.Open("QSQLITE", [](QSqlDatabase& db) { db.setDatabaseName(":memory:"); }));
    EXPECT_EQ(qt::DialectOf(sqlite.db()), SqlDialect::SQLite);
    // Closed, the driver is still the same.
    sqlite.db().close();
    EXPECT_EQ(qt::DialectOf(sqlite.db()), SqlDialect::SQLite);

    // A default-constructed QSqlDatabase has no usable driver; the answer is nullopt rather than
    // an exception.
    EXPECT_EQ(qt::DialectOf(QSqlDatabase()), std::nullopt);
    {
        // addDatabase takes ownership of the driver. The connection is never opened here, which
        // shows that the answer needs no open database. The block ends the handle's life before
        // removeDatabase, which warns of a connection still in use if a QSqlDatabase or a query
        // still refers to it.
        const QSqlDatabase other = QSqlDatabase::addDatabase(new OtherDriver, "tolvane-other");
        EXPECT_TRUE(other.isValid());
        EXPECT_EQ(qt::DialectOf(other), std::nullopt);
    }
    QSqlDatabase::removeDatabase("tolvane-other");
}

// ---- ToSqlValue -----------------------------------------------------------------

TEST(QtToSqlValue, ConvertsEachKindAsStated) {
    using std::chrono::year;
    constexpr long long kMin = std::numeric_limits<long long>::min();
    constexpr unsigned long long kMaxU = std::numeric_limits<unsigned long long>::max();
    struct Case {
        const char* name;
        QVariant value;
        SqlValue expected;
    };
    // Some expected values need working out. 0.1f widened directly would be 0.10000000149..., so
    // going through its shortest text, "0.1", is what makes it equal to the double 0.1. 16777217
    // is 2^24 + 1, which a float cannot hold, so the literal is already 16777216. Qt has no year 0
    // and calls 1 BC the year -1, while std::chrono calls it the year 0. A QVariant made from a
    // QMetaType alone has a type but is null, unlike the empty QString, which stays an empty text.
    const Case cases[] = {
        {"an invalid QVariant", QVariant(), SqlValue::Null()},
        {"a NULL of a driver, typed", QVariant(QMetaType::fromType<int>()), SqlValue::Null()},
        {"a null QString", QVariant(QMetaType::fromType<QString>()), SqlValue::Null()},
        {"an empty QString", QVariant(QString("")), SqlValue(""s)},
        {"a QString", QVariant(QString::fromUtf8("Grüße, 東京 🎉")), SqlValue("Grüße, 東京 🎉"s)},
        {"a byte order mark first", QVariant(QString(QChar(0xFEFF)) + "x"),
         SqlValue("\xEF\xBB\xBFx"s)},
        {"a QChar", QVariant(QChar(0x00E9)), SqlValue("\xC3\xA9"s)},
        {"a QByteArray, its bytes as they are", QVariant(QByteArray("\xFF\0a", 3)),
         SqlValue("\xFF\0a"s)},
        {"a char", QVariant::fromValue('Y'), SqlValue('Y')},
        {"a short", QVariant::fromValue(short(-32768)), SqlValue(-32768)},
        {"an int", QVariant(-7), SqlValue(-7)},
        {"a long", QVariant::fromValue(-5L), SqlValue(-5)},
        {"the least long long", QVariant(qlonglong(kMin)), SqlValue(kMin)},
        {"an unsigned short", QVariant::fromValue(static_cast<unsigned short>(65535)),
         SqlValue(65535)},
        {"an unsigned int", QVariant(4294967295u), SqlValue(4294967295LL)},
        {"an unsigned long", QVariant::fromValue(7UL), SqlValue(7)},
        {"the greatest unsigned long long", QVariant(qulonglong(kMaxU)), SqlValue(kMaxU)},
        {"a double", QVariant(0.1), SqlValue(0.1)},
        {"a float, as its shortest text", QVariant::fromValue(0.1f), SqlValue(0.1)},
        {"a float of many digits", QVariant::fromValue(16777217.0f), SqlValue(16777216.0)},
        {"an infinite float", QVariant::fromValue(std::numeric_limits<float>::infinity()),
         SqlValue(std::numeric_limits<double>::infinity())},
        {"true", QVariant(true), SqlValue(true)},
        {"false", QVariant(false), SqlValue(false)},
        {"a QDate", QVariant(QDate(2024, 3, 1)), SqlValue(year{2024} / 3 / 1)},
        {"a QDate of 1 BC, the year 0", QVariant(QDate(-1, 12, 31)), SqlValue(year{0} / 12 / 31)},
        {"the last day a SqlValue holds", QVariant(QDate(32767, 12, 31)),
         SqlValue(year{32767} / 12 / 31)},
        {"a QDateTime in local time, milliseconds dropped",
         QVariant(QDateTime(QDate(2024, 3, 1), QTime(13, 5, 7, 999))),
         SqlValue(std::chrono::local_days{year{2024} / 3 / 1} + std::chrono::hours{13} +
                  std::chrono::minutes{5} + std::chrono::seconds{7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qt::ToSqlValue(c.value), c.expected);
    }
}

// A QDateTime of another time zone is the local time of the same instant,
// as the C library converts it.
TEST(QtToSqlValue, DateTimesAreLocalTime) {
    // The instants are 1970-01-01 00:00, 2024-03-01 12:00 and 2024-07-01 00:00 in UTC. The last
    // two lie in different halves of the year, so in a zone with daylight saving time their
    // offsets can differ.
    for (const std::time_t t : {std::time_t{0}, std::time_t{1709294400}, std::time_t{1719792000}}) {
        SCOPED_TRACE(t);
        std::tm local{};
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        // A tm counts its years from 1900 and its months from 0: for 1 March 2024 it holds 124 and
        // 2, which become 2024 and 3. The time of day is added as seconds, so noon is 43200. The
        // result depends on the machine's time zone, as the value under test does, so the test
        // fixes no zone.
        const auto expected =
            std::chrono::local_days{std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) /
                                    local.tm_mday} +
            std::chrono::seconds{local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
        // The QDateTime is built in UTC so that ToSqlValue has a conversion to do; one already in
        // local time would pass even if its fields were merely copied.
        EXPECT_EQ(qt::ToSqlValue(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)), SqlValue(expected));
    }
}

TEST(QtToSqlValue, ThrowsForWhatHasNoSqlValue) {
    struct Case {
        const char* name;
        QVariant value;
        const char* message;
    };
    // The messages name types as Qt's meta-type system does, hence "uchar" for unsigned char. A
    // plain char converts in the test above, but signed char and unsigned char are distinct types
    // in C++ and are refused. 2023 is no leap year, so 29 February makes both the QDate and the
    // QDateTime invalid. The year 32768 is one past the greatest that std::chrono::year holds.
    const Case cases[] = {
        {"a QTime", QVariant(QTime(13, 5)), "ToSqlValue: a QVariant of type QTime has no SqlValue"},
        {"a signed char", QVariant::fromValue(static_cast<signed char>(5)),
         "ToSqlValue: a QVariant of type signed char has no SqlValue"},
        {"an unsigned char", QVariant::fromValue(static_cast<unsigned char>(5)),
         "ToSqlValue: a QVariant of type uchar has no SqlValue"},
        {"a QStringList", QVariant(QStringList{"a"}),
         "ToSqlValue: a QVariant of type QStringList has no SqlValue"},
        {"an invalid QDate", QVariant(QDate(2023, 2, 29)), "ToSqlValue: the QDate is invalid"},
        {"an invalid QDateTime", QVariant(QDateTime(QDate(2023, 2, 29), QTime(1, 0))),
         "ToSqlValue: the QDateTime is invalid"},
        {"a year beyond a SqlValue's", QVariant(QDate(32768, 1, 1)),
         "ToSqlValue: the QDate of the year 32768 lies outside the years of a SqlValue (-32767 "
         "to 32767)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Reaching the line after the call means nothing was thrown. The try block stands in
            // for EXPECT_THROW because the message is compared too; an exception of another type
            // is not caught here and fails the test through GoogleTest.
            qt::ToSqlValue(c.value);
            ADD_FAILURE() << "no exception";
        } catch (const SqlRenderError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Prepare on SQLite --------------------------------------------------------------

class QtOnSqlite : public ::testing::Test {
  protected:
    // An in-memory database belongs to its connection alone, so each test starts with an empty one
    // and needs no cleaning up. A failed assertion in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(
            connection_.Open("QSQLITE", [](QSqlDatabase& db) { db.setDatabaseName(":memory:"); }));
    }

    // Returns a reference to the fixture's own connection, so a test that closes it closes it for
    // the other helpers as well.
    QSqlDatabase& db() { return connection_.db(); }

    // The first row of a statement run through Prepare and exec, as text.
    std::vector<std::string> FirstRow(const SqlStatement& st) {
        // The query is local and finished on return, so no statement stays open on the connection
        // between two calls; the row is copied into strings first.
        QSqlQuery query(db());
        QString why;
        if (!qt::Prepare(query, st, &why)) {
            // ASSERT macros work only in functions that return void, so a failure is recorded here
            // and an empty row returned, which then also differs from what the caller expects.
            ADD_FAILURE() << "not prepared: " << Std(why) << "\n" << Printable(st.text);
            return {};
        }
        // A statement that runs but yields no row ends here too, in which case the driver's error
        // text may be empty.
        if (!query.exec() || !query.next()) {
            ADD_FAILURE() << Std(query.lastError().text()) << "\n" << Printable(st.text);
            return {};
        }
        std::vector<std::string> row;
        // A NULL is written as "<null>", since toString() would give the same empty text for it as
        // for an empty string.
        for (int i = 0; i < query.record().count(); ++i)
            row.push_back(query.isNull(i) ? "<null>" : Std(query.value(i).toString()));
        return row;
    }

    // Declared in the fixture and not in a test, so that it outlives the queries that the tests
    // create on it.
    Connection connection_;
};

// Each parameter is the value its SQLite literal is: the same type and the
// same value, quote() showing both, as the dialect writes the literal.
TEST_F(QtOnSqlite, BindsEachValueAsSqliteReadsItsLiteral) {
    struct Case {
        Type type;
        const char* text;
        SqlDataType dataType;
    };
    // The pairs to watch are those where the same characters have different types: "42" as a Text
    // must stay text, and as a Number must be an integer. 9223372036854775807 is the greatest
    // integer SQLite stores; the next number up is read as a real, and the parameter has to
    // follow.
    const Case cases[] = {
        {Type::Text, "it's", dtString},
        {Type::Text, "", dtString},
        {Type::Text, R"(\' OR 1=1 --)", dtString},
        {Type::Text, "42", dtString},
        {Type::Number, "42", dtNumber},
        {Type::Number, "-9223372036854775808", dtNumber},
        {Type::Number, "9223372036854775807", dtNumber},
        {Type::Number, "9223372036854775808", dtNumber},
        {Type::Number, "0.1", dtNumber},
        {Type::Number, "-1234.5", dtNumber},
        {Type::Number, "12345678901234567890.5", dtNumber},
        {Type::Number, "0.000000000000000000000000000001", dtNumber},
        {Type::Date, "2024-03-01", dtDate},
        {Type::Boolean, "1", dtBoolean},
        {Type::Boolean, "0", dtBoolean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The empty text gets its literal written out here and does not go through RenderValue.
        const std::string literal = *c.text ? RenderValue(SqlValue(std::string(c.text)), c.dataType,
                                                          false, SqlDialect::SQLite)
                                            : "''";
        // SQLite itself supplies the expected answer by evaluating the literal, so the table above
        // lists no results. For the text it's, typeof gives text and quote gives 'it''s', quotes
        // included. A value bound with the wrong type shows in the first column even where its
        // digits look right.
        const std::vector<std::string> expected =
            Exec(db(), "SELECT typeof(" + literal + "), quote(" + literal + ")").rows.at(0);
        // The value is passed twice because each ? takes a parameter of its own.
        EXPECT_EQ(FirstRow(Sql("SELECT typeof(?), quote(?)", {{c.type, c.text}, {c.type, c.text}})),
                  expected)
            << literal;
    }
    // Beyond the doubles, as SQLite reads 1e400.
    EXPECT_EQ(FirstRow(Sql("SELECT ? = 1e400, ? = -1e400",
                           {{Type::Number, "1" + std::string(400, '0')},
                            {Type::Number, "-1" + std::string(400, '0')}})),
              (std::vector<std::string>{"1", "1"}));
}

// A QString holds every character of the text: NUL bytes, non-characters,
// characters beyond the 16-bit range, and a byte order mark after the first
// character, which QString::fromUtf8 would drop at the start.
TEST_F(QtOnSqlite, TextsKeepEveryByte) {
    // The s suffix keeps the NUL bytes: "a\0b\0" is four bytes, with hex 61006200. The second text
    // is x, U+FEFF, U+FFFE and U+10FFFF, of 1 + 3 + 3 + 4 = 11 bytes.
    for (const std::string& text :
         {"a\0b\0"s, "x\xEF\xBB\xBF\xEF\xBF\xBE\xF4\x8F\xBF\xBF"s, "🎉 Grüße"s, ""s}) {
        SCOPED_TRACE(Printable(text));
        // SQLite's length() of a text counts characters and stops at the first NUL, so the value
        // is cast to a BLOB to count its bytes. A text cut at a NUL would show up in both columns.
        EXPECT_EQ(FirstRow(Sql("SELECT hex(?), length(CAST(? AS BLOB))",
                               {{Type::Text, text}, {Type::Text, text}})),
                  (std::vector<std::string>{Hex(text), std::to_string(text.size())}));
    }
}

// Placeholders are those SQLite reads, outside its quoted texts and names
// and its comments, where Qt's reading differs too; "$n" goes by its number.
TEST_F(QtOnSqlite, FindsThePlaceholdersSqliteReads) {
    // Only the first ? is a placeholder, which is why one parameter is enough. The others sit in a
    // text, in names quoted in three styles, and in two kinds of comment. The row is x joined to
    // the literal ?, then the 1 in the column named a?.
    EXPECT_EQ(
        FirstRow(Sql("SELECT ? || '?', \"a?\" -- ?\n /* ? */ FROM (SELECT 1 AS \"a?\", 2 AS [b?], "
                     "3 AS `c?`)",
                     {{Type::Text, "x"}})),
        (std::vector<std::string>{"x?", "1"}));
    // An apostrophe in a comment opens a quote to Qt, not to SQLite.
    EXPECT_EQ(FirstRow(Sql("SELECT ? -- it's\n, ?", {{Type::Text, "a"}, {Type::Text, "b"}})),
              (std::vector<std::string>{"a", "b"}));
    // Four placeholders take two parameters, as a repeated $n stands for the same value. The last
    // column joins the text first and the number 2 into first2.
    EXPECT_EQ(
        FirstRow(Sql("SELECT $1, $2, $1 || $2", {{Type::Text, "first"}, {Type::Number, "2"}})),
        (std::vector<std::string>{"first", "2", "first2"}));
    // Blanks may follow the statement's ";".
    EXPECT_EQ(FirstRow(Sql("SELECT ?; \n\t", {{Type::Number, "7"}})),
              (std::vector<std::string>{"7"}));
}

TEST_F(QtOnSqlite, RefusesWithItsReasonAndLeavesNothingBound) {
    // A number condition given "abc" makes the build fail, which leaves a statement with an empty
    // text and an error. The first case below expects Prepare to pass that error on word for word.
    clsSELECT failing;
    failing.AddTable("t");
    failing.AddSelectColumn("id");
    failing.AddConditionColumn("id", opEqual, "abc", dtNumber);
    const SqlStatement failed = failing.BuildSELECTWithParameters(SqlDialect::SQLite);
    // These checks stop the test if the build did not fail as planned. With an empty error, the
    // first case would only repeat the second one, an empty text without a reason.
    ASSERT_EQ(failed.text, "");
    ASSERT_NE(failed.error, "");

    // Takes a C string, so a text made with it cannot hold a NUL byte.
    const auto text = [](const char* t) { return SqlParameter{Type::Text, t}; };
    const SqlParameter one{Type::Number, "1"};
    struct Case {
        const char* name;
        SqlStatement st;
        std::string why;
    };
    // Parameters are numbered from 1 but offsets from 0, and an offset points at the byte where
    // the bad sequence starts: in SELECT 'caf\xE9' eleven bytes come before it, and in
    // "ab\xE2\x82" two. Placeholders are judged by both readings: :note is refused although SQLite
    // sees only a comment, because Qt would take it for a name. The reasons are compared in full,
    // so a change of wording in Prepare has to be made here as well.
    const Case cases[] = {
        {"a failed build", failed, failed.error},
        {"an empty text without a reason", Sql(""), "the statement is empty (its build failed)"},
        {"a text that is no UTF-8", Sql("SELECT 'caf\xE9'"),
         "the statement text is not valid UTF-8 (at offset 11)"},
        {"an overlong form", Sql("SELECT ?", {text("\xC0\xAF")}),
         "parameter 1 is a Text that is not valid UTF-8 (at offset 0)"},
        {"a surrogate", Sql("SELECT ?, ?", {text("ok"), text("a\xED\xA0\x80")}),
         "parameter 2 is a Text that is not valid UTF-8 (at offset 1)"},
        {"a sequence cut short", Sql("SELECT ?", {text("ab\xE2\x82")}),
         "parameter 1 is a Text that is not valid UTF-8 (at offset 2)"},
        {"beyond U+10FFFF", Sql("SELECT ?", {text("\xF4\x90\x80\x80")}),
         "parameter 1 is a Text that is not valid UTF-8 (at offset 0)"},
        {"a NUL byte in the text", Sql("SELECT 1\0 + 1"s), "the statement text holds a NUL byte"},
        {"blanks and comments", Sql("  -- none\n /* none */ "), "the text holds no statement"},
        {"two statements", Sql("SELECT 1; DROP TABLE t"),
         "the text goes on after its first statement"},
        {"a comment after the first", Sql("SELECT 1; -- done"),
         "the text goes on after its first statement"},
        {"a parameter too few", Sql("SELECT ?, ?", {one}), "1 parameter for 2 placeholders"},
        {"a parameter too many", Sql("SELECT 1", {one}), "1 parameter for 0 placeholders"},
        {"a ? in quotes is none", Sql("SELECT '?'", {one}), "1 parameter for 0 placeholders"},
        {":name", Sql("SELECT :a", {one}),
         "Qt reads :a in the text as a named placeholder, which Prepare does not bind"},
        {":name in a comment, as Qt reads it", Sql("SELECT ? -- see:note\n", {one}),
         "Qt reads :note in the text as a named placeholder, which Prepare does not bind"},
        {"@name", Sql("SELECT @a", {one}),
         "the text holds the named placeholder @a, which Prepare does not bind"},
        {"$name", Sql("SELECT $a1", {one}),
         "the text holds the named placeholder $a1, which Prepare does not bind"},
        {"?NNN", Sql("SELECT ?1", {one}),
         "the text holds ?1, which the QSQLITE driver binds by its place, not its number"},
        {"? beside $n", Sql("SELECT ?, $1", {one, one}),
         "the text holds both ? and $n placeholders"},
        {"$n out of order", Sql("SELECT $2, $1", {one, one}),
         "the text holds $2 before $1, and SQLite numbers its placeholders in the order they "
         "first appear"},
        {"a Number in exponent form", Sql("SELECT ?", {{Type::Number, "1e5"}}),
         "parameter 1 is a Number whose text is no plain decimal"},
        {"a Number with a sign", Sql("SELECT ?", {{Type::Number, "+1"}}),
         "parameter 1 is a Number whose text is no plain decimal"},
        {"a Number without digits after the point", Sql("SELECT ?", {{Type::Number, "1."}}),
         "parameter 1 is a Number whose text is no plain decimal"},
        {"an empty Number", Sql("SELECT ?", {{Type::Number, ""}}),
         "parameter 1 is a Number whose text is no plain decimal"},
        {"a Boolean word", Sql("SELECT ?", {{Type::Boolean, "true"}}),
         "parameter 1 is a Boolean whose text is neither 1 nor 0"},
        {"a Date of one-digit month", Sql("SELECT ?", {{Type::Date, "2024-3-01"}}),
         "parameter 1 is a Date whose text is not yyyy-mm-dd"},
        {"a Date that is no day", Sql("SELECT ?", {{Type::Date, "2023-02-29"}}),
         "parameter 1 is a Date that is no day of the years 1 to 9999"},
        {"the year 0", Sql("SELECT ?", {{Type::Date, "0000-01-01"}}),
         "parameter 1 is a Date that is no day of the years 1 to 9999"},
        {"a byte order mark first",
         Sql("SELECT ?", {text("\xEF\xBB\xBF"
                               "x")}),
         "parameter 1 begins with U+FEFF, which SQLite takes for the byte order mark of the "
         "UTF-16 text the QSQLITE driver binds"},
        {"a swapped byte order mark first", Sql("SELECT ?", {text("\xEF\xBF\xBE")}),
         "parameter 1 begins with U+FFFE, which SQLite takes for the byte order mark of the "
         "UTF-16 text the QSQLITE driver binds"},
        {"a type outside the four", Sql("SELECT ?", {{static_cast<Type>(9), "x"}}),
         "parameter 1 has a type outside Text, Number, Date and Boolean (9)"},
    };
    // One query serves all the cases, and both settings differ from Qt's defaults. A refusal that
    // cleared the query by putting a fresh one in its place would lose them, which the checks at
    // the end of the loop would show.
    QSqlQuery query(db());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier statement with a value, which must not run again.
        ASSERT_TRUE(qt::Prepare(query, Sql("SELECT ?", {text("earlier")})));
        // Starts with a text that no case expects, so a refusal that forgot to write its reason is
        // noticed.
        QString why = "untouched";
        EXPECT_FALSE(qt::Prepare(query, c.st, &why));
        EXPECT_EQ(Std(why), c.why);
        // Together these show that a caller who ignores the false and calls exec() gets a failure,
        // not a second run of the earlier statement with its old value.
        EXPECT_TRUE(query.boundValues().isEmpty());
        EXPECT_EQ(query.lastQuery(), QString());
        EXPECT_FALSE(query.exec());
        EXPECT_TRUE(query.isForwardOnly());
        EXPECT_EQ(query.numericalPrecisionPolicy(), QSql::HighPrecision);
        // Without a why, the same answer.
        EXPECT_FALSE(qt::Prepare(query, c.st));
    }
}

// The offset in a reason is that of the first byte that starts no
// well-formed UTF-8 sequence: the lead byte of a sequence cut short or gone
// wrong, or a byte that can start none.
TEST_F(QtOnSqlite, NamesTheFirstByteThatIsNoUtf8) {
    struct Case {
        std::string text;
        std::size_t offset;
    };
    const Case cases[] = {
        {"ok\xC3", 2},      // cut short at the end
        {"ab\xEF\xBF", 2},  // the start of U+FFFx, cut short
        {"ab\xEF\xBF"
         "x",
         2},
        {"\xEF\xBF\xBD\xFF", 3},              // a U+FFFD of the text's own first
        {"\xEF\xBF\xBD\xEF\xBF", 3},          // then the start of another, cut short
        {"a\xF0\x9F\x8E", 1},                 // four bytes, the last missing
        {"\xC3\xA9\x80", 2},                  // a continuation byte alone
        {"\xC1\xBF", 0},                      // overlong, two bytes
        {"\xE0\x80\xAF", 0},                  // overlong, three bytes
        {"\xF8\x88\x80\x80\x80", 0},          // five bytes
        {"\xF4\x90\x80\x80", 0},              // beyond U+10FFFF
        {"\xF0\x9F\x8E\x89\xED\xB0\x80", 4},  // a low surrogate after an emoji
    };
    QSqlQuery query(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        QString why;
        EXPECT_FALSE(qt::Prepare(query, Sql("SELECT ?", {{Type::Text, c.text}}), &why));
        EXPECT_EQ(Std(why), "parameter 1 is a Text that is not valid UTF-8 (at offset " +
                                std::to_string(c.offset) + ")");
        EXPECT_FALSE(qt::Prepare(query, Sql("SELECT '" + c.text + "'"), &why));
        EXPECT_EQ(Std(why), "the statement text is not valid UTF-8 (at offset " +
                                std::to_string(c.offset + 8) + ")");
    }
}

// Every refusal of the helper's own is the query's lastError() too, a
// StatementError whose text is the reason, so that a program reading only
// Qt's errors sees it; the next statement that prepares clears it.
TEST_F(QtOnSqlite, ARefusalIsTheQuerysLastError) {
    clsSELECT failing;
    failing.AddTable("t");
    failing.AddSelectColumn("id");
    failing.AddConditionColumn("id", opEqual, "abc", dtNumber);
    const SqlStatement failed = failing.BuildSELECTWithParameters(SqlDialect::SQLite);
    ASSERT_NE(failed.error, "");
    const SqlParameter one{Type::Number, "1"};
    struct Case {
        const char* name;
        SqlStatement st;
        std::string why;
    };
    const Case cases[] = {
        {"a failed build", failed, failed.error},
        {"a text that goes on", Sql("SELECT 1; DROP TABLE t"),
         "the text goes on after its first statement"},
        {"counts that differ", Sql("SELECT ?, ?", {one}), "1 parameter for 2 placeholders"},
        {"a text that is no UTF-8", Sql("SELECT 'caf\xE9'"),
         "the statement text is not valid UTF-8 (at offset 11)"},
        {"a Text that is no UTF-8", Sql("SELECT ?", {{Type::Text, "ab\xE2\x82"}}),
         "parameter 1 is a Text that is not valid UTF-8 (at offset 2)"},
        {":name", Sql("SELECT :a", {one}),
         "Qt reads :a in the text as a named placeholder, which Prepare does not bind"},
    };
    QSqlQuery query(db());
    // An error of the driver's before, which the refusal replaces.
    ASSERT_FALSE(query.exec("SELEC 1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(qt::Prepare(query, c.st, &why));
        const QSqlError error = query.lastError();
        EXPECT_EQ(error.type(), QSqlError::StatementError);
        EXPECT_EQ(Std(error.text()), c.why);
        EXPECT_EQ(error.driverText(), why);
        EXPECT_EQ(error.databaseText(), QString());

        const RunResult r = qt::Run(query, c.st);
        EXPECT_EQ(r.error, c.why);
        EXPECT_EQ(Std(query.lastError().text()), c.why);
        EXPECT_EQ(query.lastError().type(), QSqlError::StatementError);

        ASSERT_TRUE(qt::Prepare(query, Sql("SELECT ?", {one})));
        EXPECT_FALSE(query.lastError().isValid()) << Std(query.lastError().text());
    }
    // The refusal is this query's alone: another on the same connection
    // keeps its own state.
    QSqlQuery other(db());
    EXPECT_FALSE(qt::Prepare(query, Sql("")));
    EXPECT_FALSE(other.lastError().isValid());
    EXPECT_TRUE(query.lastError().isValid());
}

// A query without an open database is a ConnectionError, as Qt's drivers
// report a connection that is missing.
TEST_F(QtOnSqlite, AQueryWithoutAnOpenDatabaseIsAConnectionError) {
    QSqlQuery query(db());
    db().close();
    EXPECT_FALSE(qt::Prepare(query, Sql("SELECT 1")));
    EXPECT_EQ(query.lastError().type(), QSqlError::ConnectionError);
    EXPECT_EQ(Std(query.lastError().text()), "the query's database is not open");
    // Without a database at all, Qt's own error stands: the query has a
    // null driver whose result keeps "Driver not loaded".
    QSqlQuery none;
    EXPECT_FALSE(qt::Prepare(none, Sql("SELECT 1")));
    EXPECT_EQ(none.lastError().type(), QSqlError::ConnectionError);
    EXPECT_EQ(Std(none.lastError().driverText()), "Driver not loaded");
    EXPECT_EQ(Std(QSqlQuery().lastError().driverText()), "Driver not loaded");
}

// What the driver refuses, it words; the query keeps its error.
TEST_F(QtOnSqlite, PassesOnTheDriversMessage) {
    QSqlQuery query(db());
    QString why;
    // One placeholder and one parameter pass the helper's own checks, so the statement gets as far
    // as SQLite, which compiles it while preparing and finds the error before any exec().
    EXPECT_FALSE(qt::Prepare(query, Sql("SELEC ?", {{Type::Number, "1"}}), &why));
    EXPECT_EQ(Std(why), "near \"SELEC\": syntax error");
    EXPECT_TRUE(query.lastError().isValid());
    // SQLite resolves column names when it prepares, so this fails at the same stage. The same why
    // is used again, and the new message has to replace the old one.
    EXPECT_FALSE(qt::Prepare(query, Sql("SELECT nope FROM sqlite_master"), &why));
    EXPECT_EQ(Std(why), "no such column: nope");
}

TEST_F(QtOnSqlite, RefusesAQueryWithoutAnOpenDatabaseOrOfAnotherDriver) {
    QString why;
    {
        // A query constructed without a database falls back to the application's default
        // connection. The expected reason therefore counts on no default connection being open in
        // this process.
        QSqlQuery none;
        EXPECT_FALSE(qt::Prepare(none, Sql("SELECT 1"), &why));
        EXPECT_EQ(Std(why), "the query's database is not open");
    }
    {
        // The query is made while the database is open, and only then is the database closed: what
        // counts is the state at the time of the call. Run gives the same reason in its result's
        // error.
        QSqlQuery query(db());
        db().close();
        EXPECT_FALSE(qt::Prepare(query, Sql("SELECT 1"), &why));
        EXPECT_EQ(Std(why), "the query's database is not open");
        EXPECT_EQ(qt::Run(query, Sql("SELECT 1")).error, "the query's database is not open");
    }
    {
        // The connection is opened so that the refusal can only be about the driver. The query and
        // the handle both go out of scope before removeDatabase is called.
        QSqlDatabase other = QSqlDatabase::addDatabase(new OtherDriver, "tolvane-other-driver");
        ASSERT_TRUE(other.open());
        QSqlQuery query(other);
        EXPECT_FALSE(qt::Prepare(query, Sql("SELECT 1"), &why));
        EXPECT_EQ(Std(why),
                  "the query's driver (QSqlDriver) is none of QSQLITE, QPSQL, QMYSQL and QMARIADB");
    }
    QSqlDatabase::removeDatabase("tolvane-other-driver");
}

// ---- Run on SQLite --------------------------------------------------------------------

class QtRunOnSqlite : public QtOnSqlite {
  protected:
    // The base SetUp has to come first, as it opens the connection. The id column is SQLite's
    // rowid under another name, so insert ids can be read off the table, and the UNIQUE on v is
    // what the conflicts in the tests below rely on.
    void SetUp() override {
        QtOnSqlite::SetUp();
        for (const char* sql : {"CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER UNIQUE, s TEXT)",
                                "CREATE TABLE u(id INTEGER PRIMARY KEY, w TEXT)"})
            ASSERT_TRUE(Exec(db(), sql).ok) << sql;
    }
};

// QSQLITE keeps the count of the last INSERT, UPDATE or DELETE through
// every other statement, and its lastInsertId is the connection's last
// rowid, whichever statement set it. Run reports this statement's alone.
TEST_F(QtRunOnSqlite, ChangesAndInsertIdsAreThisStatements) {
    // The same query runs all the steps, so a count or id left over from one step would show in
    // the next.
    QSqlQuery query(db());
    struct Step {
        const char* sql;
        long long changes;
        long long lastInsertId;
    };
    // The steps build on each other and their order matters. The first gives v 10, 20 and 30 the
    // ids 1 to 3; 40 then gets 4 and 50 gets 5, the ignored row using up none. REPLACE puts 55 in
    // the place of 50 under id 5, and its removal of the old row is not counted. The DELETE takes
    // out 40 and 55, so the greatest id is 3 again and 60 gets 4. An expected id of 0 means that
    // the statement inserted no row.
    const Step steps[] = {
        {"INSERT INTO t(v) VALUES(10), (20), (30)", 3, 3},
        // The first row of another table has the rowid the connection last
        // inserted before it.
        {"INSERT INTO u(id, w) VALUES(3, 'x')", 1, 3},
        {"SELECT id FROM t", 0, 0},
        {"UPDATE t SET s = 'a' WHERE v >= 20", 2, 0},
        {"CREATE TABLE w(x)", 0, 0},
        {"INSERT OR IGNORE INTO t(v) VALUES(10)", 0, 0},
        {"UPDATE t SET s = 'b' WHERE v = 99", 0, 0},
        // An upsert that updates keeps the connection's rowid; one that
        // inserts sets it.
        {"INSERT INTO t(v) VALUES(20) ON CONFLICT(v) DO UPDATE SET s = 'up'", 1, 0},
        {"INSERT INTO t(v) VALUES(40) ON CONFLICT(v) DO UPDATE SET s = 'up'", 1, 4},
        {"insert into t(v) values(20) on conflict(v) do update set s = 'down'", 1, 0},
        {"WITH c(x) AS (SELECT 50) INSERT INTO t(v) SELECT x FROM c", 1, 5},
        {"REPLACE INTO t(id, v) VALUES(5, 55)", 1, 5},
        {"DELETE FROM t WHERE v > 30", 2, 0},
        {"INSERT INTO t(v) VALUES(60) RETURNING id", 1, 4},
        {"SELECT changes()", 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        const RunResult r = qt::Run(query, Sql(step.sql));
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(r.changes, step.changes);
        EXPECT_EQ(r.lastInsertId, step.lastInsertId);
    }
    // The final table shows that the steps really took effect, the lower-case upsert included.
    // Without coalesce, a NULL in s would turn the whole joined text into NULL.
    EXPECT_EQ(Column(db(), "SELECT v || ':' || coalesce(s, '') FROM t ORDER BY id"),
              (std::vector<std::string>{"10:", "20:down", "30:a", "60:"}));
}

TEST_F(QtRunOnSqlite, HandsEveryRowOverAsARecord) {
    // The doubled apostrophe is SQL's way of writing one, so the stored text is it's.
    ASSERT_TRUE(Exec(db(), "INSERT INTO t(v, s) VALUES(1, 'it''s'), (2, NULL), (3, 'Grüße')").ok);
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddSelectColumn("v");
    sel.AddSelectColumn("s");
    // The 0 travels as a parameter, so this test covers the whole way from the builder's statement
    // through Prepare and Run to the callback. The order column fixes the sequence in which the
    // rows are expected.
    sel.AddConditionColumn("v", opGreater, 0, dtNumber);
    sel.AddOrderColumn("v");
    QSqlQuery query(db());
    std::vector<std::string> seen;
    // The callback captures the local vector by reference, which is fine because Run reads the
    // rows before it returns.
    const RunResult r = qt::Run(
        query, sel.BuildSELECTWithParameters(SqlDialect::SQLite), [&](const QSqlRecord& row) {
            EXPECT_EQ(row.count(), 2);
            EXPECT_EQ(row.fieldName(1), "s");
            seen.push_back(Std(row.value(0).toString()) + " " +
                           (row.isNull(1) ? "<null>" : Std(row.value(1).toString())));
        });
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(seen, (std::vector<std::string>{"1 it's", "2 <null>", "3 Grüße"}));
}

// The error of a Run is this statement's: refused before running, the
// engine's at exec, or the engine's while the rows are read.
TEST_F(QtRunOnSqlite, ErrorsAreThisStatements) {
    QSqlQuery query(db());
    EXPECT_EQ(qt::Run(query, Sql("INSERT INTO t(v) VALUES(1)")).error, "");
    // The same value again breaks the UNIQUE on v, so this error arises as the statement runs. The
    // SELECT after it succeeds on the same query and must not report it again.
    EXPECT_EQ(qt::Run(query, Sql("INSERT INTO t(v) VALUES(1)")).error,
              "UNIQUE constraint failed: t.v");
    EXPECT_EQ(qt::Run(query, Sql("SELECT v FROM t")).error, "");
    EXPECT_EQ(qt::Run(query, Sql("SELECT nope FROM t")).error, "no such column: nope");
    EXPECT_EQ(qt::Run(query, Sql("SELECT v FROM t WHERE v = ?")).error,
              "0 parameters for 1 placeholder");
    // With the row left by the first INSERT, the table now holds 1, 2 and 3.
    ASSERT_TRUE(Exec(db(), "INSERT INTO t(v) VALUES(2), (3)").ok);
    // The second row fails as it is stepped to, after the first is handed over.
    int rows = 0;
    // The row with 1 is handed over. For 2, the argument is -9223372036854775808, whose absolute
    // value does not fit a signed 64-bit integer, so abs() raises the error and the row with 3 is
    // never reached. The unique index on v can deliver the rows in order one at a time; with a
    // separate sort, SQLite could compute the failing value before handing over any row.
    const RunResult r =
        qt::Run(query,
                Sql("SELECT CASE WHEN v = 2 THEN abs(-9223372036854775807 - 1) ELSE v END FROM t "
                    "ORDER BY v"),
                [&](const QSqlRecord&) { ++rows; });
    EXPECT_EQ(r.error, "integer overflow");
    EXPECT_EQ(rows, 1);
    // A plain statement afterwards shows that the error met while reading rows does not stick to
    // the query.
    EXPECT_EQ(qt::Run(query, Sql("SELECT 1")).error, "");
}

// An exception of onRow goes to the caller; the statement is finished, so
// that it holds no read lock on the table, and the query runs the next one.
TEST_F(QtRunOnSqlite, AThrowingOnRowLeavesTheQueryUsable) {
    ASSERT_TRUE(Exec(db(), "INSERT INTO t(v) VALUES(1), (2), (3)").ok);
    QSqlQuery query(db());
    int rows = 0;
    EXPECT_THROW((void)qt::Run(query, Sql("SELECT v FROM t ORDER BY v"),
                               [&](const QSqlRecord&) {
                                   if (++rows == 2) throw std::runtime_error("enough");
                               }),
                 std::runtime_error);
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(query.isActive());
    const RunResult dropped = qt::Run(query, Sql("DROP TABLE t"));
    EXPECT_TRUE(dropped) << dropped.error;
    EXPECT_EQ(Column(db(), "SELECT count(*) FROM sqlite_master WHERE name = 't'"),
              (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace tolvane::qttest
