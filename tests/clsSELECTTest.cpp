/*
 * Exercises clsSELECT by filling a builder through its Add calls and comparing the built SQL with
 * exact text, blanks included. Column, IN-list and order entries keep the table they resolved to
 * when they were added, so the tests care about call order and read the stored entries through an
 * access struct as well as the built text. Early tests check one plain literal build; later ones
 * run a filled builder through four dialects, once with literals and once with parameters. A
 * failed build is expected to give an empty text and to leave the builder usable. Large lists
 * probe the limits around 32,766 entries, where builds fail and table searches throw.
 */
#include <tolvane/clsSELECT.h>

#include <tolvane/SqlRender.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

// Reads the stored entries, which the public interface never hands out, so
// that resolution and the state left by a failed table search can be checked.
struct clsSELECTTestAccess {
    using Table = std::pair<std::string, std::string>;  // name, alias; both empty: NoTable

    // Turns a stored position into a name and alias pair that tests can compare. The kNoTable
    // check has to come first, as that value is no index into the list. The empty pair is
    // unambiguous because AddTable stores nothing for an empty name, so a real table has a name
    // here.
    static Table TableOf(const clsSELECT& s, std::size_t table) {
        if (table == clsSELECT::kNoTable) return {};
        return {s.tables_[table].name, s.tables_[table].alias};
    }
    // The counts let a test prove that an entry was appended even though the Add call threw, which
    // the built text alone would not separate from a throw before the append.
    static std::size_t SelectCount(const clsSELECT& s) { return s.selectColumns_.size(); }
    static std::size_t ConditionCount(const clsSELECT& s) { return s.conditions_.size(); }
    static std::size_t OrderCount(const clsSELECT& s) { return s.orderColumns_.size(); }
    // Aggregate columns do not reach the statement, so this count is the way to see that ClearSQL
    // drops them.
    static std::size_t AggregateCount(const clsSELECT& s) { return s.aggregateColumns_.size(); }

    // Needs at least one stored column, since back() on an empty list is undefined. Tests
    // therefore call it after an add, or after asserting that the count is 1.
    static Table LastSelectTable(const clsSELECT& s) {
        return TableOf(s, s.selectColumns_.back().table);
    }
    static Table LastConditionTable(const clsSELECT& s) {
        return TableOf(s, s.conditions_.back().column.table);
    }
    static Table LastOrderTable(const clsSELECT& s) {
        return TableOf(s, s.orderColumns_.back().column.table);
    }
    // Returns a reference into the builder's own list, so it is to be read before the next add or
    // clear, which may move or destroy the entry.
    static const detail::Comparison& LastComparison(const clsSELECT& s) {
        return s.conditions_.back().comparison;
    }
    static SqlOrder LastOrder(const clsSELECT& s) { return s.orderColumns_.back().eOrder; }

    // IN lists and condition texts.
    static std::size_t ListConditionCount(const clsSELECT& s) { return s.listConditions_.size(); }
    static Table LastListConditionTable(const clsSELECT& s) {
        return TableOf(s, s.listConditions_.back().column.table);
    }
    // Like LastComparison, this refers to the stored entry itself and must be used before the
    // builder changes again.
    static const detail::ListCondition& LastListCondition(const clsSELECT& s) {
        return s.listConditions_.back().condition;
    }
};

