// The clauses of SELECT beyond columns, conditions and joins: aggregates and
// texts in the select list, GROUP BY and HAVING, joins whose ON condition
// takes values, subqueries (in WHERE, in FROM, joined, and in UPDATE and
// DELETE), DISTINCT, where ORDER BY puts nulls, a SELECT without a table,
// and the row limit as parameters. Every statement in every dialect, both
// ways; why the builds fail; what copies and ClearSQL do with the new lists.
#include <tolvane/clsDELETE.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

using buildertest::Boolean;
using buildertest::Date;
using buildertest::ExpectStatements;
using buildertest::InDialect;
using buildertest::Number;
using buildertest::Same;
using buildertest::Shown;
using buildertest::Statements;
using buildertest::Text;
using dialectcheck::DialectName;
using dialectcheck::kDialects;
using std::chrono::year;
using testsupport::Built;
using testsupport::Failed;
using testsupport::NameOf;
using testsupport::PlainBuild;
using testsupport::Way;

using Case = buildertest::StatementCase<clsSELECT>;

// The per-dialect lists in this file are written in the order of these four constants, Standard,
// SQLite, PostgreSQL, MySQL, which is also the order in which ExpectDialectStatements pairs its
// entries with kDialects. An expected text put in another place is compared with the wrong
// dialect's build.
constexpr SqlDialect kStandard = SqlDialect::Standard;
constexpr SqlDialect kSQLite = SqlDialect::SQLite;
constexpr SqlDialect kPostgreSQL = SqlDialect::PostgreSQL;
constexpr SqlDialect kMySQL = SqlDialect::MySQL;

// A date whose literal differs by dialect: '03/01/2024' in Standard and '2024-03-01' in the other
// three. As a parameter it is the text 2024-03-01 everywhere. A case that uses it in a literal
// build therefore needs StandardAndOthers or four separate texts, since Same takes one literal
// text. With the year first, chrono reads the 3 as the month and the 1 as the day.
const SqlValue kMarch1(year{2024} / 3 / 1);

// The statement as each dialect writes it (Standard, SQLite, PostgreSQL,
// MySQL), where the literal is the same for the last three.
Statements StandardAndOthers(const std::string& standard, const std::string& others,
                             const std::string& standardWithParameters,
                             const std::string& othersWithParameters,
                             std::vector<SqlParameter> parameters) {
    // The three parts are the literal texts, the texts with parameters and the parameters. Only
    // the first place of each list may differ. A statement with a boolean or a backslash cannot
    // use this helper, because PostgreSQL writes TRUE or E'a\\b' where SQLite writes 1 or 'a\b';
    // such cases spell out all four texts.
    return {
        {standard, others, others, others},
        {standardWithParameters, othersWithParameters, othersWithParameters, othersWithParameters},
        std::move(parameters)};
}

// Builds whose parameters differ by dialect: the row limit's two come
// offset first in Standard's form and count first in the others'.
struct DialectStatements {
    // Entry i belongs to kDialects[i], as in the two arrays below. The literal texts hold the
    // values themselves, so no parameters are expected beside them.
    std::array<std::string, 4> literal;
    std::array<std::string, 4> withParameters;  // "?" for each placeholder
    // One list for each dialect. A page of 20 rows from row 40 ends in 40, 20 for Standard and in
    // 20, 40 for the others, which a single shared list could not express.
    std::array<std::vector<SqlParameter>, 4> parameters;
};

// Builds the SELECT both ways in each dialect and compares text and parameters together as one
// SqlStatement. It does for per-dialect parameter lists what ExpectStatements does where one list
// serves all dialects.
void ExpectDialectStatements(const clsSELECT& s, const DialectStatements& e) {
    // The build without arguments must give the Standard literal text, so it is compared with
    // entry 0 before the loop goes through the dialects. Shown wraps both sides, so that they are
    // compared in the same form.
    EXPECT_EQ(Shown(e.literal[0]), Shown(s.BuildSELECT()));
    // The same index reads kDialects and the three arrays of four, so kDialects may hold no more
    // than four entries and must keep the order of the arrays. A new dialect needs a new entry in
    // each expected list first.
    for (std::size_t i = 0; i < std::size(kDialects); ++i) {
        const SqlDialect d = kDialects[i];
        SCOPED_TRACE(DialectName(d));
        const SqlStatement literal = Built(s, d, Way::Literal);
        // The empty list is part of the check: a literal build that also handed back parameters
        // would fail here even with the right text. The error is printed on a mismatch, because a
        // failed build shows as an empty text and would not explain itself.
        EXPECT_EQ((SqlStatement{e.literal[i], {}}), literal) << literal.error;
        const SqlStatement withParameters = Built(s, d, Way::Parameters);
        // The expected text is written with ? throughout and InDialect turns the marks into the
        // dialect's own placeholders, such as $1 and $2 for PostgreSQL. That keeps the expected
        // texts of the dialects alike where only the placeholders differ.
        EXPECT_EQ((SqlStatement{InDialect(e.withParameters[i], d), e.parameters[i]}),
                  withParameters)
            << withParameters.error;
    }
}

// ---- Aggregates and texts in the select list ---------------------------------

TEST(SelectClausesTest, AggregatesAreSelectEntriesPrefixedAsColumns) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"every aggregate, among columns in the order added",
             [](clsSELECT& s) {
                 // The alias i is what a reference by table name resolves to: "items" as the table
                 // of a column gives the prefix i., as in i.list_id. The table is written as its
                 // name and a blank, then a blank and the alias, hence the two blanks in "items
                 // i" and the one at the end of "FROM items " elsewhere.
                 s.AddTable("items", "i");
                 s.AddSelectColumn("list_id", "items");
                 // Without a column COUNT counts rows and is written COUNT(*). The next call has a
                 // column and becomes COUNT(i.id), which leaves out rows where id is null, so the
                 // two forms are not interchangeable.
                 s.AddSelectAggregate(agCount);
                 s.AddSelectAggregate(agCount, "id", "items", "n");
                 // Here the table name is empty and the alias is given directly as the last
                 // argument, which yields i.qty. The call after it gives neither and stays
                 // MIN(due) without a prefix.
                 s.AddSelectAggregate(agSum, "qty", "", "total", "i");
                 s.AddSelectAggregate(agMin, "due");
                 // The table name "nowhere" is looked up first and not found. The alias i given
                 // beside it is then not used as a second try, so the column stays MAX(due) with
                 // no prefix.
                 s.AddSelectAggregate(agMax, "due", "nowhere", "last", "i");  // a name decides
                 s.AddSelectAggregate(agAvg, "price", "items");
                 s.AddSelectAggregate(agCountDistinct, "owner", "items", "owners");
                 // Columns and aggregates share one ordered select list: this column was added
                 // last and comes out last, after seven aggregates, while list_id was added first
                 // and leads. Keeping them in separate lists would lose that order.
                 s.AddSelectColumn("name");
             },
             Same("SELECT i.list_id, COUNT(*), COUNT(i.id) AS n, SUM(i.qty) AS total, MIN(due), "
                  "MAX(due) AS last, AVG(i.price), COUNT(DISTINCT i.owner) AS owners, name FROM "
                  "items  i",
                  "SELECT i.list_id, COUNT(*), COUNT(i.id) AS n, SUM(i.qty) AS total, MIN(due), "
                  "MAX(due) AS last, AVG(i.price), COUNT(DISTINCT i.owner) AS owners, name FROM "
                  "items  i",
                  {})},
        Case{"COUNT(*) with an alias; a table without an alias prefixes its name",
             [](clsSELECT& s) {
                 // With no alias to use, the prefix falls back to the table's own name, giving
                 // SUM(items.qty). COUNT(*) takes no prefix but may still carry an alias.
                 s.AddTable("items");
                 s.AddSelectAggregate(agCount, "", "", "n");
                 s.AddSelectAggregate(agSum, "qty", "items");
             },
             Same("SELECT COUNT(*) AS n, SUM(items.qty) FROM items ",
                  "SELECT COUNT(*) AS n, SUM(items.qty) FROM items ", {})},
        Case{"a joined table's alias; a table added later is not found",
             [](clsSELECT& s) {
                 // The prefix is decided when the entry is added, not when the statement is built.
                 // At this point no table is known, so the name "lists" finds nothing and the
                 // entry stays MAX(id), although lists gets the alias l one line later. Resolving
                 // at build time would change this text to MAX(l.id).
                 s.AddSelectAggregate(agMax, "id", "lists");
                 s.AddTable("lists", "l");
                 s.AddJoin(jnLeft, "items", "i", "i.list_id = l.id");
                 // The alias i belongs to the join added just before, so joined tables are
                 // searched as well as those of the FROM list. Called before AddJoin, this would
                 // have nothing to find.
                 s.AddSelectAggregate(agCount, "id", "", "n", "i");
             },
             Same("SELECT MAX(id), COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id "
                  "= l.id",
                  "SELECT MAX(id), COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id "
                  "= l.id",
                  {})},
    });
}

// Select texts use the same {} slots as condition texts, but they are not put in parentheses:
// AddConditionText yields WHERE (…), while a select text goes into the list as written. The
// parameters of the select list come first, since the list stands before FROM and WHERE.
TEST(SelectClausesTest, SelectTextsFillTheirSlotsAsConditionTextsDo) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"the example",
             [](clsSELECT& s) {
                 s.AddTable("lists", "l");
                 // The one slot takes the number 0: the literal build writes COALESCE(c.n, 0) and
                 // the build with parameters writes COALESCE(c.n, ?) with 0 as its parameter. The
                 // text itself is raw, so c.n is accepted though no table or join with the alias c
                 // was added.
                 s.AddSelectText("COALESCE(c.n, {})", {0}, "open_items");
             },
             Same("SELECT COALESCE(c.n, 0) AS open_items FROM lists  l",
                  "SELECT COALESCE(c.n, ?) AS open_items FROM lists  l", {Number("0")})},
        Case{
            "values by their kind, not parenthesized",
            [](clsSELECT& s) {
                s.AddTable("items");
                s.AddSelectText("COALESCE(due, {})", {kMarch1}, "due_or");
                // Two values but one parameter: true fills the first slot as a placeholder, while
                // a null is written into the text as NULL in both kinds of build. The five values
                // of this case therefore leave four parameters, and the number 2.5 of the last
                // text is the fourth.
                s.AddSelectText("CASE WHEN done THEN {} ELSE {} END", {true, SqlValue::Null()},
                                "state");
                // The backslash shows the quoting of each dialect. Standard and SQLite take it as
                // it is, 'a\b', PostgreSQL gets E'a\\b' and MySQL 'a\\b', since the backslash
                // begins an escape in those two forms. The parameter holds the single backslash,
                // because a parameter's value is not part of the SQL text.
                s.AddSelectText("{}", {R"(a\b)"}, "path");
                s.AddSelectText("n * {}", {2.5});
            },
            Statements{
                {R"(SELECT COALESCE(due, '03/01/2024') AS due_or, CASE WHEN done THEN 1 ELSE NULL END AS state, 'a\b' AS path, n * 2.5 FROM items )",
                 R"(SELECT COALESCE(due, '2024-03-01') AS due_or, CASE WHEN done THEN 1 ELSE NULL END AS state, 'a\b' AS path, n * 2.5 FROM items )",
                 R"(SELECT COALESCE(due, '2024-03-01') AS due_or, CASE WHEN done THEN TRUE ELSE NULL END AS state, E'a\\b' AS path, n * 2.5 FROM items )",
                 R"(SELECT COALESCE(due, '2024-03-01') AS due_or, CASE WHEN done THEN 1 ELSE NULL END AS state, 'a\\b' AS path, n * 2.5 FROM items )"},
                {"SELECT COALESCE(due, ?) AS due_or, CASE WHEN done THEN ? ELSE NULL END "
                 "AS state, ? AS path, n * ? FROM items ",
                 "SELECT COALESCE(due, ?) AS due_or, CASE WHEN done THEN ? ELSE NULL END "
                 "AS state, ? AS path, n * ? FROM items ",
                 "SELECT COALESCE(due, ?) AS due_or, CASE WHEN done THEN ? ELSE NULL END "
                 "AS state, ? AS path, n * ? FROM items ",
                 "SELECT COALESCE(due, ?) AS due_or, CASE WHEN done THEN ? ELSE NULL END "
                 "AS state, ? AS path, n * ? FROM items "},
                {Date("2024-03-01"), Boolean("1"), Text(R"(a\b)"), Number("2.5")}}},
        Case{"an empty text stores nothing, doubled braces are braces",
             [](clsSELECT& s) {
                 s.AddTable("t");
                 s.AddSelectText("");
                 // A SqlValue() is a nothing, not a null, and would fail the build if it reached a
                 // slot. As the text is empty, the call stores neither text nor value and the
                 // build succeeds; the alias x does not appear either.
                 s.AddSelectText("", {SqlValue()}, "x");  // not even a failing one
                 s.AddSelectText("1 + 1", {}, "two");
                 // The doubled braces come out as single ones, {k}, and do not take a value. The
                 // only real slot is the {} after them, so one value is the right number.
                 s.AddSelectText("{{k}} || {}", {"v"});
                 s.AddSelectColumn("a");
             },
             Same("SELECT 1 + 1 AS two, {k} || 'v', a FROM t ",
                  "SELECT 1 + 1 AS two, {k} || ?, a FROM t ", {Text("v")})},
    });
}

