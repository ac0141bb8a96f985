/*
 * Pins down the exact text a DELETE builder produces, and the cases in which it produces nothing.
 * The tests fill a clsDELETE through Add calls, which collect a table and conditions; bad input
 * shows up when a build method runs, not at the Add call. BuildDELETE writes the values into the
 * text and answers a failure with an empty string, while BuildDELETEWithParameters gives
 * placeholders plus a list of values. A custom condition takes precedence over the collected
 * conditions, and ClearSQL empties those but keeps the table and the custom condition.
 */
#include <tolvane/clsDELETE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

using testsupport::Failed;

using namespace buildertest;
using BuildCase = buildertest::BuildCase<clsDELETE>;

// Each row holds a name for the trace, the calls to make and the text to expect. Blanks are part
// of the contract, which is why both sides of a comparison go through Shown.
TEST(clsDELETETest, BuildsExactText) {
    const BuildCase cases[] = {
        // A DELETE names the rows it deletes: without a condition it builds
        // nothing (see NoConditionBuildsNothingInEveryWay).
        {"new object", [](clsDELETE&) {}, ""},
        {"table only", [](clsDELETE& d) { d.AddTable("t"); }, ""},
        {"every row, when asked for",
         [](clsDELETE& d) {
             d.AddTable("t");
             // A custom condition is written as given and followed by one blank, so the expected
             // text ends in "1 = 1 ". Deleting the whole table has to be asked for like this,
             // because a table alone builds nothing.
             d.AddCustomCondition("1 = 1");
         },
         "DELETE FROM t WHERE 1 = 1 "},
        {"one condition",
         [](clsDELETE& d) {
             d.AddTable("t");
             // dtNumber keeps 42 free of quotes. The column gets the table name as its prefix,
             // since no alias was given.
             d.AddConditionColumn("id", opEqual, 42, dtNumber);
         },
         "DELETE FROM t WHERE t.id = 42"},
        {"alias is the prefix",
         [](clsDELETE& d) {
             d.AddTable("t", "a");
             d.AddConditionColumn("id", opEqual, 42, dtNumber);
         },
         "DELETE FROM t a WHERE a.id = 42"},
        {"conditions joined by AND, values quoted",
         [](clsDELETE& d) {
             d.AddTable("Table_A");
             d.AddConditionColumn("Field_1", opLike, "O'B%");
             // IS NULL takes no value, so an empty SqlValue is passed. The operator text ends in
             // its own blank, and the " AND " that follows brings another, hence the two blanks
             // after NULL in the expected text.
             d.AddConditionColumn("Field_2", opIsNull, SqlValue());
             d.AddConditionColumn("Field_3", opGreater, "10", dtNumber);
         },
         "DELETE FROM Table_A WHERE Table_A.Field_1 LIKE 'O''B%' AND Table_A.Field_2 IS NULL  "
         "AND Table_A.Field_3 > 10"},
        {"operator outside the table puts the value right after the column",
         [](clsDELETE& d) {
             d.AddTable("t");
             // An operator code without a text adds nothing, not even blanks, so the column and
             // the quoted value touch: t.id'x'. The build still counts as successful.
             d.AddConditionColumn("id", SqlOperator{0}, "x");
         },
         "DELETE FROM t WHERE t.id'x'"},
        {"raw value",
         [](clsDELETE& d) {
             d.AddTable("t");
             // The last argument marks the value as raw: now() goes into the text without quotes,
             // although dtDate is given.
             d.AddConditionColumn("at", opLess, "now()", dtDate, true);
         },
         "DELETE FROM t WHERE t.at < now()"},
        {"conditions before the table take the table current at build time",
         [](clsDELETE& d) {
             // The prefix is not fixed when the condition is added. By build time the second
             // AddTable has replaced both t and its alias a, so the condition reads u.id and not
             // a.id.
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
             d.AddTable("t", "a");
             d.AddTable("u");
         },
         "DELETE FROM u WHERE u.id = 1"},
        {"empty names are ignored, the alias with them",
         [](clsDELETE& d) {
             d.AddTable("t", "a");
             // The whole call is dropped when the name is empty. Were the alias taken on its own,
             // the prefix would change from a to b.
             d.AddTable("", "b");
             d.AddConditionColumn("", opEqual, 1, dtNumber);
             d.AddCustomCondition("");
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
         },
         "DELETE FROM t a WHERE a.id = 1"},
        {"a condition without a column name is no condition",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("", opEqual, 42, dtNumber);
         },
         ""},
        {"empty custom condition keeps the earlier one",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddCustomCondition("x = 1");
             d.AddCustomCondition("");
         },
         "DELETE FROM t WHERE x = 1 "},
        {"no table", [](clsDELETE& d) { d.AddConditionColumn("id", opEqual, "x"); },
         "DELETE FROM  WHERE .id = 'x'"},
        {"custom condition hides the list, which is not even read",
         [](clsDELETE& d) {
             d.AddTable("t", "a");
             // This value would fail a build that rendered it as a number. The statement still
             // comes out, which proves that the list is skipped and not rendered and then thrown
             // away.
             d.AddConditionColumn("id", opEqual, "not a number", dtNumber);
             d.AddCustomCondition("a.id > 0");
         },
         "DELETE FROM t a WHERE a.id > 0 "},
        {"ClearSQL empties the conditions, so nothing builds",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
             // The table stays, but a table without a condition builds nothing, so the result is
             // empty and not "DELETE FROM t".
             d.ClearSQL();
         },
         ""},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each row keeps tables and conditions of one case out of the next.
        clsDELETE d;
        c.calls(d);
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE()));
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE()));  // building changes nothing
        // The build without an argument must give the same text as the Standard dialect for all of
        // these rows.
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE(SqlDialect::Standard)));
    }
}

