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
// Prepare and BindParameters only bind; they never step, reset or finalize a
// statement. Run does all of it in one call:
//
//   const RunResult r = tolvane::sqlite::Run(db, st, [&](const Row& row) {
//       ids.push_back(row.Int(0));
//   });
//   if (!r) ...                                  // r.error says why
//
// and a StatementCache runs it the same way, keeping the prepared statement
// for the next build of the same text:
//
//   tolvane::sqlite::StatementCache cache(db, 32);
//   const RunResult r = cache.Run(st, [&](const Row& row) { ... });
//
// A Transaction guards a transaction of db, and RunInTransaction runs a
// piece of work in one, again when SQLite reports the database busy (see
// the end of this file).
//
// Errors, the same for every binding helper: no helper throws for what a
// statement holds (only std::bad_alloc, when memory runs out). Each reports a
// failure the way its client library does: tolvane::sqlite with a result
// code, tolvane::postgresql with a null PGresult, tolvane::mysql with false
// from Binding::BindTo. Each says why in one line of text through an
// optional std::string* error (nullptr: not wanted), written only when the
// call fails. Run, which reports on a whole statement, returns a RunResult
// instead.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "RunResult.h"
#include "SqlRender.h"
#include "TolvaneExport.h"

namespace tolvane::sqlite {

// Binds statement.parameters[i] to the placeholder with index i + 1 of stmt,
// for every parameter, as the SQLite value it stands for:
//   Text     text of exactly its bytes, NUL bytes included
//   Number   what SQLite reads the same text as when it is a literal: the
//            64-bit integer when it is a whole number within that range
//            ("-42", "9223372036854775807", "-9223372036854775808"); else the
//            real ("0.1", "1234.5", "9223372036854775808",
//            "18446744073709551616"), the double of the text that
//            std::from_chars gives (correctly rounded, and infinite beyond
//            the doubles as SQLite reads it, zero below them)
//   Date     the text yyyy-mm-dd, which SQLite's date functions read
//   Boolean  the integer 1 or 0
// A literal and its parameter mean the same, a value of the same type (for
// the last bit of some reals see below): a statement built with parameters
// finds, stores and compares what its literal build does, in a column of any
// affinity or none and in an expression (v = 0.1 finds the real 0.1 and not
// the text '0.1'; price * qty > 20.5 compares numbers). So a fraction is a
// double, rounded as the literal is: 0.1 has no exact double, and
// 12345678901234567890123 keeps 17 digits. A decimal that must stay exact
// beyond a double needs a TEXT column and dtString, both ways alike.
//
// SQLite's own reading of a literal is not always the correctly rounded
// double. Measured on SQLite 3.40.1, which keeps 18 or 19 significant digits,
// drops the rest and scales in long double: every text of at most 17
// significant digits and at most 5 digits after the point (0.1, -0.5, 19.99,
// 1234.56) reads alike, none of 30 million random ones and of 198 million
// short ones differing, and so does every whole number within 64 bits,
// which is an integer. Other texts may read one unit in the last place
// apart: about 2 in 10,000 of those with 6 to 30 digits after the point
// ("7.298346", "-0.0632689029"), about 1 in 1,000 of the whole numbers
// beyond 64 bits ("-633279047376245686329", "3320000000000000000000000000"),
// about 1 in 100 of the texts below 1e-22 (the shortest texts of doubles
// included), and up to two units below 1e-307, where SQLite reads some texts
// of 19 digits or more whose leading digit stands at 1e-324 as 0 ("0.", 323
// zeros, "7962057052821863172": 7.96e-324, the double 9.88e-324). For such
// a text a value stored by one build is not found by = through the other,
// and <, <=, >, >= differ for a value between the two doubles; each build on
// its own finds what it stored.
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
//   SQLITE_MISMATCH a Number whose text is no plain decimal
//                   "-?digits(.digits)?" (as the General form is), a Boolean
//                   whose text is neither "1" nor "0", or a type outside the
//                   four above (none of them is built by Tolvane)
//                   "parameter 3 is a Number whose text is no plain decimal"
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
//                   the build's own reason (statement.error) or, when it
//                   has none, "the statement is empty (its build failed)",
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

// Runs one statement: prepares and binds it with Prepare, steps it to its
// end, hands every row it gives to onRow (when onRow is set; the Row is
// valid during that call only, see RunResult.h) and finalizes it. Nothing
// stays prepared, and the connection is as ready for the next statement as
// before, also when onRow throws: the statement is finalized and the
// exception goes on to the caller.
//
// The RunResult (see RunResult.h):
//   error         "" on success; else every reason of Prepare, which runs
//                 nothing (the build's reason; "the text goes on after its
//                 first statement", for anything after the first statement's
//                 ";", even a blank; "the text holds no statement"; "1
//                 parameter for 2 placeholders"; ...), or sqlite3_errmsg
//                 right after the failing call (a syntax error, a constraint
//                 that fails, a locked database)
//   changes       sqlite3_changes64 when this statement changed rows (its
//                 INSERT, UPDATE or DELETE, without what triggers changed);
//                 0 for a statement that changed none, although
//                 sqlite3_changes64 still gives the count of the last one
//                 that did
//   lastInsertId  the rowid of the last row this statement inserted, and 0
//                 when it inserted none (or inserted the rowid 0).
//                 sqlite3_last_insert_rowid of the connection is left as
//                 SQLite keeps it: this statement's row, or the earlier value
//                 when it inserted none.
// The values of a row: an INTEGER as Int, a REAL as Real, each with the text
// SQLite writes for it; a TEXT with its bytes; a BLOB's bytes as its text.
// Throws only std::bad_alloc, when memory runs out, and what onRow throws.
TOLVANE_API RunResult Run(sqlite3* db, const SqlStatement& statement,
                          const std::function<void(const Row&)>& onRow = {});

// Runs statements as Run does, keeping each prepared statement for the next
// Run of the same text: a program that builds its statements anew each time
// (BuildXWithParameters of the same shape gives the same text) prepares each
// text once, and then only resets, rebinds and steps it.
//
//   tolvane::sqlite::StatementCache cache(db, 32);   // at most 32 kept
//   for (const Order& o : orders) {
//       clsSELECT sel;
//       ...
//       const RunResult r = cache.Run(sel.BuildSELECTWithParameters(SqlDialect::SQLite),
//                                     [&](const Row& row) { ... });
//   }
//
// Keyed by the statement's text alone: SQLite prepares a text the same
// whatever values are bound to it. At most capacity() statements are kept;
// a new one beyond that finalizes the one used longest ago. A capacity of 0
// keeps none, and Run is then sqlite::Run.
//
// Run takes what sqlite::Run takes but the connection, which the cache
// holds, and gives the same RunResult: the same refusals with nothing run
// (a failed build with its reason, the counts of parameters and
// placeholders, a text of two statements or of none, which are never
// cached), the engine's message of this statement, never an older one, and
// its changes and lastInsertId. Only a text that prepared is kept; a
// statement that fails when it steps (a constraint, a locked database) stays
// kept, as nothing is wrong with the statement itself. After every Run the
// statement is reset and its bindings cleared, also when onRow throws, so a
// kept statement holds no lock, no open read and no copy of a value.
//
// A statement prepared with sqlite3_prepare_v3 prepares itself again when
// the schema changes (ALTER TABLE, DROP and CREATE of a table or index):
// a kept SELECT * gives the columns the table has now.
//
// onRow may run statements through the same cache, the text being stepped
// included: a Run of a text whose kept statement is in the middle of its own
// Run prepares a statement of its own for that Run and finalizes it, and a
// statement in use is never finalized under its Run (Clear and eviction
// leave it to the end of that Run).
//
// Thread-compatible, as the connection it wraps: one thread at a time may
// call a cache, and only while no other thread uses the connection (a
// connection opened SQLITE_OPEN_FULLMUTEX serializes the calls themselves,
// not the steps of a statement of two threads). Caches on different
// connections are independent.
//
// The cache must be destroyed before its connection is closed:
// sqlite3_close refuses a connection with statements (SQLITE_BUSY), and
// sqlite3_close_v2 keeps it open until they are finalized. Destroying or
// clearing the cache finalizes every statement it holds.
//
// Out of memory: what the cache keeps of a statement (a copy of its text,
// an entry of its index) is allocated before the Run changes anything it
// holds; when that throws std::bad_alloc, the statement just prepared is
// finalized and the cache is as it was before the call. SQLite's own lack of
// memory is an error of the RunResult ("out of memory"), as in Run.
// Throws only std::bad_alloc and what onRow throws.
class TOLVANE_API StatementCache {
  public:
    static constexpr std::size_t kDefaultCapacity = 64;