// ---- GROUP BY and HAVING -----------------------------------------------------

TEST(SelectClausesTest, GroupByAndHavingFollowTheWhereClause) {
    // The clauses are written in SQL's fixed order, WHERE, GROUP BY, HAVING, ORDER BY, and the
    // parameters follow the text. The first case adds its clauses in that order, and its
    // parameters are 0 from WHERE, then 3, 10, 1 and the date from HAVING.
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{
            "after WHERE and before ORDER BY, HAVING of both forms in the order added",
            [](clsSELECT& s) {
                s.AddTable("items", "i");
                s.AddSelectColumn("list_id", "items");
                s.AddSelectAggregate(agCount, "", "", "n");
                s.AddConditionValue("done", opEqual, false, {}, "items");
                s.AddGroupColumn("list_id", "items");
                // An empty column name adds no entry. The list becomes i.list_id, i.owner with a
                // single comma, not an empty place between two commas that no engine would parse.
                s.AddGroupColumn("");
                s.AddGroupColumn("owner", "", "i");
                s.AddHavingAggregate(agCount, "id", opGreater, 3, "items");
                // This text holds an OR, and the parts of HAVING are joined with AND, which binds
                // tighter. The parentheses put round a HAVING text keep its OR inside: without
                // them the condition COUNT(i.id) > 3 would apply to the first half of the OR only.
                s.AddHavingText("SUM(i.qty) >= {} OR MAX(i.qty) = {}", {10, 1});
                // An empty HAVING text is dropped as an empty select text is. Were it stored, the
                // statement would hold an empty pair of parentheses between two ANDs.
                s.AddHavingText("");
                s.AddHavingAggregate(agMax, "due", opLess, kMarch1, "", "i");
                s.AddOrderColumn("n", {}, {}, {}, soDescending);
            },
            Statements{{"SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = 0 GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > 3 AND (SUM(i.qty) >= 10 OR "
                        "MAX(i.qty) = 1) AND MAX(i.due) < '03/01/2024' ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = 0 GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > 3 AND (SUM(i.qty) >= 10 OR "
                        "MAX(i.qty) = 1) AND MAX(i.due) < '2024-03-01' ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = FALSE GROUP "
                        "BY i.list_id, i.owner HAVING COUNT(i.id) > 3 AND (SUM(i.qty) >= 10 OR "
                        "MAX(i.qty) = 1) AND MAX(i.due) < '2024-03-01' ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = 0 GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > 3 AND (SUM(i.qty) >= 10 OR "
                        "MAX(i.qty) = 1) AND MAX(i.due) < '2024-03-01' ORDER BY n DESC"},
                       {"SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = ? GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > ? AND (SUM(i.qty) >= ? OR "
                        "MAX(i.qty) = ?) AND MAX(i.due) < ? ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = ? GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > ? AND (SUM(i.qty) >= ? OR "
                        "MAX(i.qty) = ?) AND MAX(i.due) < ? ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = ? GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > ? AND (SUM(i.qty) >= ? OR "
                        "MAX(i.qty) = ?) AND MAX(i.due) < ? ORDER BY n DESC",
                        "SELECT i.list_id, COUNT(*) AS n FROM items  i WHERE i.done = ? GROUP BY "
                        "i.list_id, i.owner HAVING COUNT(i.id) > ? AND (SUM(i.qty) >= ? OR "
                        "MAX(i.qty) = ?) AND MAX(i.due) < ? ORDER BY n DESC"},
                       {Boolean("0"), Number("3"), Number("10"), Number("1"), Date("2024-03-01")}}},
        Case{"HAVING without GROUP BY: every aggregate, the other operators",
             [](clsSELECT& s) {
                 // HAVING without GROUP BY is written right after the table, whose own trailing
                 // blank and the clause's leading one give the two blanks in "items  HAVING". The
                 // case also goes through each aggregate used in this file together with equality,
                 // ranges, inequality and LIKE.
                 s.AddTable("items");
                 s.AddSelectAggregate(agCount);
                 // An empty column is allowed for COUNT in HAVING as in the select list and gives
                 // COUNT(*) = 1. For the other aggregates a missing column fails the build, as the
                 // failure cases at the end of the file show with MIN.
                 s.AddHavingAggregate(agCount, "", opEqual, 1);
                 s.AddHavingAggregate(agSum, "qty", opLessEqual, 2);
                 s.AddHavingAggregate(agMin, "qty", opGreaterEqual, 0.5);
                 s.AddHavingAggregate(agAvg, "qty", opLess, 4);
                 s.AddHavingAggregate(agCountDistinct, "owner", opNotEqual, 5);
                 s.AddHavingAggregate(agMax, "name", opLike, "a%");
             },
             Same("SELECT COUNT(*) FROM items  HAVING COUNT(*) = 1 AND SUM(qty) <= 2 AND MIN(qty) "
                  ">= 0.5 AND AVG(qty) < 4 AND COUNT(DISTINCT owner) <> 5 AND MAX(name) LIKE 'a%'",
                  "SELECT COUNT(*) FROM items  HAVING COUNT(*) = ? AND SUM(qty) <= ? AND MIN(qty) "
                  ">= ? AND AVG(qty) < ? AND COUNT(DISTINCT owner) <> ? AND MAX(name) LIKE ?",
                  {Number("1"), Number("2"), Number("0.5"), Number("4"), Number("5"), Text("a%")})},
        Case{"after a custom condition and its blank",
             [](clsSELECT& s) {
                 s.AddTable("items");
                 s.AddSelectColumn("list_id");
                 // A custom condition is written with a blank after it. The next clause brings its
                 // own leading blank, so "done = 0  GROUP BY" has two, and the comparison is exact
                 // about them.
                 s.AddCustomCondition("done = 0");
                 s.AddGroupColumn("list_id");
                 s.AddHavingText("COUNT(*) > {}", {1});
             },
             Same("SELECT list_id FROM items  WHERE done = 0  GROUP BY list_id HAVING (COUNT(*) > "
                  "1)",
                  "SELECT list_id FROM items  WHERE done = 0  GROUP BY list_id HAVING (COUNT(*) > "
                  "?)",
                  {Number("1")})},
        Case{
            "group columns resolve as select columns: too early, by name, by joined alias",
            [](clsSELECT& s) {
                // Added before the table t exists, so the name finds nothing and the column is
                // written as plain a. Group columns are resolved at the moment of the call, in the
                // same way as select entries.
                s.AddGroupColumn("a", "t");
                s.AddTable("t");
                s.AddJoin(jnInner, "u", "x", "x.id = t.id");
                // The table name u leads to the alias of the join, giving x.b. The next call names
                // t, which has no alias and so prefixes its own name, t.c.
                s.AddGroupColumn("b", "u");
                s.AddGroupColumn("c", "t");
                s.AddGroupColumn("d", "", "x");
                s.AddGroupColumn("e", "x");  // an alias is no name
            },
            Same("SELECT  FROM t  INNER JOIN u x ON x.id = t.id GROUP BY a, x.b, t.c, x.d, e",
                 "SELECT  FROM t  INNER JOIN u x ON x.id = t.id GROUP BY a, x.b, t.c, x.d, e", {})},
    });
}

// ---- Joins whose ON condition takes values -----------------------------------

TEST(SelectClausesTest, JoinConditionsTakeValuesBeforeTheWhereClause) {
    // The five-argument AddJoin reads {} in its ON text as slots. A join stands before WHERE in
    // the statement, so its values come before those of the conditions, whatever the order of the
    // calls.
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"the join's value comes before the WHERE's",
             [](clsSELECT& s) {
                 s.AddTable("lists", "l");
                 s.AddSelectColumn("name", "", "", "l");
                 // The text of the ON condition is raw apart from its slots: i.list_id and l.id
                 // must already carry the right aliases, as nothing is prefixed here. The date
                 // fills the slot in the dialect's form, and no parentheses are put round the
                 // condition.
                 s.AddJoin(jnLeft, "items", "i", "i.list_id = l.id AND i.due < {}", {kMarch1});
                 s.AddSelectAggregate(agCount, "id", "", "n", "i");
                 // Its value ann is the second parameter, after the date of the join. If the
                 // parameters were gathered with WHERE first, the date would be compared with
                 // l.owner and ann with i.due, while the text would still look right.
                 s.AddConditionValue("owner", opEqual, "ann", {}, "lists");
                 s.AddGroupColumn("name", "lists");
             },
             StandardAndOthers(
                 "SELECT l.name, COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id = "
                 "l.id AND i.due < '03/01/2024' WHERE l.owner = 'ann' GROUP BY l.name",
                 "SELECT l.name, COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id = "
                 "l.id AND i.due < '2024-03-01' WHERE l.owner = 'ann' GROUP BY l.name",
                 "SELECT l.name, COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id = "
                 "l.id AND i.due < ? WHERE l.owner = ? GROUP BY l.name",
                 "SELECT l.name, COUNT(i.id) AS n FROM lists  l LEFT JOIN items i ON i.list_id = "
                 "l.id AND i.due < ? WHERE l.owner = ? GROUP BY l.name",
                 {Date("2024-03-01"), Text("ann")})},
        Case{
            "values by their kind, not parenthesized; no ON with no text; the old form raw",
            [](clsSELECT& s) {
                s.AddTable("a");
                // Three slots and two parameters: the null is written as NULL into "b.gone IS
                // NULL" even with parameters. The other two show a backslash quoted by dialect and
                // a boolean, TRUE in PostgreSQL and 1 elsewhere.
                s.AddJoin(jnInner, "b", "", "b.tag = {} AND b.live = {} AND b.gone IS {}",
                          {R"(x\y)", true, SqlValue::Null()});
                // An empty ON text writes no ON at all, which is what CROSS JOIN needs. The empty
                // list of values matches a text without slots, so this is no failure.
                s.AddJoin(jnCross, "c", "", "", {});
                // The overload decides, not the text: called without a list of values, AddJoin
                // leaves '{}' as two ordinary characters inside the quotes. The same text given
                // with a list, even an empty one, would be searched for slots.
                s.AddJoin(jnLeft, "d", "dd", "dd.k = '{}'");  // four arguments: no slots
            },
            Statements{
                {R"(SELECT  FROM a  INNER JOIN b ON b.tag = 'x\y' AND b.live = 1 AND b.gone IS NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}')",
                 R"(SELECT  FROM a  INNER JOIN b ON b.tag = 'x\y' AND b.live = 1 AND b.gone IS NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}')",
                 R"(SELECT  FROM a  INNER JOIN b ON b.tag = E'x\\y' AND b.live = TRUE AND b.gone IS NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}')",
                 R"(SELECT  FROM a  INNER JOIN b ON b.tag = 'x\\y' AND b.live = 1 AND b.gone IS NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}')"},
                {"SELECT  FROM a  INNER JOIN b ON b.tag = ? AND b.live = ? AND b.gone IS "
                 "NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}'",
                 "SELECT  FROM a  INNER JOIN b ON b.tag = ? AND b.live = ? AND b.gone IS "
                 "NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}'",
                 "SELECT  FROM a  INNER JOIN b ON b.tag = ? AND b.live = ? AND b.gone IS "
                 "NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}'",
                 "SELECT  FROM a  INNER JOIN b ON b.tag = ? AND b.live = ? AND b.gone IS "
                 "NULL CROSS JOIN c LEFT JOIN d dd ON dd.k = '{}'"},
                {Text(R"(x\y)"), Boolean("1")}}},
    });
}

// ---- Subqueries --------------------------------------------------------------

// SELECT id FROM lists  WHERE owner = 'ann'
clsSELECT AnnsLists() {
    // Used as the inner statement in several tests. It brings exactly one parameter, the text ann,
    // so its place in an outer statement's list shows when the subquery's values were collected.
    clsSELECT s;
    s.AddTable("lists");
    s.AddSelectColumn("id");
    s.AddConditionValue("owner", opEqual, "ann");
    return s;
}

