#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tolvane {
namespace {

using namespace buildertest;

TEST(clsUPDATETest, BuildsExactText) {
    const BuildCase<clsUPDATE> cases[] = {
        {"new object", [](clsUPDATE&) {}, "UPDATE "},
        {"table only", [](clsUPDATE& u) { u.AddTable("Table_A"); }, "UPDATE Table_A"},
        {"typed values",
         [](clsUPDATE& u) {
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
             u.AddUpdateColumn("Field_1", "x");
             u.AddTable("Table_A", "a");
             u.AddConditionColumn("Field_2", opEqual, "y");
             u.AddTable("Table_B");  // drops the alias too
         },
         "UPDATE Table_B SET Table_B.Field_1 = 'x' WHERE Table_B.Field_2 = 'y'"},
        {"empty value renders nothing after the equals sign",
         [](clsUPDATE& u) {
             u.AddTable("Table_A");
             u.AddUpdateColumn("Field_1", SqlValue());
             u.AddUpdateColumn("Field_2", "x");
         },
         "UPDATE Table_A SET Table_A.Field_1 = , Table_A.Field_2 = 'x'"},
        {"same column twice, in the order added",
         [](clsUPDATE& u) {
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
             u.AddTable("Table_A");
             u.AddConditionColumn("Field_1", SqlOperator{0}, "x");
             u.AddConditionColumn("Field_2", SqlOperator{10}, "y");
         },
         "UPDATE Table_A WHERE Table_A.Field_1'x' AND Table_A.Field_2'y'"},
        {"IS NULL with an empty value leaves two blanks before AND",
         [](clsUPDATE& u) {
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
             u.AddTable(" ");
             u.AddUpdateColumn(" ", "x");
         },
         "UPDATE   SET  .  = 'x'"},
        {"custom condition hides a list that cannot be rendered",
         [](clsUPDATE& u) {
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

struct FailCase {
    const char* name;
    std::function<void(clsUPDATE&)> calls;
};

TEST(clsUPDATETest, FailedValueGivesEmptyText) {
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

TEST(clsUPDATETest, FailedBuildLeavesStateAndBuildsOnceCauseIsGone) {
    clsUPDATE u;
    u.AddTable("Table_A", "a");
    u.AddUpdateColumn("Field_1", "x");
    u.AddConditionColumn("Field_3", opEqual, SqlValue::Null());
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));

    u.AddCustomCondition("a.Field_2 > 0");
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'x' WHERE a.Field_2 > 0 "),
              Shown(u.BuildUPDATE()));

    u.AddUpdateColumn("Field_4", "x", dtNumber);
    EXPECT_EQ(Shown(""), Shown(u.BuildUPDATE()));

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
    table.assign(table.size(), '#');
    alias.assign(alias.size(), '#');
    column.assign(column.size(), '#');
    value = SqlValue("zzz");
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'abc' WHERE a.Field_1 = 'abc'"),
              Shown(u.BuildUPDATE()));

    u.AddCustomCondition(custom);
    custom.assign(custom.size(), '#');
    EXPECT_EQ(Shown("UPDATE Table_A a SET a.Field_1 = 'abc' WHERE a.Field_2 > 0 "),
              Shown(u.BuildUPDATE()));
}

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

    u.AddCustomCondition("x");
    EXPECT_EQ(Shown("UPDATE T WHERE x "), Shown(u.BuildUPDATE()));
}

}  // namespace
}  // namespace tolvane
