/*
 * Checks the UPDATE statements that a clsUPDATE builder produces, character for character. Most
 * tests are tables of rows whose lambda makes calls on a builder and whose expected text, or
 * expected failure, is compared after the build. Table, alias, update columns, conditions and
 * custom condition are stored by the calls and only turned into text by a build, so many rows
 * depend on the order of calls or on what ClearSQL leaves behind. The first tests use BuildUPDATE
 * without a dialect and expect an empty string on failure. The later ones also run each dialect,
 * once with literals in the text and once with values passed as parameters.
 */
#include <tolvane/clsUPDATE.h>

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

using namespace buildertest;

TEST(clsUPDATETest, BuildsExactText) {
    // A row holds a name, the calls to make and the full expected text. Blanks count: a statement
    // with a custom condition ends in one, and a builder without calls still gives "UPDATE " with
    // its blank.
    const BuildCase<clsUPDATE> cases[] = {
        {"new object", [](clsUPDATE&) {}, "UPDATE "},
        {"table only", [](clsUPDATE& u) { u.AddTable("Table_A"); }, "UPDATE Table_A"},
        {"typed values",
         [](clsUPDATE& u) {
             // With dtNumber the values 5 and 10 stand bare, while dtString puts quotes round
             // 'abc' and 'x'.
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", "abc", dtString);
             u.AddUpdateColumn("Field_2", 5, dtNumber);
             u.AddConditionColumn("Field_3", opEqual, "x", dtString);
             u.AddConditionColumn("Field_4", opGreater, 10, dtNumber);
         },
         "UPDATE Table_A SET Table_A.Field_1 = 'abc', Table_A.Field_2 = 5 "
         "WHERE Table_A.Field_3 = 'x' AND Table_A.Field_4 > 10"},
        {"numbers added as text",
         [](clsUPDATE& u) {
             // Without a type argument a value is written as text, so the integer 5 comes out as
             // '5' and 10 as '10'. Callers who want a bare number must pass dtNumber.
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", "abc");
             u.AddUpdateColumn("Field_2", 5);
             u.AddConditionColumn("Field_3", opEqual, "x");
             u.AddConditionColumn("Field_4", opGreater, 10);
         },
         "UPDATE Table_A SET Table_A.Field_1 = 'abc', Table_A.Field_2 = '5' "
         "WHERE Table_A.Field_3 = 'x' AND Table_A.Field_4 > '10'"},
        {"alias with custom condition and conditions besides",
         [](clsUPDATE& u) {
             // The custom condition takes the place of the whole condition list, so Field_3 is
             // missing from the WHERE part although it was added first. The custom text gets no
             // prefix from the builder; the "a." in it is the caller's own.
             u.AddTable("Table_A", "a");
             u.AddUpdateColumn("Field_1", "abc");
             u.AddConditionColumn("Field_3", opEqual, "x");
             u.AddCustomCondition("a.Field_2 > 0");
         },
         "UPDATE Table_A a SET a.Field_1 = 'abc' WHERE a.Field_2 > 0 "},
        {"no table: the head keeps its blank",
         [](clsUPDATE& u) { u.AddUpdateColumn("Field_1", "x"); }, "UPDATE  SET .Field_1 = 'x'"},
        {"empty table name with an alias sets nothing",
         [](clsUPDATE& u) {
             // An empty table name makes the whole call a no-op, so alias "z" is dropped with it.
             // The prefix is then empty, leaving ".Field_1", and the two blanks after UPDATE are
             // the one from the head and the one from " SET ".
             u.AddTable("", "z");
             u.AddUpdateColumn("Field_1", "x");
         },
         "UPDATE  SET .Field_1 = 'x'"},
        {"empty table name keeps the earlier table and alias",
         [](clsUPDATE& u) {
             u.AddTable("Table_A", "a");
             u.AddTable("", "z");
             u.AddUpdateColumn("Field_1", "x");
         },
         "UPDATE Table_A a SET a.Field_1 = 'x'"},
        {"alias prefixes both parts",
         [](clsUPDATE& u) {
             u.AddTable("Table_A", "a");
             u.AddUpdateColumn("Field_1", "x");
             u.AddConditionColumn("Field_2", opEqual, "y");
         },
         "UPDATE Table_A a SET a.Field_1 = 'x' WHERE a.Field_2 = 'y'"},
        {"second table with alias replaces both",
         [](clsUPDATE& u) {
             u.AddTable("Table_A", "a");
             u.AddTable("Table_B", "b");
             u.AddUpdateColumn("Field_1", "x");
         },
         "UPDATE Table_B b SET b.Field_1 = 'x'"},
        {"prefix is the table current at build time",
         [](clsUPDATE& u) {
             // Column names are stored without a prefix, which is put on during the build. Field_1
             // was added before any table and Field_2 under alias "a", yet both end up with
             // "Table_B.", because the last AddTable replaced the table and, having no alias
             // argument, removed the alias.
             u.AddUpdateColumn("Field_1", "x");
             u.AddTable("Table_A", "a");
             u.AddConditionColumn("Field_2", opEqual, "y");
             u.AddTable("Table_B");  // drops the alias too
         },
         "UPDATE Table_B SET Table_B.Field_1 = 'x' WHERE Table_B.Field_2 = 'y'"},
        {"empty value renders nothing after the equals sign",
         [](clsUPDATE& u) {
             // A default-constructed SqlValue is not the same as SqlValue::Null(). Here it renders
             // as an empty piece and the build succeeds, though "Field_1 = ," is not valid SQL; a
             // Null in the same place makes the build return an empty text.
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", SqlValue());
             u.AddUpdateColumn("Field_2", "x");
         },
         "UPDATE Table_A SET Table_A.Field_1 = , Table_A.Field_2 = 'x'"},
        {"same column twice, in the order added",
         [](clsUPDATE& u) {
             // Neither list removes or merges duplicates. Both assignments to Field_1 and both
             // comparisons on Field_2 are kept in the order of the calls.
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", "x");
             u.AddUpdateColumn("Field_1", "y");
             u.AddConditionColumn("Field_2", opLess, 1, dtNumber);
             u.AddConditionColumn("Field_2", opLess, 2, dtNumber);
         },
         "UPDATE Table_A SET Table_A.Field_1 = 'x', Table_A.Field_1 = 'y' "
         "WHERE Table_A.Field_2 < 1 AND Table_A.Field_2 < 2"},
        {"conditions without update columns",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_3", opEqual, "x");
         },
         "UPDATE Table_A WHERE Table_A.Field_3 = 'x'"},
        {"operator codes outside 1 to 9 write the value right after the column",
         [](clsUPDATE& u) {
             // The blanks round an operator belong to the operator's text. A code without a text
             // therefore adds nothing at all, and the value follows the name directly, as in
             // Field_1'x'.
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_1", SqlOperator{0}, "x");
             u.AddConditionColumn("Field_2", SqlOperator{10}, "y");
         },
         "UPDATE Table_A WHERE Table_A.Field_1'x' AND Table_A.Field_2'y'"},
        {"IS NULL with an empty value leaves two blanks before AND",
         [](clsUPDATE& u) {
             // The two blanks come from two pieces: the one that ends " IS NULL " and the one that
             // starts " AND ". The empty value between them adds nothing.
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_1", opIsNull, SqlValue());
             u.AddConditionColumn("Field_2", opEqual, "x");
         },
         "UPDATE Table_A WHERE Table_A.Field_1 IS NULL  AND Table_A.Field_2 = 'x'"},
        {"IS NULL and IS NOT NULL still write a value",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_1", opIsNull, "x");
             u.AddConditionColumn("Field_2", opIsNotNull, "y");
         },
         "UPDATE Table_A WHERE Table_A.Field_1 IS NULL 'x' AND Table_A.Field_2 IS NOT NULL 'y'"},
        {"data type and flag travel with each entry",
         [](clsUPDATE& u) {
             // Covers how type and flag change a value. By default the quote in O'Brien is doubled
             // and the text quoted, while the flag set to true writes it raw, as it does for ab%.
             // dtStandard turns 1234.5 into 1,234.50, and dtBoolean turns false into 0. Type code
             // 0 writes no value, so the two blanks after "Field_4 =" come from " = " and " WHERE
             // ".
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", "O'Brien");
             u.AddUpdateColumn("Field_2", "O'Brien", dtString, true);
             u.AddUpdateColumn("Field_3", 1234.5, dtStandard);
             u.AddUpdateColumn("Field_4", "x", SqlDataType{0});
             u.AddConditionColumn("Field_5", opLike, "ab%", dtString, true);
             u.AddConditionColumn("Field_6", opNotEqual, false, dtBoolean);
         },
         "UPDATE Table_A SET Table_A.Field_1 = 'O''Brien', Table_A.Field_2 = O'Brien, "
         "Table_A.Field_3 = 1,234.50, Table_A.Field_4 =  "
         "WHERE Table_A.Field_5 LIKE ab% AND Table_A.Field_6 <> 0"},
        {"empty names and an empty custom condition are ignored",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddUpdateColumn("", "x");
             u.AddConditionColumn("", opEqual, "x");
             u.AddCustomCondition("");
         },
         "UPDATE Table_A"},
        {"texts of blanks count as non-empty and stay untrimmed",
         [](clsUPDATE& u) {
             // Only a zero-length name is ignored; a single blank is used as a real name. The
             // three blanks after UPDATE are the head's, the table name and the one that starts "
             // SET ".
             u.AddTable(" ");
             u.AddUpdateColumn(" ", "x");
         },
         "UPDATE   SET  .  = 'x'"},
        {"custom condition hides a list that cannot be rendered",
         [](clsUPDATE& u) {
             // Null and "12abc" as a number would each fail the build if they were rendered. With
             // a custom condition set, the condition list is not read, so neither can do harm.
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_1", opEqual, SqlValue::Null());
             u.AddConditionColumn("Field_2", opEqual, "12abc", dtNumber);
             u.AddCustomCondition("Field_9 = 1");
         },
         "UPDATE Table_A WHERE Field_9 = 1 "},
        {"custom condition without a table", [](clsUPDATE& u) { u.AddCustomCondition("1 = 1"); },
         "UPDATE  WHERE 1 = 1 "},
        {"empty custom condition keeps the earlier one, a new text replaces it",
         [](clsUPDATE& u) {
             // An empty text cannot be used to remove a custom condition, since that call is
             // ignored. ClearSQL does not remove it either, as a later row shows.
             u.AddTable("Table_A");
             u.AddCustomCondition("Field_1 > 0");
             u.AddCustomCondition("");
             u.AddUpdateColumn("Field_2", "x");
         },
         "UPDATE Table_A SET Table_A.Field_2 = 'x' WHERE Field_1 > 0 "},
        {"later custom condition replaces the earlier one",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddCustomCondition("Field_1 > 0");
             u.AddCustomCondition("Field_1 < 9");
         },
         "UPDATE Table_A WHERE Field_1 < 9 "},
        {"ClearSQL keeps table, alias and custom condition",
         [](clsUPDATE& u) {
             // ClearSQL empties the update columns and the conditions only. A builder reused after
             // it still targets the same table and, if a custom condition was set, still writes
             // that one instead of new conditions.
             u.AddTable("Table_A", "a");
             u.AddUpdateColumn("Field_1", "x");
             u.AddConditionColumn("Field_3", opEqual, "y");
             u.AddCustomCondition("a.Field_2 > 0");
             u.ClearSQL();
         },
         "UPDATE Table_A a WHERE a.Field_2 > 0 "},
        {"ClearSQL empties both lists",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", "x");
             u.AddConditionColumn("Field_2", opEqual, "y");
             u.ClearSQL();
             u.AddUpdateColumn("Field_9", "z");
         },
         "UPDATE Table_A SET Table_A.Field_9 = 'z'"},
    };
    ExpectAllBuild(cases, &clsUPDATE::BuildUPDATE);
}