// SELECT list_id, COUNT(*) AS n FROM items  WHERE done = 0 GROUP BY list_id
clsSELECT OpenCounts() {
    // The boolean makes this statement differ by dialect, done = 0 against PostgreSQL's done =
    // FALSE, so a subquery built in another dialect than its outer statement would be noticed. The
    // alias n gives outer statements a column to refer to, as in c.n.
    clsSELECT s;
    s.AddTable("items");
    s.AddSelectColumn("list_id");
    s.AddSelectAggregate(agCount, "", "", "n");
    s.AddConditionValue("done", opEqual, false);
    s.AddGroupColumn("list_id");
    return s;
}

// SELECT id FROM lists  WHERE closed = 1
clsSELECT ClosedLists() {
    // Like the builder above it holds one boolean, but true, which PostgreSQL writes as TRUE and
    // the others as 1. Its parameter is Boolean("1").
    clsSELECT s;
    s.AddTable("lists");
    s.AddSelectColumn("id");
    s.AddConditionValue("closed", opEqual, true);
    return s;
}

// SELECT id FROM lists  WHERE id = 'abc', which fails: no number.
clsSELECT NoNumber() {
    // Adding the condition does not fail; the text abc is only refused as a number when a
    // statement is built. That lets the builder be added to an outer one first, so that the
    // outer's build has to report the error of the inner.
    clsSELECT s;
    s.AddTable("lists");
    s.AddSelectColumn("id");
    s.AddConditionColumn("id", opEqual, "abc", dtNumber);
    return s;
}
// The reason as the failing subquery gives it for itself. An outer statement puts its own place in
// front, for example "condition 2 (list_id): subquery: " and then this text, so the failure cases
// join it to the prefix they expect.
const std::string kNoNumber = "condition 1 (id): the text \"abc\" is no number";

// A subquery is one more condition in the list of the outer statement, joined to its neighbours
// with AND in the order added. Its parameters are inserted at that point, between those of the
// condition before it and the one after it.
TEST(SelectClausesTest, SubqueriesInTheWhereClause) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"IN and NOT IN among comparisons, in the order added",
             [](clsSELECT& s) {
                 // This builder has no condition and so no parameter. Its text ends in the blank
                 // that follows a table without an alias, which is why the expected text has "FROM
                 // hidden )".
                 clsSELECT hidden;
                 hidden.AddTable("hidden");
                 hidden.AddSelectColumn("item_id");
                 s.AddTable("items", "i");
                 s.AddSelectColumn("text", "", "", "i");
                 s.AddConditionValue("done", opEqual, false, {}, {}, "i");
                 // The table name items resolves to the alias, giving i.list_id IN (…). The
                 // parameter ann of the subquery lands between the 0 of done and the 1 of qty, as
                 // the conditions stand in the text.
                 s.AddConditionInSubquery("list_id", AnnsLists(), false, {}, "items");
                 // With an empty column name the whole condition is skipped, subquery and
                 // parameters included. The expected list therefore holds ann once, not twice.
                 s.AddConditionInSubquery("", AnnsLists());
                 s.AddConditionValue("qty", opGreater, 1);
                 // The argument true turns IN into NOT IN. The fourth argument, item_id, is the
                 // column that gets written in place of id, with the alias i before it: i.item_id
                 // NOT IN (…).
                 s.AddConditionInSubquery("id", hidden, true, "item_id", {}, "i");
             },
             Statements{{"SELECT i.text FROM items  i WHERE i.done = 0 AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = 'ann') AND qty > 1 AND i.item_id NOT IN "
                         "(SELECT item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = 0 AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = 'ann') AND qty > 1 AND i.item_id NOT IN "
                         "(SELECT item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = FALSE AND i.list_id IN "
                         "(SELECT id FROM lists  WHERE owner = 'ann') AND qty > 1 AND i.item_id "
                         "NOT IN (SELECT item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = 0 AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = 'ann') AND qty > 1 AND i.item_id NOT IN "
                         "(SELECT item_id FROM hidden )"},
                        {"SELECT i.text FROM items  i WHERE i.done = ? AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = ?) AND qty > ? AND i.item_id NOT IN (SELECT "
                         "item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = ? AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = ?) AND qty > ? AND i.item_id NOT IN (SELECT "
                         "item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = ? AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = ?) AND qty > ? AND i.item_id NOT IN (SELECT "
                         "item_id FROM hidden )",
                         "SELECT i.text FROM items  i WHERE i.done = ? AND i.list_id IN (SELECT id "
                         "FROM lists  WHERE owner = ?) AND qty > ? AND i.item_id NOT IN (SELECT "
                         "item_id FROM hidden )"},
                        {Boolean("0"), Text("ann"), Number("1")}}},
        Case{"EXISTS and NOT EXISTS with an IN list between",
             [](clsSELECT& s) {
                 // The inner text refers to l.id, an alias that exists only in the outer
                 // statement. Condition texts are raw, so such a correlated reference is passed on
                 // unchanged and it is the database that connects the two.
                 clsSELECT open;
                 open.AddTable("items", "i");
                 open.AddSelectText("1");
                 open.AddConditionText("i.list_id = l.id AND i.done = {}", {false});
                 clsSELECT shared;
                 shared.AddTable("shares", "s");
                 shared.AddSelectColumn("id", "", "", "s");
                 shared.AddConditionText("s.list_id = l.id");
                 s.AddTable("lists", "l");
                 s.AddSelectColumn("name", "", "", "l");
                 s.AddConditionExists(open);
                 // Each member of an IN list has a placeholder of its own, so the two numbers make
                 // id IN (?, ?). They follow the boolean of the first EXISTS in the parameters and
                 // show that lists and subqueries keep one common order.
                 s.AddConditionIn("id", {1, 2}, dtNumber);
                 // The argument true writes NOT EXISTS. This subquery brings no values, so the
                 // parameters end with the 2 of the IN list.
                 s.AddConditionExists(shared, true);
             },
             Statements{{"SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = 0)) AND id IN (1, 2) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = 0)) AND id IN (1, 2) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = FALSE)) AND id IN (1, 2) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = 0)) AND id IN (1, 2) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))"},
                        {"SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = ?)) AND id IN (?, ?) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = ?)) AND id IN (?, ?) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = ?)) AND id IN (?, ?) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))",
                         "SELECT l.name FROM lists  l WHERE EXISTS (SELECT 1 FROM items  i WHERE "
                         "(i.list_id = l.id AND i.done = ?)) AND id IN (?, ?) AND NOT EXISTS "
                         "(SELECT s.id FROM shares  s WHERE (s.list_id = l.id))"},
                        {Boolean("0"), Number("1"), Number("2")}}},
        Case{"a subquery's custom condition and its blank stay inside the parentheses",
             [](clsSELECT& s) {
                 clsSELECT sub;
                 sub.AddTable("lists");
                 sub.AddSelectColumn("id");
                 // A custom condition carries a blank after it, which here ends up before the
                 // closing parenthesis: "closed = 1 )". It must not move outside the parentheses
                 // or be cut, as the comparison is exact.
                 sub.AddCustomCondition("closed = 1");
                 s.AddTable("items");
                 s.AddConditionInSubquery("list_id", sub);
             },
             Same("SELECT  FROM items  WHERE list_id IN (SELECT id FROM lists  WHERE closed = 1 )",
                  "SELECT  FROM items  WHERE list_id IN (SELECT id FROM lists  WHERE closed = 1 )",
                  {})},
        Case{"the outer's custom condition hides them, their parameters too",
             [](clsSELECT& s) {
                 s.AddTable("items");
                 s.AddConditionInSubquery("list_id", AnnsLists());
                 s.AddConditionExists(AnnsLists());
                 // A custom condition replaces the conditions added before it instead of joining
                 // them. The two subqueries vanish from the text, and their two parameters have to
                 // vanish too: left in the list, they would be values without placeholders.
                 s.AddCustomCondition("x = 1");
             },
             Same("SELECT  FROM items  WHERE x = 1 ", "SELECT  FROM items  WHERE x = 1 ", {})},
        Case{
            "each value in the outer's dialect",
            [](clsSELECT& s) {
                clsSELECT paths;
                paths.AddTable("paths");
                paths.AddSelectColumn("id");
                // The value ends in a backslash, which is the hard case for quoting. In MySQL's
                // 'C:\' the backslash would take the closing quote as a character and the text
                // would run on; doubled, as in 'C:\\', it ends where it should. PostgreSQL's
                // E'C:\\' has the same need.
                paths.AddConditionValue("root", opEqual, R"(C:\)");
                paths.AddConditionValue("made", opLess, kMarch1);
                paths.AddConditionValue("shared", opEqual, true);
                s.AddTable("notes");
                s.AddSelectColumn("id");
                // The subquery is stored as a builder and written when the outer statement is
                // built, so the outer's dialect reaches its values: the date, the boolean and the
                // backslash each follow it. A text fixed at this call could suit one dialect at
                // most.
                s.AddConditionInSubquery("path_id", paths);
            },
            Statements{
                {R"(SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root = 'C:\' AND made < '03/01/2024' AND shared = 1))",
                 R"(SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root = 'C:\' AND made < '2024-03-01' AND shared = 1))",
                 R"(SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root = E'C:\\' AND made < '2024-03-01' AND shared = TRUE))",
                 R"(SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root = 'C:\\' AND made < '2024-03-01' AND shared = 1))"},
                {"SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root "
                 "= ? AND made < ? AND shared = ?)",
                 "SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root "
                 "= ? AND made < ? AND shared = ?)",
                 "SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root "
                 "= ? AND made < ? AND shared = ?)",
                 "SELECT id FROM notes  WHERE path_id IN (SELECT id FROM paths  WHERE root "
                 "= ? AND made < ? AND shared = ?)"},
                {Text(R"(C:\)"), Date("2024-03-01"), Boolean("1")}}},
    });
}

// A derived table stands in the FROM list or in a join like a table, but it has only an alias.
// Columns can be prefixed by that alias, not through a table name.
TEST(SelectClausesTest, DerivedTablesInTheFromListAndJoined) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"a derived table: its alias resolves, a name never finds it",
             [](clsSELECT& s) {
                 clsSELECT counts;
                 counts.AddTable("items");
                 counts.AddSelectColumn("list_id");
                 counts.AddSelectAggregate(agCount, "", "", "n");
                 counts.AddGroupColumn("list_id");
                 s.AddTableSubquery(counts, "c");
                 // The alias is passed in the place meant for aliases, so it is found and written
                 // as c.list_id. The next call passes c as a table name instead; the derived table
                 // has none, so the column comes out as plain n.
                 s.AddSelectColumn("list_id", "", "", "c");
                 s.AddSelectColumn("n", "c");
             },
             Same("SELECT c.list_id, n FROM (SELECT list_id, COUNT(*) AS n FROM items  GROUP BY "
                  "list_id)  c",
                  "SELECT c.list_id, n FROM (SELECT list_id, COUNT(*) AS n FROM items  GROUP BY "
                  "list_id)  c",
                  {})},
        Case{"after a table, its own ORDER BY kept",
             [](clsSELECT& s) {
                 clsSELECT latest;
                 latest.AddTable("items");
                 latest.AddSelectColumn("id");
                 latest.AddOrderColumn("id", {}, {}, {}, soDescending);
                 s.AddTable("lists", "l");
                 // Further entries of the FROM list follow a comma and two blanks. The inner ORDER
                 // BY id DESC stays inside the parentheses and does not order the outer statement.
                 s.AddTableSubquery(latest, "t");
                 s.AddSelectColumn("name", "lists");
                 s.AddSelectColumn("id", "", "", "t");
             },
             Same("SELECT l.name, t.id FROM lists  l,  (SELECT id FROM items  ORDER BY id DESC)  t",
                  "SELECT l.name, t.id FROM lists  l,  (SELECT id FROM items  ORDER BY id DESC)  t",
                  {})},
        Case{"joined: the subquery's values, then the ON condition's",
             [](clsSELECT& s) {
                 clsSELECT one;
                 one.AddSelectText("1", {}, "k");  // no table: FROM in Standard alone
                 s.AddTable("lists", "l");
                 s.AddSelectColumn("name", "", "", "l");
                 // The subquery stands before ON in the text, so its boolean is the first
                 // parameter and the 1 for c.n > {} the second. The alias c is known from here on,
                 // which the next line relies on for c.n.
                 s.AddJoinSubquery(jnLeft, OpenCounts(), "c", "c.list_id = l.id AND c.n > {}", {1});
                 s.AddSelectColumn("n", "", "", "c");
                 // A joined subquery without an ON text, as a cross join wants it. The empty
                 // select without a table keeps its dialect's form even inside: (SELECT 1 AS k
                 // FROM ) in Standard and (SELECT 1 AS k) in the others.
                 s.AddJoinSubquery(jnCross, one, "o");
             },
             Statements{{"SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = 0 GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > 1 CROSS JOIN (SELECT 1 AS k FROM ) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = 0 GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > 1 CROSS JOIN (SELECT 1 AS k) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = FALSE GROUP BY list_id) c ON c.list_id = l.id "
                         "AND c.n > 1 CROSS JOIN (SELECT 1 AS k) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = 0 GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > 1 CROSS JOIN (SELECT 1 AS k) o"},
                        {"SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = ? GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > ? CROSS JOIN (SELECT 1 AS k FROM ) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = ? GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > ? CROSS JOIN (SELECT 1 AS k) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = ? GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > ? CROSS JOIN (SELECT 1 AS k) o",
                         "SELECT l.name, c.n FROM lists  l LEFT JOIN (SELECT list_id, COUNT(*) AS "
                         "n FROM items  WHERE done = ? GROUP BY list_id) c ON c.list_id = l.id AND "
                         "c.n > ? CROSS JOIN (SELECT 1 AS k) o"},
                        {Boolean("0"), Number("1")}}},
    });
}

