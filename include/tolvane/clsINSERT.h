// Builder of one INSERT statement: a table name, column names and typed
// values, written as one line of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SqlStatement.h"
#include "SqlValue.h"
#include "TolvaneExport.h"
#include "detail/Records.h"
#include "detail/TextArena.h"
#include "detail/ValueRange.h"

namespace tolvane {

// Collects the pieces of an INSERT statement and writes it on request:
//
//   clsINSERT sql;
//   sql.AddTable("t");
//   sql.AddColumn("a");
//   sql.AddColumn("b");
//   sql.AddValue("x");
//   sql.AddValue("5", dtNumber);
//   sql.BuildINSERT();   // "INSERT INTO t(a, b) VALUES('x', 5)"
//
// Columns and values are independent lists: nothing pairs or counts them.
class clsSELECT;

class TOLVANE_API clsINSERT {
  public:
    clsINSERT() = default;
    // A builder with its table: the same as AddTable(strTableName) on a new
    // one.
    explicit clsINSERT(std::string_view strTableName);
    // Copies are all-or-nothing: a copy or an assignment that runs out of
    // memory throws std::bad_alloc and leaves the target as it was.
    clsINSERT(const clsINSERT& other);
    clsINSERT(clsINSERT&&) noexcept = default;
    clsINSERT& operator=(const clsINSERT& other);
    clsINSERT& operator=(clsINSERT&&) noexcept = default;
    ~clsINSERT() = default;

    // Sets the table name, replacing an earlier one. An empty name is ignored
    // and the earlier name stays. Nothing is trimmed.
    void AddTable(std::string_view strTableName);

    // Appends a value, written by its data type code (default dtString) or
    // unchanged when bDoNotTranslate is set. A value whose text form is empty
    // is ignored. A null throws SqlRenderError and stores nothing. A value
    // passed as an rvalue is moved in rather than copied.
    void AddValue(const SqlValue& varVal, SqlDataType eValDataType = dtString,
                  bool bDoNotTranslate = false);
    void AddValue(SqlValue&& varVal, SqlDataType eValDataType = dtString,
                  bool bDoNotTranslate = false);
    // The same for a text (a std::string, std::string_view or C string),
    // copied straight into the builder's own storage: no SqlValue, and no
    // heap block of its own, for each one. A template, so that nothing but
    // a text comes here: AddValue(0, dtNumber) stays the number 0, not a
    // null pointer.
    template <class Text>
    requires detail::kIsTextArgument<Text>
    void AddValue(const Text& varVal, SqlDataType eValDataType = dtString,
                  bool bDoNotTranslate = false) {
        AddTextValue(detail::TextOf(varVal), eValDataType, bDoNotTranslate);
    }

    // Appends a column name; an empty name is ignored. Repeats are kept.
    void AddColumn(std::string_view strColumnName);

    // Appends a column and its value together, to the lists AddColumn and
    // AddValue fill (the three may be mixed), the value written by its kind
    // (see "Values by their kind" in SqlValue.h): a null is NULL, an empty
    // text ''. A value that is nothing leaves both out, for a column that a
    // row may not have. An empty column name stores nothing.
    //   AddColumnValue("text", "tea"); AddColumnValue("due", SqlValue());
    //   AddColumnValue("done", false)
    //   -> "INSERT INTO items(text, done) VALUES('tea', 0)"
    // After AddRow the columns are those of the first row: a later row's
    // value is appended alone, and the build fails when its column is not
    // the one at its place in the column list. In a statement of more than
    // one row a value that is nothing fails the build (it cannot be left out
    // of one row alone), and so does one whose values were all nothing.
    void AddColumnValue(std::string_view strColumnName, SqlValue varVal);

