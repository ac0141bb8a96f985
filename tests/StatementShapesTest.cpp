// Joins and row limits of SELECT, INSERT of many rows, and RETURNING: the
// statements they write in every dialect, both ways, how a joined table
// takes part in table resolution, and what ClearSQL and copies do with them.
// Why their builds fail is in BuildReasonTest; the engines read them in
// tests/db.
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

using buildertest::ExpectStatements;
using buildertest::Number;
using buildertest::Same;
using buildertest::Shown;
using buildertest::Statements;
using buildertest::Text;

// ---- Joins -------------------------------------------------------------------

TEST(StatementShapesTest, JoinsFollowTheFromListInTheOrderAdded) {
    using Case = buildertest::StatementCase<clsSELECT>;
    // The expected texts carry the builders' own blanks. A FROM table is followed by two blanks
    // before its alias, or by one when it has none, and each join brings its own leading blank, so
    // table a without an alias gives "FROM a  INNER JOIN".
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"a LEFT JOIN, its column resolved by the alias",
             [](clsSELECT& s) {
                 s.AddTable("items", "i");
                 // The condition is plain SQL, written unchanged after ON, so it has to use the
                 // aliases itself; nothing resolves i or l inside it.
                 s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
                 // The last argument is a table alias. No FROM table is called l, so the prefix
                 // can only come from the join list.
                 s.AddSelectColumn("name", "", "", "l");
             },
             Same("SELECT l.name FROM items  i LEFT JOIN lists l ON l.id = i.list_id",
                  "SELECT l.name FROM items  i LEFT JOIN lists l ON l.id = i.list_id", {})},
        Case{"every kind, with and without an alias, after a table without one",
             [](clsSELECT& s) {
                 s.AddTable("a");
                 s.AddJoin(jnInner, "b", "", "b.id = a.id");
                 s.AddJoin(jnRight, "c", "cc", "cc.id = a.id");
                 // A cross join takes no condition, so the call ends at the table name and the
                 // text has no ON.
                 s.AddJoin(jnCross, "d");
                 s.AddJoin(jnLeft, "e", "", "e.id = a.id");
                 s.AddSelectColumn("x", "b");  // by name: no alias, so the name
                 s.AddSelectColumn("y", "c");  // by name: the alias
                 // Found by the alias alone, which leads to the same join as the name c on the
                 // line before.
                 s.AddSelectColumn("z", "", "", "cc");
             },
             Same("SELECT b.x, cc.y, cc.z FROM a  INNER JOIN b ON b.id = a.id RIGHT JOIN c cc ON "
                  "cc.id = a.id CROSS JOIN d LEFT JOIN e ON e.id = a.id",
                  "SELECT b.x, cc.y, cc.z FROM a  INNER JOIN b ON b.id = a.id RIGHT JOIN c cc ON "
                  "cc.id = a.id CROSS JOIN d LEFT JOIN e ON e.id = a.id",
                  {})},
        Case{"conditions and order columns on a joined table, with values",
             [](clsSELECT& s) {
                 s.AddTable("items", "i");
                 s.AddJoin(jnInner, "lists", "l", "l.id = i.list_id");
                 s.AddJoin(jnCross, "owners");
                 s.AddSelectColumn("text", "items");
                 // The join is named by its table, lists, yet the condition is written with its
                 // alias l. The quote in the value is doubled in the literal text only; the
                 // parameter keeps it's as it is.
                 s.AddConditionColumn("name", opEqual, "it's", dtString, false, {}, "lists");
                 // Each value of the list gets a placeholder of its own, and the parameters follow
                 // the order of the conditions: it's, then 3, then 5.
                 s.AddConditionIn("id", {3, 5}, dtNumber, false, {}, {}, "l");
                 s.AddOrderColumn("name", {}, {}, "l", soDescending);
             },
             Statements{
                 {"SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = 'it''s' AND l.id IN (3, 5) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = 'it''s' AND l.id IN (3, 5) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = 'it''s' AND l.id IN (3, 5) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = 'it''s' AND l.id IN (3, 5) ORDER BY l.name DESC"},
                 {"SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = ? AND l.id IN (?, ?) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = ? AND l.id IN (?, ?) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = ? AND l.id IN (?, ?) ORDER BY l.name DESC",
                  "SELECT i.text FROM items  i INNER JOIN lists l ON l.id = i.list_id CROSS "
                  "JOIN owners WHERE l.name = ? AND l.id IN (?, ?) ORDER BY l.name DESC"},
                 {Text("it's"), Number("3"), Number("5")}}},
        Case{"a join without a table name is ignored",
             [](clsSELECT& s) {
                 s.AddTable("a");
                 // Without a table name the whole join is dropped, its alias x included. Column v
                 // then finds no table called x and is written without a prefix instead of
                 // failing.
                 s.AddJoin(jnInner, "", "x", "x.id = a.id");
                 s.AddSelectColumn("v", "", "", "x");
             },
             Same("SELECT v FROM a ", "SELECT v FROM a ", {})},
    });
}