// UPDATE and DELETE prefix the subquery's column as their other conditions.
TEST(SelectClausesTest, UpdateAndDeleteTakeSubqueryConditions) {
    {
        // The two parameters are equal, Boolean("1") twice: the first is the new value of done in
        // SET, the second the closed of the subquery. SET prefixes its column in Standard and
        // MySQL and leaves it bare in SQLite and PostgreSQL, while the WHERE column has the prefix
        // items. in all of them.
        SCOPED_TRACE("UPDATE without an alias");
        clsUPDATE u;
        u.AddTable("items");
        u.AddUpdateValue("done", true);
        // An empty column name is skipped here as in SELECT. The WHERE clause holds one IN
        // condition and no dangling AND.
        u.AddConditionInSubquery("", ClosedLists());
        u.AddConditionInSubquery("list_id", ClosedLists());
        ExpectStatements(
            u, Statements{{"UPDATE items SET items.done = 1 WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = 1)",
                           "UPDATE items SET done = 1 WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = 1)",
                           "UPDATE items SET done = TRUE WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = TRUE)",
                           "UPDATE items SET items.done = 1 WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = 1)"},
                          {"UPDATE items SET items.done = ? WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = ?)",
                           "UPDATE items SET done = ? WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = ?)",
                           "UPDATE items SET done = ? WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = ?)",
                           "UPDATE items SET items.done = ? WHERE items.list_id IN (SELECT id FROM "
                           "lists  WHERE closed = ?)"},
                          {Boolean("1"), Boolean("1")}});
    }
    {
        // Three conditions after a SET value: the parameters are 0 for the new qty, 0 for the
        // comparison and 1 for the closed of the subquery. The column in WHERE has the alias as
        // its prefix in all dialects, i.qty, though SET writes the bare qty in SQLite and
        // PostgreSQL.
        SCOPED_TRACE("UPDATE with an alias, NOT IN and EXISTS after a comparison");
        clsSELECT owners;
        owners.AddTable("owners");
        owners.AddSelectText("1");
        clsUPDATE u;
        u.AddTable("items", "i");
        u.AddUpdateValue("qty", 0);
        u.AddConditionValue("qty", opLess, 0);
        u.AddConditionInSubquery("list_id", ClosedLists(), true);
        u.AddConditionExists(owners);
        // The WHERE clause is the same text for Standard, SQLite and MySQL. What differs between
        // them stands before it, items i or items AS i and the prefix in SET.
        const std::string where =
            " WHERE i.qty < 0 AND i.list_id NOT IN (SELECT id FROM lists  WHERE closed = 1) AND "
            "EXISTS (SELECT 1 FROM owners )";
        // PostgreSQL needs a text of its own only because the inner boolean is TRUE instead of 1.
        // With parameters the difference disappears, so one text serves all four there.
        const std::string wherePostgreSQL =
            " WHERE i.qty < 0 AND i.list_id NOT IN (SELECT id FROM lists  WHERE closed = TRUE) AND "
            "EXISTS (SELECT 1 FROM owners )";
        const std::string withParameters =
            " WHERE i.qty < ? AND i.list_id NOT IN (SELECT id FROM lists  WHERE closed = ?) AND "
            "EXISTS (SELECT 1 FROM owners )";
        ExpectStatements(u, Statements{{"UPDATE items i SET i.qty = 0" + where,
                                        "UPDATE items AS i SET qty = 0" + where,
                                        "UPDATE items AS i SET qty = 0" + wherePostgreSQL,
                                        "UPDATE items i SET i.qty = 0" + where},
                                       {"UPDATE items i SET i.qty = ?" + withParameters,
                                        "UPDATE items AS i SET qty = ?" + withParameters,
                                        "UPDATE items AS i SET qty = ?" + withParameters,
                                        "UPDATE items i SET i.qty = ?" + withParameters},
                                       {Number("0"), Number("0"), Boolean("1")}});
    }
    {
        // The alias changes the head of the statement by dialect: Standard writes "items i",
        // SQLite and PostgreSQL "items AS i", and MySQL also names the alias after DELETE, "DELETE
        // i FROM items AS i".
        SCOPED_TRACE("DELETE with an alias and NOT EXISTS");
        clsSELECT lists;
        lists.AddTable("lists", "l");
        lists.AddSelectText("1");
        lists.AddConditionText("l.id = i.list_id");
        clsDELETE d;
        d.AddTable("items", "i");
        d.AddConditionValue("done", opEqual, true);
        d.AddConditionExists(lists, true);
        // The subquery holds neither a value nor a boolean, so this ending is the same in each
        // dialect and in both kinds of build. The only parameter is the boolean of done before it.
        const std::string exists =
            " AND NOT EXISTS (SELECT 1 FROM lists  l WHERE (l.id = i.list_id))";
        ExpectStatements(d, Statements{{"DELETE FROM items i WHERE i.done = 1" + exists,
                                        "DELETE FROM items AS i WHERE i.done = 1" + exists,
                                        "DELETE FROM items AS i WHERE i.done = TRUE" + exists,
                                        "DELETE i FROM items AS i WHERE i.done = 1" + exists},
                                       {"DELETE FROM items i WHERE i.done = ?" + exists,
                                        "DELETE FROM items AS i WHERE i.done = ?" + exists,
                                        "DELETE FROM items AS i WHERE i.done = ?" + exists,
                                        "DELETE i FROM items AS i WHERE i.done = ?" + exists},
                                       {Boolean("1")}});
    }
    {
        // A subquery by itself is enough for the WHERE clause of a DELETE. The column gets the
        // table's name as its prefix, since the table has no alias.
        SCOPED_TRACE("DELETE whose one condition is a subquery");
        clsDELETE d;
        d.AddTable("items");
        d.AddConditionInSubquery("list_id", ClosedLists());
        ExpectStatements(
            d, Statements{{"DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = 1)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = 1)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = TRUE)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = 1)"},
                          {"DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = ?)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = ?)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = ?)",
                           "DELETE FROM items WHERE items.list_id IN (SELECT id FROM lists  WHERE "
                           "closed = ?)"},
                          {Boolean("1")}});
    }
}

// A subquery is a copy taken when it is added: what happens to the original
// later, or to the outer builder, reaches no other.
TEST(SelectClausesTest, AnAddedSubqueryIsACopy) {
    // The text the outer statement must keep giving through the whole first half of the test. It
    // is the Standard form, since the builds compared with it name no dialect.
    const std::string built =
        "SELECT text FROM items  WHERE list_id IN (SELECT id FROM lists  WHERE owner = 'ann')";
    clsSELECT sub = AnnsLists();
    clsSELECT outer;
    outer.AddTable("items");
    outer.AddSelectColumn("text");
    outer.AddConditionInSubquery("list_id", sub);
    // Changes the original in two lists, a condition and a select column. If the outer builder
    // kept a reference, both would show up inside the parentheses at the next build.
    sub.AddConditionValue("closed", opEqual, true);
    sub.AddSelectColumn("name");
    EXPECT_EQ(Shown(built), Shown(outer.BuildSELECT()));
    // Clearing is the harsher change: a shared subquery would now have neither table nor columns
    // left.
    sub.ClearSQL();
    EXPECT_EQ(Shown(built), Shown(outer.BuildSELECT()));

    // The original gone before the build.
    clsSELECT joined;
    joined.AddTable("lists", "l");
    clsSELECT derived;
    {
        // The builder is destroyed at the end of this block, before either outer statement is
        // built. A kept pointer or reference would dangle by then, so the two builds below depend
        // on the copies made by AddJoinSubquery and AddTableSubquery.
        clsSELECT counts = OpenCounts();
        joined.AddJoinSubquery(jnInner, counts, "c", "c.list_id = l.id");
        derived.AddTableSubquery(counts, "c");
    }
    EXPECT_EQ(Shown("SELECT  FROM lists  l INNER JOIN (SELECT list_id, COUNT(*) AS n FROM items  "
                    "WHERE done = 0 GROUP BY list_id) c ON c.list_id = l.id"),
              Shown(joined.BuildSELECT(kSQLite)));
    EXPECT_EQ(Shown("SELECT  FROM (SELECT list_id, COUNT(*) AS n FROM items  WHERE done = 0 GROUP "
                    "BY list_id)  c"),
              Shown(derived.BuildSELECT(kSQLite)));

    // Copies of the outer keep its subqueries when it is cleared.
    const clsSELECT copy = outer;
    // Copy construction and copy assignment are tried separately, since either could leave the
    // subqueries shared with the source. The clearing of outer that follows would then show in the
    // copy.
    clsSELECT assigned;
    assigned = outer;
    outer.ClearSQL();
    outer.AddTable("t");
    EXPECT_EQ(Shown("SELECT  FROM t "), Shown(outer.BuildSELECT()));
    EXPECT_EQ(Shown(built), Shown(copy.BuildSELECT()));
    EXPECT_EQ(Shown(built), Shown(assigned.BuildSELECT()));
    // The copy must also keep the values of the subquery, not just a finished text: this build in
    // another dialect numbers the placeholder as $1 and returns ann as its parameter.
    EXPECT_EQ((SqlStatement{"SELECT text FROM items  WHERE list_id IN (SELECT id FROM lists  WHERE "
                            "owner = $1)",
                            {Text("ann")}}),
              copy.BuildSELECTWithParameters(kPostgreSQL));

    // A builder added to itself takes what it holds then.
    clsSELECT self;
    // The copy has to be taken before the new condition is stored in the same builder. Otherwise
    // the subquery would contain itself and building it would not end.
    self.AddTable("t");
    self.AddSelectText("1");
    self.AddConditionExists(self);
    EXPECT_EQ(Shown("SELECT 1 FROM t  WHERE EXISTS (SELECT 1 FROM t )"),
              Shown(self.BuildSELECT(kSQLite)));
    // The second copy is taken when the builder already holds the first EXISTS, so it contains
    // that one, but not the NOT EXISTS being added. The nesting therefore grows by one level with
    // each call.
    self.AddConditionExists(self, true);
    EXPECT_EQ(Shown("SELECT 1 FROM t  WHERE EXISTS (SELECT 1 FROM t ) AND NOT EXISTS (SELECT 1 "
                    "FROM t  WHERE EXISTS (SELECT 1 FROM t ))"),
              Shown(self.BuildSELECT(kSQLite)));

    // The same for UPDATE and DELETE.
    clsSELECT closed = ClosedLists();
    clsUPDATE u;
    u.AddTable("items");
    u.AddUpdateValue("done", true);
    u.AddConditionInSubquery("list_id", closed);
    clsDELETE d;
    d.AddTable("items");
    d.AddConditionExists(closed);
    // A custom condition hides the other conditions of the builder it is added to. Had the UPDATE
    // or the DELETE shared this builder, their subqueries would read closed = 0 instead of closed
    // = 1.
    closed.AddCustomCondition("closed = 0");
    EXPECT_EQ(Shown("UPDATE items SET items.done = 1 WHERE items.list_id IN (SELECT id FROM lists "
                    " WHERE closed = 1)"),
              Shown(u.BuildUPDATE()));
    EXPECT_EQ(Shown("DELETE FROM items WHERE EXISTS (SELECT id FROM lists  WHERE closed = 1)"),
              Shown(d.BuildDELETE()));
}