    // A cache of statements of db, which must stay open while the cache
    // lives. A null db makes every Run fail with "no database connection
    // (db is null)".
    explicit StatementCache(sqlite3* db, std::size_t capacity = kDefaultCapacity);
    ~StatementCache();
    // A moved-from cache holds nothing, and runs nothing: every Run fails as
    // with a null db.
    StatementCache(StatementCache&& other) noexcept;
    StatementCache& operator=(StatementCache&& other) noexcept;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    RunResult Run(const SqlStatement& statement, const std::function<void(const Row&)>& onRow = {});

    // Finalizes every statement kept (one in use, at the end of its Run).
    void Clear() noexcept;

    [[nodiscard]] sqlite3* connection() const noexcept;
    [[nodiscard]] std::size_t capacity() const noexcept;
    // The statements kept now, never more than capacity() between Runs.
    [[nodiscard]] std::size_t size() const noexcept;
    // Runs that found their text prepared, and Runs that prepared it (a
    // prepare that failed included); refusals before anything is prepared
    // count as neither.
    [[nodiscard]] std::uint64_t hits() const noexcept;
    [[nodiscard]] std::uint64_t misses() const noexcept;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A transaction of db, begun by the guard and rolled back unless committed:
//
//   {
//       tolvane::sqlite::Transaction t(db);          // BEGIN
//       if (!t) ...                                  // not begun: t.error()
//       if (!tolvane::sqlite::Run(db, debit)) return; // ROLLBACK, here
//       if (!tolvane::sqlite::Run(db, credit)) return;
//       const RunResult r = t.Commit();              // COMMIT
//       if (!r) ...                                  // nothing kept: r.error
//   }
//
// The constructor runs BEGIN, a deferred transaction (SQLite takes each lock
// when a statement first needs it), when db is in autocommit mode
// (sqlite3_get_autocommit). It begins nothing, and then converts to false
// with the reason in error(), when
//   db is null            "no database connection (db is null)"
//   db is already in a transaction, begun by another guard or by a BEGIN of
//   the caller's, which stays as it is, neither committed nor rolled back:
//                         "the connection is already in a transaction, which
//                         this guard leaves alone"
//   BEGIN fails           its message (sqlite::Run)
//
// Commit() runs COMMIT and ends the guard's transaction, whatever COMMIT
// gives: a COMMIT that fails (SQLITE_BUSY, when another connection still
// reads the database, in rollback journal mode) leaves the transaction
// open in SQLite, and Commit rolls it back. Its RunResult is COMMIT's
// (code SQLITE_BUSY 5 then), or a refusal with nothing run (code
// SQLITE_MISUSE):
//   a guard that did not begin          the reason of error(); the code of
//                                       BEGIN when BEGIN failed
//   Commit called before                "the transaction has already ended:
//                                       Commit was called"
//   the transaction ended without the guard (a COMMIT or ROLLBACK the
//   caller ran, a failure for which SQLite rolled it back: SQLITE_FULL,
//   SQLITE_IOERR, SQLITE_NOMEM)         "the transaction was ended by a
//                                       statement run in it (...); nothing
//                                       was committed"
//
// The destructor of a guard that began and was not committed runs ROLLBACK,
// also when it ends because an exception passes; it never throws. Not
// copyable, not movable: a guard of its scope. The connection must outlive
// it.
class TOLVANE_API Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether this guard began the transaction (true after Commit too).
    explicit operator bool() const noexcept { return began_; }
    // "" when it began; otherwise why not.
    [[nodiscard]] const std::string& error() const noexcept { return refusal_.error; }