// The two build methods report the same refusal differently: BuildDELETE with an empty string,
// BuildDELETEWithParameters with a result that Failed recognizes. The refusal leaves the builder
// usable, as the condition added afterwards shows.
TEST(clsDELETETest, NoConditionBuildsNothingInEveryWay) {
    clsDELETE d;
    d.AddTable("t", "a");
    for (const SqlDialect dialect : dialectcheck::kDialects) {
        SCOPED_TRACE(dialectcheck::DialectName(dialect));
        EXPECT_EQ("", d.BuildDELETE(dialect));
        EXPECT_TRUE(Failed(d.BuildDELETEWithParameters(dialect)));
    }
    EXPECT_EQ("", d.BuildDELETE());
    // A condition makes it build again, in every way.
    d.AddConditionColumn("id", opEqual, 7, dtNumber);
    EXPECT_EQ("DELETE FROM t a WHERE a.id = 7", d.BuildDELETE());
    // A parameter carries its value as text next to its type, so the number 7 is expected as "7".
    // PostgreSQL also writes AS before the alias, which the plain build above does not.
    EXPECT_EQ(
        (SqlStatement{"DELETE FROM t AS a WHERE a.id = $1", {{SqlParameter::Type::Number, "7"}}}),
        d.BuildDELETEWithParameters(SqlDialect::PostgreSQL));
}

// The second custom condition replaces the first instead of being joined to it, and ClearSQL
// touches neither it nor the table. Code that reuses a builder after ClearSQL therefore still
// deletes by x = 2.
TEST(clsDELETETest, CustomConditionSurvivesClearSQL) {
    clsDELETE d;
    d.AddTable("t");
    d.AddCustomCondition("x = 1");
    d.AddCustomCondition("x = 2");
    d.ClearSQL();
    EXPECT_EQ(Shown("DELETE FROM t WHERE x = 2 "), Shown(d.BuildDELETE()));
}

