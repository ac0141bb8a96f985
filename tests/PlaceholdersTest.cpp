// A build with parameters fails when a raw piece (a name, a custom condition,
// a raw value) holds what the dialect's engine reads as a placeholder: the
// engine would bind one of the builder's parameters to it, or count more
// placeholders than there are parameters. Quoted texts, quoted identifiers
// and comments hide placeholders from the engine, and so from the check.
#include <gtest/gtest.h>

#include <string>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

namespace tolvane {
namespace {

using testsupport::Failed;

using dialectcheck::DialectName;
using Type = SqlParameter::Type;

constexpr SqlDialect kStandard = SqlDialect::Standard;
constexpr SqlDialect kSQLite = SqlDialect::SQLite;
constexpr SqlDialect kPostgreSQL = SqlDialect::PostgreSQL;
constexpr SqlDialect kMySQL = SqlDialect::MySQL;

// UPDATE f SET note = 'hello' WHERE <custom>: one parameter before the raw
// custom condition.
clsUPDATE UpdateWithCustom(const std::string& custom) {
    clsUPDATE upd;
    upd.AddTable("f");
    upd.AddUpdateColumn("note", "hello");
    upd.AddCustomCondition(custom);
    return upd;
}

std::string UpdateHead(SqlDialect d) {
    switch (d) {
        case SqlDialect::PostgreSQL:
            return "UPDATE f SET note = $1 WHERE ";
        case SqlDialect::SQLite:
            return "UPDATE f SET note = ? WHERE ";
        default:
            return "UPDATE f SET f.note = ? WHERE ";
    }
}

struct CustomCase {
    SqlDialect dialect;
    const char* custom;
    bool builds;
};

TEST(PlaceholdersTest, CustomConditionsAreReadAsTheEngineReadsThem) {
    const CustomCase cases[] = {
        // A placeholder of the engine's own syntax aliases the builder's.
        {kPostgreSQL, "owner = $1", false},
        {kPostgreSQL, "owner = $12", false},
        {kSQLite, "owner = ?", false},
        {kSQLite, "owner = ?1", false},
        {kSQLite, "owner = :who", false},
        {kSQLite, "owner = @who", false},
        {kSQLite, "owner = $who", false},
        {kMySQL, "owner = ?", false},
        {kStandard, "owner = ?", false},
        // What the engine does not read as a placeholder.
        {kPostgreSQL, "owner ? 'k'", true},  // an operator in PostgreSQL
        // PostgreSQL reads a$1 as one name; counted all the same, so that a
        // placeholder the builder writes right after a name is counted too.
        {kPostgreSQL, "a$1 = 1", false},
        {kPostgreSQL, "x::text = 'a'", true},  // a cast
        {kSQLite, "a$1 = 1", true},
        {kMySQL, "owner = :who", true},
        {kStandard, "owner = $1", true},
        // Inside quoted texts, quoted identifiers and comments.
        {kStandard, "note = 'why?'", true},
        {kStandard, "\"why?\" = 1", true},
        {kStandard, "x = 1 -- why?", true},
        {kStandard, "x = /* why? */ 1", true},
        {kSQLite, "note = 'why? it''s ?1'", true},
        {kSQLite, "[a?] = `b?` AND \"c:d\" = 1", true},
        {kSQLite, "x = 1 /* ? */ AND y = 2", true},
        {kPostgreSQL, "note = 'costs $1'", true},
        {kPostgreSQL, "note = $$ $1 $$", true},
        {kPostgreSQL, "note = $q$ it's $1 $q$", true},
        {kPostgreSQL, "x = /* /* $1 */ $2 */ 1", true},
        {kPostgreSQL, "note = E'\\' $1'", true},        // \' escapes in E'...'
        {kPostgreSQL, "note = '\\' OR x = $1", false},  // not in '...'
        {kMySQL, "note = 'it\\'s ?'", true},            // a backslash escapes
        {kMySQL, "note = \"why?\"", true},              // a text in MySQL
        {kMySQL, "`a?` = 1 # why?\n", true},
        {kMySQL, "x = 1 -- why?", true},
        {kMySQL, "x = 1--?", false},        // "--" needs a blank after it
        {kMySQL, "x = /*! ? */ 1", false},  // statement text to MySQL
        {kMySQL, "x = /* ? */ 1", true},
        // A quote or comment opened by a raw piece and never closed hides
        // everything after it; here nothing follows, so nothing is hidden.
        {kStandard, "x = 'open", true},
    };
    for (const CustomCase& c : cases) {
        SCOPED_TRACE(std::string(DialectName(c.dialect)) + " [" + c.custom + "]");
        const clsUPDATE upd = UpdateWithCustom(c.custom);
        const SqlStatement st = upd.BuildUPDATEWithParameters(c.dialect);
        if (c.builds) {
            EXPECT_EQ(
                (SqlStatement{UpdateHead(c.dialect) + c.custom + " ", {{Type::Text, "hello"}}}),
                st);
        } else {
            EXPECT_TRUE(Failed(st));
        }
        // The literal build writes the raw text as it is, as always.
        EXPECT_FALSE(upd.BuildUPDATE(c.dialect).empty());
    }
}

TEST(PlaceholdersTest, EveryRawPieceIsChecked) {
    for (const SqlDialect d : dialectcheck::kDialects) {
        SCOPED_TRACE(DialectName(d));
        const std::string raw = d == kPostgreSQL ? " $1" : " ?";
        // A raw value followed by a text: owner =  $1 AND note = $1.
        clsSELECT sel;
        sel.AddTable("t");
        sel.AddSelectColumn("id");
        sel.AddConditionColumn("owner", opEqual, raw, dtString, true);
        sel.AddConditionColumn("note", opEqual, "x");
        EXPECT_TRUE(Failed(sel.BuildSELECTWithParameters(d)));

        clsINSERT ins;
        ins.AddTable("t" + raw);
        ins.AddValue("x");
        EXPECT_TRUE(Failed(ins.BuildINSERTWithParameters(d)));

        clsDELETE del;
        del.AddTable("t");
        del.AddConditionColumn("c" + raw, opEqual, 1, dtNumber);
        EXPECT_TRUE(Failed(del.BuildDELETEWithParameters(d)));

        // A raw piece that opens a quote hides the builder's placeholder.
        clsINSERT quote;
        quote.AddTable("t");
        quote.AddValue("'", dtString, true);
        quote.AddValue("x");
        EXPECT_TRUE(Failed(quote.BuildINSERTWithParameters(d)));
        EXPECT_EQ("INSERT INTO t VALUES(', 'x')", quote.BuildINSERT(d));
    }
}

TEST(PlaceholdersTest, RawDateTimesAreNamedPlaceholdersToSqlite) {
    // ":05" is a named placeholder to SQLite's parser, so a raw date-time
    // value there would take a parameter of its own.
    clsINSERT ins;
    ins.AddTable("t");
    ins.AddValue("2024-03-01 13:05:00", dtDate, true);
    ins.AddValue("x");
    EXPECT_TRUE(Failed(ins.BuildINSERTWithParameters(kSQLite)));
    EXPECT_EQ((SqlStatement{"INSERT INTO t VALUES(2024-03-01 13:05:00, $1)", {{Type::Text, "x"}}}),
              ins.BuildINSERTWithParameters(kPostgreSQL));
}

}  // namespace
}  // namespace tolvane