    // Ends the current row of values: the values added after it start the
    // next. Does nothing while the current row is empty. With more than one
    // row each is written in parentheses, ", " between them:
    //   AddColumn("a"); AddColumn("b"); AddValue("x"); AddValue("1", dtNumber);
    //   AddRow(); AddValue("y"); AddValue("2", dtNumber)
    //   -> "INSERT INTO t(a, b) VALUES('x', 1), ('y', 2)"
    // The build fails when rows differ in length (a value whose text form is
    // empty is left out of its row, as always). The list limit counts the
    // values of all rows together.
    void AddRow();

    // Appends a column to the RETURNING clause, written at the very end as
    // " RETURNING " and the columns with ", " between them:
    //   AddReturningColumn("id")  ->  "INSERT INTO t(a) VALUES('x') RETURNING id"
    // Ignored when empty; raw SQL, like a column name. SQLite (3.35 on),
    // PostgreSQL and MariaDB take it; MySQL has none.
    void AddReturningColumn(std::string_view strColumnName);

    // Upsert: what the INSERT does with a row whose key is already there.
    // Written after the values (before RETURNING):
    //   SQLite, PostgreSQL  " ON CONFLICT (a, b) DO UPDATE SET c = excluded.c, d = 5"
    //                       " ON CONFLICT (a, b) DO NOTHING" (" ON CONFLICT DO NOTHING"
    //                       without a target)
    //   MySQL               " ON DUPLICATE KEY UPDATE c = VALUES(c), d = 5"; do nothing
    //                       as " ON DUPLICATE KEY UPDATE a = a" with the first column
    //                       ("t.a = t.a" after a SELECT, whose columns may have the
    //                       same name) (not INSERT IGNORE, which hides other errors
    //                       too). MySQL
    //                       takes every unique key for the conflict: the target is not
    //                       written.
    //   Standard            fails: standard SQL has only MERGE
    // The SET items come in the order added. The build fails for DO UPDATE
    // without a target on SQLite and PostgreSQL, for an update and DO
    // NOTHING together, for a target with neither, for a column named twice
    // in the target or in the SET items, for a value that is nothing, and
    // on MySQL for DO NOTHING without columns. Ignored when the name is
    // empty. Names are raw SQL.
    //
    // Appends a column to the conflict target, in order.
    void AddConflictColumn(std::string_view strColumnName);
    // Sets the column to the value the row would have inserted.
    void AddConflictUpdate(std::string_view strColumnName);
    // Sets the column to this value, written by its kind.
    void AddConflictUpdateValue(std::string_view strColumnName, SqlValue value);
    // Leaves the row that is there as it is.
    void AddConflictDoNothing();

    // The rows to insert are those of a SELECT, replacing an earlier one,
    // written in place of VALUES:
    //   INSERT INTO t(a, b) SELECT x, y FROM u  WHERE k = 1
    // The SELECT is copied now and built with this statement, in its
    // dialect, its parameters in text order; its failure fails the build,
    // and so do values and a SELECT together. On SQLite an upsert after a
    // SELECT without a WHERE clause reads as a join's ON: the build writes
    // " WHERE true" into it.
    void AddSelect(const clsSELECT& source);

    // The statement: "INSERT INTO " and the table name, then "(a, b)" directly
    // after it when there are columns, then " VALUES('x', 5)" when there are
    // values; a separator follows every value but the last, also one that
    // renders as nothing. Returns "" when a value cannot be rendered or a list
    // holds 32,767 entries or more. Changes nothing.
    [[nodiscard]] std::string BuildINSERT() const;

    // The statement for an engine (see SqlDialect): the same text but for the
    // values, which follow the dialect. BuildINSERT(SqlDialect::Standard)
    // equals BuildINSERT(). Returns "" when BuildINSERT() would, and also for
    // what the dialect cannot write (a NUL byte in a text for SQLite and
    // PostgreSQL, a date outside years 1 to 9999).
    //   PostgreSQL, values "it's", true as dtBoolean
    //     ->  "INSERT INTO t(a, b) VALUES('it''s', TRUE)"
    [[nodiscard]] std::string BuildINSERT(SqlDialect dialect) const;

