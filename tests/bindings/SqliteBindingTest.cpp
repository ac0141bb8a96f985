// tolvane::sqlite on its own, on an SQLite database in memory: what each
// parameter type binds as, and every way a binding or a preparation is
// refused, with its result code and its reason; and a number bound beside
// its own literal.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <tolvane/SqliteBinding.h>
#include <tolvane/clsDELETE.h>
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
    // Expected reals are C++ literals, which the compiler rounds correctly.
    struct Case {
        SqlParameter parameter;
        int type;
        std::string text;   // SQLITE_TEXT: the bytes; SQLITE_INTEGER: the decimal
        double real = 0.0;  // SQLITE_FLOAT: the value, to the last bit and sign
    };
    const std::string zeros323(323, '0');
    const Case cases[] = {
        {{Type::Number, "42"}, SQLITE_INTEGER, "42"},
        {{Type::Number, "-7"}, SQLITE_INTEGER, "-7"},
        {{Type::Number, "0"}, SQLITE_INTEGER, "0"},
        {{Type::Number, "-0"}, SQLITE_INTEGER, "0"},
        {{Type::Number, "9223372036854775807"}, SQLITE_INTEGER, "9223372036854775807"},
        {{Type::Number, "-9223372036854775808"}, SQLITE_INTEGER, "-9223372036854775808"},
        // SQLite reads every other number literal as a real.
        {{Type::Number, "9223372036854775808"}, SQLITE_FLOAT, "", 9223372036854775808.0},
        {{Type::Number, "-9223372036854775809"}, SQLITE_FLOAT, "", -9223372036854775808.0},
        {{Type::Number, "18446744073709551616"}, SQLITE_FLOAT, "", 18446744073709551616.0},
        {{Type::Number, "12345678901234567890123"}, SQLITE_FLOAT, "", 12345678901234567890123.0},
        {{Type::Number, "1234.5"}, SQLITE_FLOAT, "", 1234.5},
        {{Type::Number, "0.1"}, SQLITE_FLOAT, "", 0.1},
        {{Type::Number, "-0.1"}, SQLITE_FLOAT, "", -0.1},
        {{Type::Number, "-0.0"}, SQLITE_FLOAT, "", -0.0},
        {{Type::Number, "0.1000000000000000055511151231257827021181583404541015625"},
         SQLITE_FLOAT,
         "",
         0.1},
        // Correctly rounded, where SQLite 3.40's reading of the literal is
        // one unit above.
        {{Type::Number, "7.298346"}, SQLITE_FLOAT, "", 7.298346},
        {{Type::Number, "1" + std::string(308, '0')}, SQLITE_FLOAT, "", 1e308},
        // Beyond the doubles: infinite, as SQLite reads the literal; below
        // them: zero with the sign; the least subnormal.
        {{Type::Number, std::string(309, '9')}, SQLITE_FLOAT, "", HUGE_VAL},
        {{Type::Number, "-" + std::string(309, '9')}, SQLITE_FLOAT, "", -HUGE_VAL},
        {{Type::Number, "0." + zeros323 + "1"}, SQLITE_FLOAT, "", 0.0},
        {{Type::Number, "-0." + zeros323 + "1"}, SQLITE_FLOAT, "", -0.0},
        {{Type::Number, "0." + zeros323 + "3"}, SQLITE_FLOAT, "", 4.9406564584124654e-324},
        {{Type::Boolean, "1"}, SQLITE_INTEGER, "1"},
        {{Type::Boolean, "0"}, SQLITE_INTEGER, "0"},
        {{Type::Date, "2024-03-01"}, SQLITE_TEXT, "2024-03-01"},
        {{Type::Text, "1,234.50"}, SQLITE_TEXT, "1,234.50"},
        {{Type::Text, "42"}, SQLITE_TEXT, "42"},
        {{Type::Text, "0.1"}, SQLITE_TEXT, "0.1"},
        {{Type::Text, ""}, SQLITE_TEXT, ""},
        {{Type::Text, "a\0b'\0"s}, SQLITE_TEXT, "a\0b'\0"s},
    };
    for (const Case& c : cases) {
        const SqlStatement st{"SELECT ?1", {c.parameter}};
        SCOPED_TRACE(Describe(st));
        Cell cell;
        ASSERT_TRUE(ReadsOne(st, cell));
        EXPECT_EQ(cell.type, c.type);
        if (c.type == SQLITE_INTEGER) {
            EXPECT_EQ(std::to_string(cell.integer), c.text);
        } else if (c.type == SQLITE_FLOAT) {
            EXPECT_EQ(cell.real, c.real);
            EXPECT_EQ(std::signbit(cell.real), std::signbit(c.real));
        } else {
            EXPECT_EQ(cell.bytes, c.text);
        }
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
    ASSERT_TRUE(testsupport::Failed(sel.BuildSELECTWithParameters(kSqlite)));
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
    // A Number whose text is not "-?digits(.digits)?", as no build writes one.
    for (const std::string& text :
         {""s, "-"s, "+5"s, " 5"s, "5 "s, "1e5"s, "1."s, ".5"s, "-.5"s, "1,234.5"s, "1.2.3"s,
          "--1"s, "0x10"s, "inf"s, "nan"s, "1\0"s}) {
        SCOPED_TRACE(Printable(text));
        stmt = reinterpret_cast<sqlite3_stmt*>(&stmt);
        EXPECT_EQ(sqlite::Prepare(db_, {"SELECT ?", {{Type::Number, text}}}, &stmt, &why),
                  SQLITE_MISMATCH);
        EXPECT_EQ(stmt, nullptr);
        EXPECT_EQ(why, "parameter 1 is a Number whose text is no plain decimal");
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

// How far apart two doubles of the same sign lie, in units in the last place.
long long UnitsApart(double a, double b) {
    if (a == b) return 0;
    std::int64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if ((x < 0) != (y < 0)) return INT64_MAX;
    return x > y ? x - y : y - x;
}

// The General form of (-1)^negative * digits * 10^-after: "-?digits(.digits)?".
std::string General(bool negative, std::string digits, std::size_t after) {
    if (digits.size() <= after) digits.insert(0, after + 1 - digits.size(), '0');
    if (after > 0) digits.insert(digits.size() - after, 1, '.');
    return (negative ? "-" : "") + digits;
}

// Each text a build writes for a number, bound beside its own literal: SQLite
// gives both the same type, and the same value wherever its reading agrees
// with the correctly rounded one (a whole number within 64 bits; at most 17
// significant digits of which at most 5 after the point). Elsewhere its
// reading may lie one unit in the last place off, two below 1e-307, and no
// further.
// Prepare refuses a failed build with the build's own reason.
TEST_F(SqliteBinding, AFailedBuildIsRefusedWithItsReason) {
    clsDELETE del;
    del.AddTable("texts");
    del.AddConditionColumn("id", opEqual, "abc", dtNumber);
    const SqlStatement st = del.BuildDELETEWithParameters(kSqlite);
    ASSERT_EQ(st.error, "condition 1 (texts.id): the text \"abc\" is no number");
    sqlite3_stmt* stmt = nullptr;
    std::string why;
    EXPECT_EQ(sqlite::Prepare(db_, st, &stmt, &why), SQLITE_MISUSE);
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(why, st.error);
}

TEST_F(SqliteBinding, NumbersBindAsTheirLiteralsRead) {
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    const auto digits = [&gen](std::size_t n) {
        std::string d;
        for (std::size_t i = 0; i < n; ++i)
            d.push_back(static_cast<char>('0' + (i == 0 ? 1 + gen.Below(9) : gen.Below(10))));
        return d;
    };
    const auto compare = [this](const std::string& text, long long slack) {
        SCOPED_TRACE(Printable(text));
        std::vector<std::vector<Cell>> cells;
        const Result r =
            Exec({"SELECT " + text + ", ?1", {{SqlParameter::Type::Number, text}}}, &cells);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(cells.size(), 1u);
        const Cell &literal = cells[0][0], &parameter = cells[0][1];
        ASSERT_EQ(parameter.type, literal.type);
        if (literal.type == SQLITE_INTEGER) {
            ASSERT_EQ(parameter.integer, literal.integer);
        } else {
            ASSERT_EQ(literal.type, SQLITE_FLOAT);
            const long long allowed = std::fabs(literal.real) < 1e-307 ? 2 * slack : slack;
            ASSERT_LE(UnitsApart(parameter.real, literal.real), allowed)
                << parameter.real << " bound, " << literal.real << " read";
        }
    };

    // Read alike.
    for (const char* text : {"0", "0.1", "-0.5", "20.5", "19.99", "9223372036854775807",
                             "-9223372036854775808", "99999999999999999", "0.00001"})
        ASSERT_NO_FATAL_FAILURE(compare(text, 0));
    for (int i = 0; i < 20'000; ++i) {
        std::string d = digits(1 + gen.Below(17));
        const std::size_t after = gen.Below(6);
        if (after > 0 && d.back() == '0') d.back() = '1';  // no trailing zero
        ASSERT_NO_FATAL_FAILURE(compare(General(gen.Below(2) == 0, d, after), 0));
        const auto n = static_cast<long long>(gen.rng()()) >> gen.Below(64);
        ASSERT_NO_FATAL_FAILURE(compare(std::to_string(n), 0));
    }

    // Read alike but for the last bit or two: long fractions, 17 digits and
    // more, whole numbers beyond 64 bits, magnitudes from 1e-324 to the
    // infinite beyond 1e308, and the shortest text of any double.
    for (const std::string& text :
         {"9223372036854775808"s, "-9223372036854775809"s, "18446744073709551616"s,
          "0.1000000000000000055511151231257827021181583404541015625"s, "7.298346"s,
          "-633279047376245686329"s, std::string(309, '9'), "1" + std::string(308, '0'),
          "0." + std::string(323, '0') + "1", "-0." + std::string(323, '0') + "3",
          "0." + std::string(307, '0') + "22250738585072014"})
        ASSERT_NO_FATAL_FAILURE(compare(text, 1));
    for (int i = 0; i < 20'000; ++i) {
        ASSERT_NO_FATAL_FAILURE(compare(RandomNumber(gen, 308).canonical, 1));
        const std::size_t after = 6 + gen.Below(gen.Below(4) == 0 ? 330 : 30);
        std::string d = digits(1 + gen.Below(40));
        if (d.back() == '0') d.back() = '1';
        ASSERT_NO_FATAL_FAILURE(compare(General(gen.Below(2) == 0, d, after), 1));
        double x;
        do {
            const std::uint64_t bits = gen.rng()();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        ASSERT_NO_FATAL_FAILURE(compare(RenderValue(x, dtNumber, false, kSqlite), 1));
    }
}

}  // namespace
}  // namespace tolvane::dbtest
