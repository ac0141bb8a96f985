#include <tolvane/clsSELECT.h>

#include "BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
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

    static Table TableOf(const clsSELECT& s, std::size_t table) {
        if (table == clsSELECT::kNoTable) return {};
        return {s.tables_[table].name, s.tables_[table].alias};
    }
    static std::size_t SelectCount(const clsSELECT& s) { return s.selectColumns_.size(); }
    static std::size_t ConditionCount(const clsSELECT& s) { return s.conditions_.size(); }
    static std::size_t OrderCount(const clsSELECT& s) { return s.orderColumns_.size(); }
    static std::size_t AggregateCount(const clsSELECT& s) { return s.aggregateColumns_.size(); }

    static Table LastSelectTable(const clsSELECT& s) {
        return TableOf(s, s.selectColumns_.back().table);
    }
    static Table LastConditionTable(const clsSELECT& s) {
        return TableOf(s, s.conditions_.back().column.table);
    }
    static Table LastOrderTable(const clsSELECT& s) {
        return TableOf(s, s.orderColumns_.back().column.table);
    }
    static const detail::Comparison& LastComparison(const clsSELECT& s) {
        return s.conditions_.back().comparison;
    }
    static SqlOrder LastOrder(const clsSELECT& s) { return s.orderColumns_.back().eOrder; }
};

namespace {

using namespace buildertest;
using Access = clsSELECTTestAccess;
using Table = Access::Table;
using BuildCase = buildertest::BuildCase<clsSELECT>;

TEST(clsSELECTTest, WorkedExamples) {
    struct Example {
        BuildCase build;
        std::size_t length;
    };
    const Example examples[] = {
        {{"two aliased tables, one condition, one order column",
          [](clsSELECT& s) {
              s.AddTable("Table_A", "a");
              s.AddTable("Table_B", "b");
              s.AddSelectColumn("Field_1", "Table_A");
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
              s.AddCustomCondition("Field_1 > 10 OR Field_2 IS NULL");
          },
          "SELECT  FROM Table_A  WHERE Field_1 > 10 OR Field_2 IS NULL "},
         60},
        {{"name prefix, unresolved tables, aliases in WHERE and ORDER BY",
          [](clsSELECT& s) {
              s.AddTable("Table_A");
              s.AddTable("Table_B", "b");
              s.AddSelectColumn("Field_1", "Table_A", "F1");
              s.AddSelectColumn("Field_3");
              s.AddSelectColumn("Field_2", "Table_C");
              s.AddConditionColumn("Field_1", opLike, "AB%", dtString, false, "F1", "Table_A");
              s.AddConditionColumn("Field_2", opIsNull, SqlValue());
              s.AddOrderColumn("Field_1", "F1", "Table_A", {}, soAscending);
              s.AddOrderColumn("Field_3", {}, {}, {}, soNone);
          },
          "SELECT Table_A.Field_1 AS F1, Field_3, Field_2 FROM Table_A ,  Table_B  b "
          "WHERE Table_A.F1 LIKE 'AB%' AND Field_2 IS NULL  ORDER BY Table_A.F1 ASC, Field_3"},
         155},
    };
    for (const Example& e : examples) {
        ExpectBuilds(e.build, &clsSELECT::BuildSELECT);
        EXPECT_EQ(e.length, e.build.expected.size()) << e.build.name;
    }
}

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
             s.AddConditionColumn("Field_1", opLessEqual, "1,234.50", dtNumber);
             s.AddConditionColumn("Field_2", opNotEqual, 1234.5, dtStandard);
             s.AddConditionColumn("Field_3", opGreaterEqual, "TRUE", dtBoolean);
         },
         "SELECT  FROM  WHERE Field_1 <= 1234.5 AND Field_2 <> 1,234.50 AND Field_3 >= 1"},
        {"operator codes 0 and 10 put the value right after the column",
         [](clsSELECT& s) {
             s.AddConditionColumn("Field_1", static_cast<SqlOperator>(0), "abc");
             s.AddConditionColumn("Field_2", static_cast<SqlOperator>(10), "5", dtNumber);
         },
         "SELECT  FROM  WHERE Field_1'abc' AND Field_25"},
        {"data type 9 renders no value, leaving the blank after the operator",
         [](clsSELECT& s) {
             s.AddConditionColumn("Field_1", opEqual, "abc", static_cast<SqlDataType>(9));
             s.AddConditionColumn("Field_2", opIsNotNull, "x");
         },
         "SELECT  FROM  WHERE Field_1 =  AND Field_2 IS NOT NULL 'x'"},
        {"order codes: none, 3, descending with alias",
         [](clsSELECT& s) {
             s.AddOrderColumn("Field_1", {}, {}, {}, soNone);
             s.AddOrderColumn("Field_2", {}, {}, {}, static_cast<SqlOrder>(3));
             s.AddOrderColumn("Field_3", "F3", {}, {}, soDescending);
             s.AddOrderColumn("Field_4");
         },
         "SELECT  FROM  ORDER BY Field_1, Field_2, F3 DESC, Field_4 ASC"},
        {"aggregate columns never appear",
         [](clsSELECT& s) {
             s.AddAggregateColumn("COUNT(*)", "n");
             s.AddTable("Table_A");
             s.AddAggregateColumn("MAX(Field_1)");
         },
         "SELECT  FROM Table_A "},
        {"adds with an empty name do nothing",
         [](clsSELECT& s) {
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
    s.AddSelectColumn("Field_1", "Table_A");
    s.AddSelectColumn("Field_2", {}, {}, "a");
    EXPECT_EQ(Shown("SELECT Field_1, Field_2 FROM Table_B  b"), Shown(s.BuildSELECT()));
}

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

Table LastTable(const clsSELECT& s, ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Select:
            return Access::LastSelectTable(s);
        case ColumnKind::Condition:
            return Access::LastConditionTable(s);
        case ColumnKind::Order:
            return Access::LastOrderTable(s);
    }
    return {};
}

