#include <tolvane/clsDELETE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tolvane {
namespace {

using testsupport::Failed;

using namespace buildertest;
using BuildCase = buildertest::BuildCase<clsDELETE>;

TEST(clsDELETETest, BuildsExactText) {
    const BuildCase cases[] = {
        // A DELETE names the rows it deletes: without a condition it builds
        // nothing (see NoConditionBuildsNothingInEveryWay).
        {"new object", [](clsDELETE&) {}, ""},
        {"table only", [](clsDELETE& d) { d.AddTable("t"); }, ""},
        {"every row, when asked for",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddCustomCondition("1 = 1");
         },
         "DELETE FROM t WHERE 1 = 1 "},
        {"one condition",
         [](clsDELETE& d) {
             d.AddTable("t");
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
             d.AddConditionColumn("Field_2", opIsNull, SqlValue());
             d.AddConditionColumn("Field_3", opGreater, "10", dtNumber);
         },
         "DELETE FROM Table_A WHERE Table_A.Field_1 LIKE 'O''B%' AND Table_A.Field_2 IS NULL  "
         "AND Table_A.Field_3 > 10"},
        {"operator outside the table puts the value right after the column",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("id", SqlOperator{0}, "x");
         },
         "DELETE FROM t WHERE t.id'x'"},
        {"raw value",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("at", opLess, "now()", dtDate, true);
         },
         "DELETE FROM t WHERE t.at < now()"},
        {"conditions before the table take the table current at build time",
         [](clsDELETE& d) {
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
             d.AddTable("t", "a");
             d.AddTable("u");
         },
         "DELETE FROM u WHERE u.id = 1"},
        {"empty names are ignored, the alias with them",
         [](clsDELETE& d) {
             d.AddTable("t", "a");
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
             d.AddConditionColumn("id", opEqual, "not a number", dtNumber);
             d.AddCustomCondition("a.id > 0");
         },
         "DELETE FROM t a WHERE a.id > 0 "},
        {"ClearSQL empties the conditions, so nothing builds",
         [](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
             d.ClearSQL();
         },
         ""},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsDELETE d;
        c.calls(d);
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE()));
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE()));  // building changes nothing
        EXPECT_EQ(Shown(c.expected), Shown(d.BuildDELETE(SqlDialect::Standard)));
    }
}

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
    EXPECT_EQ(
        (SqlStatement{"DELETE FROM t AS a WHERE a.id = $1", {{SqlParameter::Type::Number, "7"}}}),
        d.BuildDELETEWithParameters(SqlDialect::PostgreSQL));
}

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
    d.AddConditionColumn("n", opEqual, SqlValue::Null());
    EXPECT_EQ("", d.BuildDELETE());
    d.ClearSQL();
    d.AddConditionColumn("id", opEqual, "7", dtNumber);
    EXPECT_EQ("DELETE FROM t WHERE t.id = 7", d.BuildDELETE());
}

TEST(clsDELETETest, ConditionListLimit) {
    const std::size_t limit = detail::kMaxListEntries;
    clsDELETE d;
    d.AddTable("t");
    for (std::size_t i = 0; i < limit; ++i)
        d.AddConditionColumn("c", opEqual, 1, dtNumber);
    const std::string built = d.BuildDELETE();
    // "DELETE FROM t WHERE " then limit times "t.c = 1", " AND " between.
    EXPECT_EQ(20 + limit * 7 + (limit - 1) * 5, built.size());
    EXPECT_EQ("DELETE FROM t WHERE t.c = 1 AND t.c = 1", built.substr(0, 39));
    d.AddConditionColumn("c", opEqual, 1, dtNumber);
    EXPECT_EQ("", d.BuildDELETE());
    EXPECT_TRUE(Failed(d.BuildDELETEWithParameters(SqlDialect::SQLite)));
    // A custom condition hides the list, so its length no longer matters.
    d.AddCustomCondition("c = 1");
    EXPECT_EQ("DELETE FROM t WHERE c = 1 ", d.BuildDELETE());
}

TEST(clsDELETETest, DialectsWriteTheAliasAsTheEngineTakesIt) {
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
        d.AddConditionColumn("s", opEqual, R"(it's\)");
        d.AddConditionColumn("b", opEqual, true, dtBoolean);
        d.AddTable("t", "a");
        EXPECT_EQ(Shown(c.aliased), Shown(d.BuildDELETE(c.dialect)));
        d.AddTable("t");
        EXPECT_EQ(Shown(c.plain), Shown(d.BuildDELETE(c.dialect)));
    }
}

TEST(clsDELETETest, ParametersReplaceTheValues) {
    clsDELETE d;
    d.AddTable("t", "a");
    d.AddConditionColumn("id", opEqual, 42, dtNumber);
    d.AddConditionColumn("s", opLike, std::string("a\0b", 3));
    d.AddConditionColumn("at", opLess, "now()", dtDate, true);  // raw: no parameter
    d.AddConditionColumn("v", opIsNull, SqlValue());            // empty: no parameter
    const std::vector<SqlParameter> params = {{SqlParameter::Type::Number, "42"},
                                              {SqlParameter::Type::Text, std::string("a\0b", 3)}};
    EXPECT_EQ((SqlStatement{"DELETE FROM t AS a WHERE a.id = $1 AND a.s LIKE $2 AND a.at < now() "
                            "AND a.v IS NULL ",
                            params}),
              d.BuildDELETEWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ((SqlStatement{"DELETE a FROM t AS a WHERE a.id = ? AND a.s LIKE ? AND a.at < now() "
                            "AND a.v IS NULL ",
                            params}),
              d.BuildDELETEWithParameters(SqlDialect::MySQL));
    // The NUL byte that a parameter carries fails the SQLite literal.
    EXPECT_EQ("", d.BuildDELETE(SqlDialect::SQLite));
}

}  // namespace
}  // namespace tolvane
