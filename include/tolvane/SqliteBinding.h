// Runs a statement built with parameters on SQLite: binds the values of a
// SqlStatement to a prepared sqlite3_stmt.
//
//   clsSELECT sel;
//   sel.AddTable("people");
//   sel.AddSelectColumn("id");
//   sel.AddConditionColumn("name", opEqual, "O'Brien");
//   const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::SQLite);
//   // st.text == "SELECT id FROM people  WHERE name = ?", one Text parameter
//   sqlite3_stmt* stmt = nullptr;
//   std::string why;
//   if (tolvane::sqlite::Prepare(db, st, &stmt, &why) == SQLITE_OK)
//       while (sqlite3_step(stmt) == SQLITE_ROW) ...
//   else ...                                    // not prepared: see why
//   sqlite3_finalize(stmt);
//
// The helpers only bind; they never step, reset or finalize a statement.
//
// Errors, the same for every binding helper: no helper throws for what a
// statement holds (only std::bad_alloc, when memory runs out). Each reports a
// failure the way its client library does: tolvane::sqlite with a result
// code, tolvane::postgresql with a null PGresult, tolvane::mysql with false
// from Binding::BindTo. Each says why in one line of text through an
// optional std::string* error (nullptr: not wanted), written only when the
// call fails.
#pragma once

#include <sqlite3.h>

#include <string>

#include "SqlRender.h"
#include "TolvaneExport.h"

namespace tolvane::sqlite {

// Binds statement.parameters[i] to the placeholder with index i + 1 of stmt,
// for every parameter, as the SQLite value it stands for:
//   Text     text of exactly its bytes, NUL bytes included
//   Number   an integer when the text is a whole number that fits in 64 bits
//            ("-42", "9223372036854775807"); otherwise the text itself
//            ("1234.5", "18446744073709551616", "0.1")
//   Date     the text yyyy-mm-dd, which SQLite's date functions read
//   Boolean  the integer 1 or 0
// A fractional or very large number is bound as text rather than as a
// double, because a double would round it: 0.1 has no double, and
// 12345678901234567890123 keeps 17 digits at most. The text carries the exact
// decimal. Stored in a column of NUMERIC (or INTEGER, REAL) affinity, or
// compared with one, SQLite turns it into the number its literal would give;
// in a column without affinity, or of TEXT affinity, it stays the exact
// text. So declare number columns NUMERIC, or write CAST(? AS NUMERIC).
//
// Every text is copied by SQLite while it binds (SQLITE_TRANSIENT): the
// SqlStatement may be destroyed or changed right after the call.
//
// Returns SQLITE_OK when every parameter is bound, or else, with the reason
// in *error when error is not null:
//   SQLITE_MISUSE   stmt is null
//                   "no statement to bind to (stmt is null)"
//   SQLITE_RANGE    the statement has not exactly as many parameters as
//                   stmt has placeholders (sqlite3_bind_parameter_count);
//                   nothing is bound then. A "?" in a raw text (a custom
//                   condition, a bDoNotTranslate value) is such a placeholder
//                   and makes the counts differ.
//                   "1 parameter for 2 placeholders"
//   SQLITE_MISMATCH a Boolean whose text is neither "1" nor "0", or a type
//                   outside the four above (neither is built by Tolvane)
//                   "parameter 3 is a Boolean whose text is neither 1 nor 0"
//                   "parameter 3 has a type outside Text, Number, Date and
//                   Boolean (9)"
//   the code of the failing sqlite3_bind_* call (SQLITE_TOOBIG, SQLITE_NOMEM)
//                   "parameter 3: " and sqlite3_errstr of the code
// After a failure every placeholder of stmt is NULL again
// (sqlite3_clear_bindings), so nothing is left half bound. Placeholders
// are matched by position only: the statement's "?" placeholders are numbered
// 1, 2, ... in order of appearance.
TOLVANE_API int BindParameters(sqlite3_stmt* stmt, const SqlStatement& statement,
                               std::string* error = nullptr);

// Prepares statement.text as exactly one SQL statement (sqlite3_prepare_v2)
// and binds its parameters with BindParameters. On SQLITE_OK *stmt is the
// prepared statement, which the caller finalizes. Otherwise *stmt is null,
// nothing needs finalizing, and the result is, with the reason in *error
// when error is not null:
//   SQLITE_MISUSE   db or stmt is null
//                   "no database connection (db is null)",
//                   "nowhere to put the statement (stmt is null)";
//                   or the text holds no statement
//                   "the statement is empty (its build failed)",
//                   "the text holds no statement" (blanks and comments only);
//                   or the first statement ends before the text does
//                   ("SELECT 1; SELECT 2", even "SELECT 1; "): what follows
//                   it is never prepared or run
//                   "the text goes on after its first statement",
//                   "the statement text holds a NUL byte" (from a raw piece;
//                   SQLite reads a text only up to it)
//   SQLITE_TOOBIG   the text is longer than sqlite3_prepare_v2 can take
//                   (2 GiB)
//                   "the statement text is longer than 2 GiB"
//   the code of sqlite3_prepare_v2 (SQLITE_ERROR for a syntax error), with
//   sqlite3_errmsg(db) as the reason; or the code and reason of
//   BindParameters
TOLVANE_API int Prepare(sqlite3* db, const SqlStatement& statement, sqlite3_stmt** stmt,
                        std::string* error = nullptr);

}  // namespace tolvane::sqlite
