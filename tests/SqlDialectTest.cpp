// Literal builds for an engine: what changes against the builders' own
// Standard output, and that Standard stays exactly as it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "BuilderTestSupport.h"
#include "DialectSupport.h"

namespace tolvane {
namespace {

using std::chrono::year;
constexpr SqlDialect kStandard = SqlDialect::Standard;
constexpr SqlDialect kSQLite = SqlDialect::SQLite;
constexpr SqlDialect kPostgreSQL = SqlDialect::PostgreSQL;
constexpr SqlDialect kMySQL = SqlDialect::MySQL;
constexpr SqlDataType kUnknownType = static_cast<SqlDataType>(6);

using buildertest::Shown;

using dialectcheck::DialectName;
using dialectcheck::kDialects;

// A statement as "[text]" and then " {Type [text]}" for each parameter, so
// that a failure shows a parameter's type by name.
std::string ShownStatement(const SqlStatement& st) {
    static constexpr const char* kTypeNames[] = {"Text", "Number", "Date", "Boolean"};
    std::string shown = Shown(st.text);
    for (const SqlParameter& p : st.parameters) {
        const auto type = static_cast<std::size_t>(p.type);
        shown.append(" {")
            .append(type < std::size(kTypeNames) ? kTypeNames[type] : "?")
            .append(" ")
            .append(Shown(p.text))
            .append("}");
    }
    return shown;
}

// One value in one dialect; `fails` when RenderValue must throw.
struct ValueCase {
    const char* name;
    SqlValue value;
    SqlDataType type;
    bool raw;
    SqlDialect dialect;
    std::string expected;
    bool fails = false;
};

const std::string kNul("a\0b", 3);

TEST(SqlDialectTest, RendersValuesForTheEngine) {
    const std::chrono::local_seconds local =
        std::chrono::local_days{year{2024} / 3 / 1} + std::chrono::hours{13};
    const ValueCase cases[] = {
        // Text: apostrophes doubled everywhere; backslashes doubled and NUL
        // escaped only where a backslash escapes.
        {"apostrophe", "it's", dtString, false, kSQLite, "'it''s'"},
        {"apostrophe", "it's", dtString, false, kPostgreSQL, "'it''s'"},
        {"apostrophe", "it's", dtString, false, kMySQL, "'it''s'"},
        {"backslash", R"(a\b)", dtString, false, kSQLite, R"('a\b')"},
        // PostgreSQL writes a text with a backslash as an escape string,
        // which reads the same whatever standard_conforming_strings is.
        {"backslash", R"(a\b)", dtString, false, kPostgreSQL, R"(E'a\\b')"},
        {"backslashes", R"(C:\temp\new)", dtString, false, kPostgreSQL, R"(E'C:\\temp\\new')"},
        {"backslash and apostrophe", R"(it's\)", dtString, false, kPostgreSQL, R"(E'it''s\\')"},
        {"backslash", R"(a\b)", dtString, false, kMySQL, R"('a\\b')"},
        {"breakout", R"(\' OR 1=1 -- )", dtString, false, kMySQL, R"('\\'' OR 1=1 -- ')"},
        {"breakout", R"(\' OR 1=1 -- )", dtString, false, kPostgreSQL, R"(E'\\'' OR 1=1 -- ')"},
        {"breakout", R"(\' OR 1=1 -- )", dtString, false, kSQLite, R"('\'' OR 1=1 -- ')"},
        {"NUL", kNul, dtString, false, kSQLite, "", true},
        {"NUL", kNul, dtString, false, kPostgreSQL, "", true},
        {"NUL", kNul, dtString, false, kMySQL, R"('a\0b')"},
        {"NUL", kNul, dtString, false, kStandard, "'" + kNul + "'"},
        {"number as dtString", 1234.5, dtString, false, kMySQL, "'1234.5'"},
        // Dates: ISO in every engine dialect, years 1 to 9999 only.
        {"date value", year{2024} / 3 / 1, dtDate, false, kSQLite, "'2024-03-01'"},
        {"date-time value", local, dtDate, false, kPostgreSQL, "'2024-03-01'"},
        {"mm/dd/yyyy text", "03/01/2024 13:05", dtDate, false, kMySQL, "'2024-03-01'"},
        {"ISO text", "2024-03-01", dtDate, false, kStandard, "'03/01/2024'"},
        {"year 1", "0001-01-01", dtDate, false, kSQLite, "'0001-01-01'"},
        {"year 9999", "12/31/9999", dtDate, false, kPostgreSQL, "'9999-12-31'"},
        {"year 10000", "01/01/10000", dtDate, false, kMySQL, "", true},
        {"year 0", year{0} / 1 / 1, dtDate, false, kSQLite, "", true},
        {"year 10000 Standard", "01/01/10000", dtDate, false, kStandard, "'01/01/10000'"},
        {"text that is no date", R"(soon\')", dtDate, false, kMySQL, R"('soon\\''')"},
        {"text that is no date", R"(soon\')", dtDate, false, kSQLite, R"('soon\''')"},
        {"NUL text that is no date", kNul, dtDate, false, kPostgreSQL, "", true},
        // Booleans: PostgreSQL has its own literals.
        {"true", true, dtBoolean, false, kPostgreSQL, "TRUE"},
        {"false text", "false", dtBoolean, false, kPostgreSQL, "FALSE"},
        {"true", true, dtBoolean, false, kSQLite, "1"},
        {"zero", 0, dtBoolean, false, kMySQL, "0"},
        {"NaN", std::nan(""), dtBoolean, false, kPostgreSQL, "", true},
        // Standard form as one text, General form unchanged.
        {"Standard form", 1234.5, dtStandard, false, kSQLite, "'1,234.50'"},
        {"Standard form", "-1234.567", dtStandard, false, kPostgreSQL, "'-1,234.57'"},
        {"Standard form", "7", dtStandard, false, kMySQL, "'7.00'"},
        {"Standard form", "x", dtStandard, false, kMySQL, "", true},
        {"General form", "1,234.50", dtNumber, false, kMySQL, "1234.5"},
        {"General form", "abc", dtNumber, false, kSQLite, "", true},
        // Raw values, empty values and unknown codes are as in Standard.
        {"raw", R"(it's\)", dtString, true, kMySQL, R"(it's\)"},
        {"raw NUL", kNul, dtString, true, kSQLite, kNul},
        {"raw boolean", "TRUE", dtBoolean, true, kSQLite, "TRUE"},
        {"empty", "", dtString, false, kPostgreSQL, ""},
        {"nothing", SqlValue(), dtBoolean, false, kPostgreSQL, ""},
        {"unknown code", "x", kUnknownType, false, kMySQL, ""},
        {"null", SqlValue::Null(), dtString, true, kSQLite, "", true},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + DialectName(c.dialect));
        if (c.fails) {
            EXPECT_THROW(RenderValue(c.value, c.type, c.raw, c.dialect), SqlRenderError);
        } else {
            EXPECT_EQ(Shown(c.expected), Shown(RenderValue(c.value, c.type, c.raw, c.dialect)));
        }
        if (c.dialect == kStandard) continue;
        // Standard with a dialect is the overload without one.
        try {
            EXPECT_EQ(RenderValue(c.value, c.type, c.raw),
                      RenderValue(c.value, c.type, c.raw, kStandard));
        } catch (const SqlRenderError&) {
            EXPECT_THROW(RenderValue(c.value, c.type, c.raw, kStandard), SqlRenderError);
        }
    }
}

TEST(SqlDialectTest, UpdateHeadAndSetColumnsFollowTheEngine) {
    clsUPDATE u;
    u.AddUpdateColumn("v", R"(x\y)");
    u.AddUpdateColumn("b", false, dtBoolean);
    u.AddConditionColumn("id", opEqual, 1, dtNumber);
    u.AddTable("t", "a");
    EXPECT_EQ(Shown(R"(UPDATE t AS a SET v = 'x\y', b = 0 WHERE a.id = 1)"),
              Shown(u.BuildUPDATE(kSQLite)));
    EXPECT_EQ(Shown(R"(UPDATE t AS a SET v = E'x\\y', b = FALSE WHERE a.id = 1)"),
              Shown(u.BuildUPDATE(kPostgreSQL)));
    EXPECT_EQ(Shown(R"(UPDATE t a SET a.v = 'x\\y', a.b = 0 WHERE a.id = 1)"),
              Shown(u.BuildUPDATE(kMySQL)));
    EXPECT_EQ(Shown(u.BuildUPDATE()), Shown(u.BuildUPDATE(kStandard)));

    u.AddTable("t");  // no alias: WHERE columns take the table name
    EXPECT_EQ(Shown(R"(UPDATE t SET v = 'x\y', b = 0 WHERE t.id = 1)"),
              Shown(u.BuildUPDATE(kSQLite)));
    u.AddCustomCondition("t.id > 0");
    EXPECT_EQ(Shown(R"(UPDATE t SET v = E'x\\y', b = FALSE WHERE t.id > 0 )"),
              Shown(u.BuildUPDATE(kPostgreSQL)));
}

TEST(SqlDialectTest, SelectAndInsertChangeOnlyTheirValues) {
    clsSELECT s;
    s.AddTable("t", "a");
    s.AddSelectColumn("id", "t");
    s.AddConditionColumn("s", opEqual, R"(\' OR 1=1 -- )", dtString, false, "", "t");
    s.AddConditionColumn("d", opLess, "12/31/2024", dtDate, false, "", "t");
    s.AddOrderColumn("id", "", "", "a");
    EXPECT_EQ(
        Shown(
            R"(SELECT a.id FROM t  a WHERE a.s = '\\'' OR 1=1 -- ' AND a.d < '2024-12-31' ORDER BY a.id ASC)"),
        Shown(s.BuildSELECT(kMySQL)));
    EXPECT_EQ(
        Shown(
            R"(SELECT a.id FROM t  a WHERE a.s = '\'' OR 1=1 -- ' AND a.d < '2024-12-31' ORDER BY a.id ASC)"),
        Shown(s.BuildSELECT(kSQLite)));
    EXPECT_EQ(Shown(s.BuildSELECT()), Shown(s.BuildSELECT(kStandard)));

    clsINSERT i;
    i.AddTable("t");
    i.AddColumn("a");
    i.AddColumn("b");
    i.AddColumn("c");
    i.AddValue("it's");
    i.AddValue(true, dtBoolean);
    i.AddValue(1234.5, dtStandard);
    EXPECT_EQ(Shown("INSERT INTO t(a, b, c) VALUES('it''s', TRUE, '1,234.50')"),
              Shown(i.BuildINSERT(kPostgreSQL)));
    EXPECT_EQ(Shown("INSERT INTO t(a, b, c) VALUES('it''s', 1, 1,234.50)"),
              Shown(i.BuildINSERT(kStandard)));
    // What one dialect cannot write fails the whole build, and only there.
    i.AddValue(kNul);
    EXPECT_EQ("", i.BuildINSERT(kSQLite));
    EXPECT_EQ("", i.BuildINSERT(kPostgreSQL));
    EXPECT_EQ(Shown(R"(INSERT INTO t(a, b, c) VALUES('it''s', 1, '1,234.50', 'a\0b'))"),
              Shown(i.BuildINSERT(kMySQL)));
    EXPECT_EQ(i.BuildINSERT(), i.BuildINSERT(kStandard));
    EXPECT_FALSE(i.BuildINSERT().empty());
}

// A date is bound as a Date parameter in ISO form, whatever form it came in
// and whatever the dialect writes as its literal: a binding picks the
// engine's date type by the parameter type, and a Text parameter would go in
// as a string.
TEST(SqlDialectTest, DatesBindAsDateParameters) {
    clsINSERT i;
    i.AddTable("t");
    i.AddValue(year{2024} / 3 / 1, dtDate);
    i.AddValue("2024-03-01", dtDate);
    i.AddValue("03/01/2024 13:05", dtDate);
    const SqlParameter date{SqlParameter::Type::Date, "2024-03-01"};
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        const std::string placeholders = d == kPostgreSQL ? "$1, $2, $3" : "?, ?, ?";
        EXPECT_EQ(
            ShownStatement({"INSERT INTO t VALUES(" + placeholders + ")", {date, date, date}}),
            ShownStatement(i.BuildINSERTWithParameters(d)));
    }
}

