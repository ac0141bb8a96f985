// What a raw piece of a statement can do to its neighbours and what the
// engines do with names: slots whose value would merge with the text beside
// them, names longer than an engine keeps, dialects outside the
// enumeration, and rows of nothings between the rows of an INSERT.
#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::Failed;
using testsupport::Way;

// A SELECT whose only condition is `text` with `values`.
clsSELECT Condition(const std::string& text, std::vector<SqlValue> values) {
    clsSELECT s("t");
    s.AddSelectColumn("id");
    s.AddConditionText(text, std::move(values));
    return s;
}

// Every build of `s` fails, literal and with parameters, with a reason
// that holds `reason`.
void ExpectFailsEverywhere(const clsSELECT& s, const std::string& reason) {
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        std::string error;
        EXPECT_EQ("", s.BuildSELECT(d, error));
        EXPECT_NE(std::string::npos, error.find(reason)) << error;
        const SqlStatement st = Built(s, d, Way::Parameters);
        EXPECT_TRUE(Failed(st));
        EXPECT_NE(std::string::npos, st.error.find(reason)) << st.error;
    }
}

TEST(RawPiecesTest, ASlotThatItsValueWouldMergeWithANeighbourFails) {
    struct Case {
        const char* text;
        SqlValue value;
        const char* reason;
    };
    const std::vector<Case> cases = {
        // "15 --5": the rest of the line a comment.
        {"n = 15 -{}", -5, "the negative number after - would read as the start of a comment"},
        {"n = 15 +{}", -2.5, "the negative number after + would read as a second sign"},
        // 'a''b': one text where two were meant.
        {"s = 'a'{}", "b", "stands right against a '"},
        {"s = {}'b'", "a", "stands right against a '"},
        {"s = \"c\"{}", "b", "stands right against a \""},
        // 1.5, 5.5: one number.
        {"n = 1.{}", 5, "stands right against a ."},
        {"n = {}.5", 5, "stands right against a ."},
        // :5 and @5: a parameter's name to SQLite.
        {"n = :{}", 5, "stands right against a :"},
        {"n = @{}", 5, "stands right against a @"},
        // ?5: a numbered parameter to SQLite.
        {"n = ?{}", 5, "stands right against a ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectFailsEverywhere(Condition(c.text, {c.value}), c.reason);
    }
    ExpectFailsEverywhere(Condition("n = {}{}", {1, 2}), "stands right against another slot");
}

TEST(RawPiecesTest, ASlotBesideWhatCannotMergeBuildsAsBefore) {
    struct Case {
        const char* text;
        SqlValue value;
        const char* standard;  // the Standard literal build's condition
    };
    const std::vector<Case> cases = {
        {"n = 15 -{}", 5, "(n = 15 -5)"},       {"n = 15 - {}", -5, "(n = 15 - -5)"},
        {"n = 15 -{}", "-5", "(n = 15 -'-5')"},  // a text, quoted
        {"n = ({})", -5, "(n = (-5))"},         {"s = 'a' || {}", "b", "(s = 'a' || 'b')"},
    };
    // PostgreSQL's cast after a slot.
    const clsSELECT cast = Condition("n = {}::int", {5});
    EXPECT_EQ("SELECT id FROM t  WHERE (n = 5::int)", cast.BuildSELECT(SqlDialect::PostgreSQL));
    EXPECT_EQ("SELECT id FROM t  WHERE (n = $1::int)",
              cast.BuildSELECTWithParameters(SqlDialect::PostgreSQL).text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const clsSELECT s = Condition(c.text, {c.value});
        EXPECT_EQ(std::string("SELECT id FROM t  WHERE ") + c.standard, s.BuildSELECT());
        for (const SqlDialect d : kDialects) {
            SCOPED_TRACE(DialectName(d));
            EXPECT_FALSE(Failed(Built(s, d, Way::Parameters)));
        }
    }
}

// PostgreSQL reads a run of operator characters holding one of ~ ! @ # % ^
// & | ` ? as one operator that may end in a minus: "a !=-3" is a !=- 3.
TEST(RawPiecesTest, ANegativeNumberAfterAnOperatorFailsWherePostgresqlWouldJoinThem) {
    for (const char* text : {"a !={}", "a %{} = 0", "a|{} <> 0", "a ~={}"}) {
        SCOPED_TRACE(text);
        const clsSELECT s = Condition(text, {-3});
        std::string error;
        EXPECT_EQ("", s.BuildSELECT(SqlDialect::PostgreSQL, error));
        EXPECT_NE(std::string::npos, error.find("part of the operator before it")) << error;
        EXPECT_TRUE(Failed(Built(s, SqlDialect::PostgreSQL, Way::Parameters)));
        // The other engines read the minus as the number's.
        EXPECT_NE("", s.BuildSELECT(SqlDialect::MySQL));
        EXPECT_NE("", s.BuildSELECT(SqlDialect::SQLite));
    }
    // A positive number, and an operator that cannot end in a minus.
    EXPECT_EQ("SELECT id FROM t  WHERE (a != 3)",
              Condition("a != {}", {3}).BuildSELECT(SqlDialect::PostgreSQL));
    EXPECT_EQ("SELECT id FROM t  WHERE (a !=3)",
              Condition("a !={}", {3}).BuildSELECT(SqlDialect::PostgreSQL));
    EXPECT_EQ("SELECT id FROM t  WHERE (a <=-3)",
              Condition("a <={}", {-3}).BuildSELECT(SqlDialect::PostgreSQL));
}

// MySQL finds a select entry's alias in any letter case and in backticks,
// and MariaDB refuses a test of an aggregate's alias however it is written.
TEST(RawPiecesTest, MysqlTestsTheNullsOfAComputedEntryHoweverItsAliasIsWritten) {
    for (const char* reference : {"first_due", "FIRST_DUE", "`First_Due`"}) {
        SCOPED_TRACE(reference);
        clsSELECT s("items", "i");
        s.AddSelectAggregate(agMin, "due", "items", "first_due");
        s.AddSelectText("NOT x", {}, "nx");
        s.AddGroupColumn("list_id", "items");
        s.AddOrderColumn(reference, {}, {}, {}, soAscending, nlLast);
        s.AddOrderColumn("NX", {}, {}, {}, soNone, nlFirst);
        // The text in parentheses: NOT x IS NULL would be NOT (x IS NULL).
        EXPECT_EQ(
            "SELECT MIN(i.due) AS first_due, NOT x AS nx FROM items  i GROUP BY i.list_id "
            "ORDER BY MIN(i.due) IS NULL, " +
                std::string(reference) + " ASC, (NOT x) IS NOT NULL, NX",
            s.BuildSELECT(SqlDialect::MySQL));
    }
}

TEST(RawPiecesTest, QuoteIdentifierRefusesANameLongerThanTheEngineKeeps) {
    // PostgreSQL keeps 63 bytes and cuts a longer name with a notice only.
    EXPECT_EQ('"' + std::string(63, 'a') + '"',
              QuoteIdentifier(std::string(63, 'a'), SqlDialect::PostgreSQL));
    EXPECT_THROW(QuoteIdentifier(std::string(64, 'a'), SqlDialect::PostgreSQL), SqlRenderError);
    // 32 two-byte characters are 64 bytes.
    std::string wide;
    for (int i = 0; i < 32; ++i)
        wide += "\xC3\xA9";
    EXPECT_THROW(QuoteIdentifier(wide, SqlDialect::PostgreSQL), SqlRenderError);
    // MySQL counts characters: 64 of them, 128 bytes, are one name.
    EXPECT_EQ("`" + wide + wide + "`", QuoteIdentifier(wide + wide, SqlDialect::MySQL));
    EXPECT_THROW(QuoteIdentifier(wide + wide + "x", SqlDialect::MySQL), SqlRenderError);
    // SQLite and Standard set no limit.
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::Standard})
        EXPECT_EQ(1002u, QuoteIdentifier(std::string(1000, 'a'), d).size());
}