// A row for builds that must fail. It has no expected text because the result is the same for each
// row, and the test that runs it adds the table before making the calls, so a row holds only what
// causes the failure.
struct FailCase {
    const char* name;
    std::function<void(clsUPDATE&)> calls;
};

TEST(clsUPDATETest, FailedValueGivesEmptyText) {
    // Null fails even where its text might seem unneeded: with the raw flag set, and after IS
    // NULL, which still writes a value. A single blank is no number either, unlike an empty
    // SqlValue, which renders as nothing.
    const FailCase cases[] = {
        {"null in SET", [](clsUPDATE& u) { u.AddUpdateColumn("Field_2", SqlValue::Null()); }},
        {"null in SET with the flag set",
         [](clsUPDATE& u) { u.AddUpdateColumn("Field_2", SqlValue::Null(), dtString, true); }},
        {"text that is no number",
         [](clsUPDATE& u) { u.AddUpdateColumn("Field_2", "12abc", dtNumber); }},
        {"blank as a standard number",
         [](clsUPDATE& u) { u.AddUpdateColumn("Field_2", " ", dtStandard); }},
        {"null after IS NULL",
         [](clsUPDATE& u) { u.AddConditionColumn("Field_2", opIsNull, SqlValue::Null()); }},
        {"text that is no boolean in the last condition",
         [](clsUPDATE& u) {
             u.AddConditionColumn("Field_2", opEqual, "x");
             u.AddConditionColumn("Field_3", opEqual, "yes", dtBoolean);
         }},
    };
    for (const FailCase& c : cases) {
        // Valid pieces before the failing one must not come back as a
        // partial statement.
        ExpectBuilds(BuildCase<clsUPDATE>{c.name,
                                          [&c](clsUPDATE& u) {
                                              u.AddTable("Table_A");
                                              u.AddUpdateColumn("Field_1", "ok");
                                              c.calls(u);
                                          },
                                          ""},
                     &clsUPDATE::BuildUPDATE);
    }
}

