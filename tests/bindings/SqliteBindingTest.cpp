// tolvane::sqlite on its own, on an SQLite database in memory: what each
// parameter type binds as, and every way a binding or a preparation is
// refused, with its result code and its reason.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tolvane/SqliteBinding.h>
#include <tolvane/clsSELECT.h>
#include "SqliteDb.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

// The database of the SQLite tests (SqliteDb.h).
class SqliteBinding : public SqliteDb {};

TEST_F(SqliteBinding, BindingGivesEachParameterTypeItsSqliteValue) {
    using Type = SqlParameter::Type;
    struct Case {
        SqlParameter parameter;
        const char* type;
        std::string value;
    };
    const Case cases[] = {
        {{Type::Number, "42"}, "integer", "42"},
        {{Type::Number, "-7"}, "integer", "-7"},
        {{Type::Number, "9223372036854775807"}, "integer", "9223372036854775807"},
        {{Type::Number, "-9223372036854775808"}, "integer", "-9223372036854775808"},
        {{Type::Number, "9223372036854775808"}, "text", "9223372036854775808"},
        {{Type::Number, "-9223372036854775809"}, "text", "-9223372036854775809"},
        {{Type::Number, "1234.5"}, "text", "1234.5"},
        {{Type::Number, "0.1"}, "text", "0.1"},
        {{Type::Boolean, "1"}, "integer", "1"},
        {{Type::Boolean, "0"}, "integer", "0"},
        {{Type::Date, "2024-03-01"}, "text", "2024-03-01"},
        {{Type::Text, "1,234.50"}, "text", "1,234.50"},
        {{Type::Text, "42"}, "text", "42"},
        {{Type::Text, ""}, "text", ""},
        {{Type::Text, "a\0b'\0"s}, "text", "a\0b'\0"s},
    };
    for (const Case& c : cases) {
        const SqlStatement st{"SELECT typeof(?1), ?1", {c.parameter}};
        SCOPED_TRACE(Describe(st));
        Result r;
        ASSERT_TRUE(Runs(st, &r));
        EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{c.type, c.value}}));
    }

    // SQLite copies every text: the statement may go before the step.
    sqlite3_stmt* stmt = nullptr;
    {
        const SqlStatement st{"SELECT ?", {{Type::Text, std::string(1000, 'q')}}};
        ASSERT_EQ(sqlite::Prepare(db_, st, &stmt), SQLITE_OK);
    }
    // Likely to reuse the freed text's memory, should SQLite still point there.
    const std::string other(1000, 'z');
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
              std::string(1000, 'q'));
    sqlite3_finalize(stmt);
}

