// tolvane::postgresql on its own: the type each parameter is sent with, the
// arrays libpq takes, and what is refused before anything is sent. No
// server: nothing here reaches one.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsSELECT.h>
#include "Printable.h"

namespace tolvane {
namespace {

using namespace std::string_literals;
using testsupport::Printable;

// The types PostgreSQL gives the literals 42, 3000000000, 1234.5 and TRUE
// (the engine's own pg_typeof of each is checked in tests/db), and the
// untyped literal of a text or a date.
TEST(PostgresqlBinding, EachParameterIsSentWithTheTypeOfItsLiteral) {
    using Type = SqlParameter::Type;
    const std::pair<SqlParameter, Oid> cases[] = {
        {{Type::Number, "0"}, postgresql::kInt4Oid},
        {{Type::Number, "42"}, postgresql::kInt4Oid},
        {{Type::Number, "2147483647"}, postgresql::kInt4Oid},
        {{Type::Number, "-2147483648"}, postgresql::kInt4Oid},
        {{Type::Number, "2147483648"}, postgresql::kInt8Oid},
        {{Type::Number, "-2147483649"}, postgresql::kInt8Oid},
        {{Type::Number, "9223372036854775807"}, postgresql::kInt8Oid},
        {{Type::Number, "-9223372036854775808"}, postgresql::kInt8Oid},
        {{Type::Number, "9223372036854775808"}, postgresql::kNumericOid},
        {{Type::Number, "-9223372036854775809"}, postgresql::kNumericOid},
        {{Type::Number, "1234.5"}, postgresql::kNumericOid},
        {{Type::Number, "-0.5"}, postgresql::kNumericOid},
        {{Type::Number, "100000000000000000000000000000"}, postgresql::kNumericOid},
        {{Type::Text, "42"}, postgresql::kUnspecifiedOid},
        {{Type::Date, "2024-03-01"}, postgresql::kUnspecifiedOid},
        {{Type::Boolean, "1"}, postgresql::kBoolOid},
        {{Type::Boolean, "0"}, postgresql::kBoolOid},
    };
    for (const auto& [parameter, oid] : cases) {
        SCOPED_TRACE(Printable(parameter.text));
        EXPECT_EQ(postgresql::ParameterType(parameter), oid);
    }
}

TEST(PostgresqlBinding, ArraysPointIntoTheStatement) {
    using Type = SqlParameter::Type;
    const SqlStatement st{"INSERT INTO t VALUES($1, $2, $3, $4)",
                          {{Type::Text, "it's"},
                           {Type::Number, "42"},
                           {Type::Date, "2024-03-01"},
                           {Type::Boolean, "1"}}};
    const postgresql::Parameters p(st);
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.error(), "");
    ASSERT_EQ(p.count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.values()[i], st.parameters[static_cast<std::size_t>(i)].text.c_str());
        EXPECT_EQ(p.lengths()[i],
                  static_cast<int>(st.parameters[static_cast<std::size_t>(i)].text.size()));
        EXPECT_EQ(p.formats()[i], 0);
    }
    EXPECT_EQ(std::vector<Oid>(p.types(), p.types() + 4),
              (std::vector<Oid>{postgresql::kUnspecifiedOid, postgresql::kInt4Oid,
                                postgresql::kUnspecifiedOid, postgresql::kBoolOid}));

    const SqlStatement none{"SELECT 1", {}};
    const postgresql::Parameters empty(none);
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.types(), nullptr);
    EXPECT_EQ(empty.values(), nullptr);
    EXPECT_EQ(empty.lengths(), nullptr);
    EXPECT_EQ(empty.formats(), nullptr);
}

TEST(PostgresqlBinding, WhatCannotBeSentIsRefusedWithItsReason) {
    using Type = SqlParameter::Type;
    const SqlStatement nuls{"SELECT $1, $2, $3",
                            {{Type::Text, "fine"}, {Type::Text, "a\0b"s}, {Type::Text, "\0"s}}};
    EXPECT_EQ(postgresql::Parameters(nuls).error(),
              "parameter $2 holds a NUL byte, which a text parameter cannot carry");
    const SqlStatement many{"SELECT 1", std::vector<SqlParameter>(65536, {Type::Number, "1"})};
    EXPECT_EQ(postgresql::Parameters(many).error(),
              "65536 parameters; a statement takes at most 65535");
    const SqlStatement most{"SELECT 1", std::vector<SqlParameter>(65535, {Type::Number, "1"})};
    EXPECT_TRUE(postgresql::Parameters(most).ok());

    // ExecParams sends none of these, so it needs no connection to refuse them.
    const std::pair<SqlStatement, const char*> refusals[] = {
        {SqlStatement{}, "the statement is empty (its build failed)"},
        {SqlStatement{"SELECT 1\0; DROP TABLE t"s, {}}, "the statement text holds a NUL byte"},
        {nuls, "parameter $2 holds a NUL byte, which a text parameter cannot carry"},
        {SqlStatement{"SELECT 1", {}}, "no connection"},
    };
    for (const auto& [st, reason] : refusals) {
        SCOPED_TRACE(Printable(st.text));
        std::string why;
        EXPECT_EQ(postgresql::ExecParams(nullptr, st, &why), nullptr);
        EXPECT_EQ(why, reason);
        EXPECT_EQ(postgresql::ExecParams(nullptr, st), nullptr);
    }
}