// Takes one builder through failure and recovery to show that a failed build neither changes the
// stored pieces nor leaves a lasting error. The steps build on each other, so their order matters.
TEST(clsUPDATETest, FailedBuildLeavesStateAndBuildsOnceCauseIsGone) {
    clsUPDATE u;
    u.AddTable("Table_A", "a");
    u.AddUpdateColumn("Field_1", "x");
    u.AddConditionColumn("Field_3", opEqual, SqlValue::Null());
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));

    // The condition holding Null is still stored, but the custom condition keeps it from being
    // read, so the same builder now succeeds.
    u.AddCustomCondition("a.Field_2 > 0");
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'x' WHERE a.Field_2 > 0 "),
              Shown(u.BuildUPDATE()));

    // "x" is no number, and this time the failure is in the SET part, which a custom condition
    // does not hide.
    u.AddUpdateColumn("Field_4", "x", dtNumber);
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));

    // Clearing the lists removes both the bad column and the condition with Null. Table, alias and
    // custom condition survive, which is why the text has a WHERE but no SET.
    u.ClearSQL();
    EXPECT_EQ(Shown("UPDATE Table_A a WHERE a.Field_2 > 0 "), Shown(u.BuildUPDATE()));
}

TEST(clsUPDATETest, KeepsCopiesOfTextsAndValues) {
    std::string table = "Table_A", alias = "a", column = "Field_1", custom = "a.Field_2 > 0";
    SqlValue value("abc");
    clsUPDATE u;
    u.AddTable(table, alias);
    u.AddUpdateColumn(column, value);
    u.AddConditionColumn(column, opEqual, value);
    // Overwriting with the same length reuses each string's buffer. A builder that kept only views
    // of the caller's strings would show # signs in the text below.
    table.assign(table.size(), '#');
    alias.assign(alias.size(), '#');
    column.assign(column.size(), '#');
    value = SqlValue("zzz");
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'abc' WHERE a.Field_1 = 'abc'"),
              Shown(u.BuildUPDATE()));

    // The custom condition comes in a second step because it would have hidden the condition list,
    // and with it the copies of column and value checked above.
    u.AddCustomCondition(custom);
    custom.assign(custom.size(), '#');
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'abc' WHERE a.Field_2 > 0 "),
              Shown(u.BuildUPDATE()));
}

