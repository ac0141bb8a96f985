/*
 * Checks the INSERT builder's text, its handling of values it cannot write, and its behaviour at
 * size limits. A clsINSERT gathers a table, a column list and a value list that are independent of
 * each other; BuildINSERT joins whatever is present and returns an empty string when a value
 * cannot be written or a list is too long. ClearSQL empties both lists and keeps the table, which
 * lets a failed builder be used again. A null value is the exception: AddValue refuses it at once
 * with an exception.
 */
#include <tolvane/clsINSERT.h>

#include "BuilderTestSupport.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using namespace tolvane;
using namespace buildertest;

// Each part appears only when it has content: parentheses need a column and VALUES needs a value.
// Unlike a DELETE without a condition, an incomplete INSERT still gives text, so a missing table
// or value list is not reported.
TEST(clsINSERTTest, StatementShapes) {
    const std::vector<BuildCase<clsINSERT>> cases = {
        {"new object", [](clsINSERT&) {}, "INSERT INTO "},
        {"table only", [](clsINSERT& s) { s.AddTable("t"); }, "INSERT INTO t"},
        {"columns without values",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddColumn("b");
         },
         "INSERT INTO t(a, b)"},
        {"one column, one value",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddValue("x");
         },
         "INSERT INTO t(a) VALUES('x')"},
        {"worked example",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddColumn("b");
             s.AddValue("x", dtString);
             s.AddValue("5", dtNumber);
         },
         "INSERT INTO t(a, b) VALUES('x', 5)"},
        {"values without columns",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue("x");
             s.AddValue("5", dtNumber);
         },
         "INSERT INTO t VALUES('x', 5)"},
        {"no table",
         [](clsINSERT& s) {
             s.AddColumn("a");
             s.AddValue("x");
         },
         "INSERT INTO (a) VALUES('x')"},
        {"lists of different lengths",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddColumn("b");
             s.AddValue("x");
             s.AddValue("y");
             // Three values for two columns build without complaint; matching the counts is up to
             // the caller.
             s.AddValue("z");
         },
         "INSERT INTO t(a, b) VALUES('x', 'y', 'z')"},
        {"second table replaces the first",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddTable("u");
         },
         "INSERT INTO u"},
        {"empty table name is ignored",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddTable("");
         },
         "INSERT INTO t"},
        {"blank names are names",
         [](clsINSERT& s) {
             s.AddTable(" ");
             // Only a truly empty name is ignored. The blank table name adds to the blank after
             // INTO, which gives the two blanks in the expected text.
             s.AddColumn(" ");
         },
         "INSERT INTO  ( )"},
        {"empty column is ignored, repeats are kept",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddColumn("");
             s.AddColumn("a");
         },
         "INSERT INTO t(a, a)"},
        {"empty value is ignored, a blank is kept",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue("");
             s.AddValue(SqlValue());
             // The raw flag does not rescue an empty text; it is dropped like the two before it.
             // Only the blank below becomes a value.
             s.AddValue("", dtString, true);
             s.AddValue(" ");
         },
         "INSERT INTO t VALUES(' ')"},
        {"do not translate",
         [](clsINSERT& s) {
             s.AddTable("t");
             // This is the way to write a NULL: as raw text, which gets no quotes. A null SqlValue
             // is refused by AddValue.
             s.AddValue("NULL", dtString, true);
         },
         "INSERT INTO t VALUES(NULL)"},
        {"apostrophe",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue("O'Brien");
         },
         "INSERT INTO t VALUES('O''Brien')"},
        {"a char is a text of one character, not its code",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue('Y');
             // The single apostrophe is doubled and then quoted, which makes four in a row.
             s.AddValue('\'');
         },
         "INSERT INTO t VALUES('Y', '''')"},
        {"standard number keeps its grouping comma",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue(SqlValue(1234.5), dtStandard);
         },
         "INSERT INTO t VALUES(1,234.50)"},
        {"unknown data type renders nothing, separator stays",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue("x");
             // The type is looked at when the statement is built, not when the value is added. The
             // separator goes in regardless of what the value renders to, hence the comma and
             // blank before the closing parenthesis.
             s.AddValue("y", static_cast<SqlDataType>(6));
         },
         "INSERT INTO t VALUES('x', )"},
        {"typed values",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddValue(true, dtBoolean);
             // Without a dialect the date is written month first, and the boolean above it as 1.
             s.AddValue(SqlValue(std::chrono::year{2024} / 3 / 1), dtDate);
             s.AddValue(42, dtNumber);
         },
         "INSERT INTO t VALUES(1, '03/01/2024', 42)"},
        {"clear keeps the table",
         [](clsINSERT& s) {
             s.AddTable("t");
             s.AddColumn("a");
             s.AddValue("x");
             s.ClearSQL();
         },
         "INSERT INTO t"},
    };
    ExpectAllBuild(cases, &clsINSERT::BuildINSERT);
}

// clsDELETE accepts a null and fails the build; here AddValue itself throws, with or without the
// raw flag. The final build shows that a refused value leaves no entry behind, so the caller can
// catch the exception and go on.
TEST(clsINSERTTest, NullValueThrowsAndStoresNothing) {
    clsINSERT sql;
    sql.AddTable("t");
    sql.AddValue("x");
    EXPECT_THROW_MSG(sql.AddValue(SqlValue::Null()), SqlRenderError, "null value has no text form");
    EXPECT_THROW_MSG(sql.AddValue(SqlValue::Null(), dtString, true), SqlRenderError,
                     "null value has no text form");
    EXPECT_EQ("INSERT INTO t VALUES('x')", sql.BuildINSERT());
}