// A FULL JOIN on every engine but MySQL's, whose builds fail (BuildReasonTest
// says why).
TEST(StatementShapesTest, FullJoinsWhereTheEngineHasThem) {
    // One builder serves all six builds below, so a build must leave the statement it reads
    // unchanged. No column is selected, which is why two blanks stand between SELECT and FROM.
    clsSELECT s;
    s.AddTable("a");
    s.AddJoin(jnFull, "b", "", "b.k = a.k");
    // Neither a table name nor an alias is given here, so v stays without a prefix although two
    // tables are present.
    s.AddConditionColumn("v", opEqual, 1, dtNumber);
    for (const SqlDialect d : {SqlDialect::Standard, SqlDialect::SQLite, SqlDialect::PostgreSQL}) {
        SCOPED_TRACE(dialectcheck::DialectName(d));
        EXPECT_EQ(Shown("SELECT  FROM a  FULL JOIN b ON b.k = a.k WHERE v = 1"),
                  Shown(s.BuildSELECT(d)));
        EXPECT_EQ((SqlStatement{buildertest::InDialect(
                                    "SELECT  FROM a  FULL JOIN b ON b.k = a.k WHERE v = ?", d),
                                {Number("1")}}),
                  s.BuildSELECTWithParameters(d));
    }
}

// The FROM tables are searched before the joined ones, each list for the
// first added; a table added after a column never reaches it.
TEST(StatementShapesTest, JoinedTablesResolveAfterTheFromTables) {
    // The order of the calls is what is tested. A column gets its prefix from the tables known
    // when it is added, so moving a line here changes the expected text.
    clsSELECT s;
    s.AddSelectColumn("early", "j");  // before any table: no prefix
    // The same table is joined twice under two aliases. The name j then stands for the first of
    // them, and the second can be reached only by its alias.
    s.AddJoin(jnInner, "j", "first", "1 = 1");
    s.AddJoin(jnInner, "j", "second", "1 = 1");
    s.AddSelectColumn("joined", "j");  // the first join of that name
    // Although it is added after both joins, this table is written before them, because FROM
    // tables and joins are kept as separate lists.
    s.AddTable("j", "from");
    s.AddSelectColumn("from", "j");  // the FROM table wins over the join
    // The alias is matched exactly, so this reaches the second join, which the name j cannot.
    s.AddSelectColumn("alias", "", "", "second");
    // A table name that matches nothing is not rescued by a valid alias: first exists, but the
    // column still gets no prefix.
    s.AddSelectColumn("missing", "nowhere", "", "first");  // a name decides alone
    EXPECT_EQ(Shown("SELECT early, first.joined, from.from, second.alias, missing FROM j  from "
                    "INNER JOIN j first ON 1 = 1 INNER JOIN j second ON 1 = 1"),
              Shown(s.BuildSELECT()));

    // Past a handful, joins are found through an index: the same answers.
    clsSELECT many;
    // The single FROM table t is never asked for, so each answer below has to come from the joins.
    many.AddTable("t");
    std::string expected = "SELECT ";
    std::string joins;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        // Joins with an even number get an alias and those with an odd number do not, so j14 is
        // written as a14 and j15 under its own name.
        many.AddJoin(jnLeft, "j" + n, i % 2 == 0 ? "a" + n : "", "1 = 1");
        joins += " LEFT JOIN j" + n + (i % 2 == 0 ? " a" + n : "") + " ON 1 = 1";
    }
    // This second j3 loses to the first only when looked up by name; its alias again still reaches
    // it, as a column below shows.
    many.AddJoin(jnLeft, "j3", "again", "1 = 1");  // never found: j3 comes first
    joins += " LEFT JOIN j3 again ON 1 = 1";
    many.AddSelectColumn("c", "j14");
    many.AddSelectColumn("c", "j15");
    // Looks up by alias instead of name; number 18 is even, so a18 exists.
    many.AddSelectColumn("c", "", "", "a18");
    many.AddSelectColumn("c", "j3");
    many.AddSelectColumn("c", "", "", "again");
    // Only a real alias counts here. The alias a3 would need an even number, so the column is
    // written as a bare c at the end of the list.
    many.AddSelectColumn("c", "", "", "a3");  // j3 has no alias: not found
    EXPECT_EQ(Shown("SELECT a14.c, j15.c, a18.c, j3.c, again.c, c FROM t " + joins),
              Shown(many.BuildSELECT()));
}