// A list may hold kListLimit entries, and one more makes the build give an empty text. The add
// call itself signals nothing. Repeating one column is enough to reach the limit, because
// duplicates are kept.
TEST(clsUPDATETest, UpdateColumnLimit) {
    clsUPDATE u;
    u.AddTable("T");
    for (std::size_t i = 0; i < kListLimit; ++i)
        u.AddUpdateColumn("c", "v");
    EXPECT_EQ(Repeated("UPDATE T SET ", "T.c = 'v'", ", ", kListLimit), u.BuildUPDATE());

    u.AddUpdateColumn("c", "v");
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));
    // A custom condition hides only the condition list.
    u.AddCustomCondition("x");
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));
}

TEST(clsUPDATETest, ConditionLimitAppliesOnlyWhenConditionsAreRead) {
    clsUPDATE u;
    u.AddTable("T");
    for (std::size_t i = 0; i < kListLimit; ++i)
        u.AddConditionColumn("c", opEqual, "v");
    EXPECT_EQ(Repeated("UPDATE T WHERE ", "T.c = 'v'", " AND ", kListLimit), u.BuildUPDATE());

    u.AddConditionColumn("c", opEqual, "v");
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));

    // The list is still one entry too long, but with a custom condition it is not read, so its
    // length no longer matters. The update list has no such way out.
    u.AddCustomCondition("x");
    EXPECT_EQ(Shown("UPDATE T WHERE x "), Shown(u.BuildUPDATE()));
}