    RunResult Commit();

  private:
    sqlite3* db_;
    RunResult refusal_;  // why it did not begin; before began_, which fills it
    bool began_;
    bool open_;  // began, and not yet committed or rolled back
};

// Runs work(db) in a transaction of its own: a Transaction, then work; its
// Commit when work's RunResult is true, its ROLLBACK when it is false. When
// the run fails with SQLITE_BUSY (any extended code of it: SQLITE_BUSY_SNAPSHOT
// of a WAL database too), whether work's statement or the COMMIT reported it,
// everything is run again from the BEGIN, up to `attempts` runs in all
// (below 1 counts as 1). Returns work's RunResult when a run commits;
// otherwise the failure that ended the last run: work's, COMMIT's, or the
// guard's reason when it did not begin, as on a connection already in a
// transaction, where work is never called and nothing retried.
//
//   const RunResult r = tolvane::sqlite::RunInTransaction(db, [&](sqlite3* c) {
//       if (RunResult debited = tolvane::sqlite::Run(c, debit); !debited) return debited;
//       return tolvane::sqlite::Run(c, credit);
//   });
//   if (!r) ...                                  // r.error, r.code
//
// work must return the failure of any statement whose failure undoes the
// transaction (a RunResult it drops is not seen), must not end the
// transaction itself, and may run several times: what it does outside the
// database should wait until RunInTransaction returns. An exception of work
// rolls back and goes on to the caller, with no further run. No run waits
// for the one before: a lock another connection holds is waited for by
// db's busy handler (sqlite3_busy_timeout), without which a busy database
// fails every run at once. Throws only std::bad_alloc and what work throws.
TOLVANE_API RunResult RunInTransaction(sqlite3* db, const std::function<RunResult(sqlite3*)>& work,
                                       int attempts = 3);

}  // namespace tolvane::sqlite