TEST_F(SqliteBinding, BindingAndPreparingRefuseWhatDoesNotFit) {
    using Type = SqlParameter::Type;
    // A "?" in a raw value is a placeholder of its own. The build refuses it
    // now, but the helper keeps its own count check for a statement put
    // together some other way: one parameter too few.
    clsSELECT sel;
    sel.AddTable("texts");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("s", opEqual, "?", dtString, true);
    sel.AddConditionColumn("id", opEqual, 1, dtNumber);
    ASSERT_EQ(sel.BuildSELECTWithParameters(kSqlite), SqlStatement{});
    const SqlStatement counted{"SELECT id FROM texts  WHERE s = ? AND id = ?",
                               {{Type::Number, "1"}}};

    sqlite3_stmt* stmt = reinterpret_cast<sqlite3_stmt*>(&stmt);
    EXPECT_EQ(sqlite::Prepare(db_, counted, &stmt), SQLITE_RANGE);
    EXPECT_EQ(stmt, nullptr);
    std::string why;
    EXPECT_EQ(sqlite::Prepare(db_, counted, &stmt, &why), SQLITE_RANGE);
    EXPECT_EQ(why, "1 parameter for 2 placeholders");

    // Each refusal with its reason; nullptr for the engine's own message.
    struct Refused {
        const char* name;
        SqlStatement statement;
        int rc;
        const char* reason;
    };
    const Refused refused[] = {
        {"a failed build", {}, SQLITE_MISUSE, "the statement is empty (its build failed)"},
        {"blanks and a comment", Sql("  -- nothing"), SQLITE_MISUSE, "the text holds no statement"},
        {"two statements", Sql("SELECT 1; SELECT 2"), SQLITE_MISUSE,
         "the text goes on after its first statement"},
        {"a blank after the semicolon", Sql("SELECT 1; "), SQLITE_MISUSE,
         "the text goes on after its first statement"},
        {"a NUL in the text", Sql("SELECT 1\0; DROP TABLE texts"s), SQLITE_MISUSE,
         "the statement text holds a NUL byte"},
        {"a syntax error", Sql("SELEC 1"), SQLITE_ERROR, nullptr},
        {"a parameter too many",
         {"SELECT 1", {{Type::Text, "x"}}},
         SQLITE_RANGE,
         "1 parameter for 0 placeholders"},
        {"a parameter too few", Sql("SELECT ?"), SQLITE_RANGE, "0 parameters for 1 placeholder"},
        {"a boolean that is neither 1 nor 0",
         {"SELECT ?", {{Type::Boolean, "2"}}},
         SQLITE_MISMATCH,
         "parameter 1 is a Boolean whose text is neither 1 nor 0"},
        {"a type outside the four",
         {"SELECT ?", {{static_cast<Type>(9), "x"}}},
         SQLITE_MISMATCH,
         "parameter 1 has a type outside Text, Number, Date and Boolean (9)"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        stmt = reinterpret_cast<sqlite3_stmt*>(&stmt);
        EXPECT_EQ(sqlite::Prepare(db_, c.statement, &stmt), c.rc);
        EXPECT_EQ(stmt, nullptr);
        stmt = reinterpret_cast<sqlite3_stmt*>(&stmt);
        why.clear();
        EXPECT_EQ(sqlite::Prepare(db_, c.statement, &stmt, &why), c.rc);
        EXPECT_EQ(stmt, nullptr);
        if (c.reason) {
            EXPECT_EQ(why, c.reason);
        } else {
            EXPECT_EQ(why, sqlite3_errmsg(db_));
            EXPECT_NE(why.find("syntax error"), std::string::npos) << why;
        }
    }
    EXPECT_EQ(sqlite::Prepare(nullptr, Sql("SELECT 1"), &stmt, &why), SQLITE_MISUSE);
    EXPECT_EQ(why, "no database connection (db is null)");
    EXPECT_EQ(sqlite::Prepare(db_, Sql("SELECT 1"), nullptr, &why), SQLITE_MISUSE);
    EXPECT_EQ(why, "nowhere to put the statement (stmt is null)");
    EXPECT_EQ(sqlite::BindParameters(nullptr, Sql(""), &why), SQLITE_MISUSE);
    EXPECT_EQ(why, "no statement to bind to (stmt is null)");
    EXPECT_EQ(sqlite::Prepare(nullptr, Sql("SELECT 1"), &stmt), SQLITE_MISUSE);
    EXPECT_EQ(sqlite::Prepare(db_, Sql("SELECT 1"), nullptr), SQLITE_MISUSE);
    EXPECT_EQ(sqlite::BindParameters(nullptr, Sql("")), SQLITE_MISUSE);
    // A semicolon that ends the text is part of the one statement. A reason
    // is written only when the call fails.
    why = "untouched";
    ASSERT_EQ(sqlite::Prepare(db_, Sql("SELECT 1;"), &stmt, &why), SQLITE_OK);
    EXPECT_EQ(why, "untouched");
    sqlite3_finalize(stmt);

    // A failed binding leaves no placeholder bound, not even those before it.
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT typeof(?), typeof(?), typeof(?)", -1, &stmt, nullptr),
              SQLITE_OK);
    const SqlStatement firstTwoBound{
        "", {{Type::Text, "x"}, {Type::Number, "1"}, {Type::Boolean, "yes"}}};
    EXPECT_EQ(sqlite::BindParameters(stmt, firstTwoBound, &why), SQLITE_MISMATCH);
    EXPECT_EQ(why, "parameter 3 is a Boolean whose text is neither 1 nor 0");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), "null") << i;
    sqlite3_finalize(stmt);

    // A refusal of the client library itself comes with its own reason: a
    // text longer than the connection takes (SQLITE_LIMIT_LENGTH).
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 10);
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT ?, ?", -1, &stmt, nullptr), SQLITE_OK);
    const SqlStatement tooLong{"", {{Type::Text, "short"}, {Type::Text, std::string(11, 'x')}}};
    EXPECT_EQ(sqlite::BindParameters(stmt, tooLong, &why), SQLITE_TOOBIG);
    EXPECT_EQ(why, "parameter 2: "s + sqlite3_errstr(SQLITE_TOOBIG));
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_NULL);
    sqlite3_finalize(stmt);
}

}  // namespace
}  // namespace tolvane::dbtest
