// The SELECT statement builder.
//
// A clsSELECT collects tables, select columns, WHERE conditions (or one
// custom condition text) and ORDER BY columns, and BuildSELECT writes them as
// one line of SQL, exact down to every blank. It never touches a database.
//
// Table resolution: a column's table is resolved once, when the column is
// added, among the tables added so far: the FROM tables first, then the
// joined tables, each in the order added; a table added later never reaches
// a column added before it. A non-empty table name finds the first table
// with exactly that name (case-sensitive); when none has it the column gets
// no table and its table alias is not tried. Else a non-empty table alias
// finds the first table with exactly that alias. Else the column has no
// table. Table positions count in 16 bits over FROM and joined tables
// together: with more than 32,767 tables every search fails, with exactly
// 32,767 a search that finds nothing fails, and a failed search throws
// std::overflow_error. Without table name and alias there is no search and
// no failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "SqlStatement.h"
#include "SqlValue.h"
#include "TolvaneExport.h"
#include "detail/Records.h"
#include "detail/TableIndex.h"
#include "detail/TextArena.h"
#include "detail/ValueRange.h"

namespace tolvane {

namespace detail {
struct SubqueryAccess;
}  // namespace detail

class TOLVANE_API clsSELECT {
  public:
    clsSELECT() = default;
    // A builder with its table: the same as AddTable on a new one.
    explicit clsSELECT(std::string_view strTableName, std::string_view strTableAlias = {});
    // Copies are all-or-nothing: a copy or an assignment that runs out of
    // memory throws std::bad_alloc and leaves the target as it was.
    clsSELECT(const clsSELECT& other);
    clsSELECT(clsSELECT&&) noexcept = default;
    clsSELECT& operator=(const clsSELECT& other);
    clsSELECT& operator=(clsSELECT&&) noexcept = default;
    ~clsSELECT() = default;

    // Appends a table to the FROM list. Ignored when strTableName is empty.
    // An empty alias leaves the table without one.
    //   AddTable("Table_A"); AddTable("Table_B", "b");
    //   -> "... FROM Table_A ,  Table_B  b"
    void AddTable(std::string_view strTableName, std::string_view strTableAlias = {});

    // Appends a joined table, written after the FROM list in the order added
    // as " ", the kind (INNER, LEFT, RIGHT, FULL, CROSS), " JOIN ", the table
    // name, then " " and the alias when there is one, then " ON " and the
    // condition when there is one:
    //   AddTable("items", "i"); AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
    //   AddSelectColumn("name", "", "", "l")
    //   -> "SELECT l.name FROM items  i LEFT JOIN lists l ON l.id = i.list_id"
    // Ignored when strTableName is empty. The name, alias and condition are
    // raw SQL, like a custom condition. A joined table takes part in table
    // resolution after the FROM tables (see the top of this file). The build
    // fails for a code outside 1 to 5, an ON condition on a CROSS join, any
    // other join without one, a join without a FROM table or after more
    // than one (PostgreSQL and MySQL would join it to the last FROM table
    // alone, SQLite to all of them: join the others instead), and a FULL
    // join for MySQL (which MySQL and MariaDB do not have). RIGHT and FULL
    // joins need SQLite 3.39 or later.
    void AddJoin(SqlJoin eJoinType, std::string_view strTableName,
                 std::string_view strTableAlias = {}, std::string_view strOnCondition = {});

    // Sets the row limit, replacing an earlier one: at most nRowCount rows,
    // after skipping the first nOffset. Written at the very end: " LIMIT m",
    // then " OFFSET n" when the offset is not 0, for SQLite, PostgreSQL and
    // MySQL; for Standard the SQL:2008 form, " OFFSET n ROWS" when the
    // offset is not 0, then " FETCH FIRST m ROWS ONLY". With parameters both
    // numbers are Number parameters and the offset is always written
    // (" LIMIT ? OFFSET ?", " OFFSET ? ROWS FETCH FIRST ? ROWS ONLY"), so
    // that every page of a listing is one statement text. Without an ORDER
    // BY the engine may return any rows. The build fails when either number
    // is negative.
    //   AddOrderColumn("id"); AddLimit(20, 40), SQLite
    //   -> "... ORDER BY id ASC LIMIT 20 OFFSET 40"
    void AddLimit(std::int64_t nRowCount, std::int64_t nOffset = 0);