// Positions count FROM and joined tables together in 16 bits.
TEST(StatementShapesTest, JoinedTablesCountTowardsTheTableSearchLimit) {
    // With a limit of 32,767 the loop adds 32,766 tables, t0 to t32765, and the cross join fills
    // the last position.
    clsSELECT s;
    for (std::size_t i = 0; i + 1 < detail::kTableSearchLimit; ++i)
        s.AddTable("t" + std::to_string(i));
    s.AddJoin(jnCross, "last");
    s.AddSelectColumn("c", "last");  // found: the 32,767th table
    // A name that is found may sit at the very last position, but one that is not found has run
    // through a full list. That throws instead of quietly leaving the column without a prefix.
    EXPECT_THROW(s.AddSelectColumn("c", "none"), std::overflow_error);
    // One table beyond the limit. Adding it does not throw; the next column that names a table
    // does.
    s.AddJoin(jnCross, "more");
    // Even t0, the very first table, can no longer be looked up, so the outcome depends on the
    // number of tables and not on where the match stands.
    EXPECT_THROW(s.AddSelectColumn("c", "t0"), std::overflow_error);
}

// ---- Row limits --------------------------------------------------------------

TEST(StatementShapesTest, TheRowLimitComesLastInTheDialectsForm) {
    using Case = buildertest::StatementCase<clsSELECT>;
    // The part that every page shares. The order column is added without a direction and comes out
    // as ASC.
    const std::string select = "SELECT id FROM t  WHERE a = 'x' ORDER BY id ASC";
    const std::string withParameters = "SELECT id FROM t  WHERE a = ? ORDER BY id ASC";
    const auto page = [](std::int64_t rows, std::int64_t offset) {
        // The numbers are captured by copy because the returned function runs after page has
        // returned, when its arguments are gone.
        return [rows, offset](clsSELECT& s) {
            s.AddTable("t");
            s.AddSelectColumn("id");
            s.AddConditionColumn("a", opEqual, "x");
            s.AddOrderColumn("id");
            s.AddLimit(rows, offset);
        };
    };
    // With parameters both numbers are bound and the offset is always
    // written, so that every page is one statement; Standard names the
    // offset first.
    const auto forms = [&](const std::string& standard, const std::string& others,
                           const std::string& rows, const std::string& offset) {
        // The four texts stand for Standard, SQLite, PostgreSQL and MySQL. The first parameter
        // list is for the dialects that write LIMIT before OFFSET, the second for Standard: for 20
        // rows from offset 40 they are x, 20, 40 and x, 40, 20. Swapping them would bind the
        // offset as the row count.
        return Statements{
            {select + standard, select + others, select + others, select + others},
            {withParameters + " OFFSET ? ROWS FETCH FIRST ? ROWS ONLY",
             withParameters + " LIMIT ? OFFSET ?", withParameters + " LIMIT ? OFFSET ?",
             withParameters + " LIMIT ? OFFSET ?"},
            {Text("x"), Number(rows), Number(offset)},
            {{Text("x"), Number(offset), Number(rows)}}};
    };
    // Adding the rows and the offset would overflow at this size, so each number has to reach the
    // text separately and without loss.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A limit of 0 is a real limit that returns no rows, not the absence of one, so it is written
    // like the others. Only an offset of 0 is left out of the literal text, while it is still
    // bound as a parameter.
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"a page after the first", page(20, 40),
             forms(" OFFSET 40 ROWS FETCH FIRST 20 ROWS ONLY", " LIMIT 20 OFFSET 40", "20", "40")},
        Case{"the first page: no offset in the literal", page(20, 0),
             forms(" FETCH FIRST 20 ROWS ONLY", " LIMIT 20", "20", "0")},
        Case{"no rows", page(0, 0), forms(" FETCH FIRST 0 ROWS ONLY", " LIMIT 0", "0", "0")},
        Case{"the largest numbers", page(kMax, kMax),
             forms(" OFFSET 9223372036854775807 ROWS FETCH FIRST 9223372036854775807 ROWS ONLY",
                   " LIMIT 9223372036854775807 OFFSET 9223372036854775807", "9223372036854775807",
                   "9223372036854775807")},
        Case{"a later limit replaces an earlier one",
             [&](clsSELECT& s) {
                 page(5, 10)(s);
                 // Replaces the pair as a whole. The offset falls back to 0 and the earlier 10
                 // does not survive, so the literal text has no offset.
                 s.AddLimit(7);
             },
             forms(" FETCH FIRST 7 ROWS ONLY", " LIMIT 7", "7", "0")},
        Case{"after a custom condition and its blank",
             [](clsSELECT& s) {
                 s.AddTable("t");
                 // A custom condition is written as given and followed by one blank. The limit
                 // brings its own leading blank, which makes two between them.
                 s.AddCustomCondition("a > 1");
                 s.AddLimit(3, 1);
             },
             Statements{{"SELECT  FROM t  WHERE a > 1  OFFSET 1 ROWS FETCH FIRST 3 ROWS ONLY",
                         "SELECT  FROM t  WHERE a > 1  LIMIT 3 OFFSET 1",
                         "SELECT  FROM t  WHERE a > 1  LIMIT 3 OFFSET 1",
                         "SELECT  FROM t  WHERE a > 1  LIMIT 3 OFFSET 1"},
                        {"SELECT  FROM t  WHERE a > 1  OFFSET ? ROWS FETCH FIRST ? ROWS ONLY",
                         "SELECT  FROM t  WHERE a > 1  LIMIT ? OFFSET ?",
                         "SELECT  FROM t  WHERE a > 1  LIMIT ? OFFSET ?",
                         "SELECT  FROM t  WHERE a > 1  LIMIT ? OFFSET ?"},
                        {Number("3"), Number("1")},
                        {{Number("1"), Number("3")}}}},
    });
}