TEST(clsDELETETest, FailedBuildReturnsEmptyAndBuildsOnceTheCauseIsGone) {
    clsDELETE d;
    d.AddTable("t");
    d.AddConditionColumn("id", opEqual, "abc", dtNumber);
    EXPECT_EQ("", d.BuildDELETE());
    // Adding to the list does not repair it: "abc" is still there beside the null, and the build
    // stays empty until ClearSQL removes both.
    d.AddConditionColumn("n", opEqual, SqlValue::Null());
    EXPECT_EQ("", d.BuildDELETE());
    d.ClearSQL();
    d.AddConditionColumn("id", opEqual, "7", dtNumber);
    EXPECT_EQ("DELETE FROM t WHERE t.id = 7", d.BuildDELETE());
}

// The limit is inclusive: exactly kMaxListEntries conditions build, one more makes both build
// methods fail. AddConditionColumn itself gives no sign of the overflow.
TEST(clsDELETETest, ConditionListLimit) {
    const std::size_t limit = detail::kMaxListEntries;
    clsDELETE d;
    d.AddTable("t");
    for (std::size_t i = 0; i < limit; ++i)
        d.AddConditionColumn("c", opEqual, 1, dtNumber);
    const std::string built = d.BuildDELETE();
    // "DELETE FROM t WHERE " then limit times "t.c = 1", " AND " between.
    EXPECT_EQ(20 + limit * 7 + (limit - 1) * 5, built.size());
    // The first 39 characters are the start of 20, one condition of 7, a separator of 5 and a
    // second condition of 7. Comparing only these keeps a failure message short.
    EXPECT_EQ("DELETE FROM t WHERE t.c = 1 AND t.c = 1", built.substr(0, 39));
    d.AddConditionColumn("c", opEqual, 1, dtNumber);
    EXPECT_EQ("", d.BuildDELETE());
    EXPECT_TRUE(Failed(d.BuildDELETEWithParameters(SqlDialect::SQLite)));
    // A custom condition hides the list, so its length no longer matters.
    d.AddCustomCondition("c = 1");
    EXPECT_EQ("DELETE FROM t WHERE c = 1 ", d.BuildDELETE());
}