// 32 levels of subquery below the outer statement build; a 33rd fails.
TEST(SelectClausesTest, SubqueriesNestThirtyTwoLevelsDeep) {
    clsSELECT level;  // SELECT 1 FROM t  WHERE v = 1
    level.AddTable("t");
    level.AddSelectText("1");
    level.AddConditionValue("v", opEqual, 1);
    // Trails one step behind: when the loop ends, level has 32 subqueries nested below it and
    // levelBelow has 31. The second half of the test needs both to reach the limit exactly and to
    // pass it by one.
    clsSELECT levelBelow;  // the level inside `level`
    std::string literal = "SELECT 1 FROM t  WHERE v = 1";
    std::string withParameters = "SELECT 1 FROM t  WHERE v = $1";
    // Each step wraps the statement so far in one more EXISTS, and the expected texts are wrapped
    // beside it. After step 1 the text is SELECT 1 FROM t  WHERE EXISTS (SELECT 1 FROM t  WHERE v
    // = 1). No step adds a value, so the single placeholder stays $1 at any depth.
    for (int depth = 1; depth <= 32; ++depth) {
        clsSELECT next;
        next.AddTable("t");
        next.AddSelectText("1");
        next.AddConditionExists(level);
        levelBelow = level;
        level = next;
        literal = "SELECT 1 FROM t  WHERE EXISTS (" + literal + ")";
        withParameters = "SELECT 1 FROM t  WHERE EXISTS (" + withParameters + ")";
    }
    EXPECT_EQ(Shown(literal), Shown(level.BuildSELECT(kPostgreSQL)));
    EXPECT_EQ((SqlStatement{withParameters, {Number("1")}}),
              level.BuildSELECTWithParameters(kPostgreSQL));

    // One level more than the loop built: level itself is the first below this statement and its
    // own 32 come under it, which makes 33.
    clsSELECT deeper;
    deeper.AddTable("t");
    deeper.AddSelectText("1");
    deeper.AddConditionExists(level);
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        std::string reason;
        EXPECT_EQ("", deeper.BuildSELECT(d, reason));
        // Only the beginning is compared: "condition 1: subquery: " is 23 characters long. The
        // rest of the reason is left open here, though it is printed if the beginning does not
        // match.
        EXPECT_EQ("condition 1: subquery: ", reason.substr(0, 23)) << reason;
        const SqlStatement st = deeper.BuildSELECTWithParameters(d);
        EXPECT_TRUE(Failed(st)) << st.text;
    }
    // The 32 levels still build on their own.
    EXPECT_EQ(Shown(literal), Shown(level.BuildSELECT(kSQLite)));

    // Below an UPDATE or a DELETE the same: 31 levels inside its subquery
    // make 32 below it, and build; 32 inside make 33.
    for (const bool tooDeep : {false, true}) {
        SCOPED_TRACE(tooDeep ? "33 levels" : "32 levels");
        // The subquery handed to UPDATE or DELETE counts as a level too: levelBelow with its 31
        // makes 32 and builds, level with its 32 makes 33 and fails. The limit is thus counted
        // from the outer statement, of whatever kind it is.
        const clsSELECT& sub = tooDeep ? level : levelBelow;
        clsUPDATE u;
        u.AddTable("t");
        u.AddUpdateValue("a", 1);
        u.AddConditionExists(sub);
        clsDELETE d;
        d.AddTable("t");
        d.AddConditionInSubquery("a", sub);
        for (const SqlDialect dialect : kDialects) {
            SCOPED_TRACE(DialectName(dialect));
            // A literal build that fails returns an empty text, so being empty must coincide with
            // being too deep. The same pair of builders checks both sides of the limit in each
            // dialect, through EXISTS for UPDATE and through IN for DELETE.
            EXPECT_EQ(tooDeep, u.BuildUPDATE(dialect).empty());
            EXPECT_EQ(tooDeep, Failed(u.BuildUPDATEWithParameters(dialect)));
            EXPECT_EQ(tooDeep, d.BuildDELETE(dialect).empty());
            EXPECT_EQ(tooDeep, Failed(d.BuildDELETEWithParameters(dialect)));
        }
    }
}

// ---- DISTINCT ----------------------------------------------------------------

TEST(SelectClausesTest, DistinctFollowsSelect) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"twice is once",
             [](clsSELECT& s) {
                 // DISTINCT is a property of the statement, not an entry of the select list: it
                 // may be asked for before there is a table or a column, and asking again changes
                 // nothing.
                 s.AddDistinct();
                 s.AddTable("items", "i");
                 s.AddSelectColumn("list_id", "items");
                 s.AddDistinct();
             },
             Same("SELECT DISTINCT i.list_id FROM items  i",
                  "SELECT DISTINCT i.list_id FROM items  i", {})},
        Case{
            "a subquery's own",
            [](clsSELECT& s) {
                clsSELECT owners;
                // The request belongs to the builder it is made on. The outer statement stays a
                // plain SELECT while the subquery reads SELECT DISTINCT owner.
                owners.AddDistinct();
                owners.AddTable("lists");
                owners.AddSelectColumn("owner");
                s.AddTable("people");
                s.AddSelectColumn("name");
                s.AddConditionInSubquery("name", owners);
            },
            Same("SELECT name FROM people  WHERE name IN (SELECT DISTINCT owner FROM lists )",
                 "SELECT name FROM people  WHERE name IN (SELECT DISTINCT owner FROM lists )", {})},
    });
}

// ---- Where ORDER BY puts nulls -----------------------------------------------

TEST(SelectClausesTest, OrderColumnsSayWhereTheirNullsGo) {
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"every order and nulls code; MySQL orders by IS NULL first",
             [](clsSELECT& s) {
                 s.AddTable("items", "i");
                 s.AddSelectColumn("id", "", "", "i");
                 // MySQL has no NULLS LAST, so it first sorts by a test: i.due IS NULL is 0 for a
                 // value and 1 for a null, and ascending order puts the nulls after the values.
                 // The column itself follows as the second sort key with its own direction.
                 s.AddOrderColumn("due", {}, "items", {}, soAscending, nlLast);
                 // For nulls first the test is turned round: i.p IS NOT NULL is 0 for a null,
                 // which sorts it to the front. The test carries no DESC, though the column does,
                 // because the place of the nulls does not depend on the direction. The second
                 // argument p is the column written instead of prio.
                 s.AddOrderColumn("prio", "p", {}, "i", soDescending, nlFirst);
                 // No name, no entry, and the place asked for the nulls is dropped with it. In
                 // MySQL neither the test nor the column is written.
                 s.AddOrderColumn("", {}, {}, {}, soAscending, nlLast);
                 // soNone leaves out the direction word, but the place of the nulls is still
                 // written: list_id NULLS LAST, or in MySQL the test followed by the bare column.
                 s.AddOrderColumn("list_id", {}, {}, {}, soNone, nlLast);
                 s.AddOrderColumn("name", {}, {}, {}, soNone, nlFirst);
                 s.AddOrderColumn("id", {}, {}, {}, soDescending, nlDefault);
                 // An order code outside the enumeration is treated as no direction, so the column
                 // is written as with soNone and the build succeeds. Codes for the place of nulls
                 // are stricter: one outside the known ones fails the build, as a later test
                 // shows.
                 s.AddOrderColumn("text", {}, {}, {}, static_cast<SqlOrder>(7), nlLast);
             },
             Statements{{"SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due IS NULL, i.due ASC, i.p IS NOT "
                         "NULL, i.p DESC, list_id IS NULL, list_id, name IS NOT NULL, name, id "
                         "DESC, text IS NULL, text"},
                        {"SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due ASC NULLS LAST, i.p DESC NULLS "
                         "FIRST, list_id NULLS LAST, name NULLS FIRST, id DESC, text NULLS LAST",
                         "SELECT i.id FROM items  i ORDER BY i.due IS NULL, i.due ASC, i.p IS NOT "
                         "NULL, i.p DESC, list_id IS NULL, list_id, name IS NOT NULL, name, id "
                         "DESC, text IS NULL, text"},
                        {}}},
        Case{"after a column of the old form",
             [](clsSELECT& s) {
                 s.AddTable("items");
                 // The short form orders ascending and writes ASC, unlike soNone. It says nothing
                 // about nulls, so MySQL gets no extra test for this column and only the second
                 // one is doubled.
                 s.AddOrderColumn("list_id");
                 s.AddOrderColumn("due", {}, {}, {}, soAscending, nlFirst);
             },
             Statements{{"SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due IS NOT NULL, due ASC"},
                        {"SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due ASC NULLS FIRST",
                         "SELECT  FROM items  ORDER BY list_id ASC, due IS NOT NULL, due ASC"},
                        {}}},
        // MariaDB refuses "first_due IS NULL" of an aggregate's alias (a
        // reference to a group function): its test names the expression; a
        // plain column's alias, or a reference with a table, stays as it is.
        Case{"MySQL tests the nulls of a computed entry by its expression",
             [](clsSELECT& s) {
                 s.AddTable("items", "i");
                 // The alias d stands for a plain column, so MySQL may test it by name: d IS NULL,
                 // d. Only the two computed entries below have their expression put into the test.
                 s.AddSelectColumn("due", "items", "d");
                 s.AddSelectAggregate(agMin, "due", "items", "first_due");
                 // A select text is raw and may contain operators of low precedence, so the test
                 // puts it in parentheses: (COALESCE(MAX(i.due), 0)) IS NOT NULL. The aggregate
                 // above needs none, since MIN(i.due) is a closed expression. The sort key after
                 // the test is still the alias.
                 s.AddSelectText("COALESCE(MAX(i.due), 0)", {}, "last_due");
                 s.AddGroupColumn("list_id", "items");
                 s.AddOrderColumn("first_due", {}, {}, {}, soAscending, nlLast);
                 s.AddOrderColumn("last_due", {}, {}, {}, soDescending, nlFirst);
                 s.AddOrderColumn("d", {}, {}, {}, soNone, nlLast);
                 // The prefix i makes this a column of the table that happens to share its name
                 // with the aggregate's alias. It must not be replaced by MIN(i.due), so MySQL's
                 // test reads i.first_due IS NULL.
                 s.AddOrderColumn("first_due", {}, {}, "i", soNone, nlLast);
             },
             Statements{{"SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY MIN(i.due) IS "
                         "NULL, first_due ASC, (COALESCE(MAX(i.due), 0)) IS NOT NULL, last_due "
                         "DESC, d IS NULL, d, i.first_due IS NULL, i.first_due"},
                        {"SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY first_due ASC "
                         "NULLS LAST, last_due DESC NULLS FIRST, d NULLS LAST, i.first_due NULLS "
                         "LAST",
                         "SELECT i.due AS d, MIN(i.due) AS first_due, COALESCE(MAX(i.due), 0) "
                         "AS last_due FROM items  i GROUP BY i.list_id ORDER BY MIN(i.due) IS "
                         "NULL, first_due ASC, (COALESCE(MAX(i.due), 0)) IS NOT NULL, last_due "
                         "DESC, d IS NULL, d, i.first_due IS NULL, i.first_due"},
                        {},
                        {}}},
    });
}

// nlDefault is the old overload, in every dialect.
TEST(SelectClausesTest, DefaultNullsWriteWhatTheOldOverloadWrites) {
    clsSELECT old;
    clsSELECT nulls;
    // Gives both builders the same table and select column, so that the only difference left is
    // which overload of AddOrderColumn they use.
    for (clsSELECT* s : {&old, &nulls}) {
        s->AddTable("items", "i");
        s->AddSelectColumn("id");
    }
    // The pair covers a descending column, with another name and a table prefix, and a column
    // without a direction. In both the overload with nlDefault must add neither a NULLS clause
    // nor, for MySQL, a null test.
    old.AddOrderColumn("due", "d", "items", {}, soDescending);
    old.AddOrderColumn("id", {}, {}, {}, soNone);
    nulls.AddOrderColumn("due", "d", "items", {}, soDescending, nlDefault);
    nulls.AddOrderColumn("id", {}, {}, {}, soNone, nlDefault);
    ExpectStatements(nulls, Same("SELECT id FROM items  i ORDER BY i.d DESC, id",
                                 "SELECT id FROM items  i ORDER BY i.d DESC, id", {}));
    // Comparing the two builders directly in each dialect ties them together; the statement check
    // before it pins the text itself. Either check alone could pass when both overloads changed in
    // the same wrong way or the expected text was adapted to one of them.
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_EQ(old.BuildSELECT(d), nulls.BuildSELECT(d));
    }
}

// ---- A SELECT without a table ------------------------------------------------