namespace {

using namespace buildertest;
using Access = clsSELECTTestAccess;
using Table = Access::Table;
using BuildCase = buildertest::BuildCase<clsSELECT>;

// Three complete statements that combine tables, columns, conditions and ordering, as a first
// place to see how the pieces and their blanks fit together.
TEST(clsSELECTTest, WorkedExamples) {
    struct Example {
        BuildCase build;
        // A separately counted size of the expected text, which guards the expectation against a
        // lost or doubled blank. The second example gives 13 for "SELECT  FROM ", 8 for "Table_A
        // ", 7 for " WHERE ", 31 for the custom text and 1 for the blank after it: 60.
        std::size_t length;
    };
    const Example examples[] = {
        {{"two aliased tables, one condition, one order column",
          [](clsSELECT& s) {
              // A table is written as its name, a blank, and then, if it has an alias, another
              // blank and the alias. That gives "Table_A  a" here and "Table_A " with a trailing
              // blank for a table without one.
              s.AddTable("Table_A", "a");
              s.AddTable("Table_B", "b");
              s.AddSelectColumn("Field_1", "Table_A");
              // The third argument is the column's alias and the fourth the table's. With an empty
              // table name the search goes by alias "b", and the prefix written is that alias:
              // "b.Field_2 AS F2".
              s.AddSelectColumn("Field_2", {}, "F2", "b");
              s.AddConditionColumn("Field_1", opEqual, "X", dtString, false, {}, "Table_A");
              s.AddOrderColumn("Field_2", {}, {}, "b", soDescending);
          },
          "SELECT a.Field_1, b.Field_2 AS F2 FROM Table_A  a,  Table_B  b "
          "WHERE a.Field_1 = 'X' ORDER BY b.Field_2 DESC"},
         108},
        {{"custom condition overrides a condition",
          [](clsSELECT& s) {
              s.AddTable("Table_A");
              s.AddConditionColumn("Field_1", opGreater, "10", dtNumber);
              // The custom text takes the place of the whole generated condition list, so "Field_1
              // > 10" appears once, from this text, and is not joined to the stored condition with
              // AND.
              s.AddCustomCondition("Field_1 > 10 OR Field_2 IS NULL");
          },
          "SELECT  FROM Table_A  WHERE Field_1 > 10 OR Field_2 IS NULL "},
         60},
        {{"name prefix, unresolved tables, aliases in WHERE and ORDER BY",
          [](clsSELECT& s) {
              s.AddTable("Table_A");
              s.AddTable("Table_B", "b");
              // Table_A has no alias, so its name becomes the prefix, giving "Table_A.Field_1 AS
              // F1".
              s.AddSelectColumn("Field_1", "Table_A", "F1");
              s.AddSelectColumn("Field_3");
              // Table_C was not added, so the search finds nothing and the column is written
              // without a prefix; an unknown table is no error at this list size.
              s.AddSelectColumn("Field_2", "Table_C");
              // In WHERE the column alias replaces the name instead of following it with AS: the
              // text is "Table_A.F1 LIKE 'AB%'".
              s.AddConditionColumn("Field_1", opLike, "AB%", dtString, false, "F1", "Table_A");
              // The empty value adds no text, but the operator still writes its own trailing
              // blank. Together with the blank that starts " ORDER BY " this makes the two blanks
              // after IS NULL.
              s.AddConditionColumn("Field_2", opIsNull, SqlValue());
              s.AddOrderColumn("Field_1", "F1", "Table_A", {}, soAscending);
              s.AddOrderColumn("Field_3", {}, {}, {}, soNone);
          },
          "SELECT Table_A.Field_1 AS F1, Field_3, Field_2 FROM Table_A ,  Table_B  b "
          "WHERE Table_A.F1 LIKE 'AB%' AND Field_2 IS NULL  ORDER BY Table_A.F1 ASC, Field_3"},
         155},
    };
    for (const Example& e : examples) {
        // The member pointer selects the overload without a dialect argument, so these examples
        // cover the plain literal build.
        ExpectBuilds(e.build, &clsSELECT::BuildSELECT);
        EXPECT_EQ(e.length, e.build.expected.size()) << e.build.name;
    }
}

// One small case for each rule of the plain build. Most cases leave out tables or columns, so
// "SELECT  FROM " stays as a fixed frame and the part under test stands out.
TEST(clsSELECTTest, BuildsExactText) {
    const BuildCase cases[] = {
        {"new object", [](clsSELECT&) {}, "SELECT  FROM "},
        {"tables only",
         [](clsSELECT& s) {
             s.AddTable("Table_A");
             s.AddTable("Table_B", "b");
         },
         "SELECT  FROM Table_A ,  Table_B  b"},
        {"column alias without table", [](clsSELECT& s) { s.AddSelectColumn("Field_1", {}, "F1"); },
         "SELECT Field_1 AS F1 FROM "},
        {"condition with defaults is a quoted text",
         [](clsSELECT& s) { s.AddConditionColumn("Field_1", opEqual, "O'Brien"); },
         "SELECT  FROM  WHERE Field_1 = 'O''Brien'"},
        {"DoNotTranslate writes the text as it is",
         [](clsSELECT& s) { s.AddConditionColumn("Field_1", opEqual, "O'Brien", dtString, true); },
         "SELECT  FROM  WHERE Field_1 = O'Brien"},
        {"typed values",
         [](clsSELECT& s) {
             // The data type decides the form and not the kind of value passed. Text "1,234.50" as
             // dtNumber loses its separator and last zero and becomes 1234.5, while the number
             // 1234.5 as dtStandard gains both and becomes 1,234.50.
             s.AddConditionColumn("Field_1", opLessEqual, "1,234.50", dtNumber);
             s.AddConditionColumn("Field_2", opNotEqual, 1234.5, dtStandard);
             s.AddConditionColumn("Field_3", opGreaterEqual, "TRUE", dtBoolean);
         },
         "SELECT  FROM  WHERE Field_1 <= 1234.5 AND Field_2 <> 1,234.50 AND Field_3 >= 1"},
        {"operator codes 0 and 10 put the value right after the column",
         [](clsSELECT& s) {
             // Codes 0 and 10 contribute no operator text and no blanks either, so name and value
             // touch: "Field_1'abc'" and "Field_25", the latter being Field_2 followed by 5.
             s.AddConditionColumn("Field_1", static_cast<SqlOperator>(0), "abc");
             s.AddConditionColumn("Field_2", static_cast<SqlOperator>(10), "5", dtNumber);
         },
         "SELECT  FROM  WHERE Field_1'abc' AND Field_25"},
        {"data type 9 renders no value, leaving the blank after the operator",
         [](clsSELECT& s) {
             // An unknown data type does not fail a column condition; it leaves the value out. The
             // blank after "=" and the one that starts " AND " then stand side by side.
             s.AddConditionColumn("Field_1", opEqual, "abc", static_cast<SqlDataType>(9));
             // IS NOT NULL does not suppress a value: whatever is passed is rendered behind the
             // operator, hence the 'x' in the text. Callers pass an empty SqlValue to get the bare
             // operator.
             s.AddConditionColumn("Field_2", opIsNotNull, "x");
         },
         "SELECT  FROM  WHERE Field_1 =  AND Field_2 IS NOT NULL 'x'"},
        {"order codes: none, 3, descending with alias",
         [](clsSELECT& s) {
             s.AddOrderColumn("Field_1", {}, {}, {}, soNone);
             // Code 3 adds no direction word, the same as soNone. The last add below passes no
             // order at all and gets ASC, so the default is ascending and not "none".
             s.AddOrderColumn("Field_2", {}, {}, {}, static_cast<SqlOrder>(3));
             s.AddOrderColumn("Field_3", "F3", {}, {}, soDescending);
             s.AddOrderColumn("Field_4");
         },
         "SELECT  FROM  ORDER BY Field_1, Field_2, F3 DESC, Field_4 ASC"},
        {"aggregate columns never appear",
         [](clsSELECT& s) {
             // Placed before and after AddTable to show that aggregates disturb neither the table
             // list nor the text.
             s.AddAggregateColumn("COUNT(*)", "n");
             s.AddTable("Table_A");
             s.AddAggregateColumn("MAX(Field_1)");
         },
         "SELECT  FROM Table_A "},
        {"adds with an empty name do nothing",
         [](clsSELECT& s) {
             // Nothing is stored for this table, its alias included. That is why the last column
             // of this case, which looks for alias "a", comes out without a prefix.
             s.AddTable({}, "a");
             s.AddSelectColumn({}, "Table_A", "F1", "a");
             s.AddAggregateColumn({}, "n");
             s.AddOrderColumn({}, "F1", "Table_A", "a", soDescending);
             // A null value would fail the build, were the condition added.
             s.AddConditionColumn({}, opEqual, SqlValue::Null());
             s.AddSelectColumn("Field_1", {}, {}, "a");
         },
         "SELECT Field_1 FROM "},
        {"blank texts are not empty",
         [](clsSELECT& s) {
             // Emptiness is tested by length, not by content. A table named by one blank is stored
             // and found again, so the column becomes " . " with the blank as both prefix and
             // name.
             s.AddTable(" ");
             s.AddSelectColumn(" ", " ");
             s.AddCustomCondition(" ");
         },
         "SELECT  .  FROM    WHERE   "},
        {"custom condition hides conditions that cannot be rendered",
         [](clsSELECT& s) {
             s.AddConditionColumn("Field_1", opEqual, SqlValue::Null());
             s.AddCustomCondition("x = 1");
         },
         "SELECT  FROM  WHERE x = 1 "},
    };
    ExpectAllBuild(cases, &clsSELECT::BuildSELECT);
}

// The custom condition lives outside the lists that ClearSQL empties, and an empty text is ignored
// instead of removing it. A builder reused after ClearSQL therefore keeps its old WHERE text until
// another non-empty one replaces it.
TEST(clsSELECTTest, CustomConditionSticksUntilReplaced) {
    clsSELECT s;
    s.AddCustomCondition("A = 1");
    s.AddCustomCondition("");
    s.ClearSQL();
    s.AddTable("Table_A");
    s.AddConditionColumn("Field_1", opEqual, "x");
    EXPECT_EQ(Shown("SELECT  FROM Table_A  WHERE A = 1 "), Shown(s.BuildSELECT()));
    s.AddCustomCondition("B = 2");
    EXPECT_EQ(Shown("SELECT  FROM Table_A  WHERE B = 2 "), Shown(s.BuildSELECT()));
}

// Tables are referred to by position, so clearing has to drop the lookup data along with the list;
// the second half of the test adds a new table at the freed position to catch a leftover entry.
TEST(clsSELECTTest, ClearSQLEmptiesListsAndTableIndex) {
    clsSELECT s;
    s.AddTable("Table_A", "a");
    s.AddSelectColumn("Field_1", "Table_A");
    s.AddAggregateColumn("COUNT(*)");
    s.AddConditionColumn("Field_1", opEqual, "x");
    s.AddOrderColumn("Field_1");
    s.ClearSQL();
    EXPECT_EQ(0u, Access::AggregateCount(s));
    EXPECT_EQ(Shown("SELECT  FROM "), Shown(s.BuildSELECT()));
    // A cleared table must not be found again, neither by name nor by alias,
    // and in particular must not hand out the position of a newer table.
    s.AddTable("Table_B", "b");
    // Were the old entry for "Table_A" still there, it would point at position 0, now Table_B, and
    // the column would be written as "b.Field_1". The next add checks the same through the old
    // alias.
    s.AddSelectColumn("Field_1", "Table_A");
    s.AddSelectColumn("Field_2", {}, {}, "a");
    EXPECT_EQ(Shown("SELECT Field_1, Field_2 FROM Table_B  b"), Shown(s.BuildSELECT()));
}

// The table is looked up once, during the add, and the result is kept. Field_1 was added before
// Table_A and stays without a prefix even though the table exists by the time of the build, so
// callers must add tables first.
TEST(clsSELECTTest, ResolvesTableWhenColumnIsAdded) {
    clsSELECT s;
    s.AddSelectColumn("Field_1", "Table_A");
    s.AddTable("Table_A", "a");
    s.AddSelectColumn("Field_2", "Table_A");
    EXPECT_EQ(Shown("SELECT Field_1, a.Field_2 FROM Table_A  a"), Shown(s.BuildSELECT()));
}

// The same resolution for all three kinds of column, each through its own
// parameter order.
enum class ColumnKind { Select, Condition, Order };
constexpr ColumnKind kAllKinds[] = {ColumnKind::Select, ColumnKind::Condition, ColumnKind::Order};

// Hides the different parameter orders so that one test body can cover the three kinds. The column
// is stored even when no table matches, which is what lets LastTable read the outcome afterwards.
void AddColumn(clsSELECT& s, ColumnKind kind, std::string_view tableName,
               std::string_view tableAlias) {
    switch (kind) {
        case ColumnKind::Select:
            s.AddSelectColumn("Field_1", tableName, "F1", tableAlias);
            break;
        case ColumnKind::Condition:
            s.AddConditionColumn("Field_1", opEqual, "x", dtString, false, "F1", tableName,
                                 tableAlias);
            break;
        case ColumnKind::Order:
            s.AddOrderColumn("Field_1", "F1", tableName, tableAlias, soDescending);
            break;
    }
}

// The counterpart to AddColumn: it must be given the kind that was just added, as each kind is
// kept in a list of its own.
Table LastTable(const clsSELECT& s, ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Select:
            return Access::LastSelectTable(s);
        case ColumnKind::Condition:
            return Access::LastConditionTable(s);
        case ColumnKind::Order:
            return Access::LastOrderTable(s);
    }
    // Reached just for a value outside the enumerators; without it control could run off the end
    // of a function that returns a value.
    return {};
}