TEST(clsDELETETest, DialectsWriteTheAliasAsTheEngineTakesIt) {
    // One expected text with the alias a and one without, for the same two conditions.
    struct Case {
        SqlDialect dialect;
        const char* aliased;
        const char* plain;
    };
    const Case cases[] = {
        {SqlDialect::SQLite, R"(DELETE FROM t AS a WHERE a.s = 'it''s\' AND a.b = 1)",
         R"(DELETE FROM t WHERE t.s = 'it''s\' AND t.b = 1)"},
        {SqlDialect::PostgreSQL, R"(DELETE FROM t AS a WHERE a.s = E'it''s\\' AND a.b = TRUE)",
         R"(DELETE FROM t WHERE t.s = E'it''s\\' AND t.b = TRUE)"},
        {SqlDialect::MySQL, R"(DELETE a FROM t AS a WHERE a.s = 'it''s\\' AND a.b = 1)",
         R"(DELETE FROM t WHERE t.s = 'it''s\\' AND t.b = 1)"},
        {SqlDialect::Standard, R"(DELETE FROM t a WHERE a.s = 'it''s\' AND a.b = 1)",
         R"(DELETE FROM t WHERE t.s = 'it''s\' AND t.b = 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dialect));
        clsDELETE d;
        // The value holds both characters whose quoting matters. The apostrophe is doubled in all
        // four dialects; the backslash is doubled only for PostgreSQL, which then needs the E
        // prefix, and for MySQL. SQLite and Standard leave it single.
        d.AddConditionColumn("s", opEqual, R"(it's\)");
        // Only PostgreSQL writes the boolean as TRUE; the other three write 1.
        d.AddConditionColumn("b", opEqual, true, dtBoolean);
        // MySQL names the alias a second time, between DELETE and FROM. Without an alias that
        // extra name disappears, as its plain text shows.
        d.AddTable("t", "a");
        EXPECT_EQ(Shown(c.aliased), Shown(d.BuildDELETE(c.dialect)));
        // Adding the same table without an alias clears the earlier one, and the stored conditions
        // move from the prefix a to t with no need to add them again.
        d.AddTable("t");
        EXPECT_EQ(Shown(c.plain), Shown(d.BuildDELETE(c.dialect)));
    }
}

// Four conditions yield two parameters. Placeholder numbers count parameters and not conditions,
// and the parameter list follows the order of the placeholders in the text.
TEST(clsDELETETest, ParametersReplaceTheValues) {
    clsDELETE d;
    d.AddTable("t", "a");
    d.AddConditionColumn("id", opEqual, 42, dtNumber);
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold only "a".
    d.AddConditionColumn("s", opLike, std::string("a\0b", 3));
    d.AddConditionColumn("at", opLess, "now()", dtDate, true);  // raw: no parameter
    d.AddConditionColumn("v", opIsNull, SqlValue());            // empty: no parameter
    const std::vector<SqlParameter> params = {{SqlParameter::Type::Number, "42"},
                                              {SqlParameter::Type::Text, std::string("a\0b", 3)}};
    EXPECT_EQ((SqlStatement{"DELETE FROM t AS a WHERE a.id = $1 AND a.s LIKE $2 AND a.at < now() "
                            "AND a.v IS NULL ",
                            params}),
              d.BuildDELETEWithParameters(SqlDialect::PostgreSQL));
    // MySQL gets the same parameter list; only the placeholder, ? in place of $1 and $2, and the
    // alias form differ.
    EXPECT_EQ((SqlStatement{"DELETE a FROM t AS a WHERE a.id = ? AND a.s LIKE ? AND a.at < now() "
                            "AND a.v IS NULL ",
                            params}),
              d.BuildDELETEWithParameters(SqlDialect::MySQL));
    // The NUL byte that a parameter carries fails the SQLite literal.
    EXPECT_EQ("", d.BuildDELETE(SqlDialect::SQLite));
}

// ---- IN lists and condition texts -----------------------------------------

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::Way;

using buildertest::Boolean;
using buildertest::Date;
using buildertest::ExpectStatements;
using buildertest::Number;
using buildertest::Same;
using buildertest::Statements;
using buildertest::Text;
using StatementCase = buildertest::StatementCase<clsDELETE>;

// Where the dialects differ, a row lists its literal texts in the order Standard, SQLite,
// PostgreSQL, MySQL, then the parameter texts in that order, then the parameters. Same is used
// where one literal and one parameter text serve all four. The parameter texts here are written
// with ? even in the PostgreSQL position.
TEST(clsDELETETest, InListsAndConditionTextsInEveryDialect) {
    // The lambda of one case captures this date by reference, so it has to outlive the loop that
    // runs the cases.
    const SqlValue march1(std::chrono::year{2024} / 3 / 1);
    const StatementCase cases[] = {
        {"an IN list",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionIn("id", {3, 5, 9}, dtNumber);
         },
         Same("DELETE FROM t WHERE t.id IN (3, 5, 9)", "DELETE FROM t WHERE t.id IN (?, ?, ?)",
              {Number("3"), Number("5"), Number("9")})},
        {"the alias as each engine takes it, texts quoted for each",
         [](clsDELETE& d) {
             d.AddTable("t", "a");
             d.AddConditionIn("id", {1, 2}, dtNumber);
             // A slot {} takes a value and quotes it for the dialect. The text is wrapped in
             // parentheses, so an OR inside it cannot break up the AND that joins it to its
             // neighbours.
             d.AddConditionText("a.s LIKE {}", {R"(x\%)"});
         },
         {{R"(DELETE FROM t a WHERE a.id IN (1, 2) AND (a.s LIKE 'x\%'))",
           R"(DELETE FROM t AS a WHERE a.id IN (1, 2) AND (a.s LIKE 'x\%'))",
           R"(DELETE FROM t AS a WHERE a.id IN (1, 2) AND (a.s LIKE E'x\\%'))",
           R"(DELETE a FROM t AS a WHERE a.id IN (1, 2) AND (a.s LIKE 'x\\%'))"},
          {"DELETE FROM t a WHERE a.id IN (?, ?) AND (a.s LIKE ?)",
           "DELETE FROM t AS a WHERE a.id IN (?, ?) AND (a.s LIKE ?)",
           "DELETE FROM t AS a WHERE a.id IN (?, ?) AND (a.s LIKE ?)",
           "DELETE a FROM t AS a WHERE a.id IN (?, ?) AND (a.s LIKE ?)"},
          {Number("1"), Number("2"), Text(R"(x\%)")}}},
        {"an empty IN list is a condition that holds no row",
         [](clsDELETE& d) {
             d.AddTable("t");
             // An empty list still counts as a condition. It becomes 1 = 0, so a filter that found
             // no ids deletes nothing, and there is no parameter to bind.
             d.AddConditionIn("id", {}, dtNumber);
         },
         Same("DELETE FROM t WHERE 1 = 0", "DELETE FROM t WHERE 1 = 0", {})},
        {"an empty NOT IN list names every row",
         [](clsDELETE& d) {
             d.AddTable("t");
             // Both values are empty and are left out, and the final true asks for NOT IN. What
             // remains is NOT IN over nothing, which holds for each row: 1 = 1. Callers who pass a
             // computed list must expect this to delete the whole table.
             d.AddConditionIn("id", {"", SqlValue()}, dtNumber, true);
         },
         Same("DELETE FROM t WHERE 1 = 1", "DELETE FROM t WHERE 1 = 1", {})},
        {"a condition text alone is a condition",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionText("a = 1");
         },
         Same("DELETE FROM t WHERE (a = 1)", "DELETE FROM t WHERE (a = 1)", {})},
        {"slot values by their kind",
         [&march1](clsDELETE& d) {
             d.AddTable("t");
             // No data type is passed, so the kind of each SqlValue decides its form. The date is
             // month first in Standard and ISO in the others; as a parameter it is "2024-03-01"
             // throughout. The null is written as NULL in both ways and takes no parameter, so
             // four slots give three parameters.
             d.AddConditionText("d = {} AND b = {} OR n IS {} OR s = {}",
                                {march1, true, SqlValue::Null(), "it's"});
         },
         {{"DELETE FROM t WHERE (d = '03/01/2024' AND b = 1 OR n IS NULL OR s = 'it''s')",
           "DELETE FROM t WHERE (d = '2024-03-01' AND b = 1 OR n IS NULL OR s = 'it''s')",
           "DELETE FROM t WHERE (d = '2024-03-01' AND b = TRUE OR n IS NULL OR s = 'it''s')",
           "DELETE FROM t WHERE (d = '2024-03-01' AND b = 1 OR n IS NULL OR s = 'it''s')"},
          {"DELETE FROM t WHERE (d = ? AND b = ? OR n IS NULL OR s = ?)",
           "DELETE FROM t WHERE (d = ? AND b = ? OR n IS NULL OR s = ?)",
           "DELETE FROM t WHERE (d = ? AND b = ? OR n IS NULL OR s = ?)",
           "DELETE FROM t WHERE (d = ? AND b = ? OR n IS NULL OR s = ?)"},
          {Date("2024-03-01"), Boolean("1"), Text("it's")}}},
        {"empty values are left out",
         [](clsDELETE& d) {
             d.AddTable("t");
             // Only "a" remains, with one placeholder; the empty values leave no stray commas
             // behind.
             d.AddConditionIn("s", {"", "a", SqlValue()});
         },
         Same("DELETE FROM t WHERE t.s IN ('a')", "DELETE FROM t WHERE t.s IN (?)", {Text("a")})},
        {"the prefix is the table current at build time",
         [](clsDELETE& d) {
             d.AddConditionIn("id", {1}, dtNumber);
             d.AddTable("t", "a");
             d.AddTable("u");
         },
         Same("DELETE FROM u WHERE u.id IN (1)", "DELETE FROM u WHERE u.id IN (?)", {Number("1")})},
        {"a custom condition hides IN lists and texts, failing ones too",
         [](clsDELETE& d) {
             d.AddTable("t");
             // This null and the lone brace below would each fail a build. The custom condition
             // keeps both from being rendered.
             d.AddConditionIn("id", {SqlValue::Null()});
             d.AddConditionText("}");
             d.AddConditionIn("n", {1}, dtNumber);
             d.AddCustomCondition("x = 1");
         },
         Same("DELETE FROM t WHERE x = 1 ", "DELETE FROM t WHERE x = 1 ", {})},
        {"ClearSQL empties IN lists and texts, and the order starts again",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("p", opEqual, 1, dtNumber);
             d.AddConditionIn("q", {1}, dtNumber);
             d.AddConditionText("r = {}", {1});
             d.ClearSQL();
             // Here the IN list is added before the column comparison, the reverse of the order
             // before ClearSQL. The expected text follows the new order, so nothing of the old one
             // may linger.
             d.AddConditionIn("id", {2}, dtNumber);
             d.AddConditionColumn("a", opEqual, 1, dtNumber);
         },
         Same("DELETE FROM t WHERE t.id IN (2) AND t.a = 1",
              "DELETE FROM t WHERE t.id IN (?) AND t.a = ?", {Number("2"), Number("1")})},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsDELETE d;
        c.calls(d);
        ExpectStatements(d, c.expected);
    }
}