TEST(SelectClausesTest, ASelectWithoutATableWritesNoFromButInStandard) {
    // Standard keeps the word FROM with nothing behind it, while the other three leave it out when
    // there is a select entry but no table. If both are missing, FROM is written in all dialects,
    // so it takes an entry to drop it.
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"a text", [](clsSELECT& s) { s.AddSelectText("1"); },
             StandardAndOthers("SELECT 1 FROM ", "SELECT 1", "SELECT 1 FROM ", "SELECT 1", {})},
        Case{"a column and an aggregate",
             [](clsSELECT& s) {
                 s.AddSelectColumn("CURRENT_DATE");
                 s.AddSelectAggregate(agCount);
             },
             StandardAndOthers(
                 "SELECT CURRENT_DATE, COUNT(*) FROM ", "SELECT CURRENT_DATE, COUNT(*)",
                 "SELECT CURRENT_DATE, COUNT(*) FROM ", "SELECT CURRENT_DATE, COUNT(*)", {})},
        Case{"with a condition and an order column, DISTINCT",
             [](clsSELECT& s) {
                 s.AddDistinct();
                 // The two values of the select text come before the one of the condition, giving
                 // 1, 2, 1. In Standard the empty FROM leaves two blanks before WHERE; the others
                 // go straight from the alias three to WHERE.
                 s.AddSelectText("{} + {}", {1, 2}, "three");
                 s.AddConditionText("1 = {}", {1});
                 s.AddOrderColumn("three");
             },
             StandardAndOthers("SELECT DISTINCT 1 + 2 AS three FROM  WHERE (1 = 1) ORDER BY three "
                               "ASC",
                               "SELECT DISTINCT 1 + 2 AS three WHERE (1 = 1) ORDER BY three ASC",
                               "SELECT DISTINCT ? + ? AS three FROM  WHERE (1 = ?) ORDER BY three "
                               "ASC",
                               "SELECT DISTINCT ? + ? AS three WHERE (1 = ?) ORDER BY three ASC",
                               {Number("1"), Number("2"), Number("1")})},
        Case{"no select entry and no table: FROM everywhere",
             [](clsSELECT& s) { s.AddConditionValue("a", opEqual, 1); },
             Same("SELECT  FROM  WHERE a = 1", "SELECT  FROM  WHERE a = ?", {Number("1")})},
        Case{"an empty builder", [](clsSELECT&) {}, Same("SELECT  FROM ", "SELECT  FROM ", {})},
        Case{"empty texts and names are no select entry",
             [](clsSELECT& s) {
                 // Neither call stores anything, so the select list counts as empty and the
                 // statement keeps its FROM in each dialect, just like that of an untouched
                 // builder. Counting calls instead of stored entries would drop it.
                 s.AddSelectText("");
                 s.AddSelectColumn("");
             },
             Same("SELECT  FROM ", "SELECT  FROM ", {})},
        Case{"a derived table is a table",
             [](clsSELECT& s) {
                 clsSELECT one;
                 one.AddSelectText("1", {}, "k");
                 s.AddSelectColumn("k");
                 // The derived table counts as a table, so the outer statement has its FROM
                 // everywhere. The inner one is judged by itself: it has an entry but no table, so
                 // it loses FROM outside Standard.
                 s.AddTableSubquery(one, "o");
             },
             StandardAndOthers(
                 "SELECT k FROM (SELECT 1 AS k FROM )  o", "SELECT k FROM (SELECT 1 AS k)  o",
                 "SELECT k FROM (SELECT 1 AS k FROM )  o", "SELECT k FROM (SELECT 1 AS k)  o", {})},
    });
}

// ---- The row limit with parameters -------------------------------------------

TEST(SelectClausesTest, TheRowLimitIsTwoParametersInTextOrder) {
    // Makes the same statement for any page. The text value x is the first parameter and stands
    // before the limit, so a row count or an offset put at the wrong end of the list would be
    // noticed.
    const auto page = [](std::int64_t rows, std::int64_t offset) {
        clsSELECT s;
        s.AddTable("t");
        s.AddSelectColumn("id");
        s.AddConditionValue("a", opEqual, "x");
        s.AddOrderColumn("id");
        s.AddLimit(rows, offset);
        return s;
    };
    // The text has neither a date, a boolean nor a backslash, so the literal form is the same in
    // all dialects. Only the limit appended to it differs.
    const std::string head = "SELECT id FROM t  WHERE a = 'x' ORDER BY id ASC";
    const std::string headWithParameters = "SELECT id FROM t  WHERE a = ? ORDER BY id ASC";
    // Standard writes the offset before the number of rows, so its two parameters are the offset
    // and then the count. The form below has them the other way round. With ? the order of the
    // list is all that connects value and place, so the two forms cannot share one list.
    const std::string standardLimit = " OFFSET ? ROWS FETCH FIRST ? ROWS ONLY";
    const std::string limit = " LIMIT ? OFFSET ?";
    {
        // The literal build leaves out an offset of 0, ending in LIMIT 20. With parameters both
        // places are written, so the first page and a later one have the same text and differ in
        // their values only.
        SCOPED_TRACE("the first page: the offset 0 written all the same");
        ExpectDialectStatements(page(20, 0),
                                {{head + " FETCH FIRST 20 ROWS ONLY", head + " LIMIT 20",
                                  head + " LIMIT 20", head + " LIMIT 20"},
                                 {headWithParameters + standardLimit, headWithParameters + limit,
                                  headWithParameters + limit, headWithParameters + limit},
                                 {{{Text("x"), Number("0"), Number("20")},
                                   {Text("x"), Number("20"), Number("0")},
                                   {Text("x"), Number("20"), Number("0")},
                                   {Text("x"), Number("20"), Number("0")}}}});
    }
    {
        // From an offset above 0 the literal build writes both numbers too. For rows 20 and offset
        // 40 Standard's parameters end in 40, 20 and the others' in 20, 40.
        SCOPED_TRACE("a later page");
        ExpectDialectStatements(
            page(20, 40),
            {{head + " OFFSET 40 ROWS FETCH FIRST 20 ROWS ONLY", head + " LIMIT 20 OFFSET 40",
              head + " LIMIT 20 OFFSET 40", head + " LIMIT 20 OFFSET 40"},
             {headWithParameters + standardLimit, headWithParameters + limit,
              headWithParameters + limit, headWithParameters + limit},
             {{{Text("x"), Number("40"), Number("20")},
               {Text("x"), Number("20"), Number("40")},
               {Text("x"), Number("20"), Number("40")},
               {Text("x"), Number("20"), Number("40")}}}});
    }
    {
        SCOPED_TRACE("a derived table's own limit, between the outer's values");
        clsSELECT top;
        top.AddTable("items");
        top.AddSelectColumn("id");
        top.AddConditionValue("done", opEqual, true);
        top.AddOrderColumn("id", {}, {}, {}, soDescending);
        // A limit without an offset means offset 0. In the literal text only the 3 appears, but
        // with parameters the inner statement contributes two, 0 and 3 in Standard or 3 and 0
        // elsewhere.
        top.AddLimit(3);
        clsSELECT s;
        // A text that is nothing but a slot: its value is the first parameter, before those of the
        // derived table. The literal 'top' in the select list is unrelated to the builder of that
        // name.
        s.AddSelectText("{}", {"top"}, "tag");
        s.AddTableSubquery(top, "r");
        s.AddSelectColumn("id", "", "", "r");
        s.AddConditionValue("id", opGreater, 7, {}, {}, "r");
        s.AddLimit(2, 1);
        // SQLite and MySQL give the same literal text here, as both write the boolean as 1 and the
        // limit as LIMIT. PostgreSQL differs by its TRUE and Standard by its form of the limit.
        const std::string sqlite =
            "SELECT 'top' AS tag, r.id FROM (SELECT id FROM items  WHERE done = 1 ORDER BY id DESC "
            "LIMIT 3)  r WHERE r.id > 7 LIMIT 2 OFFSET 1";
        const std::string others =
            "SELECT ? AS tag, r.id FROM (SELECT id FROM items  WHERE done = ? ORDER BY id DESC "
            "LIMIT ? OFFSET ?)  r WHERE r.id > ? LIMIT ? OFFSET ?";
        // In text order: the tag, the inner condition, the inner limit with its offset, then the
        // outer condition and the outer limit with its offset. The inner pair 3, 0 stands in the
        // middle, so limits cannot simply be collected at the end of the list.
        const std::vector<SqlParameter> othersParameters = {Text("top"), Boolean("1"), Number("3"),
                                                            Number("0"), Number("7"),  Number("2"),
                                                            Number("1")};
        // Standard swaps both pairs, the inner into 0, 3 and the outer into 1, 2, while the values
        // around them keep their places.
        ExpectDialectStatements(
            s, {{"SELECT 'top' AS tag, r.id FROM (SELECT id FROM items  WHERE done = 1 ORDER BY id "
                 "DESC FETCH FIRST 3 ROWS ONLY)  r WHERE r.id > 7 OFFSET 1 ROWS FETCH FIRST 2 ROWS "
                 "ONLY",
                 sqlite,
                 "SELECT 'top' AS tag, r.id FROM (SELECT id FROM items  WHERE done = TRUE ORDER BY "
                 "id DESC LIMIT 3)  r WHERE r.id > 7 LIMIT 2 OFFSET 1",
                 sqlite},
                {"SELECT ? AS tag, r.id FROM (SELECT id FROM items  WHERE done = ? ORDER BY id "
                 "DESC OFFSET ? ROWS FETCH FIRST ? ROWS ONLY)  r WHERE r.id > ? OFFSET ? ROWS "
                 "FETCH FIRST ? ROWS ONLY",
                 others, others, others},
                {{{Text("top"), Boolean("1"), Number("0"), Number("3"), Number("7"), Number("1"),
                   Number("2")},
                  othersParameters,
                  othersParameters,
                  othersParameters}}});
    }
}

// ---- PostgreSQL's numbering through every clause -----------------------------