// A connection that never came up: libpq refuses to send, and its message
// comes back as one line.
// A failed build is refused with the build's own reason, before anything
// needs a connection.
TEST(PostgresqlBinding, AFailedBuildIsRefusedWithItsReason) {
    clsSELECT sel;
    sel.AddTable("people");
    sel.AddSelectColumn("name");
    sel.AddConditionColumn("id", opEqual, "abc", dtNumber, false, {}, "people");
    const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
    ASSERT_EQ(st.error, "condition 1 (people.id): the text \"abc\" is no number");
    std::string why;
    EXPECT_EQ(postgresql::ExecParams(nullptr, st, &why), nullptr);
    EXPECT_EQ(why, st.error);
}

TEST(PostgresqlBinding, TheClientLibrarysRefusalIsItsMessageOnOneLine) {
    PGconn* conn = PQconnectdb("host=/nonexistent/tolvane-no-server port=1 connect_timeout=1");
    ASSERT_NE(conn, nullptr);
    ASSERT_NE(PQstatus(conn), CONNECTION_OK);
    std::string why = "untouched";
    EXPECT_EQ(postgresql::ExecParams(conn, SqlStatement{"SELECT 1", {}}, &why), nullptr);
    EXPECT_NE(why.find("no connection to the server"), std::string::npos) << Printable(why);
    EXPECT_EQ(why.find('\n'), std::string::npos) << Printable(why);
    EXPECT_NE(why.back(), ' ') << Printable(why);
    PQfinish(conn);
}

// Without an open session there is nothing to read: CheckLiterals refuses
// the two dialects that depend on it, and the two that no session makes
// right whatever conn is. Every reason is one line and names the way out.
TEST(PostgresqlBinding, CheckLiteralsRefusesWithoutAnOpenSession) {
    PGconn* failed = PQconnectdb("host=/nonexistent/tolvane-no-server port=1 connect_timeout=1");
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(PQstatus(failed), CONNECTION_OK);
    const PGconn* const conns[] = {nullptr, failed};
    for (const PGconn* conn : conns) {
        SCOPED_TRACE(conn ? "failed connection" : "null connection");
        for (const SqlDialect dialect : {SqlDialect::Standard, SqlDialect::PostgreSQL}) {
            const std::string why = postgresql::CheckLiterals(conn, dialect);
            if (conn == nullptr) {
                EXPECT_EQ(why, "no connection to check (conn is null)");
                continue;
            }
            // libpq's own message of the failed connect, on one line.
            const std::string message = PQerrorMessage(failed);
            ASSERT_NE(message, "");
            EXPECT_TRUE(why.starts_with("the connection is not open: ")) << Printable(why);
            EXPECT_NE(why.find("/nonexistent/tolvane-no-server"), std::string::npos)
                << Printable(why);
            EXPECT_EQ(why.find('\n'), std::string::npos) << Printable(why);
            EXPECT_NE(why.back(), ' ') << Printable(why);
        }
        const std::pair<SqlDialect, const char*> others[] = {
            {SqlDialect::SQLite, "SqlDialect::SQLite literals are SQLite's"},
            {SqlDialect::MySQL, "SqlDialect::MySQL literals are MySQL's"},
        };
        for (const auto& [dialect, head] : others) {
            const std::string why = postgresql::CheckLiterals(conn, dialect);
            EXPECT_TRUE(why.starts_with(head)) << Printable(why);
            EXPECT_TRUE(why.ends_with("; build for SqlDialect::PostgreSQL or use parameters"))
                << Printable(why);
            EXPECT_EQ(why.find('\n'), std::string::npos) << Printable(why);
        }
        EXPECT_EQ(postgresql::CheckLiterals(conn, static_cast<SqlDialect>(9)),
                  "the dialect (9) is none of SqlDialect's; use parameters");
    }
    PQfinish(failed);
}

}  // namespace
}  // namespace tolvane