// Column comparisons, an IN list and a condition text added in each of the
// 24 orders: written in that order, " AND " between two.
TEST(clsDELETETest, ConditionsAreWrittenInTheOrderAdded) {
    // One condition in three forms: the call that adds it, its text in a literal build, and its
    // text and values in a parameter build.
    struct Piece {
        const char* name;
        std::function<void(clsDELETE&)> add;
        const char* literal;
        const char* withParameters;
        std::vector<SqlParameter> parameters;
    };
    const Piece pieces[] = {
        {"column a",
         [](clsDELETE& d) { d.AddConditionColumn("a", opEqual, "x"); },
         "t.a = 'x'",
         "t.a = ?",
         {Text("x")}},
        {"column b",
         [](clsDELETE& d) { d.AddConditionColumn("b", opGreater, 2, dtNumber); },
         "t.b > 2",
         "t.b > ?",
         {Number("2")}},
        {"IN",
         [](clsDELETE& d) {
             // The final true turns the condition into NOT IN.
             d.AddConditionIn("id", {3, 5}, dtNumber, true);
         },
         "t.id NOT IN (3, 5)",
         "t.id NOT IN (?, ?)",
         {Number("3"), Number("5")}},
        {"text",
         [](clsDELETE& d) {
             d.AddConditionText("c = {} OR d = {}", {"y", 4});
         },
         "(c = 'y' OR d = 4)",
         "(c = ? OR d = ?)",
         {Text("y"), Number("4")}},
    };
    // next_permutation moves on to the next larger order and returns false after the largest. Only
    // a sorted start makes the loop pass through all 24.
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    do {
        std::string names;
        clsDELETE d;
        d.AddTable("t");
        std::string literal = "DELETE FROM t WHERE ";
        std::string withParameters = literal;
        std::vector<SqlParameter> parameters;
        for (const std::size_t i : order) {
            const Piece& p = pieces[i];
            // names is still empty only for the first piece, so the separator has to be chosen
            // before the name is appended; otherwise the expected text would begin with " AND ".
            const char* separator = names.empty() ? "" : " AND ";
            names.append(names.empty() ? "" : ", ").append(p.name);
            p.add(d);
            literal.append(separator).append(p.literal);
            withParameters.append(separator).append(p.withParameters);
            // The values follow the pieces: in the order IN, column a, they are 3, 5, "x". A build
            // that collected them by kind of condition would fail here.
            parameters.insert(parameters.end(), p.parameters.begin(), p.parameters.end());
        }
        SCOPED_TRACE(names);
        ExpectStatements(d, Same(literal, withParameters, parameters));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(clsDELETETest, InListsAndConditionTextsThatFailTheBuild) {
    // No expected text is needed, since these cases have to fail in each dialect, both ways.
    struct FailCase {
        const char* name;
        std::function<void(clsDELETE&)> calls;
    };
    // The first three cases leave the builder without a condition; the others hold one that cannot
    // be written.
    const FailCase cases[] = {
        {"an IN list without a column name is no condition",
         [](clsDELETE& d) { d.AddConditionIn("", {1}, dtNumber); }},
        {"an empty condition text is no condition",
         [](clsDELETE& d) { d.AddConditionText("", {}); }},
        {"ClearSQL leaves no condition",
         [](clsDELETE& d) {
             d.AddConditionIn("id", {1}, dtNumber);
             d.AddConditionText("a = 1");
             d.ClearSQL();
         }},
        {"a null in an IN list",
         [](clsDELETE& d) {
             d.AddConditionIn("id", {1, SqlValue::Null()}, dtNumber);
         }},
        {"data type code 6",
         [](clsDELETE& d) { d.AddConditionIn("id", {1}, static_cast<SqlDataType>(6)); }},
        {"an IN value that is no boolean",
         [](clsDELETE& d) { d.AddConditionIn("b", {"yes"}, dtBoolean); }},
        {"more values than slots",
         [](clsDELETE& d) {
             // Two values for a single slot: the surplus value is an error and is not silently
             // dropped.
             d.AddConditionText("a = {}", {1, 2});
         }},
        {"a lone }", [](clsDELETE& d) { d.AddConditionText("a = {}}", {1}); }},
        {"a value that is nothing",
         [](clsDELETE& d) { d.AddConditionText("a = {}", {SqlValue()}); }},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsDELETE d;
        // The table is set for all cases, so what fails is the condition under test.
        d.AddTable("t");
        c.calls(d);
        EXPECT_EQ("", d.BuildDELETE());
        for (const SqlDialect dialect : kDialects) {
            SCOPED_TRACE(DialectName(dialect));
            EXPECT_TRUE(Failed(Built(d, dialect, Way::Literal)));
            EXPECT_TRUE(Failed(Built(d, dialect, Way::Parameters)));
        }
        // Nothing was changed, and a custom condition hides the cause.
        d.AddCustomCondition("x = 1");
        // By now the same builder has failed nine builds, one plain and two in each of four
        // dialects, and it must still produce a complete statement.
        ExpectStatements(d, Same("DELETE FROM t WHERE x = 1 ", "DELETE FROM t WHERE x = 1 ", {}));
    }
}

// The column name of an IN list goes into the text as it is.
TEST(clsDELETETest, AnInListsNameIsARawPiece) {
    for (const SqlDialect dialect : kDialects) {
        SCOPED_TRACE(DialectName(dialect));
        // This is the dialect's own placeholder, put where a column name belongs.
        const std::string raw = dialect == SqlDialect::PostgreSQL ? " $1" : " ?";
        clsDELETE d;
        d.AddTable("t");
        d.AddConditionIn("c" + raw, {1}, dtNumber);
        // The stray placeholder has no value behind it, so the parameter build refuses the
        // statement. The literal build has no placeholders to match and writes the name unchanged,
        // giving t.c ? IN (1) for SQLite.
        EXPECT_TRUE(Failed(d.BuildDELETEWithParameters(dialect)));
        EXPECT_EQ(Shown("DELETE FROM t WHERE t.c" + raw + " IN (1)"),
                  Shown(d.BuildDELETE(dialect)));
    }
}

}  // namespace
}  // namespace tolvane