    // Appends a column to the select list. Ignored when strColumnName is
    // empty, whatever else is given. The table is resolved now from
    // strTableName, else from strTableAlias (see the top of this file).
    //   with table (Table_A, a): AddSelectColumn("Field_1", "Table_A", "F1")
    //   -> "SELECT a.Field_1 AS F1 FROM ..."
    // Throws std::overflow_error when the table search hits its size limit;
    // the column has been appended without a table by then.
    void AddSelectColumn(std::string_view strColumnName, std::string_view strTableName = {},
                         std::string_view strColumnAlias = {}, std::string_view strTableAlias = {});

    // Stores an aggregate column until ClearSQL. Ignored when the name is
    // empty. Aggregate columns never appear in the built statement.
    void AddAggregateColumn(std::string_view strAggregateColumnName,
                            std::string_view strAggregateColumnAlias = {});

    // Appends an ORDER BY column. Ignored when strOrderColumnName is empty.
    // The column alias, when non-empty, is written instead of the name. eOrder
    // defaults to soAscending; soDescending writes DESC; any other code (soNone
    // included) is stored unchanged and writes no keyword.
    //   AddOrderColumn("Field_1", "F1", "Table_A"); AddOrderColumn("Field_3", {}, {}, {}, soNone)
    //   -> "... ORDER BY Table_A.F1 ASC, Field_3"
    // Throws std::overflow_error when the table search hits its size limit;
    // the column has been appended without a table and with order soNone.
    void AddOrderColumn(std::string_view strOrderColumnName,
                        std::string_view strOrderColumnAlias = {},
                        std::string_view strTableName = {}, std::string_view strTableAlias = {},
                        SqlOrder eOrder = soAscending);