// ---- IN lists and condition texts -----------------------------------------

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::Failed;
using testsupport::Way;

using buildertest::Boolean;
using buildertest::Date;
using buildertest::ExpectStatements;
using buildertest::Number;
using buildertest::Same;
using buildertest::Statements;
using buildertest::Text;
using StatementCase = buildertest::StatementCase<clsUPDATE>;

TEST(clsUPDATETest, InListsAndConditionTextsInEveryDialect) {
    const SqlValue march1(std::chrono::year{2024} / 3 / 1);
    // Expected values come in three parts: the literal text for each of the four dialects, the
    // text with placeholders for each, and the parameters in order. Same is used where the
    // dialects agree.
    const StatementCase cases[] = {
        {"an IN list",
         [](clsUPDATE& u) {
             u.AddTable("t");
             u.AddConditionIn("id", {3, 5, 9}, dtNumber);
         },
         Same("UPDATE t WHERE t.id IN (3, 5, 9)", "UPDATE t WHERE t.id IN (?, ?, ?)",
              {Number("3"), Number("5"), Number("9")})},
        {"the head of each engine, with an alias",
         [](clsUPDATE& u) {
             // In the second and third dialects the alias follows AS and the SET column has no
             // prefix; conditions keep theirs in all four. The true passed to AddConditionIn makes
             // it NOT IN. As a literal, the boolean is TRUE in the third dialect and 1 elsewhere,
             // but the parameter is the same for all. Parameters follow the text: the SET value
             // first, then the conditions.
             u.AddTable("t", "a");
             u.AddUpdateColumn("v", "x");
             u.AddConditionIn("id", {1, 2}, dtNumber, true);
             u.AddConditionText("a.n > {}", {true});
         },
         {{"UPDATE t a SET a.v = 'x' WHERE a.id NOT IN (1, 2) AND (a.n > 1)",
           "UPDATE t AS a SET v = 'x' WHERE a.id NOT IN (1, 2) AND (a.n > 1)",
           "UPDATE t AS a SET v = 'x' WHERE a.id NOT IN (1, 2) AND (a.n > TRUE)",
           "UPDATE t a SET a.v = 'x' WHERE a.id NOT IN (1, 2) AND (a.n > 1)"},
          {"UPDATE t a SET a.v = ? WHERE a.id NOT IN (?, ?) AND (a.n > ?)",
           "UPDATE t AS a SET v = ? WHERE a.id NOT IN (?, ?) AND (a.n > ?)",
           "UPDATE t AS a SET v = ? WHERE a.id NOT IN (?, ?) AND (a.n > ?)",
           "UPDATE t a SET a.v = ? WHERE a.id NOT IN (?, ?) AND (a.n > ?)"},
          {Text("x"), Number("1"), Number("2"), Boolean("1")}}},
        {"without an alias, texts quoted for each engine",
         [](clsUPDATE& u) {
             u.AddTable("t");
             u.AddUpdateColumn("v", 1, dtNumber);
             u.AddConditionIn("s", {"a", R"(b\)"});
         },
         {{R"(UPDATE t SET t.v = 1 WHERE t.s IN ('a', 'b\'))",
           R"(UPDATE t SET v = 1 WHERE t.s IN ('a', 'b\'))",
           R"(UPDATE t SET v = 1 WHERE t.s IN ('a', E'b\\'))",
           R"(UPDATE t SET t.v = 1 WHERE t.s IN ('a', 'b\\'))"},
          {"UPDATE t SET t.v = ? WHERE t.s IN (?, ?)", "UPDATE t SET v = ? WHERE t.s IN (?, ?)",
           "UPDATE t SET v = ? WHERE t.s IN (?, ?)", "UPDATE t SET t.v = ? WHERE t.s IN (?, ?)"},
          {Number("1"), Text("a"), Text(R"(b\)")}}},
        {"the prefix is the table current at build time",
         [](clsUPDATE& u) {
             u.AddConditionIn("id", {1}, dtNumber);
             u.AddTable("t", "a");
             u.AddTable("u");
         },
         Same("UPDATE u WHERE u.id IN (1)", "UPDATE u WHERE u.id IN (?)", {Number("1")})},
        {"empty lists, empty values left out",
         [](clsUPDATE& u) {
             // Empty texts and empty SqlValues are dropped from an IN list before it is written. A
             // list with nothing left becomes a constant: 1 = 0 for IN, which matches no row, and
             // 1 = 1 for NOT IN, which matches each row. No parameter is bound for either.
             u.AddTable("t");
             u.AddConditionIn("id", {});
             u.AddConditionIn("id", {"", SqlValue()}, dtNumber, true);
             u.AddConditionIn("s", {"", "a", SqlValue(), "b"});
         },
         Same("UPDATE t WHERE 1 = 0 AND 1 = 1 AND t.s IN ('a', 'b')",
              "UPDATE t WHERE 1 = 0 AND 1 = 1 AND t.s IN (?, ?)", {Text("a"), Text("b")})},
        {"dates",
         [&march1](clsUPDATE& u) {
             // The first dialect writes the literal month first, 03/01/2024, and the others year
             // first. The parameter is the same for all four.
             u.AddTable("t");
             u.AddConditionIn("d", {march1}, dtDate);
         },
         {{"UPDATE t WHERE t.d IN ('03/01/2024')", "UPDATE t WHERE t.d IN ('2024-03-01')",
           "UPDATE t WHERE t.d IN ('2024-03-01')", "UPDATE t WHERE t.d IN ('2024-03-01')"},
          {"UPDATE t WHERE t.d IN (?)", "UPDATE t WHERE t.d IN (?)", "UPDATE t WHERE t.d IN (?)",
           "UPDATE t WHERE t.d IN (?)"},
          {Date("2024-03-01")}}},
        {"a condition text is not prefixed",
         [](clsUPDATE& u) {
             // The parentheses keep the OR inside the text from mixing with the AND that joins
             // conditions. Slot values need no type argument: 1 is written as a number and "x" as
             // text.
             u.AddTable("t");
             u.AddConditionText("a = {} OR b = {}", {1, "x"});
         },
         Same("UPDATE t WHERE (a = 1 OR b = 'x')", "UPDATE t WHERE (a = ? OR b = ?)",
              {Number("1"), Text("x")})},
        {"a null, an empty text and a boolean in slots",
         [](clsUPDATE& u) {
             // Null is allowed in a slot, unlike in a column comparison or an IN list. It is
             // written as the word NULL in both ways and never bound, so three slots give only two
             // parameters. An empty text is kept as '' here, whereas an IN list drops it.
             u.AddTable("t");
             u.AddConditionText("a IS {} AND b = {} AND c = {}", {SqlValue::Null(), "", false});
         },
         {{"UPDATE t WHERE (a IS NULL AND b = '' AND c = 0)",
           "UPDATE t WHERE (a IS NULL AND b = '' AND c = 0)",
           "UPDATE t WHERE (a IS NULL AND b = '' AND c = FALSE)",
           "UPDATE t WHERE (a IS NULL AND b = '' AND c = 0)"},
          {"UPDATE t WHERE (a IS NULL AND b = ? AND c = ?)",
           "UPDATE t WHERE (a IS NULL AND b = ? AND c = ?)",
           "UPDATE t WHERE (a IS NULL AND b = ? AND c = ?)",
           "UPDATE t WHERE (a IS NULL AND b = ? AND c = ?)"},
          {Text(""), Boolean("0")}}},
        {"an empty column name or text stores nothing",
         [](clsUPDATE& u) {
             // With an empty name or text the call is ignored before its values count, so the Null
             // and the empty SqlValue, which would otherwise fail the build, do nothing.
             u.AddTable("t");
             u.AddConditionIn("", {SqlValue::Null()});
             u.AddConditionText("", {SqlValue()});
         },
         Same("UPDATE t", "UPDATE t", {})},
        {"a custom condition hides IN lists and texts, failing ones too",
         [](clsUPDATE& u) {
             u.AddTable("t");
             u.AddConditionIn("id", {SqlValue::Null()});
             u.AddConditionText("{");
             u.AddConditionIn("n", {1}, dtNumber);
             u.AddCustomCondition("x = 1");
         },
         Same("UPDATE t WHERE x = 1 ", "UPDATE t WHERE x = 1 ", {})},
        {"ClearSQL empties IN lists and texts, and the order starts again",
         [](clsUPDATE& u) {
             // After ClearSQL the order is set by the new calls alone: the IN list now comes
             // before the column comparison, although a comparison came first in the earlier
             // round.
             u.AddTable("t");
             u.AddUpdateColumn("v", "x");
             u.AddConditionColumn("p", opEqual, 1, dtNumber);
             u.AddConditionIn("q", {1}, dtNumber);
             u.AddConditionText("r = {}", {1});
             u.ClearSQL();
             u.AddConditionIn("id", {2}, dtNumber);
             u.AddConditionColumn("a", opEqual, 1, dtNumber);
         },
         Same("UPDATE t WHERE t.id IN (2) AND t.a = 1", "UPDATE t WHERE t.id IN (?) AND t.a = ?",
              {Number("2"), Number("1")})},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsUPDATE u;
        c.calls(u);
        ExpectStatements(u, c.expected);
    }
}