TEST(SelectClausesTest, PostgresqlNumbersPlaceholdersThroughEveryClause) {
    // The innermost of three levels. It is added to shared below, which in turn goes into the
    // outer statement, so its value 2 must get the number that follows bob and precedes the
    // outer's next condition.
    clsSELECT roles;
    roles.AddTable("roles");
    roles.AddSelectColumn("id");
    roles.AddConditionValue("level", opGreaterEqual, 2);
    clsSELECT shared;
    shared.AddTable("shares");
    shared.AddSelectColumn("list_id");
    shared.AddConditionValue("user", opEqual, "bob");
    shared.AddConditionInSubquery("role", roles);

    clsSELECT s;
    s.AddTable("lists", "l");
    s.AddSelectColumn("name", "", "", "l");
    s.AddSelectText("COALESCE(c.n, {})", {0}, "open_items");
    // Two numbers come from this one join: $2 for the boolean inside the derived table and $3 for
    // the ON condition. They follow $1 of the select text, because joins are written after the
    // select list.
    s.AddJoinSubquery(jnLeft, OpenCounts(), "c", "c.list_id = l.id AND c.n > {}", {1});
    s.AddConditionValue("owner", opEqual, "ann", {}, {}, "l");
    s.AddConditionInSubquery("id", shared, false, {}, {}, "l");
    // Stands after the subquery so that the numbering has to go on in the outer statement: bob is
    // $5, the level of the inner subquery $6 and this boolean $7. Starting afresh in each subquery
    // would produce $1 more than once and bind one value to several places.
    s.AddConditionValue("archived", opEqual, false, {}, "lists");
    s.AddGroupColumn("name", "", "l");
    s.AddGroupColumn("n", "", "c");
    s.AddHavingAggregate(agMax, "n", opLess, 50, "", "c");
    s.AddOrderColumn("name", {}, {}, "l");
    s.AddLimit(20, 40);

    // Ten values, numbered from $1 to $10 without gap or repetition, in the order of the text:
    // select list, join, WHERE with its two nested levels, HAVING and the limit. Text and
    // parameters are compared together, since a right text with a shifted list would still run and
    // return wrong rows.
    EXPECT_EQ(
        (SqlStatement{"SELECT l.name, COALESCE(c.n, $1) AS open_items FROM lists  l LEFT JOIN "
                      "(SELECT list_id, COUNT(*) AS n FROM items  WHERE done = $2 GROUP BY "
                      "list_id) c ON c.list_id = l.id AND c.n > $3 WHERE l.owner = $4 AND l.id IN "
                      "(SELECT list_id FROM shares  WHERE user = $5 AND role IN (SELECT id FROM "
                      "roles  WHERE level >= $6)) AND l.archived = $7 GROUP BY l.name, c.n HAVING "
                      "MAX(c.n) < $8 ORDER BY l.name ASC LIMIT $9 OFFSET $10",
                      {Number("0"), Boolean("0"), Number("1"), Text("ann"), Text("bob"),
                       Number("2"), Boolean("0"), Number("50"), Number("20"), Number("40")}}),
        s.BuildSELECTWithParameters(kPostgreSQL));
    // The literal build of the same statement puts the ten values where the placeholders were, the
    // booleans as FALSE. It shows that collecting parameters does not alter the rest of the text.
    EXPECT_EQ(Shown("SELECT l.name, COALESCE(c.n, 0) AS open_items FROM lists  l LEFT JOIN "
                    "(SELECT list_id, COUNT(*) AS n FROM items  WHERE done = FALSE GROUP BY "
                    "list_id) c ON c.list_id = l.id AND c.n > 1 WHERE l.owner = 'ann' AND l.id IN "
                    "(SELECT list_id FROM shares  WHERE user = 'bob' AND role IN (SELECT id FROM "
                    "roles  WHERE level >= 2)) AND l.archived = FALSE GROUP BY l.name, c.n HAVING "
                    "MAX(c.n) < 50 ORDER BY l.name ASC LIMIT 20 OFFSET 40"),
              Shown(s.BuildSELECT(kPostgreSQL)));
    // The other dialects: the same order of parameters, the limit's apart.
    EXPECT_EQ((SqlStatement{"SELECT l.name, COALESCE(c.n, ?) AS open_items FROM lists  l LEFT JOIN "
                            "(SELECT list_id, COUNT(*) AS n FROM items  WHERE done = ? GROUP BY "
                            "list_id) c ON c.list_id = l.id AND c.n > ? WHERE l.owner = ? AND l.id "
                            "IN (SELECT list_id FROM shares  WHERE user = ? AND role IN (SELECT id "
                            "FROM roles  WHERE level >= ?)) AND l.archived = ? GROUP BY l.name, "
                            "c.n HAVING MAX(c.n) < ? ORDER BY l.name ASC OFFSET ? ROWS FETCH FIRST "
                            "? ROWS ONLY",
                            {Number("0"), Boolean("0"), Number("1"), Text("ann"), Text("bob"),
                             Number("2"), Boolean("0"), Number("50"), Number("40"), Number("20")}}),
              s.BuildSELECTWithParameters(kStandard));
    // MySQL has plain question marks but the same list as PostgreSQL, ending in 20, 40. Standard,
    // just before, ends in 40, 20, as its offset is written first.
    EXPECT_EQ((SqlStatement{"SELECT l.name, COALESCE(c.n, ?) AS open_items FROM lists  l LEFT JOIN "
                            "(SELECT list_id, COUNT(*) AS n FROM items  WHERE done = ? GROUP BY "
                            "list_id) c ON c.list_id = l.id AND c.n > ? WHERE l.owner = ? AND l.id "
                            "IN (SELECT list_id FROM shares  WHERE user = ? AND role IN (SELECT id "
                            "FROM roles  WHERE level >= ?)) AND l.archived = ? GROUP BY l.name, "
                            "c.n HAVING MAX(c.n) < ? ORDER BY l.name ASC LIMIT ? OFFSET ?",
                            {Number("0"), Boolean("0"), Number("1"), Text("ann"), Text("bob"),
                             Number("2"), Boolean("0"), Number("50"), Number("20"), Number("40")}}),
              s.BuildSELECTWithParameters(kMySQL));
}

// ---- ClearSQL ----------------------------------------------------------------

TEST(SelectClausesTest, ClearSqlEmptiesTheNewListsAndKeepsTheCustomCondition) {
    // Fills each kind of list before clearing, so that anything left over would show in the short
    // statement expected at the end. Two of the entries are faulty on purpose.
    clsSELECT s;
    s.AddDistinct();
    s.AddTable("items", "i");
    s.AddSelectAggregate(agCount, "", "", "n");
    // A code that is no known aggregate is stored without complaint and fails only the build. If
    // ClearSQL left it behind, the build below would fail instead of giving a wrong text.
    s.AddSelectAggregate(static_cast<SqlAggregate>(9), "x");  // would fail the build
    s.AddSelectText("{}", {1}, "one");
    s.AddSelectColumn("list_id");
    s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id AND l.owner = {}", {"ann"});
    s.AddJoinSubquery(jnCross, AnnsLists(), "a");
    s.AddConditionExists(AnnsLists());
    s.AddConditionInSubquery("list_id", NoNumber());  // would fail the build
    s.AddGroupColumn("list_id");
    s.AddHavingAggregate(agCount, "", opGreater, 1);
    s.AddHavingText("SUM(qty) > {}", {2});
    s.AddOrderColumn("list_id", {}, {}, {}, soAscending, nlLast);
    s.AddLimit(1);
    // Empties the builder for a new statement. The tables go as well, which is why one has to be
    // added again before the next build.
    s.ClearSQL();
    s.AddTable("t");
    // The alias l belonged to the join on lists. Since aliases are looked up among the tables and
    // joins known at the call, the column is written as plain a; a prefix l. would mean that the
    // join had survived.
    s.AddSelectColumn("a", "", "", "l");  // the join is gone: no prefix
    ExpectStatements(s, Same("SELECT a FROM t ", "SELECT a FROM t ", {}));

    // The custom condition is the exception to the clearing: it stays and becomes the WHERE clause
    // of the next statement, with its trailing blank. GROUP BY, HAVING and DISTINCT are gone.
    // Whoever reuses a builder after ClearSQL has to reckon with this.
    clsSELECT custom;
    custom.AddTable("items");
    custom.AddCustomCondition("done = 0");
    custom.AddGroupColumn("list_id");
    custom.AddHavingText("COUNT(*) > 1");
    custom.AddDistinct();
    custom.ClearSQL();
    custom.AddTable("items");
    custom.AddSelectColumn("id");
    ExpectStatements(custom, Same("SELECT id FROM items  WHERE done = 0 ",
                                  "SELECT id FROM items  WHERE done = 0 ", {}));
}

// ---- Why the builds fail -----------------------------------------------------

// How much of a reason is pinned: all of it, its start, some words within
// it, or only that there is one.
enum class Match { Whole, Start, Within, Any };

// One expected failure, found by its dialect and its kind of build together. A combination without
// such an entry is expected to succeed, so a list of failures also says where a statement must
// still build.
struct Failure {
    SqlDialect dialect;
    Way way;
    // Read according to match: the whole reason, its beginning or a part of it. With Match::Any it
    // is ignored and may stay empty.
    std::string reason;
    Match match;
};
using Failures = std::vector<Failure>;

// Makes one entry for each pair of a dialect and a way, all with the same reason. For MySQL and
// both ways that is two entries. The default Match::Whole demands the exact text, so a looser
// comparison has to be asked for.
Failures In(std::initializer_list<SqlDialect> dialects, std::initializer_list<Way> ways,
            const std::string& reason, Match match = Match::Whole) {
    Failures failures;
    for (const SqlDialect d : dialects)
        for (const Way w : ways)
            failures.push_back({d, w, reason, match});
    return failures;
}
// Called without arguments it asks for a failure in all eight builds, four dialects in two ways,
// without fixing the words. The default here is Match::Any, unlike in In, so a reason passed alone
// would not be compared; the callers that give one also give the kind of match.
Failures Everywhere(const std::string& reason = {}, Match match = Match::Any) {
    return In({kStandard, kSQLite, kPostgreSQL, kMySQL}, {Way::Literal, Way::Parameters}, reason,
              match);
}

// Three overloads give the literal build one name for SELECT, UPDATE and DELETE, so that
// ExpectFailures can be a template over the builder. Another kind of builder needs its own
// overload before the template accepts it.
std::string BuildWithReason(const clsSELECT& b, SqlDialect d, std::string& e) {
    return b.BuildSELECT(d, e);
}
std::string BuildWithReason(const clsUPDATE& b, SqlDialect d, std::string& e) {
    return b.BuildUPDATE(d, e);
}
std::string BuildWithReason(const clsDELETE& b, SqlDialect d, std::string& e) {
    return b.BuildDELETE(d, e);
}

// Two rules hold for any reason, whatever the kind of match: it is not empty, and it is a single
// line. So even a case that leaves the words open with Match::Any notices a build that fails
// silently.
void ExpectReason(const Failure& f, const std::string& reason) {
    EXPECT_NE("", reason);
    EXPECT_EQ(std::string::npos, reason.find('\n')) << "a reason is one line: " << reason;
    switch (f.match) {
        case Match::Whole:
            EXPECT_EQ(f.reason, reason);
            break;
        case Match::Start:
            // Cuts the reason to the length of the expected start. If it is shorter than that,
            // substr returns what there is and the comparison fails in the ordinary way, without
            // an exception.
            EXPECT_EQ(f.reason, reason.substr(0, f.reason.size())) << reason;
            break;
        case Match::Within:
            EXPECT_NE(std::string::npos, reason.find(f.reason)) << reason;
            break;
        case Match::Any:
            break;
    }
}

// The builds fail where `failures` say, with their reasons, and every other
// build succeeds without one; twice, since a failed build changes nothing.
template <class Builder>
void ExpectFailures(const Builder& b, const Failures& failures) {
    // The second round repeats all builds on the same builder. A build that left something behind,
    // such as a kept error or half-collected parameters, would make the second round differ from
    // the first.
    for (int round = 0; round < 2; ++round) {
        for (const SqlDialect d : kDialects) {
            for (const Way w : {Way::Literal, Way::Parameters}) {
                SCOPED_TRACE(testing::Message() << DialectName(d) << ", " << NameOf(w));
                // Stays null if no entry matches this dialect and way, which means that the build
                // has to succeed. Should two entries match, the last one counts, because the loop
                // does not stop at the first.
                const Failure* f = nullptr;
                for (const Failure& candidate : failures)
                    if (candidate.dialect == d && candidate.way == w) f = &candidate;
                // The string starts out filled so that a successful literal build has to empty it.
                // Starting from an empty string, a build that never touches the reason would pass
                // unnoticed.
                std::string reason = "left from an earlier build";
                std::string text;
                if (w == Way::Literal) {
                    text = BuildWithReason(b, d, reason);
                } else {
                    // This way returns its error inside the statement, so text and reason are
                    // taken from there and the checks after it can serve both ways.
                    const SqlStatement st = Built(b, d, Way::Parameters);
                    // Failed is asked only where a failure is expected. For the other builds the
                    // checks below, a text that is not empty and an error that is, say the same.
                    if (f) {
                        EXPECT_TRUE(Failed(st)) << st.text;
                    }
                    text = st.text;
                    reason = st.error;
                }
                if (f) {
                    EXPECT_EQ("", text);
                    ExpectReason(*f, reason);
                } else {
                    // Success needs both signs, a text and an empty reason. A build that returned
                    // a text but also complained would fail here.
                    EXPECT_NE("", text);
                    EXPECT_EQ("", reason);
                }
            }
        }
        std::string reason;
        // The Standard build that takes a reason must give the same text as PlainBuild. This holds
        // for failing statements too, where both sides are empty, so asking for the reason cannot
        // change the result.
        EXPECT_EQ(Shown(BuildWithReason(b, kStandard, reason)), Shown(PlainBuild(b)));
    }
}

// One way to make a SELECT fail: calls fills a fresh builder and failures says in which builds
// that shows. The name goes into the trace of a failing check.
struct FailureCase {
    const char* name;
    // A std::function, since most of the lambdas capture the helpers of the test by reference and
    // so have no common plain function type. They may only be called while that test's locals
    // exist.
    std::function<void(clsSELECT&)> calls;
    Failures failures;
};