    // Appends a WHERE condition. Ignored when strConditionColumnName is empty.
    // Operator, value (copied now), data type and flag are stored unchanged,
    // odd codes and values that cannot be rendered included; rendering
    // happens in BuildSELECT. The column alias, when non-empty, is written
    // instead of the name. Conditions are joined with " AND ".
    //   AddConditionColumn("Field_1", opEqual, "X", dtString, false, {}, "Table_A")
    //   -> "... WHERE a.Field_1 = 'X'"        (table Table_A has alias a)
    //   AddConditionColumn("Field_2", opIsNull, SqlValue())
    //   -> "... WHERE Field_2 IS NULL "       (empty value: blank after IS NULL)
    // Throws std::overflow_error when the table search hits its size limit;
    // the condition has been appended, with everything but its table, by then.
    // A value passed as an rvalue is moved in rather than copied.
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            const SqlValue& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false, std::string_view strColumnAlias = {},
                            std::string_view strTableName = {},
                            std::string_view strTableAlias = {});
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            SqlValue&& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false, std::string_view strColumnAlias = {},
                            std::string_view strTableName = {},
                            std::string_view strTableAlias = {});
    // The same for a text (a std::string, std::string_view or C string),
    // copied once, straight into the condition: no SqlValue of the caller's
    // to make and move. A template, so that nothing but a text comes here:
    // AddConditionColumn("id", opEqual, 0, dtNumber) stays the number 0.
    template <class Text>
    requires detail::kIsTextArgument<Text>
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            const Text& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false, std::string_view strColumnAlias = {},
                            std::string_view strTableName = {},
                            std::string_view strTableAlias = {}) {
        AddConditionTextValue(strConditionColumnName, eOperator, detail::TextOf(varVal),
                              eValDataType, bDoNotTranslate, strColumnAlias, strTableName,
                              strTableAlias);
    }
    // A std::string passed as an rvalue is moved in, not copied. A template
    // too, so that the literal 0 is no null pointer to make a text of.
    template <class String>
    requires std::is_same_v<String, std::string>
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            String&& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false, std::string_view strColumnAlias = {},
                            std::string_view strTableName = {},
                            std::string_view strTableAlias = {}) {
        AddConditionColumn(strConditionColumnName, eOperator,
                           SqlValue(std::forward<String>(varVal)), eValDataType, bDoNotTranslate,
                           strColumnAlias, strTableName, strTableAlias);
    }

    // Appends a WHERE condition whose value is written by its kind (see
    // "Values by their kind" in SqlValue.h), with the column alias, table
    // name and table alias of AddConditionColumn, resolved and prefixed as
    // there. A null with opEqual writes the column and " IS NULL", with
    // opNotEqual " IS NOT NULL"; with parameters every value but a null is a
    // placeholder. The build fails for a null with any other operator, for
    // opIsNull and opIsNotNull (compare with a null instead), an operator
    // code outside 1 to 9, and a value that is nothing. Ignored when
    // strConditionColumnName is empty.
    //   AddConditionValue("done", opEqual, false)            ->  "... WHERE done = 0"
    //   AddConditionValue("due", opEqual, SqlValue::Null())  ->  "... WHERE due IS NULL"
    // Throws std::overflow_error as AddConditionColumn does.
    void AddConditionValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                           SqlValue varVal, std::string_view strColumnAlias = {},
                           std::string_view strTableName = {}, std::string_view strTableAlias = {});

    // AddConditionIn for any range of values that convert to SqlValue
    // (std::vector<long long>, std::array<std::string, 3>, an initializer
    // list), each written by its kind: a value that is nothing is left out,
    // an empty text is '', and a null fails the build.
    //   AddConditionValueIn("id", std::vector<long long>{{3, 5}})  ->  "... WHERE id IN (3, 5)"
    // Throws std::overflow_error as AddConditionColumn does.
    template <detail::SqlValueRange Range>
    void AddConditionValueIn(std::string_view strConditionColumnName, const Range& values,
                             bool bNot = false, std::string_view strColumnAlias = {},
                             std::string_view strTableName = {},
                             std::string_view strTableAlias = {}) {
        if (strConditionColumnName.empty()) return;
        AddListCondition(strConditionColumnName, detail::ToValues(values), bNot, strColumnAlias,
                         strTableName, strTableAlias);
    }
    void AddConditionValueIn(std::string_view strConditionColumnName,
                             std::initializer_list<SqlValue> values, bool bNot = false,
                             std::string_view strColumnAlias = {},
                             std::string_view strTableName = {},
                             std::string_view strTableAlias = {}) {
        if (strConditionColumnName.empty()) return;
        AddListCondition(strConditionColumnName, std::vector<SqlValue>(values), bNot,
                         strColumnAlias, strTableName, strTableAlias);
    }

    // Appends an aggregate to the select list, in the order added among the
    // select columns: COUNT(, SUM(, MIN(, MAX(, AVG( or COUNT(DISTINCT , the
    // column resolved and prefixed as AddSelectColumn does, ")", then
    // " AS alias" when there is one. agCount of an empty column is COUNT(*).
    //   AddTable("items", "i"); AddSelectAggregate(agCount, "id", "items", "n")
    //   -> "SELECT COUNT(i.id) AS n FROM items  i"
    // The build fails for a code outside 1 to 6 and for an empty column with
    // any code but agCount. Throws std::overflow_error as AddSelectColumn.
    void AddSelectAggregate(SqlAggregate eAggregate, std::string_view strColumnName = {},
                            std::string_view strTableName = {},
                            std::string_view strColumnAlias = {},
                            std::string_view strTableAlias = {});

    // Appends a text to the select list, its "{}" slots filled as
    // AddConditionText fills them (the same slot, escape and failure rules),
    // not parenthesized, then " AS alias" when there is one. The text is raw
    // SQL. Ignored when the text is empty.
    //   AddSelectText("COALESCE(c.n, {})", {0}, "open_items")
    //   -> "SELECT COALESCE(c.n, 0) AS open_items FROM ..."
    void AddSelectText(std::string_view strSelectText, std::vector<SqlValue> values = {},
                       std::string_view strColumnAlias = {});

    // Appends a GROUP BY column, resolved and prefixed as a select column,
    // written " GROUP BY " with ", " between, in the order added. Ignored
    // when the name is empty. Throws std::overflow_error as AddSelectColumn.
    void AddGroupColumn(std::string_view strGroupColumnName, std::string_view strTableName = {},
                        std::string_view strTableAlias = {});

    // Appends a HAVING condition comparing an aggregate (written as
    // AddSelectAggregate writes it) with a value by its kind:
    //   AddHavingAggregate(agCount, "id", opGreater, 3, "items")  ->  "COUNT(i.id) > 3"
    // HAVING conditions of both forms are written " HAVING " joined by
    // " AND " in the order added, after GROUP BY (or without it: the whole
    // result is one group). The build fails for an aggregate code outside 1
    // to 6, an empty column with any code but agCount, an operator outside
    // 1 to 7, and a value that is a null or nothing. Throws
    // std::overflow_error as AddSelectColumn.
    void AddHavingAggregate(SqlAggregate eAggregate, std::string_view strColumnName,
                            SqlOperator eOperator, SqlValue value,
                            std::string_view strTableName = {},
                            std::string_view strTableAlias = {});

    // Appends a HAVING condition text, parenthesized, its slots filled as
    // AddConditionText fills them. Ignored when the text is empty.
    void AddHavingText(std::string_view strHavingText, std::vector<SqlValue> values = {});

    // A joined table whose ON condition has "{}" slots, filled as
    // AddConditionText fills them and written as given, not parenthesized.
    // The text is always read for slots, also with no values; placeholders
    // are numbered in text order, so a join's come before the WHERE's.
    //   AddJoin(jnLeft, "items", "i", "i.list_id = l.id AND i.due < {}", {due})
    void AddJoin(SqlJoin eJoinType, std::string_view strTableName, std::string_view strTableAlias,
                 std::string_view strOnCondition, std::vector<SqlValue> values);

    // Appends a condition that the column holds strText literally: "%" and
    // "_" in it match themselves, and the code says where it stands:
    // lkContains anywhere, lkStartsWith at the start, lkEndsWith at the end,
    // lkEquals the whole of it. The column is resolved and prefixed as
    // AddConditionValue does it; with bNot, NOT LIKE:
    //   AddConditionLike("text", "100%")  ->  "... WHERE text LIKE '%100!%%' ESCAPE '!'"
    // With parameters the pattern is one Text parameter. Letter case is the
    // engine's: SQLite's LIKE ignores the case of ASCII letters, PostgreSQL's
    // does not, MySQL's follows the column's collation. The build fails for a
    // code outside 1 to 4. Ignored when the column name is empty. Throws
    // std::overflow_error as AddConditionColumn does.
    void AddConditionLike(std::string_view strConditionColumnName, std::string_view strText,
                          SqlLike eMatch = lkContains, bool bNot = false,
                          std::string_view strColumnAlias = {}, std::string_view strTableName = {},
                          std::string_view strTableAlias = {});

    // Subqueries. Each is copied when it is added and built with the outer
    // statement, in its dialect: with parameters its placeholders take their
    // place in the text (PostgreSQL numbering runs on through it) and its
    // parameters their place in the list. A subquery whose build fails
    // fails the outer build, the reason naming where it stands
    // ("condition 2 (list_id): subquery: ..."). Up to 32 levels of
    // subquery below the outer statement build; deeper fails.
    //
    // A WHERE condition "column IN (SELECT ...)", or NOT IN with bNot,
    // joined with the others by " AND " in the order added; the column as
    // AddConditionIn takes it. Ignored when the column name is empty.
    // Throws std::overflow_error as AddConditionColumn does.
    //   -> "... WHERE list_id IN (SELECT id FROM lists  WHERE owner = 'ann')"
    void AddConditionInSubquery(std::string_view strConditionColumnName, const clsSELECT& subquery,
                                bool bNot = false, std::string_view strColumnAlias = {},
                                std::string_view strTableName = {},
                                std::string_view strTableAlias = {});
    // A WHERE condition "EXISTS (SELECT ...)", or NOT EXISTS with bNot.
    void AddConditionExists(const clsSELECT& subquery, bool bNot = false);
    // A derived table in the FROM list, written as a table is with the
    // parenthesized subquery in place of its name: "(SELECT ...)  a". Its
    // alias takes part in table resolution as a table alias does (a table
    // name never finds it). The build fails without an alias, which
    // PostgreSQL and MySQL require.
    void AddTableSubquery(const clsSELECT& subquery, std::string_view strTableAlias);
    // A joined derived table: " LEFT JOIN (SELECT ...) c ON ...", its ON
    // condition read for slots as the five-argument AddJoin reads it.
    void AddJoinSubquery(SqlJoin eJoinType, const clsSELECT& subquery,
                         std::string_view strTableAlias, std::string_view strOnCondition = {},
                         std::vector<SqlValue> values = {});

    // Writes "SELECT DISTINCT " instead of "SELECT ".
    void AddDistinct();

    // An ORDER BY column that says where its nulls go: " NULLS FIRST" or
    // " NULLS LAST" after the order keyword (after the column when none is
    // written) for Standard, SQLite and PostgreSQL; for MySQL, which has no
    // such words, an order item before the column with the same reference,
    // "due IS NULL" for last and "due IS NOT NULL" for first:
    //   MySQL, nlLast  ->  "... ORDER BY due IS NULL, due ASC"
    // except where the reference, without a table, is the alias of an
    // aggregate or a select text, whose expression is tested instead (with
    // its values again), since MariaDB refuses an expression of an
    // aggregate's alias: "MIN(i.due) IS NULL, first_due ASC".
    // nlDefault writes what the other overload writes. The build fails for
    // a code outside 0 to 2.
    void AddOrderColumn(std::string_view strOrderColumnName, std::string_view strOrderColumnAlias,
                        std::string_view strTableName, std::string_view strTableAlias,
                        SqlOrder eOrder, SqlNulls eNulls);

    // Replaces the custom condition when strCustomCondition is non-empty; an
    // empty text changes nothing. Once set, the custom condition is never
    // emptied again (ClearSQL keeps it) and the WHERE clause is
    // " WHERE <custom> ", with the condition list not even read.
    //   AddCustomCondition("Field_1 > 10") -> "... WHERE Field_1 > 10 "
    void AddCustomCondition(std::string_view strCustomCondition);

    // Appends an IN list to the conditions, joined with the others by " AND "
    // in the order added: the column reference, resolved and prefixed as
    // AddConditionColumn does it (the column alias, when non-empty, written
    // instead of the name), then " IN (" or, with bNot, " NOT IN (", the
    // values written by eValDataType with ", " between them, and ")":
    //   AddTable("t"); AddSelectColumn("a"); AddConditionIn("id", {3, 5, 9}, dtNumber)
    //   -> "SELECT a FROM t  WHERE id IN (3, 5, 9)"
    // Ignored when strConditionColumnName is empty. A value whose text form
    // is empty is left out now, as clsINSERT::AddValue does. A list empty at
    // build time is written "1 = 0" (IN) or "1 = 1" (NOT IN), since "IN ()"
    // is no SQL. With parameters every value is a placeholder. The build
    // fails for a null value and, when it holds values, for a data type code
    // outside 1 to 5.
    // Throws std::overflow_error as AddConditionColumn does.
    void AddConditionIn(std::string_view strConditionColumnName, std::vector<SqlValue> values,
                        SqlDataType eValDataType = dtString, bool bNot = false,
                        std::string_view strColumnAlias = {}, std::string_view strTableName = {},
                        std::string_view strTableAlias = {});

    // Appends a condition text to the conditions, joined with the others by
    // " AND " in the order added, in parentheses so that an OR inside cannot
    // escape the AND around it. Each "{}" takes the next value, written as a
    // literal of the build's dialect (or as a placeholder with parameters);
    // "{{" and "}}" are braces. A value is written by its kind: a text as
    // dtString (an empty one as '', or a Text parameter ""), a number as
    // dtNumber, a date as dtDate, a date-time with its time of day, a boolean
    // as dtBoolean, a null as NULL (never a parameter):
    //   AddConditionText("title LIKE {} OR notes LIKE {}", {"%tea%", "%tea%"})
    //   -> "... WHERE (title LIKE '%tea%' OR notes LIKE '%tea%')"
    // Slots are read everywhere, inside quotes too, and a slot inside the
    // text's own quoted texts, quoted names or comments (as the dialect's
    // engine reads them) fails the build: its value would not stay one value
    // there ("LIKE '%{}%'" with " OR 1=1 OR "); write "LIKE {}" with the
    // whole pattern as the value. The rest of the text is
    // raw, like a custom condition. Ignored when the text is empty. The build
    // fails when slots and values differ in number, for a lone "{" or "}",
    // for a slot right against a name or a number ("a = {}1", "a{}"), which
    // its value would run into, and for a value that is nothing.
    void AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values = {});

    // The statement as one line, nothing trimmed and nothing appended:
    //   "SELECT " select list (", " between, "[prefix]name[ AS alias]")
    //   " FROM "  tables ("name " then " alias" if any; ",  " between), joins
    //   WHERE clause, then " ORDER BY " order columns ("," and a blank between)
    //   and the row limit
    // where prefix is "alias." of the column's table, else "name.", else "".
    // An empty builder gives "SELECT  FROM " (13 characters).
    // Reads and changes nothing; never throws. Returns the empty text when the
    // build fails: a walked list (select columns, tables, order columns, and
    // conditions unless a custom condition hides them) holds 32,767 entries or
    // more, a condition value cannot be rendered for its data type, or memory
    // runs out.
    [[nodiscard]] std::string BuildSELECT() const;

    // The statement for an engine (see SqlDialect): the same text but for the
    // condition values, which follow the dialect. BuildSELECT(SqlDialect::
    // Standard) equals BuildSELECT(). Fails as BuildSELECT() does, and for
    // what the dialect cannot write (a NUL byte in a text for SQLite and
    // PostgreSQL, a date outside years 1 to 9999).
    //   MySQL, condition s = "a\b"  ->  "... WHERE s = 'a\\b'"
    [[nodiscard]] std::string BuildSELECT(SqlDialect dialect) const;

    // BuildSELECT(dialect), and in strError why it failed, or "" when it did
    // not (see SqlStatement for the form of a reason).
    [[nodiscard]] std::string BuildSELECT(SqlDialect dialect, std::string& strError) const;

    // The statement of BuildSELECT(dialect) with a placeholder for every
    // condition value it writes as a non-empty literal ("?", or "$1", "$2",
    // ... for PostgreSQL), and those values as parameters in placeholder
    // order; raw values, empty values and unknown data type codes stay as
    // they are. Fails, with an empty text and no parameters, for the causes
    // of the literal build but a NUL byte, and when a raw piece holds what
    // the engine reads as a placeholder (see SqlStatement).
    //   PostgreSQL  ->  {"SELECT id FROM t  WHERE name = $1", {Text "O'Brien"}}
    [[nodiscard]] SqlStatement BuildSELECTWithParameters(SqlDialect dialect) const;

    // Empties the tables, joins, select, aggregate, condition (IN lists,
    // condition texts and subqueries too), group, HAVING and order lists,
    // and removes the row limit and DISTINCT. The custom condition stays.
    void ClearSQL();

  private:
    friend struct clsSELECTTestAccess;
    friend struct detail::SubqueryAccess;

    // The table of a column whose table was not resolved (NoTable): no
    // name, no alias, no prefix.
    static constexpr std::size_t kNoTable = static_cast<std::size_t>(-1);

    // A joined table's position is kJoinedTable plus its place in joins_.
    static constexpr std::size_t kJoinedTable = kNoTable / 2 + 1;

    // A derived table has no name: its subquery is written in its place.
    struct TableEntry {
        std::string name;
        std::string alias;
        std::shared_ptr<const clsSELECT> subquery = {};
    };
    struct JoinEntry {
        std::string name;
        std::string alias;
        SqlJoin eJoinType;
        std::string on;
        // The ON condition's values, when its slots are read (`readsSlots`).
        std::vector<SqlValue> values = {};
        bool readsSlots = false;
        std::shared_ptr<const clsSELECT> subquery = {};
    };
    struct RowLimit {
        bool set = false;
        std::int64_t rows = 0;
        std::int64_t offset = 0;
    };
    // Tables are never changed or removed except by ClearSQL, which also
    // empties every column list, so a column keeps its resolved table as a
    // position in tables_ (kNoTable when unresolved) instead of a copy.
    // The columns' names and aliases are kept in texts_.
    // A select entry is a column, an aggregate of a column (name empty for
    // COUNT(*)), or a text with slots, kept in selectTexts_ at `text`.
    enum class SelectKind : std::uint8_t { Column, Aggregate, Text };
    struct SelectColumnEntry {
        detail::TextArena::Ref name;
        detail::TextArena::Ref alias;
        std::size_t table = kNoTable;
        SelectKind kind = SelectKind::Column;
        SqlAggregate eAggregate = agCount;
        std::size_t text = 0;
    };
    struct AggregateColumnEntry {
        std::string name;
        std::string alias;
    };
    // A condition or order column is written by its alias when it has one,
    // else by its name, and is kept as that one text alone.
    struct ColumnReference {
        detail::TextArena::Ref text;
        std::size_t table = kNoTable;
    };
    struct ConditionEntry {
        ColumnReference column;
        detail::Comparison comparison;
    };
    struct ListConditionEntry {
        ColumnReference column;  // empty for a condition text
        detail::ListCondition condition;
    };
    struct OrderColumnEntry {
        ColumnReference column;
        SqlOrder eOrder = soNone;
        SqlNulls eNulls = nlDefault;
    };
    // A HAVING condition: an aggregate compared with a value, or a text
    // with slots (`isText`, in `text`).
    struct HavingEntry {
        bool isText = false;
        SqlAggregate eAggregate = agCount;
        ColumnReference column;
        SqlOperator eOperator = opEqual;
        SqlValue value;
        detail::ListCondition text;
    };

    std::size_t ResolveTable(std::string_view strTableName, std::string_view strTableAlias) const;
    const std::string& PrefixOf(std::size_t table) const noexcept;
    std::size_t PrefixSize(std::size_t table) const noexcept;
    void BuildInto(std::string& sql, const detail::Rendering& rendering) const;
    std::size_t EstimatedSize() const noexcept;
    void AddSubqueryCondition(std::string_view strConditionColumnName,
                              detail::ListCondition&& condition, std::string_view strColumnAlias,
                              std::string_view strTableName, std::string_view strTableAlias);
    void AddOrder(std::string_view strOrderColumnName, std::string_view strOrderColumnAlias,
                  std::string_view strTableName, std::string_view strTableAlias, SqlOrder eOrder,
                  SqlNulls eNulls);
    void AddJoinEntry(JoinEntry&& entry);
    void AddConditionTextValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                               std::string_view text, SqlDataType eValDataType,
                               bool bDoNotTranslate, std::string_view strColumnAlias,
                               std::string_view strTableName, std::string_view strTableAlias);
    // byKind: a typed condition, whose data type and flag are not read.
    void AddComparison(std::string_view strConditionColumnName, SqlOperator eOperator,
                       SqlValue&& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                       bool byKind, std::string_view strColumnAlias, std::string_view strTableName,
                       std::string_view strTableAlias);
    void AddListCondition(std::string_view strConditionColumnName, std::vector<SqlValue> values,
                          bool bNot, std::string_view strColumnAlias, std::string_view strTableName,
                          std::string_view strTableAlias);
    void AddList(std::string_view strConditionColumnName, detail::ListCondition&& condition,
                 std::string_view strColumnAlias, std::string_view strTableName,
                 std::string_view strTableAlias);

    std::vector<TableEntry> tables_;
    detail::TextArena texts_;
    std::vector<SelectColumnEntry> selectColumns_;
    std::vector<AggregateColumnEntry> aggregateColumns_;
    std::vector<ConditionEntry> conditions_;
    std::string customCondition_;
    std::vector<OrderColumnEntry> orderColumns_;
    std::vector<ListConditionEntry> listConditions_;
    std::vector<JoinEntry> joins_;
    RowLimit limit_;
    std::vector<detail::ListCondition> selectTexts_;
    std::vector<ColumnReference> groupColumns_;
    std::vector<HavingEntry> having_;
    bool distinct_ = false;
    // Whether a build has more to do than write names: a select entry that
    // is an aggregate or a text, a derived table, an order column that says
    // where its nulls go. Without them it takes the short paths.
    bool computedSelect_ = false;
    bool derivedTables_ = false;
    bool nullsOrder_ = false;

    // Bytes the lists add to a statement, counted by the add operations so
    // that a build sizes its buffer without a walk.
    std::size_t listBytes_ = 0;
    // Whether a raw piece (a name, a custom condition, a condition text, a
    // raw value) holds a character that may start a placeholder, a quoted
    // text or a comment: only then must a build with parameters read its
    // text as the engine would to find what is a placeholder.
    bool rawMayHoldPlaceholders_ = false;

    // By name and by alias, once there are more than a few tables.
    detail::FirstTableIndex tableByName_;
    detail::FirstTableIndex tableByAlias_;
    detail::FirstTableIndex joinByName_;
    detail::FirstTableIndex joinByAlias_;
};

}  // namespace tolvane