TEST(clsSELECTTest, ResolutionRules) {
    struct Case {
        const char* name;
        std::vector<Table> tables;
        const char* tableName;
        const char* tableAlias;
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
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << static_cast<int>(kind));
            clsSELECT s;
            for (const Table& t : c.tables)
                s.AddTable(t.first, t.second);
            AddColumn(s, kind, c.tableName, c.tableAlias);
            EXPECT_EQ(c.expected, LastTable(s, kind));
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
        c.addOne(s);
        if (c.failsAtLimit)
            EXPECT_EQ("", s.BuildSELECT());
        else
            EXPECT_EQ(c.length(kListLimit + 1), s.BuildSELECT().size());
    }
}

TEST(clsSELECTTest, HiddenConditionsAreNotWalked) {
    clsSELECT s;
    for (int i = 0; i < 40000; ++i)
        s.AddConditionColumn("F", opEqual, SqlValue::Null());
    EXPECT_EQ("", s.BuildSELECT());
    s.AddCustomCondition("c");
    EXPECT_EQ(Shown("SELECT  FROM  WHERE c "), Shown(s.BuildSELECT()));
}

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
        EXPECT_EQ("", s.BuildSELECT());
        // The builder is unchanged and builds again once the cause is hidden.
        s.AddCustomCondition("x");
        EXPECT_EQ(Shown("SELECT Field_1 FROM Table_A  WHERE x  ORDER BY Field_1 ASC"),
                  Shown(s.BuildSELECT()));
    }
}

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
        const clsSELECT base = WithTables(c.tables);

        clsSELECT s = base;
        if (c.throws) {
            EXPECT_THROW_MSG(s.AddSelectColumn("Field_1", c.tableName, "F1", c.tableAlias),
                             std::overflow_error, "table search overflow");
        } else {
            EXPECT_NO_THROW(s.AddSelectColumn("Field_1", c.tableName, "F1", c.tableAlias));
        }
        ASSERT_EQ(1u, Access::SelectCount(s));
        EXPECT_EQ(c.throws ? Table{} : c.expected, Access::LastSelectTable(s));

        s = base;
        if (c.throws) {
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

TEST(clsSELECTTest, BuildsAgainstLastSearchableTableCount) {
    // 32,766 tables still build; a column naming a missing table gets no prefix.
    clsSELECT s = WithTables(32766);
    s.AddSelectColumn("Field_1", "T_missing");
    s.AddSelectColumn("Field_2", "T1");
    const std::string sql = s.BuildSELECT();
    EXPECT_EQ("SELECT Field_1, a1.Field_2 FROM T0  a0", sql.substr(0, 38));
    const std::string last = ",  T32765  a32765";
    ASSERT_GE(sql.size(), last.size());
    EXPECT_EQ(last, sql.substr(sql.size() - last.size()));
}

// Resolution through the hash indexes must give exactly what a walk over the
// tables list gives, first match and duplicates included.
class clsSELECTResolutionTest : public testing::Test {
  protected:
    Table LinearResolve(const std::string& name, const std::string& alias) const {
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
    const std::vector<std::string> names = {"", "T0", "T1", "T2", "T3", "t0", "a0"};
    const std::vector<std::string> aliases = {"", "", "a0", "a1", "a2", "A0", "T0"};
    const std::vector<std::string> lookups = {"",   "",   "T0", "T1", "T2", "T3",
                                              "T9", "t0", "a0", "a1", "a2", "a9"};
    std::mt19937 random(20240301);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };

    clsSELECT s;
    int resolved = 0;
    for (int step = 0; step < 5000; ++step) {
        const int roll = std::uniform_int_distribution<int>(0, 99)(random);
        if (roll < 2) {
            s.ClearSQL();
            tables_.clear();
        } else if (roll < 30) {
            const std::string& name = pick(names);
            const std::string& alias = pick(aliases);
            s.AddTable(name, alias);
            if (!name.empty()) tables_.emplace_back(name, alias);
        } else {
            const std::string& name = pick(lookups);
            const std::string& alias = pick(lookups);
            const ColumnKind kind = kAllKinds[roll % 3];
            AddColumn(s, kind, name, alias);
            const Table expected = LinearResolve(name, alias);
            ASSERT_EQ(expected, LastTable(s, kind))
                << "step " << step << ", name [" << name << "], alias [" << alias << "]";
            if (!expected.first.empty()) ++resolved;
        }
    }
    // The mix must exercise both outcomes.
    EXPECT_GT(resolved, 500);
}

}  // namespace
}  // namespace tolvane