TEST(clsINSERTTest, StoresACopyOfTheValue) {
    clsINSERT sql;
    std::string text = "before";
    sql.AddTable("t");
    sql.AddValue(text);
    // Changing the source afterwards must not reach the statement, so callers may reuse or destroy
    // their string once AddValue returns.
    text = "after";
    EXPECT_EQ("INSERT INTO t VALUES('before')", sql.BuildINSERT());
}

TEST(clsINSERTTest, FailedBuildReturnsEmptyAndBuildsAgainOnceTheCauseIsGone) {
    clsINSERT sql;
    sql.AddTable("t");
    sql.AddColumn("a");
    // AddValue accepts the text although it is no number; the build is what fails. The second
    // build checks that the failure repeats and does not leave a partial statement.
    sql.AddValue("abc", dtNumber);
    EXPECT_EQ("", sql.BuildINSERT());
    EXPECT_EQ("", sql.BuildINSERT());
    sql.ClearSQL();
    sql.AddColumn("a");
    // The comma is taken as a grouping mark and removed, so "1,5" becomes 15 and not 1.5.
    sql.AddValue("1,5", dtNumber);
    EXPECT_EQ("INSERT INTO t(a) VALUES(15)", sql.BuildINSERT());

    clsINSERT boolean;
    // The missing table is not the cause here, since a builder without one still gives text. The
    // word "yes" is what cannot be read as a boolean.
    boolean.AddValue("yes", dtBoolean);
    EXPECT_EQ("", boolean.BuildINSERT());

    // NaN is neither true nor false; zeros of either sign are false.
    clsINSERT nan;
    nan.AddTable("t");
    nan.AddValue(-0.0, dtBoolean);
    // The value before it is fine, yet the whole statement comes back empty: one bad value fails
    // the build, not just its own place.
    nan.AddValue(std::nan(""), dtBoolean);
    EXPECT_EQ(Shown(""), Shown(nan.BuildINSERT()));
    EXPECT_EQ(Shown(""), Shown(nan.BuildINSERT()));
    nan.ClearSQL();
    nan.AddValue(-0.0, dtBoolean);
    // Any number other than zero counts as true, so 2.5 is written as 1.
    nan.AddValue(2.5, dtBoolean);
    EXPECT_EQ(Shown("INSERT INTO t VALUES(0, 1)"), Shown(nan.BuildINSERT()));
}

// Columns and values are each tested against kListLimit with the other list empty. A full list
// builds and one entry more fails; after ClearSQL the count starts again and the table is still
// there.
TEST(clsINSERTTest, ListLimit) {
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "values");
        clsINSERT sql;
        sql.AddTable("t");
        for (std::size_t i = 0; i < kListLimit; ++i) {
            if (columns)
                sql.AddColumn("c");
            else
                sql.AddValue("v");
        }
        // Repeated supplies the opening text and the entries with their separators; the closing
        // parenthesis is added here.
        const std::string expected =
            columns ? Repeated("INSERT INTO t(", "c", ", ", kListLimit) + ")"
                    : Repeated("INSERT INTO t VALUES(", "'v'", ", ", kListLimit) + ")";
        EXPECT_EQ(expected, sql.BuildINSERT());

        if (columns)
            sql.AddColumn("c");
        else
            sql.AddValue("v");
        EXPECT_EQ("", sql.BuildINSERT());
        sql.ClearSQL();
        EXPECT_EQ("INSERT INTO t", sql.BuildINSERT());
    }
}

namespace {

// Where `built` first differs from `expected`, or npos when it is the same
// text: a statement of thousands of bytes is too long to show whole.
std::size_t FirstDifference(std::string_view expected, std::string_view built) {
    if (built == expected) return std::string_view::npos;
    const auto at = std::mismatch(expected.begin(), expected.end(), built.begin(), built.end());
    return static_cast<std::size_t>(at.first - expected.begin());
}

}  // namespace

// A build reserves its whole statement at once and then grows its string a
// chunk of 4,096 bytes at a time within that room. A single piece longer
// than a chunk (here one text without an apostrophe, written in one go) must
// get all the room it asks for: one chunk would leave its tail to be zeroed
// when the string is cut to length.
TEST(clsINSERTTest, PieceLongerThanAGrowthChunkIsWrittenWhole) {
    // With 5,000 characters the piece exceeds a chunk of 4,096 by 904, so a single growth step
    // could not hold it.
    const std::string text(5000, 'a');
    clsINSERT sql;
    sql.AddTable("t");
    sql.AddValue(text);
    const std::string expected = "INSERT INTO t VALUES('" + text + "')";
    const auto check = [&](const std::string& built, const char* build) {
        // The message is put together only on failure. It names the build and both lengths: 5,024
        // bytes are expected, 22 before the text and 2 after it.
        EXPECT_EQ(std::string_view::npos, FirstDifference(expected, built))
            << build << ": " << built.size() << " bytes instead of " << expected.size()
            << ", first difference at the byte shown";
    };
    check(sql.BuildINSERT(), "plain build");
    // Every dialect writes this text alike, the backslash-escaping one through
    // its own quoting.
    for (const SqlDialect d : dialectcheck::kDialects)
        check(sql.BuildINSERT(d), dialectcheck::DialectName(d));
}
