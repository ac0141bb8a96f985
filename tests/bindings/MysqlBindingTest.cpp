// tolvane::mysql on its own: the MYSQL_BIND each parameter type gives, what
// is refused, and the reasons, CheckLiterals' among them. No server: a
// connection that never came up, and a statement of it, are enough for what
// BindTo and CheckLiterals check first.
#include <mysql.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include <tolvane/clsINSERT.h>
#include "Printable.h"

namespace tolvane {
namespace {

using namespace std::string_literals;
using testsupport::Printable;

// Ends the client library after the last test, so that a leak checker sees
// none of its buffers.
class ClientLibrary : public ::testing::Environment {
  public:
    void TearDown() override { mysql_library_end(); }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ClientLibrary);

// stmt_: a statement of a handle that never connected; it has no
// placeholders, and the client library refuses to bind it.
class MysqlBinding : public ::testing::Test {
  protected:
    void SetUp() override {
        conn_ = mysql_init(nullptr);
        ASSERT_NE(conn_, nullptr);
        stmt_ = mysql_stmt_init(conn_);
        ASSERT_NE(stmt_, nullptr);
    }
    void TearDown() override {
        if (stmt_) mysql_stmt_close(stmt_);
        if (conn_) mysql_close(conn_);
    }

    MYSQL* conn_ = nullptr;
    MYSQL_STMT* stmt_ = nullptr;
};

std::string BoundText(const MYSQL_BIND& bind) {
    return bind.length ? std::string(static_cast<const char*>(bind.buffer), *bind.length)
                       : "<no length>";
}

// A Number is a 64-bit integer when it is one, else an exact decimal while
// DECIMAL(65,30) holds it, else its text.
TEST_F(MysqlBinding, NumbersBindAsIntegerDecimalOrText) {
    struct Case {
        std::string text;
        enum_field_types type;
        bool isUnsigned = false;
    };
    const Case cases[] = {
        {"-42", MYSQL_TYPE_LONGLONG},
        {"0", MYSQL_TYPE_LONGLONG},
        {"9223372036854775807", MYSQL_TYPE_LONGLONG},
        {"-9223372036854775808", MYSQL_TYPE_LONGLONG},
        {"9223372036854775808", MYSQL_TYPE_LONGLONG, true},
        {"18446744073709551615", MYSQL_TYPE_LONGLONG, true},
        {"18446744073709551616", MYSQL_TYPE_NEWDECIMAL},
        {"-9223372036854775809", MYSQL_TYPE_NEWDECIMAL},
        {"1234.5", MYSQL_TYPE_NEWDECIMAL},
        {"-0.5", MYSQL_TYPE_NEWDECIMAL},
        {"0." + std::string(30, '1'), MYSQL_TYPE_NEWDECIMAL},
        {"0." + std::string(31, '1'), MYSQL_TYPE_STRING},
        {std::string(65, '9'), MYSQL_TYPE_NEWDECIMAL},
        {std::string(66, '9'), MYSQL_TYPE_STRING},
        {std::string(35, '9') + "." + std::string(30, '9'), MYSQL_TYPE_NEWDECIMAL},
        {std::string(36, '9') + "." + std::string(30, '9'), MYSQL_TYPE_STRING},
        // Leading zeros are no digits of the value.
        {"000" + std::string(64, '9') + ".5", MYSQL_TYPE_NEWDECIMAL},
        {"1" + std::string(100, '0'), MYSQL_TYPE_STRING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        mysql::Binding binding(std::vector<SqlParameter>{{SqlParameter::Type::Number, c.text}});
        ASSERT_EQ(binding.size(), 1u);
        const MYSQL_BIND& b = binding.binds()[0];
        EXPECT_EQ(b.buffer_type, c.type);
        EXPECT_EQ(static_cast<bool>(b.is_unsigned), c.isUnsigned);
        if (c.type == MYSQL_TYPE_LONGLONG)
            EXPECT_EQ(c.isUnsigned
                          ? std::to_string(*static_cast<const unsigned long long*>(b.buffer))
                          : std::to_string(*static_cast<const long long*>(b.buffer)),
                      c.text);
        else
            EXPECT_EQ(BoundText(b), c.text);
    }
}

TEST_F(MysqlBinding, TextsDatesAndBooleansBindAsTheirTypes) {
    using T = SqlParameter::Type;
    mysql::Binding binding(std::vector<SqlParameter>{{T::Text, "a\0b'"s},
                                                     {T::Text, ""},
                                                     {T::Date, "2024-02-29"},
                                                     {T::Boolean, "1"},
                                                     {T::Boolean, "0"}});
    ASSERT_EQ(binding.size(), 5u);
    const MYSQL_BIND* b = binding.binds();
    EXPECT_EQ(b[0].buffer_type, MYSQL_TYPE_STRING);
    EXPECT_EQ(BoundText(b[0]), "a\0b'"s);
    EXPECT_EQ(b[1].buffer_type, MYSQL_TYPE_STRING);
    EXPECT_EQ(BoundText(b[1]), "");
    EXPECT_EQ(b[2].buffer_type, MYSQL_TYPE_DATE);
    const auto* date = static_cast<const MYSQL_TIME*>(b[2].buffer);
    EXPECT_EQ(date->year, 2024u);
    EXPECT_EQ(date->month, 2u);
    EXPECT_EQ(date->day, 29u);
    EXPECT_EQ(date->hour + date->minute + date->second + date->second_part, 0u);
    EXPECT_EQ(date->time_type, MYSQL_TIMESTAMP_DATE);
    EXPECT_EQ(b[3].buffer_type, MYSQL_TYPE_TINY);
    EXPECT_EQ(*static_cast<const signed char*>(b[3].buffer), 1);
    EXPECT_EQ(b[4].buffer_type, MYSQL_TYPE_TINY);
    EXPECT_EQ(*static_cast<const signed char*>(b[4].buffer), 0);
    for (std::size_t i = 0; i < binding.size(); ++i)
        EXPECT_FALSE(b[i].is_null && *b[i].is_null) << i;

    EXPECT_EQ(mysql::Binding(std::vector<SqlParameter>{}).binds(), nullptr);
}

// A parameter whose text does not fit its type is refused, never thrown
// about: the Binding holds nothing to bind and says which parameter and why,
// and BindTo gives that reason without binding.
TEST_F(MysqlBinding, TextsThatDoNotFitTheirTypeAreRefused) {
    using T = SqlParameter::Type;
    const std::string notPlain = "is a Number whose text is no plain decimal";
    const std::string notIso = "is a Date whose text is not yyyy-mm-dd";
    const std::string noDay = "is a Date that is no day of the years 1 to 9999";
    const std::string notBoolean = "is a Boolean whose text is neither 1 nor 0";
    const std::pair<SqlParameter, std::string> bad[] = {
        {{T::Number, ""}, notPlain},
        {{T::Number, "-"}, notPlain},
        {{T::Number, "1e5"}, notPlain},
        {{T::Number, "+1"}, notPlain},
        {{T::Number, "1."}, notPlain},
        {{T::Number, ".5"}, notPlain},
        {{T::Number, "1,234"}, notPlain},
        {{T::Number, " 1"}, notPlain},
        {{T::Date, "2023-02-29"}, noDay},
        {{T::Date, "0000-01-01"}, noDay},
        {{T::Date, "10000-01-01"}, notIso},
        {{T::Date, "2024-3-01"}, notIso},
        {{T::Date, "03/01/2024"}, notIso},
        {{T::Date, "2024-03-01 10:00:00"}, notIso},
        {{T::Boolean, "2"}, notBoolean},
        {{T::Boolean, "True"}, notBoolean},
        {{T::Boolean, ""}, notBoolean},
        {{static_cast<T>(9), "x"}, "has a type outside Text, Number, Date and Boolean (9)"},
    };
    for (const auto& [p, reason] : bad) {
        SCOPED_TRACE(Printable(p.text));
        mysql::Binding binding(std::vector<SqlParameter>{{T::Text, "fine"}, p, {T::Boolean, "x"}});
        EXPECT_FALSE(binding.ok());
        EXPECT_EQ(binding.error(), "parameter 2 " + reason);
        EXPECT_EQ(binding.size(), 0u);
        EXPECT_EQ(binding.binds(), nullptr);
        std::string why;
        EXPECT_FALSE(binding.BindTo(stmt_, &why));
        EXPECT_EQ(why, binding.error());
        EXPECT_FALSE(binding.BindTo(stmt_));
    }
    // The control: each type takes a well-formed text.
    for (const SqlParameter& p : {SqlParameter{T::Number, "1"}, SqlParameter{T::Date, "2024-03-01"},
                                  SqlParameter{T::Boolean, "1"}}) {
        SCOPED_TRACE(Printable(p.text));
        mysql::Binding binding(std::vector<SqlParameter>{p});
        EXPECT_TRUE(binding.ok());
        EXPECT_EQ(binding.error(), "");
        EXPECT_EQ(binding.size(), 1u);
    }
}

// What BindTo refuses before the client library sees it, and what the client
// library refuses itself, each with its reason.
TEST_F(MysqlBinding, BindToRefusesWithItsReason) {
    mysql::Binding one(std::vector<SqlParameter>{{SqlParameter::Type::Text, "x"}});
    mysql::Binding refused(std::vector<SqlParameter>{{SqlParameter::Type::Boolean, "2"}});
    mysql::Binding none(std::vector<SqlParameter>{});
    for (mysql::Binding* b : {&one, &refused, &none}) {
        std::string why;
        EXPECT_FALSE(b->BindTo(nullptr, &why));
        EXPECT_EQ(why, "no statement to bind to (stmt is null)");
        EXPECT_FALSE(b->BindTo(nullptr));
    }
    // The statement is not prepared, so it has no placeholder.
    std::string why;
    EXPECT_FALSE(one.BindTo(stmt_, &why));
    EXPECT_EQ(why, "1 parameter for 0 placeholders");
    EXPECT_FALSE(none.BindTo(stmt_, &why));
    EXPECT_EQ(why, mysql_stmt_error(stmt_));
    EXPECT_NE(why, "");
}

// CheckLiterals without a server: the dialects that are never fine, a null
// connection, and a handle that never connected, whose query fails. Each
// reason is one line.
// A failed build is refused with the build's own reason: nothing to bind.
TEST_F(MysqlBinding, AFailedBuildIsRefusedWithItsReason) {
    clsINSERT ins;
    ins.AddTable("t");
    ins.AddValue("yes", dtBoolean);
    const SqlStatement st = ins.BuildINSERTWithParameters(SqlDialect::MySQL);
    ASSERT_EQ(st.error, "value 1: the text \"yes\" is no boolean");
    mysql::Binding binding(st);
    EXPECT_FALSE(binding.ok());
    EXPECT_EQ(binding.error(), st.error);
    EXPECT_EQ(binding.size(), 0u);
    EXPECT_EQ(binding.binds(), nullptr);
    const SqlStatement bare{"", {{SqlParameter::Type::Text, "x"}}};
    EXPECT_EQ(mysql::Binding(bare).error(), "the statement is empty (its build failed)");
}

TEST_F(MysqlBinding, CheckLiteralsRefusesWithoutASession) {
    const std::string sqlite =
        "SqlDialect::SQLite is written for SQLite, not MySQL or MariaDB (single backslashes, "
        "DELETE FROM t AS a); use parameters";
    const std::string postgresql =
        "SqlDialect::PostgreSQL is written for PostgreSQL, not MySQL or MariaDB (E'...' strings, "
        "DELETE FROM t AS a); use parameters";
    const std::string noDialect = "the dialect (9) is none of SqlDialect's; use parameters";
    const std::string nullConn = "no connection to check (conn is null)";
    const std::string failed = "cannot read the session's character set and sql_mode: ";
    // Neither the session nor its absence matters for these.
    for (MYSQL* conn : {static_cast<MYSQL*>(nullptr), conn_}) {
        EXPECT_EQ(mysql::CheckLiterals(conn, SqlDialect::SQLite), sqlite);
        EXPECT_EQ(mysql::CheckLiterals(conn, SqlDialect::PostgreSQL), postgresql);
        EXPECT_EQ(mysql::CheckLiterals(conn, static_cast<SqlDialect>(9)), noDialect);
    }
    for (const SqlDialect dialect : {SqlDialect::MySQL, SqlDialect::Standard}) {
        EXPECT_EQ(mysql::CheckLiterals(nullptr, dialect), nullConn);
        const std::string why = mysql::CheckLiterals(conn_, dialect);
        const std::string clientError = mysql_error(conn_);
        EXPECT_NE(clientError, "");
        EXPECT_EQ(why, failed + clientError);
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace tolvane