// Quoting works on blocks of 16 bytes and writes the tail apart; a builder's
// text grows in chunks. Texts of every length around those edges, with the
// special byte at every position (and two in one block), against quoting
// written out byte by byte.
std::string QuotedByteByByte(std::string_view text, SqlDialect dialect) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "''";
        } else if (dialect == kMySQL && c == '\\') {
            out += "\\\\";
        } else if (dialect == kMySQL && c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out + "'";
}

TEST(SqlDialectTest, QuotingHoldsAtEveryPositionOfABlock) {
    for (const SqlDialect dialect : {kStandard, kSQLite, kMySQL}) {
        for (const char special : {'\'', '\\', '\0'}) {
            if (special == '\0' && dialect == kSQLite) continue;    // fails the build there
            for (std::size_t length = 1; length <= 80; ++length) {  // an empty text writes nothing
                for (std::size_t at = 0; at <= length; ++at) {
                    std::string text(length, 'x');
                    if (at < length) text[at] = special;
                    if (at + 5 < length) text[at + 5] = special;
                    ASSERT_EQ(QuotedByteByByte(text, dialect),
                              RenderValue(SqlValue(text), dtString, false, dialect))
                        << DialectName(dialect) << ", length " << length << ", at " << at;
                }
            }
        }
    }
    // Past the first chunk of a statement, in a builder.
    std::string text(5000, 'y');
    for (std::size_t i = 4000; i < text.size(); i += 97)
        text[i] = '\'';
    clsINSERT sql;
    sql.AddTable("t");
    sql.AddValue(text);
    sql.AddValue(text);
    const std::string quoted = QuotedByteByByte(text, kStandard);
    EXPECT_EQ("INSERT INTO t VALUES(" + quoted + ", " + quoted + ")", sql.BuildINSERT());
}

}  // namespace
}  // namespace tolvane