// Column comparisons, an IN list and a condition text added in each of the
// 24 orders: written in that order, " AND " between two.
TEST(clsUPDATETest, ConditionsAreWrittenInTheOrderAdded) {
    // One condition with its expected form in each way of building. The parameters stand in the
    // order of the question marks in withParameters.
    struct Piece {
        const char* name;
        std::function<void(clsUPDATE&)> add;
        const char* literal;
        const char* withParameters;
        std::vector<SqlParameter> parameters;
    };
    const Piece pieces[] = {
        {"column a",
         [](clsUPDATE& u) { u.AddConditionColumn("a", opEqual, "x"); },
         "t.a = 'x'",
         "t.a = ?",
         {Text("x")}},
        {"column b",
         [](clsUPDATE& u) { u.AddConditionColumn("b", opGreater, 2, dtNumber); },
         "t.b > 2",
         "t.b > ?",
         {Number("2")}},
        {"IN",
         [](clsUPDATE& u) {
             u.AddConditionIn("id", {3, 5}, dtNumber);
         },
         "t.id IN (3, 5)",
         "t.id IN (?, ?)",
         {Number("3"), Number("5")}},
        {"text",
         [](clsUPDATE& u) {
             u.AddConditionText("c = {} OR d = {}", {"y", 4});
         },
         "(c = 'y' OR d = 4)",
         "(c = ? OR d = ?)",
         {Text("y"), Number("4")}},
    };
    // The array must start sorted, because next_permutation steps upwards and returns false after
    // the last arrangement. Starting from 0, 1, 2, 3 gives all 4! = 24 orders.
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    do {
        std::string names;
        clsUPDATE u;
        u.AddTable("t");
        std::string literal = "UPDATE t WHERE ";
        std::string withParameters = literal;
        std::vector<SqlParameter> parameters;
        for (const std::size_t i : order) {
            const Piece& p = pieces[i];
            // An empty names string also marks the first piece, so the separator has to be chosen
            // before the name is appended in the next statement.
            const char* separator = names.empty() ? "" : " AND ";
            names.append(names.empty() ? "" : ", ").append(p.name);
            p.add(u);
            literal.append(separator).append(p.literal);
            withParameters.append(separator).append(p.withParameters);
            // Parameters must follow the order of the conditions too. If the text comes first and
            // IN second, the list starts "y", 4, 3, 5.
            parameters.insert(parameters.end(), p.parameters.begin(), p.parameters.end());
        }
        SCOPED_TRACE(names);
        ExpectStatements(u, Same(literal, withParameters, parameters));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(clsUPDATETest, InListsAndConditionTextsThatFailTheBuild) {
    // IN lists and slots are stricter than column comparisons in places. Type code 0 fails here,
    // while AddUpdateColumn merely writes no value for it. An empty SqlValue fails in a slot but
    // is skipped in an IN list. The number of values must match the number of slots, so two slots
    // with one value fail, as does one value without a slot.
    const FailCase cases[] = {
        {"a null in an IN list",
         [](clsUPDATE& u) {
             u.AddConditionIn("id", {1, SqlValue::Null()}, dtNumber);
         }},
        {"a null in a NOT IN list",
         [](clsUPDATE& u) { u.AddConditionIn("s", {SqlValue::Null()}, dtString, true); }},
        {"data type code 0",
         [](clsUPDATE& u) { u.AddConditionIn("id", {1}, static_cast<SqlDataType>(0)); }},
        {"data type code 6",
         [](clsUPDATE& u) { u.AddConditionIn("id", {1}, static_cast<SqlDataType>(6), true); }},
        {"an IN value that is no number",
         [](clsUPDATE& u) { u.AddConditionIn("id", {"abc"}, dtNumber); }},
        {"fewer values than slots",
         [](clsUPDATE& u) { u.AddConditionText("a = {} OR b = {}", {1}); }},
        {"values for a text without slots", [](clsUPDATE& u) { u.AddConditionText("a = 1", {1}); }},
        {"a lone {", [](clsUPDATE& u) { u.AddConditionText("a = {"); }},
        {"a lone }", [](clsUPDATE& u) { u.AddConditionText("a = }}}"); }},
        {"a value that is nothing",
         [](clsUPDATE& u) { u.AddConditionText("a = {}", {SqlValue()}); }},
        {"the last of good conditions",
         [](clsUPDATE& u) {
             // Two good conditions come before the bad one, so this row would reveal a build that
             // returned the part finished so far.
             u.AddConditionColumn("a", opEqual, 1, dtNumber);
             u.AddConditionText("b = {}", {2});
             u.AddConditionIn("c", {SqlValue::Null()});
         }},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsUPDATE u;
        u.AddTable("t");
        c.calls(u);
        // The same failure must show in each route: an empty string from BuildUPDATE, and a failed
        // result for each dialect with literals and with parameters.
        EXPECT_EQ("", u.BuildUPDATE());
        for (const SqlDialect d : kDialects) {
            SCOPED_TRACE(DialectName(d));
            EXPECT_TRUE(Failed(Built(u, d, Way::Literal)));
            EXPECT_TRUE(Failed(Built(u, d, Way::Parameters)));
        }
        // Nothing was changed, and a custom condition hides the cause.
        u.AddCustomCondition("x = 1");
        ExpectStatements(u, Same("UPDATE t WHERE x = 1 ", "UPDATE t WHERE x = 1 ", {}));
    }
}

// The column name of an IN list goes into the text as it is.
TEST(clsUPDATETest, AnInListsNameIsARawPiece) {
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        // This is the dialect's own placeholder mark, $1 for PostgreSQL and ? for the others.
        // Inside a name it would stand beside the builder's own marks, as in "t.c ? IN (?)" with a
        // single value to bind, so the build with parameters has to fail.
        const std::string raw = d == SqlDialect::PostgreSQL ? " $1" : " ?";
        clsUPDATE u;
        u.AddTable("t");
        u.AddConditionIn("c" + raw, {1}, dtNumber);
        EXPECT_TRUE(Failed(u.BuildUPDATEWithParameters(d)));
        // With literals there is nothing to bind, so the mark is ordinary text and the name is
        // written unchanged and unquoted.
        EXPECT_EQ(Shown("UPDATE t WHERE t.c" + raw + " IN (1)"), Shown(u.BuildUPDATE(d)));
    }
}

}  // namespace
}  // namespace tolvane