TEST(SelectClausesTest, TheNewClausesSayWhyTheyFail) {
    // The length is given because the constructor for a plain C string stops at the first NUL and
    // would keep only the a. With 3 the text holds a, the NUL byte and b.
    const std::string nul("a\0b", 3);
    // The message for a slot inside quotes, with its advice to write the pattern as the value. The
    // case that uses it compares with Match::Within, so the build may put the place of the entry
    // in front.
    const std::string insideQuotes =
        "a slot stands inside a quoted text, a quoted name or a comment of the text, where its "
        "value would not stay one value (write {} outside quotes: LIKE {} with the pattern as the "
        "value)";
    // The valid beginning shared by most cases, a table and a column. With it in place the one
    // faulty call that follows is the only cause for a failure.
    const auto items = [](clsSELECT& s) {
        s.AddTable("items");
        s.AddSelectColumn("id");
    };
    // Each case makes one mistake, and the call that makes it does not report it: the builder
    // stores the entry, and the builds say what is wrong. The cases run from the select list
    // through HAVING, joins, derived tables and ORDER BY to subqueries.
    const FailureCase cases[] = {
        {"an aggregate code of 0",
         [&](clsSELECT& s) {
             items(s);
             s.AddSelectAggregate(static_cast<SqlAggregate>(0), "qty");
         },
         Everywhere()},
        {"an aggregate code of 7",
         [&](clsSELECT& s) {
             items(s);
             s.AddSelectAggregate(static_cast<SqlAggregate>(7), "qty");
         },
         Everywhere()},
        {"SUM of no column",
         [&](clsSELECT& s) {
             // Only COUNT has a meaning without a column. SUM of nothing must not be written as
             // SUM(*) or SUM(), so the build fails; the next case shows the same for
             // COUNT(DISTINCT, which needs a column as well.
             items(s);
             s.AddSelectAggregate(agSum);
         },
         Everywhere()},
        {"COUNT(DISTINCT of no column",
         [&](clsSELECT& s) {
             items(s);
             s.AddSelectAggregate(agCountDistinct, "", "", "n");
         },
         Everywhere()},
        {"a select text's slot without a value",
         [&](clsSELECT& s) {
             items(s);
             // The short call without a list of values still looks for slots, so a {} without a
             // value is an error. This differs from the four-argument AddJoin, which leaves braces
             // alone.
             s.AddSelectText("COALESCE(n, {})");
         },
         Everywhere()},
        {"a select text's value that is nothing",
         [&](clsSELECT& s) {
             items(s);
             // The number of values is right, but the value is a nothing. A null would have been
             // written as NULL; a nothing has no form in SQL and may not fill a slot.
             s.AddSelectText("COALESCE(n, {})", {SqlValue()});
         },
         Everywhere()},
        {"a select text's slot inside quotes",
         [&](clsSELECT& s) {
             items(s);
             // Between quotes the slot would put a value inside another text: '{}' with a text
             // value would give quotes within quotes, and with parameters a ? that the engine
             // reads as a character. So it is refused in both ways, even for the harmless number
             // 5.
             s.AddSelectText("'{}'", {5});
         },
         Everywhere(insideQuotes, Match::Within)},
        {"a select text's lone {",
         [&](clsSELECT& s) {
             items(s);
             // The position counts from 1: a is byte 1, the blank byte 2 and the brace byte 3. The
             // message names both ways out, a doubled brace for the character and {} for a value.
             s.AddSelectText("a {");
         },
         Everywhere("the text has a lone { at byte 3 (write {{ for a brace, {} for a value)",
                    Match::Within)},
        {"HAVING: an aggregate code of 9",
         [&](clsSELECT& s) {
             items(s);
             s.AddHavingAggregate(static_cast<SqlAggregate>(9), "qty", opGreater, 1);
         },
         Everywhere()},
        {"HAVING: MIN of no column",
         [&](clsSELECT& s) {
             items(s);
             s.AddHavingAggregate(agMin, "", opGreater, 1);
         },
         Everywhere()},
        {"HAVING: a null",
         [&](clsSELECT& s) {
             items(s);
             // In SQL a comparison with = NULL is never true, so such a condition would silently
             // drop all groups. The build fails instead of writing it.
             s.AddHavingAggregate(agMax, "due", opEqual, SqlValue::Null());
         },
         Everywhere()},
        {"HAVING: a value that is nothing",
         [&](clsSELECT& s) {
             items(s);
             s.AddHavingAggregate(agCount, "", opEqual, SqlValue());
         },
         Everywhere()},
        {"HAVING: IS NULL",
         [&](clsSELECT& s) {
             items(s);
             // IS NULL takes no value, but AddHavingAggregate is a comparison of an aggregate with
             // a value. The operator is refused here although one is passed, and likewise IS NOT
             // NULL in the next case.
             s.AddHavingAggregate(agMax, "due", opIsNull, 1);
         },
         Everywhere()},
        {"HAVING: IS NOT NULL",
         [&](clsSELECT& s) {
             items(s);
             s.AddHavingAggregate(agMax, "due", opIsNotNull, 1);
         },
         Everywhere()},
        {"HAVING: an operator code of 0",
         [&](clsSELECT& s) {
             items(s);
             s.AddHavingAggregate(agCount, "", static_cast<SqlOperator>(0), 1);
         },
         Everywhere()},
        {"HAVING: a text's slot without a value, after a good one",
         [&](clsSELECT& s) {
             items(s);
             // A valid entry before the faulty one. The build must fail as a whole and not write a
             // HAVING with the first part alone, which would select more groups than were meant.
             s.AddHavingAggregate(agCount, "", opGreater, 1);
             s.AddHavingText("SUM(qty) > {}");
         },
         Everywhere()},
        {"a join's slot with no values",
         [&](clsSELECT& s) {
             items(s);
             // The empty list chooses the overload with slots, so the {} lacks a value. The reason
             // begins with the number of the join and its table, "join 1 (lists): ", counted from
             // 1.
             s.AddJoin(jnInner, "lists", "l", "l.id = {}", {});
         },
         Everywhere("join 1 (lists): ", Match::Start)},
        {"a join's value without a slot",
         [&](clsSELECT& s) {
             items(s);
             // The opposite mistake: a value that no slot takes. Dropping it quietly would leave
             // out a condition the caller thought was there, so surplus values fail like missing
             // ones.
             s.AddJoin(jnInner, "lists", "l", "l.id = items.list_id", {1});
         },
         Everywhere("join 1 (lists): ", Match::Start)},
        {"a derived table without an alias",
         [](clsSELECT& s) {
             s.AddSelectColumn("id");
             // A derived table can only be referred to by its alias, and this one has neither
             // alias nor name. The build fails in all dialects, and the joined form in the next
             // case does the same.
             s.AddTableSubquery(AnnsLists(), "");
         },
         Everywhere()},
        {"a joined derived table without an alias",
         [&](clsSELECT& s) {
             items(s);
             s.AddJoinSubquery(jnCross, AnnsLists(), "");
         },
         Everywhere()},
        {"an order nulls code of 3",
         [&](clsSELECT& s) {
             items(s);
             // A code that is no known place for nulls fails the build. The order code 7 in an
             // earlier test is merely written without a direction, so the two parameters treat
             // unknown codes differently.
             s.AddOrderColumn("due", {}, {}, {}, soAscending, static_cast<SqlNulls>(3));
         },
         Everywhere()},
        {"an IN subquery that fails",
         [&](clsSELECT& s) {
             items(s);
             // A good condition first, so that the faulty one is number 2. The expected reason
             // starts with "condition 2 (list_id): subquery: ", which shows that the outer's
             // conditions are counted, before the subquery's own "condition 1 (id)" follows.
             s.AddConditionValue("done", opEqual, false);
             s.AddConditionInSubquery("list_id", NoNumber());
         },
         Everywhere("condition 2 (list_id): subquery: " + kNoNumber, Match::Whole)},
        {"an IN subquery that fails, its column prefixed",
         [](clsSELECT& s) {
             s.AddTable("items", "i");
             // The place in the reason names the column as the statement writes it, i.list_id with
             // the alias, not as the call gave it. NOT IN makes no difference to the words.
             s.AddConditionInSubquery("list_id", NoNumber(), true, {}, "items");
         },
         Everywhere("condition 1 (i.list_id): subquery: " + kNoNumber, Match::Whole)},
        {"an EXISTS subquery that fails",
         [&](clsSELECT& s) {
             items(s);
             // EXISTS has no column, so the reason says just "condition 1: subquery: " without a
             // name in parentheses.
             s.AddConditionExists(NoNumber(), true);
         },
         Everywhere("condition 1: subquery: " + kNoNumber, Match::Whole)},
        {"a derived table that fails",
         [](clsSELECT& s) {
             s.AddSelectColumn("id");
             s.AddTableSubquery(NoNumber(), "n");
         },
         Everywhere("subquery: " + kNoNumber, Match::Within)},
        {"a joined derived table that fails",
         [&](clsSELECT& s) {
             items(s);
             s.AddJoinSubquery(jnCross, NoNumber(), "n");
         },
         Everywhere("subquery: " + kNoNumber, Match::Within)},
        {"a subquery's FULL JOIN, on MySQL alone",
         [&](clsSELECT& s) {
             clsSELECT full;
             full.AddTable("items");
             full.AddSelectColumn("id");
             // The subquery is valid for three dialects, and only MySQL lacks the FULL JOIN. The
             // failure must cross from the inner to the outer statement there and leave the other
             // builds successful, which ExpectFailures checks for each combination not listed.
             full.AddJoin(jnFull, "lists", "", "lists.id = items.list_id");
             items(s);
             s.AddConditionInSubquery("id", full);
         },
         In({kMySQL}, {Way::Literal, Way::Parameters},
            "condition 1 (id): subquery: join 1 (lists): MySQL has no FULL JOIN")},
        {"a subquery's NUL byte, in the literals of SQLite and PostgreSQL",
         [&](clsSELECT& s) {
             clsSELECT sub;
             sub.AddTable("notes");
             sub.AddSelectColumn("id");
             // SQLite and PostgreSQL refuse the NUL byte in a literal text. As a parameter the
             // value never enters the SQL text, so the same statement builds there, and the
             // literal builds of Standard and MySQL succeed too.
             sub.AddConditionValue("s", opEqual, nul);
             items(s);
             s.AddConditionInSubquery("note_id", sub);
         },
         In({kSQLite, kPostgreSQL}, {Way::Literal},
            "condition 1 (note_id): subquery: condition 1 "
            "(s): ",
            Match::Start)},
        {"a raw ? in a subquery, with parameters where it is a placeholder",
         [&](clsSELECT& s) {
             clsSELECT sub;
             sub.AddTable("lists");
             sub.AddSelectColumn("id");
             // The raw ? has no value behind it, so with parameters the finished text holds one
             // placeholder for no parameters. PostgreSQL is not in the list because its
             // placeholders are $1 and so on, and literal builds are not affected, as they hand
             // over no parameters.
             sub.AddCustomCondition("owner = ?");
             items(s);
             s.AddConditionInSubquery("list_id", sub);
         },
         In({kStandard, kSQLite, kMySQL}, {Way::Parameters}, "1 placeholder for 0 parameters",
            Match::Within)},
        {"a subquery's open quote, hiding the outer's placeholder after it",
         [&](clsSELECT& s) {
             clsSELECT sub;
             sub.AddTable("lists");
             sub.AddSelectColumn("id");
             // The quote opened here is never closed, so the rest of the outer statement, with the
             // placeholder for done, would be read as part of that text: 0 placeholders for 1
             // parameter. The count thus has to be made on the whole statement and with quotes in
             // mind, not by each subquery alone.
             sub.AddCustomCondition("note = 'a");
             items(s);
             s.AddConditionInSubquery("list_id", sub);
             s.AddConditionValue("done", opEqual, 1);
         },
         In({kStandard, kSQLite, kPostgreSQL, kMySQL}, {Way::Parameters},
            "would read 0 placeholders for 1 parameter", Match::Within)},
        {"a raw $1 in a subquery, with parameters where it is a placeholder",
         [&](clsSELECT& s) {
             clsSELECT sub;
             sub.AddTable("lists");
             sub.AddSelectColumn("id");
             // The counterpart of the raw ?: $1 is a placeholder to PostgreSQL and to SQLite, but
             // not in Standard or MySQL. The check therefore depends on what each dialect reads as
             // a placeholder, not on what the builder would write.
             sub.AddCustomCondition("owner = $1");
             items(s);
             s.AddConditionExists(sub);
         },
         In({kSQLite, kPostgreSQL}, {Way::Parameters}, "1 placeholder for 0 parameters",
            Match::Within)},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each case, so that no faulty entry reaches the next one.
        // ExpectFailures then runs all dialects and both ways twice on it.
        clsSELECT s;
        c.calls(s);
        ExpectFailures(s, c.failures);
    }

    {
        SCOPED_TRACE("UPDATE: a subquery that fails");
        clsUPDATE u;
        u.AddTable("items");
        u.AddUpdateValue("done", true);
        // UPDATE prefixes its condition columns with the table name, so the reason names
        // items.list_id. After that place it carries the same words of the subquery as in SELECT.
        u.AddConditionInSubquery("list_id", NoNumber());
        ExpectFailures(
            u, Everywhere("condition 1 (items.list_id): subquery: " + kNoNumber, Match::Whole));
    }
    {
        SCOPED_TRACE("DELETE: a subquery that fails");
        clsDELETE d;
        d.AddTable("items", "i");
        d.AddConditionValue("done", opEqual, true);
        // The second condition of the DELETE, after a good one, so the reason begins with
        // "condition 2". An outer DELETE that ignored the failure would be left with done alone
        // and remove more rows than meant.
        d.AddConditionExists(NoNumber());
        ExpectFailures(d, Everywhere("condition 2: subquery: " + kNoNumber, Match::Whole));
    }
}

}  // namespace
}  // namespace tolvane
