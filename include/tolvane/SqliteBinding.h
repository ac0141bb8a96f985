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
//   if (tolvane::sqlite::Prepare(db, st, &stmt) == SQLITE_OK)
//       while (sqlite3_step(stmt) == SQLITE_ROW) ...
//   sqlite3_finalize(stmt);
//
// The helpers only bind; they never step, reset or finalize a statement.
#pragma once

#include <sqlite3.h>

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
// Returns SQLITE_OK when every parameter is bound, or else:
//   SQLITE_MISUSE   stmt is null
//   SQLITE_RANGE    the statement has not exactly as many parameters as
//                   stmt has placeholders (sqlite3_bind_parameter_count);
//                   nothing is bound then. A "?" in a raw text (a custom
//                   condition, a bDoNotTranslate value) is such a placeholder
//                   and makes the counts differ.
//   SQLITE_MISMATCH a Boolean whose text is neither "1" nor "0", or a type
//                   outside the four above (neither is built by Tolvane)
//   the code of the failing sqlite3_bind_* call (SQLITE_TOOBIG, SQLITE_NOMEM)
// After a failure every placeholder of stmt is NULL again
// (sqlite3_clear_bindings), so nothing is left half bound. Placeholders
// are matched by position only: the statement's "?" placeholders are numbered
// 1, 2, ... in order of appearance.
TOLVANE_API int BindParameters(sqlite3_stmt* stmt, const SqlStatement& statement);

// Prepares statement.text as exactly one SQL statement (sqlite3_prepare_v2)
// and binds its parameters with BindParameters. On SQLITE_OK *stmt is the
// prepared statement, which the caller finalizes. Otherwise *stmt is null,
// nothing needs finalizing, and the result is:
//   SQLITE_MISUSE   db or stmt is null; or the text holds no statement (it
//                   is empty after a failed build, or blanks and comments
//                   only); or the first statement ends before the text does
//                   ("SELECT 1; SELECT 2", even "SELECT 1; "): what follows
//                   it is never prepared or run
//   SQLITE_TOOBIG   the text is longer than sqlite3_prepare_v2 can take
//                   (2 GiB)
//   the code of sqlite3_prepare_v2 (SQLITE_ERROR for a syntax error, with
//   the message in sqlite3_errmsg(db)), or of BindParameters
TOLVANE_API int Prepare(sqlite3* db, const SqlStatement& statement, sqlite3_stmt** stmt);

}  // namespace tolvane::sqlite
