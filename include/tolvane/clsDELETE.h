// The DELETE statement builder.
//
// Collects one table (with an optional alias) and a WHERE part that is either
// a list of conditions or one custom condition text, and assembles them into
// one line of SQL, in the style of clsUPDATE. Texts are kept exactly as
// passed: nothing is trimmed, quoted or escaped, and a text of blanks counts
// as non-empty.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "SqlStatement.h"
#include "SqlValue.h"
#include "TolvaneExport.h"
#include "detail/Records.h"
#include "detail/TextArena.h"
#include "detail/ValueRange.h"

namespace tolvane {

class TOLVANE_API clsDELETE {
  public:
    clsDELETE() = default;
    // A builder with its table: the same as AddTable on a new one.
    explicit clsDELETE(std::string_view strTableName, std::string_view strTableAlias = {});
    // Copies are all-or-nothing: a copy or an assignment that runs out of
    // memory throws std::bad_alloc and leaves the target as it was.
    clsDELETE(const clsDELETE& other);
    clsDELETE(clsDELETE&&) noexcept = default;
    clsDELETE& operator=(const clsDELETE& other);
    clsDELETE& operator=(clsDELETE&&) noexcept = default;
    ~clsDELETE() = default;

    // Sets the table and its alias; both are replaced on every call with a
    // non-empty name, so a later call without an alias drops an earlier one.
    // An empty name changes nothing, not even the alias. The alias, when
    // non-empty, is the prefix of every condition column; otherwise the table
    // name is. The prefix is taken at build time.
    //   AddTable("t", "a")  ->  "DELETE FROM t a ..."
    void AddTable(std::string_view strTableName, std::string_view strTableAlias = {});