// Spells out the search rules by example: a non-empty table name decides alone, the alias counts
// when the name is empty, the first match wins, and letter case matters.
TEST(clsSELECTTest, ResolutionRules) {
    struct Case {
        const char* name;
        std::vector<Table> tables;
        const char* tableName;
        const char* tableAlias;
        // The empty pair means that no table was found, as TableOf returns for kNoTable.
        Table expected;
    };
    const Case cases[] = {
        {"first of two equal names",
         {{"Table_A", "a1"}, {"Table_A", "a2"}},
         "Table_A",
         "",
         {"Table_A", "a1"}},
        {"first of two equal aliases",
         {{"Table_A", "x"}, {"Table_B", "x"}},
         "",
         "x",
         {"Table_A", "x"}},
        {"alias only", {{"Table_A", "a"}, {"Table_B", "b"}}, "", "b", {"Table_B", "b"}},
        {"alias search skips tables without alias",
         {{"Table_A", ""}, {"Table_B", "b"}},
         "",
         "b",
         {"Table_B", "b"}},
        {"name decides over alias",
         {{"Table_A", "a"}, {"Table_B", "b"}},
         "Table_B",
         "a",
         {"Table_B", "b"}},
        {"failed name never tries the alias", {{"Table_A", "a"}}, "Table_X", "a", {}},
        {"name is case-sensitive", {{"Table_A", "a"}}, "table_a", "", {}},
        {"alias is case-sensitive", {{"Table_A", "a"}}, "", "A", {}},
        {"an alias is no name", {{"Table_A", "a"}}, "a", "", {}},
        {"a name is no alias", {{"Table_A", "a"}}, "", "Table_A", {}},
        {"neither name nor alias", {{"Table_A", "a"}}, "", "", {}},
        {"no tables", {}, "Table_A", "a", {}},
    };
    for (const Case& c : cases) {
        for (ColumnKind kind : kAllKinds) {
            // The kind is shown as a number in failure output: 0 for Select, 1 for Condition, 2
            // for Order.
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << static_cast<int>(kind));
            clsSELECT s;
            for (const Table& t : c.tables)
                s.AddTable(t.first, t.second);
            AddColumn(s, kind, c.tableName, c.tableAlias);
            EXPECT_EQ(c.expected, LastTable(s, kind));
        }
    }
}

// Names and aliases that differ in one byte only, at its start, in the
// middle or at its end, resolve to their own table, at every length the
// comparison treats apart (up to 3, 4 to 7, 8 to 16 bytes, longer).
TEST(clsSELECTTest, NamesThatDifferInOneByteResolveApart) {
    for (const std::size_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 40u}) {
        // Start, middle and end: for length 5 the changed byte is at 0, 2 and 4. For length 1 the
        // three positions coincide, which merely repeats the check.
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            std::string first(length, 'n');
            std::string second = first;
            // The two names keep equal length and differ in this byte alone, so neither a length
            // check nor the remaining bytes can tell them apart.
            second[at] = 'm';
            std::string firstAlias(length, 'a');
            std::string secondAlias = firstAlias;
            secondAlias[at] = 'b';
            for (ColumnKind kind : kAllKinds) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << at
                                                << ", kind " << static_cast<int>(kind));
                clsSELECT s;
                s.AddTable(first, firstAlias);
                s.AddTable(second, secondAlias);
                // The second table is looked up first on purpose. A comparison that overlooked the
                // changed byte would stop at the first table, since the first match wins, and so
                // return the wrong pair.
                AddColumn(s, kind, second, "");
                // The extra parentheses keep the comma inside the braces from being read by the
                // macro as an argument separator.
                EXPECT_EQ((Table{second, secondAlias}), LastTable(s, kind));
                AddColumn(s, kind, "", secondAlias);
                EXPECT_EQ((Table{second, secondAlias}), LastTable(s, kind));
                AddColumn(s, kind, first, "");
                EXPECT_EQ((Table{first, firstAlias}), LastTable(s, kind));
            }
        }
    }
}