// ---- INSERT of many rows -----------------------------------------------------

TEST(StatementShapesTest, RowsAreWrittenInParenthesesOneAfterAnother) {
    using Case = buildertest::StatementCase<clsINSERT>;
    // Names the columns only; values are added by each case, since the rows are what differs.
    const auto columns = [](clsINSERT& i) {
        i.AddTable("t");
        i.AddColumn("a");
        i.AddColumn("b");
    };
    // Values go to the row that is open, and AddRow closes it. Nothing has to be closed at the
    // end: the last row is written whether or not AddRow follows it.
    buildertest::ExpectStatementCases<clsINSERT>({
        Case{"two rows",
             [&](clsINSERT& i) {
                 columns(i);
                 i.AddValue("x");
                 i.AddValue(1, dtNumber);
                 i.AddRow();
                 i.AddValue("y");
                 i.AddValue(2, dtNumber);
             },
             Same("INSERT INTO t(a, b) VALUES('x', 1), ('y', 2)",
                  "INSERT INTO t(a, b) VALUES(?, ?), (?, ?)",
                  {Text("x"), Number("1"), Text("y"), Number("2")})},
        Case{"AddRow on an empty row does nothing: first, twice, last",
             [&](clsINSERT& i) {
                 columns(i);
                 // No value has been added yet, so there is no row to close and no empty pair of
                 // parentheses appears.
                 i.AddRow();
                 i.AddValue("x");
                 i.AddValue("it's");
                 i.AddRow();
                 i.AddRow();
                 i.AddValue("y");
                 // The third argument asks for NULL itself instead of a text. It is written into
                 // both forms and binds nothing, so the six values of this case give only five
                 // parameters.
                 i.AddValue("NULL", dtString, true);
                 i.AddRow();
                 i.AddValue("z");
                 i.AddValue("w");
                 i.AddRow();
             },
             Same("INSERT INTO t(a, b) VALUES('x', 'it''s'), ('y', NULL), ('z', 'w')",
                  "INSERT INTO t(a, b) VALUES(?, ?), (?, NULL), (?, ?)",
                  {Text("x"), Text("it's"), Text("y"), Text("z"), Text("w")})},
        Case{"one row ended by AddRow is the row without it",
             [&](clsINSERT& i) {
                 columns(i);
                 i.AddValue("x");
                 i.AddValue(1, dtNumber);
                 // Closing the only row must not leave an empty second one behind.
                 i.AddRow();
             },
             Same("INSERT INTO t(a, b) VALUES('x', 1)", "INSERT INTO t(a, b) VALUES(?, ?)",
                  {Text("x"), Number("1")})},
        Case{"rows of one value",
             [](clsINSERT& i) {
                 i.AddTable("t");
                 // The first value holds a single backslash, doubled here only for C++. PostgreSQL
                 // writes it twice in an E'' text and MySQL twice in a plain one, while the other
                 // two keep it single. The parameter is the bare value in every dialect.
                 for (const char* v : {"a\\b", "c", "d"}) {
                     i.AddValue(v);
                     // Runs after the last value as well, so the list ends on a closed row.
                     i.AddRow();
                 }
             },
             Statements{{"INSERT INTO t VALUES('a\\b'), ('c'), ('d')",
                         "INSERT INTO t VALUES('a\\b'), ('c'), ('d')",
                         "INSERT INTO t VALUES(E'a\\\\b'), ('c'), ('d')",
                         "INSERT INTO t VALUES('a\\\\b'), ('c'), ('d')"},
                        {"INSERT INTO t VALUES(?), (?), (?)", "INSERT INTO t VALUES(?), (?), (?)",
                         "INSERT INTO t VALUES(?), (?), (?)", "INSERT INTO t VALUES(?), (?), (?)"},
                        {Text("a\\b"), Text("c"), Text("d")}}},
    });
}