TEST(RawPiecesTest, ADialectOutsideTheEnumerationFailsEveryBuild) {
    const auto unknown = static_cast<SqlDialect>(4);
    const std::string reason = "the dialect 4 is none of Standard, SQLite, PostgreSQL and MySQL";
    clsSELECT sel("t");
    sel.AddSelectColumn("a");
    sel.AddConditionValue("s", opEqual, "x");
    clsINSERT ins("t");
    ins.AddColumnValue("a", "x");
    clsUPDATE upd("t");
    upd.AddUpdateValue("a", "x");
    upd.AddCustomCondition("id = 1");
    clsDELETE del("t");
    del.AddConditionValue("id", opEqual, 1);
    std::string e1, e2, e3, e4;
    EXPECT_EQ("", sel.BuildSELECT(unknown, e1));
    EXPECT_EQ("", ins.BuildINSERT(unknown, e2));
    EXPECT_EQ("", upd.BuildUPDATE(unknown, e3));
    EXPECT_EQ("", del.BuildDELETE(unknown, e4));
    for (const std::string& e : {e1, e2, e3, e4})
        EXPECT_EQ(reason, e);
    const SqlStatement st = sel.BuildSELECTWithParameters(unknown);
    EXPECT_TRUE(Failed(st));
    EXPECT_EQ(reason, st.error);
    EXPECT_THROW(RenderValue("x", dtString, false, unknown), SqlRenderError);
    EXPECT_THROW(QuoteIdentifier("a", unknown), SqlRenderError);
}

// A row of nothings asked for with AddRow is no row of the statement: a
// statement of one row builds, one that meant another row fails.
TEST(RawPiecesTest, ARowOfNothingsBetweenRowsFailsAndALeftOutValueOfOneRowBuilds) {
    clsINSERT one("t");
    one.AddColumnValue("a", 1);
    one.AddColumnValue("b", SqlValue());  // left out of the one row
    one.AddRow();
    one.AddRow();  // an empty row asked for: nothing changes
    EXPECT_EQ("INSERT INTO t(a) VALUES(1)", one.BuildINSERT());

    clsINSERT between("t");
    between.AddColumnValue("a", 1);
    between.AddRow();
    between.AddColumnValue("a", SqlValue());  // a row of nothings
    between.AddRow();
    between.AddRow();
    between.AddColumnValue("a", 3);
    std::string error;
    EXPECT_EQ("", between.BuildINSERT(SqlDialect::SQLite, error));
    EXPECT_NE(std::string::npos, error.find("a statement of many rows cannot leave out")) << error;

    clsINSERT first("t");
    first.AddColumnValue("a", SqlValue());  // the first row: nothings only
    first.AddRow();
    first.AddRow();
    first.AddColumnValue("a", 2);
    EXPECT_EQ("", first.BuildINSERT(SqlDialect::SQLite, error));
    EXPECT_NE(std::string::npos, error.find("row 1 (a)")) << error;
}

}  // namespace
}  // namespace tolvane