    // BuildINSERT(dialect), and in strError why it failed, or "" when it did
    // not (see SqlStatement for the form of a reason).
    [[nodiscard]] std::string BuildINSERT(SqlDialect dialect, std::string& strError) const;

    // The statement with a placeholder for every value that the literal
    // build of the dialect writes as a non-empty literal, and those values as
    // parameters in placeholder order. Raw values (bDoNotTranslate), empty
    // values and unknown data type codes are written as in the literal build
    // and add no parameter. Fails, with an empty text and no parameters, for
    // the causes of the literal build but a NUL byte, and when a raw piece
    // holds what the engine reads as a placeholder (see SqlStatement).
    //   PostgreSQL: "INSERT INTO t(a, b) VALUES($1, $2)", {Text "it's", Boolean "1"}
    [[nodiscard]] SqlStatement BuildINSERTWithParameters(SqlDialect dialect) const;

    // Empties the columns, the values with their rows, the RETURNING
    // columns, the upsert and the SELECT; the table name stays.
    void ClearSQL();

  private:
    // A value: a text's bytes are in texts_, any other value in others_.
    struct InsertValueEntry {
        detail::TextArena::Ref text;
        std::uint32_t other = 0;
        SqlDataType eValDataType = dtString;
        bool isText = false;
        bool bDoNotTranslate = false;
        bool byKind = false;
        // A text every dialect writes as it is between two apostrophes.
        bool quotesAsIs = false;
    };

    void BuildInto(std::string& sql, const detail::Rendering& rendering) const;
    void AddTextValue(std::string_view text, SqlDataType eValDataType, bool bDoNotTranslate);
    void AddText(std::string_view text, SqlDataType eValDataType, bool bDoNotTranslate,
                 bool byKind);
    void AddOther(SqlValue&& value, SqlDataType eValDataType, bool bDoNotTranslate, bool byKind);

    std::string tableName_;
    // The texts of the column names and of the text values, in blocks of
    // the builder's own rather than a heap block each.
    detail::TextArena texts_;
    std::vector<detail::TextArena::Ref> columns_;
    std::vector<InsertValueEntry> values_;
    std::vector<SqlValue> others_;
    // Where each row ended by AddRow ends in values_; the values after the
    // last are the current row.
    std::vector<std::size_t> rowEnds_;
    std::vector<std::string> returning_;
    // The upsert: the conflict target, the SET items (a column set to the
    // value its row would have inserted, or to `value`) and DO NOTHING.
    struct ConflictUpdateEntry {
        detail::TextArena::Ref column;
        bool inserted = true;
        SqlValue value;
    };
    std::vector<detail::TextArena::Ref> conflictColumns_;
    std::vector<ConflictUpdateEntry> conflictUpdates_;
    bool conflictDoNothing_ = false;
    // The SELECT of AddSelect, never changed once added.
    std::shared_ptr<const clsSELECT> source_;
    // Why the rows of AddColumnValue cannot build, noted when it was given:
    // a later row's column that is not the one at its place; where the first
    // value that was nothing was given ("row 1 (due)"), which fails a
    // statement of many rows and one of no value; whether the current row
    // got one; and whether a nothing stands in a statement that was asked
    // for more than one row (a later row had one, or a row of nothings only
    // was ended, which would vanish).
    std::string rowColumnFault_;
    std::string nothingPlace_;
    bool rowNothing_ = false;
    bool laterRowNothing_ = false;
    // Bytes the two lists add to a statement, counted by the add operations
    // so that a build sizes its buffer without a walk.
    std::size_t listBytes_ = 0;
    // Whether a raw piece (a name, a custom condition, a condition text, a
    // raw value) holds a character that may start a placeholder, a quoted
    // text or a comment: only then must a build with parameters read its
    // text as the engine would to find what is a placeholder.
    bool rawMayHoldPlaceholders_ = false;
};

}  // namespace tolvane