// ---- RETURNING ---------------------------------------------------------------

TEST(StatementShapesTest, ReturningColumnsEndTheStatement) {
    clsINSERT ins;
    ins.AddTable("items");
    ins.AddColumn("text");
    ins.AddValue("tea");
    // Two rows show that RETURNING is written once, after the whole list, and not per row.
    ins.AddRow();
    ins.AddValue("milk");
    ins.AddReturningColumn("id");
    // An empty name is skipped without leaving a stray comma between id and text.
    ins.AddReturningColumn("");
    ins.AddReturningColumn("text");
    ExpectStatements(ins, Same("INSERT INTO items(text) VALUES('tea'), ('milk') RETURNING id, text",
                               "INSERT INTO items(text) VALUES(?), (?) RETURNING id, text",
                               {Text("tea"), Text("milk")}));

    // MySQL's UPDATE has none: its build fails (BuildReasonTest says why).
    clsUPDATE upd;
    // The alias shows where a prefix is allowed. SQLite and PostgreSQL take no table prefix on a
    // column in SET, so they write done there but keep i.id in WHERE. The returned column stays
    // bare in each form.
    upd.AddTable("items", "i");
    upd.AddUpdateColumn("done", 1, dtNumber);
    upd.AddConditionColumn("id", opEqual, 7, dtNumber);
    upd.AddReturningColumn("id");
    EXPECT_EQ(Shown("UPDATE items i SET i.done = 1 WHERE i.id = 7 RETURNING id"),
              Shown(upd.BuildUPDATE()));
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL}) {
        SCOPED_TRACE(dialectcheck::DialectName(d));
        EXPECT_EQ(Shown("UPDATE items AS i SET done = 1 WHERE i.id = 7 RETURNING id"),
                  Shown(upd.BuildUPDATE(d)));
        // The SET value is bound before the condition's value, as their placeholders appear in the
        // text.
        EXPECT_EQ(
            (SqlStatement{buildertest::InDialect(
                              "UPDATE items AS i SET done = ? WHERE i.id = ? RETURNING id", d),
                          {Number("1"), Number("7")}}),
            upd.BuildUPDATEWithParameters(d));
    }

    // Without an alias MySQL's DELETE is the single-table one, which takes it.
    clsDELETE del;
    del.AddTable("items");
    // The custom condition ends with its own blank, hence the two blanks before RETURNING.
    del.AddCustomCondition("done = 1");
    del.AddReturningColumn("id");
    ExpectStatements(del, Same("DELETE FROM items WHERE done = 1  RETURNING id",
                               "DELETE FROM items WHERE done = 1  RETURNING id", {}));
}