    // Appends one WHERE condition: column, operator, a copy of the value, data
    // type and DoNotTranslate flag, all stored unchecked (any operator or data
    // type code, an empty value). An empty column name stores nothing.
    // Conditions are joined by " AND ", and written as clsUPDATE writes them:
    //   ("id", opEqual, 42, dtNumber)  ->  "DELETE FROM t WHERE t.id = 42"
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            const SqlValue& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false);
    // The same, moving a value passed as an rvalue in rather than copying it.
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            SqlValue&& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false);
    // The same for a text (a std::string, std::string_view or C string),
    // copied once, straight into the condition: no SqlValue of the caller's
    // to make and move. A template, so that nothing but a text comes here:
    // AddConditionColumn("id", opEqual, 0, dtNumber) stays the number 0.
    template <class Text>
    requires detail::kIsTextArgument<Text>
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            const Text& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false) {
        AddConditionTextValue(strConditionColumnName, eOperator, detail::TextOf(varVal),
                              eValDataType, bDoNotTranslate);
    }
    // A std::string passed as an rvalue is moved in, not copied. A template
    // too, so that the literal 0 is no null pointer to make a text of.
    template <class String>
    requires std::is_same_v<String, std::string>
    void AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                            String&& varVal, SqlDataType eValDataType = dtString,
                            bool bDoNotTranslate = false) {
        AddConditionColumn(strConditionColumnName, eOperator,
                           SqlValue(std::forward<String>(varVal)), eValDataType, bDoNotTranslate);
    }

    // Sets a complete WHERE condition written by the caller. While it is set
    // the condition list is neither written nor read, and the statement ends
    // in one blank after it. An empty text changes nothing; once set, it can
    // be replaced by another non-empty text but never removed, not by
    // ClearSQL.
    //   AddTable("t"); AddCustomCondition("t.id > 0")  ->  "DELETE FROM t WHERE t.id > 0 "
    void AddCustomCondition(std::string_view strCustomCondition);

    // Appends an IN list to the conditions, joined with the others by " AND "
    // in the order added: the column, prefixed as AddConditionColumn's are,
    // then " IN (" or, with bNot, " NOT IN (", the values written by
    // eValDataType with ", " between them, and ")":
    //   AddTable("t"); AddConditionIn("id", {3, 5, 9}, dtNumber)  ->  "... WHERE t.id IN (3, 5, 9)"
    // Ignored when strConditionColumnName is empty. A value whose text form
    // is empty is left out now, as clsINSERT::AddValue does. A list empty at
    // build time is written "1 = 0" (IN) or "1 = 1" (NOT IN), since "IN ()"
    // is no SQL. With parameters every value is a placeholder. The build
    // fails for a null value and, when it holds values, for a data type code
    // outside 1 to 5.
    void AddConditionIn(std::string_view strConditionColumnName, std::vector<SqlValue> values,
                        SqlDataType eValDataType = dtString, bool bNot = false);

    // Appends a condition text to the conditions, joined with the others by
    // " AND " in the order added, in parentheses so that an OR inside cannot
    // escape the AND around it; each "{}" takes the next value, "{{" and "}}"
    // are braces. Written as clsSELECT::AddConditionText writes it (see
    // there): the text is raw, the values literals of the dialect or
    // placeholders. Ignored when the text is empty.
    //   AddConditionText("a = {} OR b = {}", {1, "x"})  ->  "... WHERE (a = 1 OR b = 'x')"
    void AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values = {});

    // Appends "column IN (SELECT ...)", or NOT IN with bNot, to the
    // conditions, the column prefixed as AddConditionColumn's are; and
    // "EXISTS (SELECT ...)", or NOT EXISTS. The subquery is copied now and
    // built with this statement, as clsSELECT::AddConditionInSubquery says;
    // its failure fails the build. Ignored when the column name is empty.
    //   AddTable("items"); AddConditionInSubquery("list_id", closedLists)
    //   ->  "... WHERE items.list_id IN (SELECT id FROM lists  WHERE closed = 1)"
    void AddConditionInSubquery(std::string_view strConditionColumnName, const clsSELECT& subquery,
                                bool bNot = false);
    void AddConditionExists(const clsSELECT& subquery, bool bNot = false);

    // Appends a condition that the column holds strText literally, as
    // clsSELECT::AddConditionLike writes it, the column prefixed as
    // AddConditionColumn's are:
    //   AddConditionLike("text", "a_b", lkStartsWith)  ->  "... WHERE t.text LIKE 'a!_b%' ESCAPE
    //   '!'"
    void AddConditionLike(std::string_view strConditionColumnName, std::string_view strText,
                          SqlLike eMatch = lkContains, bool bNot = false);

    // The statement: "DELETE FROM " and the table name (the blank stays when
    // the name is empty), " " and the alias if any, then the WHERE part. No
    // semicolon, no line break. Reads the state only.
    //   DELETE FROM t a WHERE a.id = 42
    // A DELETE names the rows it deletes: without a condition and without a
    // custom condition it builds nothing, in every way of building, so that
    // a forgotten condition (or one whose column name came out empty, which
    // stores nothing) never deletes every row. To delete every row, say so:
    //   AddTable("t"); AddCustomCondition("1 = 1")  ->  "DELETE FROM t WHERE 1 = 1 "
    // Returns "" (never a partial statement) as well when a value cannot be
    // rendered or the condition list, when it is written, holds 32,767
    // entries or more; 32,766 still build. A failed build changes nothing.
    [[nodiscard]] std::string BuildDELETE() const;

    // The statement for an engine (see SqlDialect). Values follow the
    // dialect, and a table with an alias is written the way the engine takes
    // it:
    //   SQLite, PostgreSQL  ->  "DELETE FROM t AS a WHERE a.id = 42"
    //   MySQL               ->  "DELETE a FROM t AS a WHERE a.id = 42"
    // Without an alias every dialect writes "DELETE FROM t WHERE t.id = 42".
    // BuildDELETE(SqlDialect::Standard) equals BuildDELETE(). Fails as
    // BuildDELETE() does, and for what the dialect cannot write (a NUL byte
    // in a text for SQLite and PostgreSQL, a date outside years 1 to 9999).
    [[nodiscard]] std::string BuildDELETE(SqlDialect dialect) const;

    // BuildDELETE(dialect), and in strError why it failed, or "" when it did
    // not (see SqlStatement for the form of a reason).
    [[nodiscard]] std::string BuildDELETE(SqlDialect dialect, std::string& strError) const;

    // The statement of BuildDELETE(dialect) with a placeholder for every
    // value it writes as a non-empty literal, and those values as parameters
    // in placeholder order; raw values, empty values and unknown data type
    // codes stay as they are. Fails, with an empty text and no parameters,
    // for the causes of the literal build but a NUL byte, and when a raw
    // piece holds what the engine reads as a placeholder (see
    // SqlStatement).
    [[nodiscard]] SqlStatement BuildDELETEWithParameters(SqlDialect dialect) const;

    // Appends one WHERE condition whose value is written by its kind (see
    // "Values by their kind" in SqlValue.h), joined and prefixed as
    // AddConditionColumn's are. A null with opEqual writes the column and
    // " IS NULL", with opNotEqual " IS NOT NULL"; with parameters every value
    // but a null is a placeholder. The build fails for a null with any other
    // operator, for opIsNull and opIsNotNull (compare with a null instead),
    // an operator code outside 1 to 9, and a value that is nothing. An empty
    // column name stores nothing.
    //   AddConditionValue("done", opEqual, false)            ->  "... t.done = 0"
    //   AddConditionValue("due", opEqual, SqlValue::Null())  ->  "... t.due IS NULL"
    void AddConditionValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                           SqlValue varVal);

    // AddConditionIn for any range of values that convert to SqlValue
    // (std::vector<long long>, std::array<std::string, 3>, an initializer
    // list), each written by its kind: a value that is nothing is left out,
    // an empty text is '', and a null fails the build.
    //   AddConditionValueIn("id", std::vector<long long>{3, 5})  ->  "... t.id IN (3, 5)"
    template <detail::SqlValueRange Range>
    void AddConditionValueIn(std::string_view strConditionColumnName, const Range& values,
                             bool bNot = false) {
        if (strConditionColumnName.empty()) return;
        AddConditionValueList(strConditionColumnName, detail::ToValues(values), bNot);
    }
    void AddConditionValueIn(std::string_view strConditionColumnName,
                             std::initializer_list<SqlValue> values, bool bNot = false) {
        if (strConditionColumnName.empty()) return;
        AddConditionValueList(strConditionColumnName, std::vector<SqlValue>(values), bNot);
    }

    // Appends a column to the RETURNING clause, written at the very end as
    // " RETURNING " and the columns with ", " between them:
    //   AddReturningColumn("id")  ->  "DELETE FROM t WHERE t.id = 2 RETURNING id"
    // Ignored when empty; raw SQL, like a column name. SQLite (3.35 on) and
    // PostgreSQL take it; MariaDB takes it on a DELETE without a table alias,
    // MySQL not at all: for MySQL the build fails with an alias (whose DELETE
    // form is the multi-table one).
    void AddReturningColumn(std::string_view strColumnName);

    // Empties the conditions (IN lists and condition texts too) and the
    // RETURNING columns. Table name, alias and custom condition stay.
    void ClearSQL();

  private:
    struct DeleteConditionEntry {
        detail::TextArena::Ref column;  // in texts_
        detail::Comparison comparison;
    };
    struct ListConditionEntry {
        detail::TextArena::Ref column;  // in texts_; empty for a condition text
        detail::ListCondition condition;
    };

    void BuildInto(std::string& sql, const detail::Rendering& rendering) const;
    void AddConditionTextValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                               std::string_view text, SqlDataType eValDataType,
                               bool bDoNotTranslate);
    void AddConditionValueList(std::string_view strConditionColumnName,
                               std::vector<SqlValue> values, bool bNot);

    std::string tableName_;
    std::string tableAlias_;
    std::string customCondition_;
    // The column names of the items and conditions.
    detail::TextArena texts_;
    std::vector<DeleteConditionEntry> conditions_;
    std::vector<ListConditionEntry> listConditions_;
    std::vector<std::string> returning_;
    // Bytes the conditions add to a statement, counted by AddConditionColumn,
    // all but the table prefix, which the build adds once it knows it.
    std::size_t conditionBytes_ = 0;
    std::size_t returningBytes_ = 0;
    // Whether a raw piece (a name, a custom condition, a condition text, a
    // raw value) holds a character that may start a placeholder, a quoted
    // text or a comment: only then must a build with parameters read its
    // text as the engine would to find what is a placeholder.
    bool rawMayHoldPlaceholders_ = false;
};

}  // namespace tolvane