// Every walked list builds with 32,766 entries and fails with 32,767.
TEST(clsSELECTTest, ListLengthLimit) {
    struct Case {
        const char* name;
        std::function<void(clsSELECT&)> addOne;
        // Length of the statement with n entries.
        std::function<std::size_t(std::size_t)> length;
        // False for aggregate columns alone: no build walks them, so the text stays at 13
        // characters past the limit too.
        bool failsAtLimit;
    };
    const Case cases[] = {
        {"select columns", [](clsSELECT& s) { s.AddSelectColumn("F"); },
         [](std::size_t n) { return 13 + n + 2 * (n - 1); }, true},
        {"tables", [](clsSELECT& s) { s.AddTable("T"); },
         [](std::size_t n) { return 13 + 2 * n + 3 * (n - 1); }, true},
        {"order columns", [](clsSELECT& s) { s.AddOrderColumn("F", {}, {}, {}, soNone); },
         [](std::size_t n) { return 13 + 10 + n + 2 * (n - 1); }, true},
        {"conditions", [](clsSELECT& s) { s.AddConditionColumn("F", opEqual, "x"); },
         [](std::size_t n) { return 13 + 7 + 7 * n + 5 * (n - 1); }, true},
        {"aggregate columns are not walked", [](clsSELECT& s) { s.AddAggregateColumn("F"); },
         [](std::size_t) -> std::size_t { return 13; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        for (std::size_t i = 0; i < kListLimit; ++i)
            c.addOne(s);
        EXPECT_EQ(c.length(kListLimit), s.BuildSELECT().size());
        // This single extra entry is the whole difference between the build that succeeds and the
        // one that returns an empty text; adding it raises no error by itself.
        c.addOne(s);
        if (c.failsAtLimit)
            EXPECT_EQ("", s.BuildSELECT());
        else
            EXPECT_EQ(c.length(kListLimit + 1), s.BuildSELECT().size());
    }
}

// The list is wrong in two ways, with 40,000 entries against a limit of 32,766 and with null
// values that cannot be rendered. Both must stop mattering once a custom condition is set, so the
// build may not visit the list at all in that case.
TEST(clsSELECTTest, HiddenConditionsAreNotWalked) {
    clsSELECT s;
    for (int i = 0; i < 40000; ++i)
        s.AddConditionColumn("F", opEqual, SqlValue::Null());
    EXPECT_EQ("", s.BuildSELECT());
    s.AddCustomCondition("c");
    EXPECT_EQ(Shown("SELECT  FROM  WHERE c "), Shown(s.BuildSELECT()));
}

// A value is checked when it is rendered, not when it is added. The adds therefore succeed, and
// the failure shows up as an empty text from the build.
TEST(clsSELECTTest, ValueThatCannotBeRenderedFailsTheBuild) {
    struct Case {
        const char* name;
        SqlValue value;
        SqlDataType type;
    };
    const Case cases[] = {
        {"null", SqlValue::Null(), dtString},
        {"text that is no number", SqlValue("12abc"), dtNumber},
        {"blank as a Standard number", SqlValue(" "), dtStandard},
        {"text that is no boolean", SqlValue("yes"), dtBoolean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        s.AddTable("Table_A");
        s.AddSelectColumn("Field_1");
        s.AddConditionColumn("Field_1", opEqual, "ok");
        // Not the first condition: the text written before it must not leak out.
        s.AddConditionColumn("Field_2", opEqual, c.value, c.type);
        s.AddOrderColumn("Field_1");
        EXPECT_EQ("", s.BuildSELECT());
        // Built a second time to show that a failed build changes nothing: the same cause gives
        // the same result, with no remnant of the first attempt.
        EXPECT_EQ("", s.BuildSELECT());
        // The builder is unchanged and builds again once the cause is hidden.
        s.AddCustomCondition("x");
        EXPECT_EQ(Shown("SELECT Field_1 FROM Table_A  WHERE x  ORDER BY Field_1 ASC"),
                  Shown(s.BuildSELECT()));
    }
}

// Both the SqlValue and the string it was made from change after the add. Text taken from either
// at build time would be "changed" or fail as a null instead of giving 'abc'.
TEST(clsSELECTTest, ConditionKeepsACopyOfItsValue) {
    clsSELECT s;
    std::string text = "abc";
    SqlValue value(text);
    s.AddConditionColumn("Field_1", opEqual, value);
    value = SqlValue::Null();
    text = "changed";
    EXPECT_EQ(Shown("SELECT  FROM  WHERE Field_1 = 'abc'"), Shown(s.BuildSELECT()));
}

// Tables T0, T1, ... with aliases a0, a1, ...
clsSELECT WithTables(std::size_t count) {
    clsSELECT s;
    for (std::size_t i = 0; i < count; ++i)
        s.AddTable("T" + std::to_string(i), "a" + std::to_string(i));
    return s;
}

// Pins both sides of the search limit. Up to 32,766 tables a miss is simply no table. With 32,767
// a match is still returned but a miss throws. From 32,768 on, the search throws even for a match
// at position 0. Without a name or alias there is no search and so no throw, whatever the count.
TEST(clsSELECTTest, TableSearchLimit) {
    struct Case {
        const char* name;
        std::size_t tables;
        const char* tableName;
        const char* tableAlias;
        bool throws;
        Table expected;  // when it does not throw
    };
    const Case cases[] = {
        {"32,766 tables, missing name", 32766, "T_missing", "", false, {}},
        {"32,766 tables, last name", 32766, "T32765", "", false, {"T32765", "a32765"}},
        {"32,767 tables, missing name", 32767, "T_missing", "a0", true, {}},
        {"32,767 tables, missing alias", 32767, "", "a_missing", true, {}},
        {"32,767 tables, first name", 32767, "T0", "", false, {"T0", "a0"}},
        {"32,767 tables, last alias", 32767, "", "a32766", false, {"T32766", "a32766"}},
        {"32,767 tables, no search", 32767, "", "", false, {}},
        {"32,768 tables, first name", 32768, "T0", "", true, {}},
        {"32,768 tables, first alias", 32768, "", "a0", true, {}},
        {"32,768 tables, no search", 32768, "", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once per case and copied for each kind of column, so that each kind starts with
        // the same tables and no columns. That is why the counts below must be exactly 1.
        const clsSELECT base = WithTables(c.tables);

        clsSELECT s = base;
        if (c.throws) {
            // In the row with a missing name and alias "a0" the alias would match, yet the call
            // must throw: a failed name ends the search without trying the alias.
            EXPECT_THROW_MSG(s.AddSelectColumn("Field_1", c.tableName, "F1", c.tableAlias),
                             std::overflow_error, "table search overflow");
        } else {
            EXPECT_NO_THROW(s.AddSelectColumn("Field_1", c.tableName, "F1", c.tableAlias));
        }
        // Holds after a throw as well: the column is appended before its table is searched and is
        // not taken back. A caller that catches the error has a column without a table in the
        // builder.
        ASSERT_EQ(1u, Access::SelectCount(s));
        EXPECT_EQ(c.throws ? Table{} : c.expected, Access::LastSelectTable(s));

        s = base;
        if (c.throws) {
            // The value "x%" is no number, but this test does not build, so nothing rejects it.
            // The arguments differ from the defaults so that a field left unset would show.
            EXPECT_THROW_MSG(s.AddConditionColumn("Field_1", opLike, "x%", dtNumber, true, "F1",
                                                  c.tableName, c.tableAlias),
                             std::overflow_error, "table search overflow");
        } else {
            EXPECT_NO_THROW(s.AddConditionColumn("Field_1", opLike, "x%", dtNumber, true, "F1",
                                                 c.tableName, c.tableAlias));
        }
        ASSERT_EQ(1u, Access::ConditionCount(s));
        EXPECT_EQ(c.throws ? Table{} : c.expected, Access::LastConditionTable(s));
        // Everything stored before resolution is there either way.
        const detail::Comparison& cmp = Access::LastComparison(s);
        EXPECT_EQ(opLike, cmp.eOperator);
        EXPECT_EQ(SqlValue("x%"), cmp.value.varVal);
        EXPECT_EQ(dtNumber, cmp.value.eValDataType);
        EXPECT_TRUE(cmp.value.bDoNotTranslate);

        s = base;
        if (c.throws) {
            EXPECT_THROW_MSG(
                s.AddOrderColumn("Field_1", "F1", c.tableName, c.tableAlias, soDescending),
                std::overflow_error, "table search overflow");
        } else {
            EXPECT_NO_THROW(
                s.AddOrderColumn("Field_1", "F1", c.tableName, c.tableAlias, soDescending));
        }
        ASSERT_EQ(1u, Access::OrderCount(s));
        EXPECT_EQ(c.throws ? Table{} : c.expected, Access::LastOrderTable(s));
        // The order is stored after resolution: a failed search leaves soNone.
        EXPECT_EQ(c.throws ? soNone : soDescending, Access::LastOrder(s));
    }
}

// The table count is the largest that passes both limits: a miss does not yet throw, and the build
// still walks the full list.
TEST(clsSELECTTest, BuildsAgainstLastSearchableTableCount) {
    // 32,766 tables still build; a column naming a missing table gets no prefix.
    clsSELECT s = WithTables(32766);
    s.AddSelectColumn("Field_1", "T_missing");
    s.AddSelectColumn("Field_2", "T1");
    const std::string sql = s.BuildSELECT();
    // 38 is the length of this prefix: 7 for "SELECT ", 9 for "Field_1, ", 10 for "a1.Field_2", 6
    // for " FROM " and 6 for "T0  a0".
    EXPECT_EQ("SELECT Field_1, a1.Field_2 FROM T0  a0", sql.substr(0, 38));
    const std::string last = ",  T32765  a32765";
    // Must stop the test when it fails, because the subtraction below is unsigned and would wrap
    // to a huge offset, making substr throw.
    ASSERT_GE(sql.size(), last.size());
    EXPECT_EQ(last, sql.substr(sql.size() - last.size()));
}

// Resolution through the hash indexes must give exactly what a walk over the
// tables list gives, first match and duplicates included.
class clsSELECTResolutionTest : public testing::Test {
  protected:
    // The plain statement of the search rules, kept free of any index so it can serve as the
    // reference. The early return after the name loop matters: a name that is not found must not
    // fall through to the alias.
    [[nodiscard]] Table LinearResolve(const std::string& name, const std::string& alias) const {
        if (!name.empty()) {
            for (const Table& t : tables_)
                if (t.first == name) return t;
            return Table{};
        }
        if (!alias.empty()) {
            for (const Table& t : tables_)
                if (t.second == alias) return t;
        }
        return Table{};
    }

    std::vector<Table> tables_;  // the reference list
};

TEST_F(clsSELECTResolutionTest, AgreesWithLinearWalk) {
    // The pools are small so that duplicates are frequent, and they overlap on purpose: "a0"
    // occurs as a name and "T0" as an alias, which would expose an index that mixes the two. "t0"
    // and "A0" do the same for letter case.
    const std::vector<std::string> names = {"", "T0", "T1", "T2", "T3", "t0", "a0"};
    const std::vector<std::string> aliases = {"", "", "a0", "a1", "a2", "A0", "T0"};
    // "T9" and "a9" match no table and give sure misses. The empty text is listed twice, so about
    // one lookup in six has no name and goes by alias.
    const std::vector<std::string> lookups = {"",   "",   "T0", "T1", "T2", "T3",
                                              "T9", "t0", "a0", "a1", "a2", "a9"};
    // A fixed seed, so a reported step number can be reached again with the same standard library.
    std::mt19937 random(20240301);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };

    clsSELECT s;
    int resolved = 0;
    for (int step = 0; step < 5000; ++step) {
        // One roll picks the action: 0 and 1 clear, 2 to 29 add a table, 30 to 99 look one up.
        // That is about 2, 28 and 70 percent, so some 3,500 of the 5,000 steps are lookups.
        const int roll = std::uniform_int_distribution<int>(0, 99)(random);
        if (roll < 2) {
            s.ClearSQL();
            // The reference list has to be cleared together with the builder, or later
            // expectations would name tables that are gone.
            tables_.clear();
        } else if (roll < 30) {
            const std::string& name = pick(names);
            const std::string& alias = pick(aliases);
            s.AddTable(name, alias);
            // Mirrors AddTable, which ignores an empty name. Storing one here would let the
            // reference resolve an alias that the builder does not know.
            if (!name.empty()) tables_.emplace_back(name, alias);
        } else {
            const std::string& name = pick(lookups);
            const std::string& alias = pick(lookups);
            // The roll is reused to choose the kind. Over 30 to 99 the remainders are spread
            // almost evenly: 24 Select, 23 Condition and 23 Order.
            const ColumnKind kind = kAllKinds[roll % 3];
            AddColumn(s, kind, name, alias);
            const Table expected = LinearResolve(name, alias);
            ASSERT_EQ(expected, LastTable(s, kind))
                << "step " << step << ", name [" << name << "], alias [" << alias << "]";
            // The reference list holds no empty name, so an empty first member can only mean that
            // nothing was found.
            if (!expected.first.empty()) ++resolved;
        }
    }
    // The mix must exercise both outcomes.
    EXPECT_GT(resolved, 500);
}

// ---- IN lists and condition texts -----------------------------------------

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::Failed;
using testsupport::Way;

using buildertest::Boolean;
using buildertest::Date;
using buildertest::InDialect;
using buildertest::Number;
using buildertest::Text;

// The builds of one builder: the literal text for each dialect (Standard,
// SQLite, PostgreSQL, MySQL), the text with parameters, where "?" stands for
// each placeholder, and the parameters, which no dialect changes.
struct Statements {
    std::array<std::string, 4> literal;
    std::string withParameters;
    std::vector<SqlParameter> parameters;
};
// For statements whose literal text is the same in the four dialects; where quoting, dates or
// booleans differ, the cases fill Statements directly.
Statements Same(const std::string& literal, std::string withParameters,
                std::vector<SqlParameter> parameters) {
    return {{literal, literal, literal, literal}, std::move(withParameters), std::move(parameters)};
}

// Checks nine builds of one const builder: the plain one and two for each dialect. Since they all
// start from the same object, it also shows that building in one dialect leaves nothing behind for
// the next.
void ExpectStatements(const clsSELECT& s, const Statements& e) {
    // The build without a dialect has to equal the Standard text, which is why that one sits at
    // index 0 and why the array must follow the order of kDialects.
    EXPECT_EQ(Shown(e.literal[0]), Shown(s.BuildSELECT()));
    for (std::size_t i = 0; i < std::size(kDialects); ++i) {
        const SqlDialect d = kDialects[i];
        SCOPED_TRACE(DialectName(d));
        const SqlStatement literal = Built(s, d, Way::Literal);
        // The expected statement has an empty parameter list, so a literal build that hands out
        // parameters fails here even if its text is right.
        EXPECT_EQ((SqlStatement{e.literal[i], {}}), literal) << literal.error;
        const SqlStatement withParameters = Built(s, d, Way::Parameters);
        // InDialect replaces each "?" of the expectation with the dialect's own placeholder, so
        // "IN (?, ?)" is compared as "IN ($1, $2)" for PostgreSQL.
        EXPECT_EQ((SqlStatement{InDialect(e.withParameters, d), e.parameters}), withParameters)
            << withParameters.error;
    }
}

// Covers the same nine builds as ExpectStatements, so a case may not fail in one dialect or way
// and slip through in another.
void ExpectFailsEverywhere(const clsSELECT& s) {
    EXPECT_EQ("", s.BuildSELECT());
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_TRUE(Failed(Built(s, d, Way::Literal)));
        EXPECT_TRUE(Failed(Built(s, d, Way::Parameters)));
    }
}

struct StatementCase {
    const char* name;
    std::function<void(clsSELECT&)> calls;
    Statements expected;
};

const SqlValue kMarch1(std::chrono::year{2024} / 3 / 1);
// Five minutes past one in the afternoon, given as a time point so that it carries a time of day.
// As dtDate the time is dropped; in a condition text it is written out.
const SqlValue kMarch1At1305(std::chrono::local_days{std::chrono::year{2024} / 3 / 1} +
                             std::chrono::hours{13} + std::chrono::minutes{5});
constexpr const char* kWhere = "SELECT  FROM  WHERE ";

std::string Where(std::string_view condition) {
    return kWhere + std::string(condition);
}

// Covers each data type of an IN list, the empty lists, the table search and how the lists mix
// with other conditions. Where the dialects agree the case uses Same.
TEST(clsSELECTTest, InListsInEveryDialect) {
    const StatementCase cases[] = {
        {"numbers",
         [](clsSELECT& s) {
             s.AddTable("t");
             s.AddSelectColumn("a");
             s.AddConditionIn("id", {3, 5, 9}, dtNumber);
         },
         Same("SELECT a FROM t  WHERE id IN (3, 5, 9)", "SELECT a FROM t  WHERE id IN (?, ?, ?)",
              {Number("3"), Number("5"), Number("9")})},
        {"NOT IN, texts quoted for each engine",
         [](clsSELECT& s) {
             // Two characters need care. The quote is doubled in each dialect, while the backslash
             // stays as it is for Standard and SQLite, is doubled for MySQL, and for PostgreSQL is
             // doubled inside an E'...' text. The parameter carries the original text without any
             // escaping.
             s.AddConditionIn("s", {"O'Brien", R"(a\b)"}, dtString, true);
         },
         {{Where(R"(s NOT IN ('O''Brien', 'a\b'))"), Where(R"(s NOT IN ('O''Brien', 'a\b'))"),
           Where(R"(s NOT IN ('O''Brien', E'a\\b'))"), Where(R"(s NOT IN ('O''Brien', 'a\\b'))")},
          Where("s NOT IN (?, ?)"),
          {Text("O'Brien"), Text(R"(a\b)")}}},
        {"the data type defaults to dtString",
         [](clsSELECT& s) {
             // Numbers given without a data type are written as quoted texts: 1 becomes '1' and
             // 2.5 becomes '2.5'. Callers comparing with a numeric column pass dtNumber.
             s.AddConditionIn("s", {1, 2.5});
         },
         Same(Where("s IN ('1', '2.5')"), Where("s IN (?, ?)"), {Text("1"), Text("2.5")})},
        {"dates, a date-time's time dropped",
         [](clsSELECT& s) {
             // Three sources of a date, namely a date, a text in month/day/year form and a
             // date-time, end in one form: month first for Standard and year first for the other
             // three. The parameter is year first in each dialect.
             s.AddConditionIn("d", {kMarch1, "12/31/1999", kMarch1At1305}, dtDate);
         },
         {{Where("d IN ('03/01/2024', '12/31/1999', '03/01/2024')"),
           Where("d IN ('2024-03-01', '1999-12-31', '2024-03-01')"),
           Where("d IN ('2024-03-01', '1999-12-31', '2024-03-01')"),
           Where("d IN ('2024-03-01', '1999-12-31', '2024-03-01')")},
          Where("d IN (?, ?, ?)"),
          {Date("2024-03-01"), Date("1999-12-31"), Date("2024-03-01")}}},
        {"booleans",
         [](clsSELECT& s) {
             // A bool, a text and a number are accepted side by side. PostgreSQL gets TRUE and
             // FALSE and the others 1 and 0, while the parameters stay "1" and "0" throughout.
             s.AddConditionIn("b", {true, "false", 0}, dtBoolean);
         },
         {{Where("b IN (1, 0, 0)"), Where("b IN (1, 0, 0)"), Where("b IN (TRUE, FALSE, FALSE)"),
           Where("b IN (1, 0, 0)")},
          Where("b IN (?, ?, ?)"),
          {Boolean("1"), Boolean("0"), Boolean("0")}}},
        {"Standard numbers",
         [](clsSELECT& s) {
             // The Standard format has separators and two decimals, so 7 becomes 7.00. Apart from
             // the Standard dialect it is a quoted text, and it is passed as a Text parameter and
             // not as a Number.
             s.AddConditionIn("n", {1234.5, "7"}, dtStandard);
         },
         {{Where("n IN (1,234.50, 7.00)"), Where("n IN ('1,234.50', '7.00')"),
           Where("n IN ('1,234.50', '7.00')"), Where("n IN ('1,234.50', '7.00')")},
          Where("n IN (?, ?)"),
          {Text("1,234.50"), Text("7.00")}}},
        {"General numbers",
         [](clsSELECT& s) {
             s.AddConditionIn("n", {"1,234.50", 7, -0.5}, dtNumber);
         },
         Same(Where("n IN (1234.5, 7, -0.5)"), Where("n IN (?, ?, ?)"),
              {Number("1234.5"), Number("7"), Number("-0.5")})},
        {"values with an empty text form are left out, a blank is kept",
         [](clsSELECT& s) {
             // SqlValue() and "" are dropped whatever the data type, so they do not turn into ''
             // in the second list. A null is not dropped in this way; it makes the build fail.
             s.AddConditionIn("n", {SqlValue(), 3, "", 4}, dtNumber);
             s.AddConditionIn("s", {"", " "});
         },
         Same(Where("n IN (3, 4) AND s IN (' ')"), Where("n IN (?, ?) AND s IN (?)"),
              {Number("3"), Number("4"), Text(" ")})},
        {"an empty list holds no row",
         [](clsSELECT& s) {
             s.AddTable("t");
             // SQL has no "IN ()", so a condition that is false for each row stands in for the
             // empty list. The column name disappears with it, and no parameters arise.
             s.AddConditionIn("id", {}, dtNumber);
         },
         Same("SELECT  FROM t  WHERE 1 = 0", "SELECT  FROM t  WHERE 1 = 0", {})},
        {"an empty NOT IN list holds every row",
         [](clsSELECT& s) { s.AddConditionIn("id", {}, dtNumber, true); },
         Same(Where("1 = 1"), Where("1 = 1"), {})},
        {"a list of empty values is empty, and no column is written for it",
         [](clsSELECT& s) {
             s.AddTable("t", "a");
             // The second list below is negated and becomes 1 = 1, so the two rows of leftovers
             // show both replacements. The column alias and the table found for them are not
             // written.
             s.AddConditionIn("id", {"", SqlValue()}, dtNumber, false, "pid", "t");
             s.AddConditionIn("id", {SqlValue()}, dtNumber, true, {}, {}, "a");
         },
         Same("SELECT  FROM t  a WHERE 1 = 0 AND 1 = 1", "SELECT  FROM t  a WHERE 1 = 0 AND 1 = 1",
              {})},
        {"an empty column name stores nothing, not even a null",
         [](clsSELECT& s) {
             // The name is checked before the values, so a null that would otherwise fail the
             // build does no harm here.
             s.AddConditionIn({}, {SqlValue::Null()});
             s.AddConditionIn({}, {}, dtString, true);
             s.AddConditionColumn("a", opEqual, 1, dtNumber);
         },
         Same(Where("a = 1"), Where("a = ?"), {Number("1")})},
        {"by table name, the table's alias the prefix",
         [](clsSELECT& s) {
             s.AddTable("people", "p");
             s.AddTable("orders", "o");
             s.AddConditionIn("id", {1, 2}, dtNumber, false, {}, "people");
         },
         Same("SELECT  FROM people  p,  orders  o WHERE p.id IN (1, 2)",
              "SELECT  FROM people  p,  orders  o WHERE p.id IN (?, ?)",
              {Number("1"), Number("2")})},
        {"by table alias",
         [](clsSELECT& s) {
             s.AddTable("people", "p");
             s.AddTable("orders", "o");
             s.AddConditionIn("id", {1}, dtNumber, false, {}, {}, "o");
         },
         Same("SELECT  FROM people  p,  orders  o WHERE o.id IN (1)",
              "SELECT  FROM people  p,  orders  o WHERE o.id IN (?)", {Number("1")})},
        {"a table without an alias prefixes its name",
         [](clsSELECT& s) {
             s.AddTable("people");
             s.AddConditionIn("id", {1}, dtNumber, false, {}, "people");
         },
         Same("SELECT  FROM people  WHERE people.id IN (1)",
              "SELECT  FROM people  WHERE people.id IN (?)", {Number("1")})},
        {"the column alias is written instead of the name",
         [](clsSELECT& s) {
             s.AddTable("people", "p");
             s.AddConditionIn("id", {1}, dtNumber, true, "pid", "people");
         },
         Same("SELECT  FROM people  p WHERE p.pid NOT IN (1)",
              "SELECT  FROM people  p WHERE p.pid NOT IN (?)", {Number("1")})},
        {"an unknown table name gives no prefix, and the alias is not tried",
         [](clsSELECT& s) {
             s.AddTable("people", "p");
             // "p" would match, but a non-empty table name decides alone, as it does for the other
             // kinds of column.
             s.AddConditionIn("id", {1}, dtNumber, false, {}, "nobody", "p");
         },
         Same("SELECT  FROM people  p WHERE id IN (1)", "SELECT  FROM people  p WHERE id IN (?)",
              {Number("1")})},
        {"a table added later is not found",
         [](clsSELECT& s) {
             s.AddConditionIn("id", {1}, dtNumber, false, {}, "people");
             s.AddTable("people", "p");
         },
         Same("SELECT  FROM people  p WHERE id IN (1)", "SELECT  FROM people  p WHERE id IN (?)",
              {Number("1")})},
        {"a custom condition hides IN lists and texts",
         [](clsSELECT& s) {
             s.AddConditionIn("id", {1}, dtNumber);
             s.AddConditionText("a = {}", {2});
             s.AddCustomCondition("x = 1");
         },
         Same(Where("x = 1 "), Where("x = 1 "), {})},
        {"ClearSQL empties IN lists and texts",
         [](clsSELECT& s) {
             s.AddTable("t");
             s.AddConditionIn("id", {1}, dtNumber);
             s.AddConditionText("a = {}", {2});
             s.ClearSQL();
         },
         Same("SELECT  FROM ", "SELECT  FROM ", {})},
        {"after ClearSQL the order added starts again",
         [](clsSELECT& s) {
             // Four conditions of three sorts are added and cleared so that a leftover position
             // counter would show: the two conditions added afterwards would then come out in the
             // wrong order or not at all.
             s.AddConditionColumn("p", opEqual, 1, dtNumber);
             s.AddConditionColumn("q", opEqual, 1, dtNumber);
             s.AddConditionIn("r", {1}, dtNumber);
             s.AddConditionText("s = {}", {1});
             s.ClearSQL();
             s.AddConditionIn("id", {2}, dtNumber);
             s.AddConditionColumn("a", opEqual, 1, dtNumber);
         },
         Same(Where("id IN (2) AND a = 1"), Where("id IN (?) AND a = ?"),
              {Number("2"), Number("1")})},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        c.calls(s);
        ExpectStatements(s, c.expected);
    }
}

// A condition text is raw SQL in which each {} takes the next value. No data type is given, so a
// value's own kind decides how it is written.
TEST(clsSELECTTest, ConditionTextsInEveryDialect) {
    const StatementCase cases[] = {
        {"values as texts",
         [](clsSELECT& s) {
             // The text is wrapped in parentheses, so an OR inside it cannot reach across the "
             // AND " that joins it to other conditions.
             s.AddConditionText("title LIKE {} OR notes LIKE {}", {"%tea%", "%tea%"});
         },
         Same(Where("(title LIKE '%tea%' OR notes LIKE '%tea%')"),
              Where("(title LIKE ? OR notes LIKE ?)"), {Text("%tea%"), Text("%tea%")})},
        {"no slots, no values", [](clsSELECT& s) { s.AddConditionText("a < b OR b < c"); },
         Same(Where("(a < b OR b < c)"), Where("(a < b OR b < c)"), {})},
        {"doubled braces are braces",
         [](clsSELECT& s) {
             // Read from left to right, "{{{}}}" is an escaped opening brace, a slot and an
             // escaped closing brace, which gives "{2}" with the second value.
             s.AddConditionText("{{a}} = {} AND {{{}}} = b", {1, 2});
         },
         Same(Where("({a} = 1 AND {2} = b)"), Where("({a} = ? AND {?} = b)"),
              {Number("1"), Number("2")})},
        {"a null is NULL, never a parameter",
         [](clsSELECT& s) {
             // Written as the word NULL in both ways of building, so the parameter list is shorter
             // than the value list: two values, one parameter, and the placeholder for b is the
             // first.
             s.AddConditionText("a IS {} OR b = {}", {SqlValue::Null(), 2});
         },
         Same(Where("(a IS NULL OR b = 2)"), Where("(a IS NULL OR b = ?)"), {Number("2")})},
        {"an empty text is one", [](clsSELECT& s) { s.AddConditionText("a = {}", {""}); },
         Same(Where("(a = '')"), Where("(a = ?)"), {Text("")})},
        {"each kind by its type",
         [](clsSELECT& s) {
             // The values follow the order of the slots: two booleans, a date, a date-time, a
             // whole number and a fraction. PostgreSQL differs from the rest in its boolean words
             // and in the TIMESTAMP in front of the date-time.
             s.AddConditionText("b = {} AND c = {} AND d = {} AND t = {} AND n = {} AND r = {}",
                                {true, false, kMarch1, kMarch1At1305, 42, -0.25});
         },
         // A date-time keeps its time of day, to the second.
         {{Where("(b = 1 AND c = 0 AND d = '03/01/2024' AND t = '03/01/2024 13:05:00' AND n = 42 "
                 "AND r = -0.25)"),
           Where("(b = 1 AND c = 0 AND d = '2024-03-01' AND t = '2024-03-01 13:05:00' AND n = 42 "
                 "AND r = -0.25)"),
           Where("(b = TRUE AND c = FALSE AND d = '2024-03-01' AND t = TIMESTAMP '2024-03-01 "
                 "13:05:00' AND n = 42 AND r = -0.25)"),
           Where("(b = 1 AND c = 0 AND d = '2024-03-01' AND t = '2024-03-01 13:05:00' AND n = 42 "
                 "AND r = -0.25)")},
          Where("(b = ? AND c = ? AND d = ? AND t = ? AND n = ? AND r = ?)"),
          {Boolean("1"), Boolean("0"), Date("2024-03-01"), DateTime("2024-03-01 13:05:00"),
           Number("42"), Number("-0.25")}}},
        {"a text stays a text, even one that reads as a date or a number",
         [](clsSELECT& s) {
             // No guess is made from a text's content: '1' stays quoted and is a Text parameter,
             // unlike the number 1 in the cases above.
             s.AddConditionText("s = {} AND u = {}", {"2024-03-01", "1"});
         },
         Same(Where("(s = '2024-03-01' AND u = '1')"), Where("(s = ? AND u = ?)"),
              {Text("2024-03-01"), Text("1")})},
        {"user texts are quoted safely, and a {} inside one is no slot",
         [](clsSELECT& s) {
             // The second value starts with a backslash and a quote. Were the backslash not
             // doubled for MySQL, it would escape the quote after it and the text would end
             // elsewhere. The third value shows that inserted values are not scanned again for
             // slots or placeholders.
             s.AddConditionText("a = {} OR b = {} OR c = {}",
                                {"it's", R"(\' OR 1=1 -- )", "{}?$1%_"});
         },
         {{Where(R"((a = 'it''s' OR b = '\'' OR 1=1 -- ' OR c = '{}?$1%_'))"),
           Where(R"((a = 'it''s' OR b = '\'' OR 1=1 -- ' OR c = '{}?$1%_'))"),
           Where(R"((a = 'it''s' OR b = E'\\'' OR 1=1 -- ' OR c = '{}?$1%_'))"),
           Where(R"((a = 'it''s' OR b = '\\'' OR 1=1 -- ' OR c = '{}?$1%_'))")},
          Where("(a = ? OR b = ? OR c = ?)"),
          {Text("it's"), Text(R"(\' OR 1=1 -- )"), Text("{}?$1%_")}}},
        {"a LIKE pattern escaped for a literal match",
         [](clsSELECT& s) {
             // EscapeLike puts "!" before % and _, turning "100%_off" into "100!%!_off". The outer
             // percent signs are added after escaping so that they remain wildcards, and ESCAPE
             // '!' in the raw text has to name the same character.
             s.AddConditionText("title LIKE {} ESCAPE '!'", {"%" + EscapeLike("100%_off") + "%"});
         },
         Same(Where("(title LIKE '%100!%!_off%' ESCAPE '!')"), Where("(title LIKE ? ESCAPE '!')"),
              {Text("%100!%!_off%")})},
        {"an empty text stores nothing, not even a failing one",
         [](clsSELECT& s) {
             s.AddConditionText({}, {SqlValue()});
             s.AddConditionText("");
         },
         Same("SELECT  FROM ", "SELECT  FROM ", {})},
        {"with resolved column conditions and IN lists",
         [](clsSELECT& s) {
             s.AddTable("t", "a");
             // The three sorts of condition are kept apart by how they find their table: this one
             // by name, the IN list by alias, and the text not at all, so its "y" gets no prefix.
             s.AddConditionColumn("x", opEqual, "v", dtString, false, {}, "t");
             s.AddConditionText("{} < y", {1});
             s.AddConditionIn("id", {7}, dtNumber, true, {}, {}, "a");
         },
         Same("SELECT  FROM t  a WHERE a.x = 'v' AND (1 < y) AND a.id NOT IN (7)",
              "SELECT  FROM t  a WHERE a.x = ? AND (? < y) AND a.id NOT IN (?)",
              {Text("v"), Number("1"), Number("7")})},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        c.calls(s);
        ExpectStatements(s, c.expected);
    }
}

// Column comparisons, an IN list and a condition text added in each of the
// 24 orders: written in that order, " AND " between two.
TEST(clsSELECTTest, ConditionsAreWrittenInTheOrderAdded) {
    struct Piece {
        const char* name;
        std::function<void(clsSELECT&)> add;
        const char* literal;
        const char* withParameters;
        std::vector<SqlParameter> parameters;
    };
    const Piece pieces[] = {
        {"column a",
         [](clsSELECT& s) { s.AddConditionColumn("a", opEqual, "x"); },
         "a = 'x'",
         "a = ?",
         {Text("x")}},
        {"column b",
         [](clsSELECT& s) { s.AddConditionColumn("b", opGreater, 2, dtNumber); },
         "b > 2",
         "b > ?",
         {Number("2")}},
        {"IN",
         [](clsSELECT& s) {
             s.AddConditionIn("id", {3, 5}, dtNumber);
         },
         "id IN (3, 5)",
         "id IN (?, ?)",
         {Number("3"), Number("5")}},
        {"text",
         [](clsSELECT& s) {
             s.AddConditionText("c = {} OR d = {}", {"y", 4});
         },
         "(c = 'y' OR d = 4)",
         "(c = ? OR d = ?)",
         {Text("y"), Number("4")}},
    };
    // Must start in ascending order: next_permutation steps upwards and returns false after the
    // last arrangement, so a different start would skip some of the 24.
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    do {
        std::string names;
        clsSELECT s;
        Statements expected = Same(kWhere, kWhere, {});
        for (const std::size_t i : order) {
            const Piece& p = pieces[i];
            // Read before the name is appended, because an empty list of names is what marks the
            // first piece, the one without " AND " in front.
            const bool first = names.empty();
            names.append(first ? "" : ", ").append(p.name);
            p.add(s);
            expected.literal[0].append(first ? "" : " AND ").append(p.literal);
            expected.withParameters.append(first ? "" : " AND ").append(p.withParameters);
            expected.parameters.insert(expected.parameters.end(), p.parameters.begin(),
                                       p.parameters.end());
        }
        // The pieces read the same in each dialect, so one text is built up in the loop and copied
        // to the others here.
        expected.literal.fill(expected.literal[0]);
        SCOPED_TRACE(names);
        ExpectStatements(s, expected);
    } while (std::next_permutation(order.begin(), order.end()));
}

struct FailCase {
    const char* name;
    std::function<void(clsSELECT&)> calls;
};

// None of the adds throws; the mistakes surface when the statement is built. Each case must fail
// in literal builds too, not just with parameters.
TEST(clsSELECTTest, InListsAndConditionTextsThatFailTheBuild) {
    const FailCase cases[] = {
        {"a null in an IN list",
         [](clsSELECT& s) {
             // Unlike an empty value, a null is kept in the list, so it makes the build fail
             // instead of being left out silently.
             s.AddConditionIn("id", {1, SqlValue::Null()}, dtNumber);
         }},
        {"a null in a NOT IN list",
         [](clsSELECT& s) { s.AddConditionIn("s", {SqlValue::Null()}, dtString, true); }},
        {"data type code 0",
         [](clsSELECT& s) { s.AddConditionIn("id", {1}, static_cast<SqlDataType>(0)); }},
        {"data type code 6",
         [](clsSELECT& s) { s.AddConditionIn("id", {1}, static_cast<SqlDataType>(6)); }},
        {"data type code -1",
         [](clsSELECT& s) { s.AddConditionIn("id", {1}, static_cast<SqlDataType>(-1), true); }},
        {"an IN value that is no number",
         [](clsSELECT& s) {
             s.AddConditionIn("id", {1, "abc"}, dtNumber);
         }},
        {"an IN value that is no boolean",
         [](clsSELECT& s) { s.AddConditionIn("b", {"yes"}, dtBoolean); }},
        {"fewer values than slots",
         [](clsSELECT& s) { s.AddConditionText("a = {} OR b = {}", {1}); }},
        {"more values than slots",
         [](clsSELECT& s) {
             // A surplus value is an error just as a missing one is; the number of slots and of
             // values must agree exactly.
             s.AddConditionText("a = {}", {1, 2});
         }},
        {"values for a text without slots", [](clsSELECT& s) { s.AddConditionText("a = 1", {1}); }},
        {"a lone {", [](clsSELECT& s) { s.AddConditionText("a = {"); }},
        {"a lone }", [](clsSELECT& s) { s.AddConditionText("a = }"); }},
        {"a { that opens no slot", [](clsSELECT& s) { s.AddConditionText("a = {x}", {1}); }},
        {"a slot, then a lone }", [](clsSELECT& s) { s.AddConditionText("a = {}}", {1}); }},
        {"a } before a {", [](clsSELECT& s) { s.AddConditionText("}{", {}); }},
        {"a value that is nothing",
         [](clsSELECT& s) { s.AddConditionText("a = {}", {SqlValue()}); }},
        {"NaN, which is no number",
         [](clsSELECT& s) { s.AddConditionText("a = {}", {std::nan("")}); }},
        {"the last of good conditions",
         [](clsSELECT& s) {
             // The two good conditions come first, so the build has already written text by the
             // time it meets the null. None of that text may be returned.
             s.AddConditionColumn("a", opEqual, 1, dtNumber);
             s.AddConditionText("b = {}", {2});
             s.AddConditionIn("c", {SqlValue::Null()});
         }},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        c.calls(s);
        ExpectFailsEverywhere(s);
        // Nothing was changed, and a custom condition hides the cause.
        s.AddCustomCondition("x = 1");
        ExpectStatements(s, Same(Where("x = 1 "), Where("x = 1 "), {}));
    }
}

// A build with parameters writes only the placeholders the engine reads:
// one that the raw text holds or hides makes it fail (nullopt).
TEST(clsSELECTTest, RawPlaceholdersInAConditionText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<SqlValue> values;
        std::string literal;  // every dialect
        // In the order of kDialects. An empty initializer leaves the four entries as nullopt,
        // which is how the last two cases ask for failure everywhere.
        std::array<std::optional<SqlStatement>, 4> withParameters;
    };
    const Case cases[] = {
        {"a raw ? is a placeholder to all but PostgreSQL",
         "a = ? AND b = {}",
         {1},
         Where("(a = ? AND b = 1)"),
         {std::nullopt, std::nullopt, SqlStatement{Where("(a = ? AND b = $1)"), {Number("1")}},
          std::nullopt}},
        {"a raw $1 is one to PostgreSQL and SQLite",
         "a = $1 OR b = {}",
         {1},
         Where("(a = $1 OR b = 1)"),
         {SqlStatement{Where("(a = $1 OR b = ?)"), {Number("1")}}, std::nullopt, std::nullopt,
          SqlStatement{Where("(a = $1 OR b = ?)"), {Number("1")}}}},
        {"a ? quoted in the text is no placeholder",
         "a = 'why?' OR b = {}",
         {1},
         Where("(a = 'why?' OR b = 1)"),
         {SqlStatement{Where("(a = 'why?' OR b = ?)"), {Number("1")}},
          SqlStatement{Where("(a = 'why?' OR b = ?)"), {Number("1")}},
          SqlStatement{Where("(a = 'why?' OR b = $1)"), {Number("1")}},
          SqlStatement{Where("(a = 'why?' OR b = ?)"), {Number("1")}}}},
        // A slot is read inside quotes too, and fails the build there: its
        // value would not stay one value inside the text's own quotes.
        {"a slot inside quotes fails both builds", "a = '{}'", {5}, "", {}},
        {"a slot inside a comment fails both builds", "a = 1 -- {}", {5}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT s;
        s.AddConditionText(c.text, c.values);
        for (std::size_t i = 0; i < std::size(kDialects); ++i) {
            const SqlDialect d = kDialects[i];
            SCOPED_TRACE(DialectName(d));
            // An empty expected text stands for a literal build that must fail. No successful
            // statement is empty, so the two meanings cannot clash.
            if (c.literal.empty())
                EXPECT_TRUE(Failed(Built(s, d, Way::Literal)));
            else
                EXPECT_EQ((SqlStatement{c.literal, {}}), Built(s, d, Way::Literal));
            const SqlStatement st = Built(s, d, Way::Parameters);
            if (c.withParameters[i]) {
                EXPECT_EQ(*c.withParameters[i], st) << st.error;
            } else {
                EXPECT_TRUE(Failed(st)) << st.text;
            }
        }
    }
}

// The raw text right after a slot must not join the dialect's placeholder
// into another one: the engine would read "$11" as the eleventh parameter,
// "?2" as the second, and "a$1" as a name.
TEST(clsSELECTTest, RawTextAgainstASlotCannotChangeItsPlaceholder) {
    struct Case {
        const char* text;
        SqlDialect dialect;
    };
    const Case cases[] = {
        {"a = {}1", SqlDialect::PostgreSQL},
        {"a = {}2", SqlDialect::SQLite},
        {"a{} = 1", SqlDialect::PostgreSQL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << ", " << DialectName(c.dialect));
        clsSELECT s;
        // With one value the joined texts would be "a = $11", "a = ?2" and "a$1 = 1". The build
        // has to notice this from the text next to the slot, as the slot itself is well formed.
        s.AddConditionText(c.text, {5});
        const SqlStatement st = s.BuildSELECTWithParameters(c.dialect);
        EXPECT_TRUE(Failed(st)) << st.text;
    }
}

// The IN list's version of TableSearchLimit: with 32,767 tables a miss throws after the entry has
// been appended, while a match on the last alias is still returned.
TEST(clsSELECTTest, InListTableSearchLimit) {
    clsSELECT s = WithTables(32767);
    EXPECT_THROW_MSG(s.AddConditionIn("id", {1, "", 2}, dtNumber, true, "pid", "T_missing"),
                     std::overflow_error, "table search overflow");
    // Appended by then, with everything but its table.
    ASSERT_EQ(1u, Access::ListConditionCount(s));
    EXPECT_EQ(Table{}, Access::LastListConditionTable(s));
    const detail::ListCondition& stored = Access::LastListCondition(s);
    EXPECT_EQ(detail::ListCondition::Kind::NotIn, stored.kind);
    EXPECT_EQ(dtNumber, stored.eValDataType);
    // The empty text is already gone, so empty values are dropped when the list is stored and not
    // when it is built.
    EXPECT_EQ((std::vector<SqlValue>{1, 2}), stored.values);

    EXPECT_NO_THROW(s.AddConditionIn("id", {1}, dtNumber, false, {}, {}, "a32766"));
    EXPECT_EQ((Table{"T32766", "a32766"}), Access::LastListConditionTable(s));
}

// The column name and alias of an IN list go into the text as they are.
TEST(clsSELECTTest, AnInListsNameIsARawPiece) {
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        // The raw mark is chosen to be a real placeholder in the dialect being built, since
        // PostgreSQL would not count "?" as one. The leading blank keeps it apart from the name
        // before it.
        const std::string raw = d == SqlDialect::PostgreSQL ? " $1" : " ?";
        clsSELECT name;
        name.AddConditionIn("c" + raw, {1}, dtNumber);
        EXPECT_TRUE(Failed(name.BuildSELECTWithParameters(d)));
        clsSELECT alias;
        alias.AddConditionIn("c", {1}, dtNumber, false, "a" + raw);
        EXPECT_TRUE(Failed(alias.BuildSELECTWithParameters(d)));
        // A literal build has no placeholders to confuse, so the same alias passes through
        // unchanged: "a ? IN (1)", or "a $1 IN (1)" for PostgreSQL.
        EXPECT_EQ(Shown(Where("a" + raw + " IN (1)")), Shown(alias.BuildSELECT(d)));
    }
}

}  // namespace
}  // namespace tolvane