// ---- ClearSQL and copies -----------------------------------------------------

TEST(StatementShapesTest, ClearSqlEmptiesTheNewListsAndCopiesKeepThem) {
    clsSELECT s;
    s.AddTable("a");
    s.AddJoin(jnInner, "b", "bb", "bb.id = a.id");
    s.AddSelectColumn("v", "", "", "bb");
    s.AddLimit(5, 5);
    // Both ways of copying are taken while the builder is full, so that what ClearSQL does later
    // to the original would show in them if anything were shared.
    const clsSELECT copy = s;
    clsSELECT assigned;
    // Assigns to a builder that already exists, which is a different path from the copy
    // construction above.
    assigned = s;
    const std::string built =
        "SELECT bb.v FROM a  INNER JOIN b bb ON bb.id = a.id LIMIT 5 OFFSET 5";
    // For a SELECT this drops the table, the join, the column and the limit: the next text names
    // only c and has no LIMIT.
    s.ClearSQL();
    s.AddTable("c");
    s.AddSelectColumn("v", "", "", "bb");  // the join is gone: no prefix
    EXPECT_EQ(Shown("SELECT v FROM c "), Shown(s.BuildSELECT(SqlDialect::SQLite)));
    // The copy still resolves bb and keeps both numbers of the limit.
    EXPECT_EQ(Shown(built), Shown(copy.BuildSELECT(SqlDialect::SQLite)));
    EXPECT_EQ(Shown(built), Shown(assigned.BuildSELECT(SqlDialect::SQLite)));

    clsINSERT i;
    i.AddTable("t");
    i.AddValue("x");
    i.AddRow();
    i.AddValue("y");
    i.AddReturningColumn("id");
    const clsINSERT insertCopy = i;
    // An INSERT keeps its table here, so a new value can follow at once. Both rows, the open one
    // included, and the returned column are gone.
    i.ClearSQL();
    i.AddValue("z");
    EXPECT_EQ(Shown("INSERT INTO t VALUES('z')"), Shown(i.BuildINSERT()));
    EXPECT_EQ(Shown("INSERT INTO t VALUES('x'), ('y') RETURNING id"),
              Shown(insertCopy.BuildINSERT()));

    clsUPDATE u;
    u.AddTable("t");
    u.AddUpdateColumn("v", "x");
    u.AddCustomCondition("1 = 1");
    u.AddReturningColumn("id");
    // An UPDATE loses its SET list and returned column but keeps its table and its condition. A
    // builder used again therefore still filters by the old WHERE.
    u.ClearSQL();
    u.AddUpdateColumn("v", "y");
    EXPECT_EQ(Shown("UPDATE t SET t.v = 'y' WHERE 1 = 1 "), Shown(u.BuildUPDATE()));

    clsDELETE d;
    d.AddTable("t");
    d.AddCustomCondition("1 = 1");
    d.AddReturningColumn("id");
    // A DELETE likewise keeps table and condition. Only the returned column goes, so the text ends
    // at the condition's blank.
    d.ClearSQL();
    EXPECT_EQ(Shown("DELETE FROM t WHERE 1 = 1 "), Shown(d.BuildDELETE()));
}

}  // namespace
}  // namespace tolvane
