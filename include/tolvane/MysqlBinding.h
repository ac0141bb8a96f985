// Runs a statement built with parameters on MySQL or MariaDB: the MYSQL_BIND
// array that mysql_stmt_bind_param of the client library (libmariadb) takes
// for the values of a SqlStatement, one call that runs a statement and
// reads its rows (Run), and a Transaction guard and RunInTransaction, which
// runs a piece of work in a transaction again after a deadlock or a lock
// wait timeout.
//
//   const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::MySQL);
//   MYSQL_STMT* stmt = mysql_stmt_init(conn);
//   tolvane::mysql::Binding binding(st);
//   std::string why;
//   if (mysql_stmt_prepare(stmt, st.text.data(), st.text.size()) != 0)
//       ...                                      // mysql_stmt_error(stmt)
//   else if (!binding.BindTo(stmt, &why))
//       ...                                      // not bound: see why
//   else if (mysql_stmt_execute(stmt) != 0)
//       ...                                      // mysql_stmt_error(stmt)
//   mysql_stmt_close(stmt);
//
// Binding only binds; it never prepares, executes or closes a statement.
// mysql_stmt_prepare takes one statement only, so a text that holds two is
// refused there. Run does all of it in one call, and reads the rows.
//
// Each parameter is bound by its type:
//   Text     MYSQL_TYPE_STRING: every byte with its length, NUL bytes
//            included; the server reads it in the connection's character set
//   Number   whole and within 64 bits: MYSQL_TYPE_LONGLONG (is_unsigned for
//            values above 9223372036854775807), so "-42" is the integer -42;
//            else, with at most 65 digits of which at most 30 after the
//            point (what a DECIMAL column holds on MySQL and MariaDB alike):
//            MYSQL_TYPE_NEWDECIMAL with the text, an exact decimal;
//            else MYSQL_TYPE_STRING with the text, which the server converts
//            to the type it needs. Never a double.
//   Date     MYSQL_TYPE_DATE with a MYSQL_TIME of that day (time of day 0),
//            so the server sees a date wherever it goes, not a text
//   Boolean  MYSQL_TYPE_TINY, 1 or 0
// No parameter is bound as a null; a statement built by Tolvane has none.
//
// Errors, the same for every binding helper: no helper throws for what a
// statement holds (only std::bad_alloc, when memory runs out). Each reports a
// failure the way its client library does: tolvane::sqlite with a result
// code, tolvane::postgresql with a null PGresult, tolvane::mysql with false
// from Binding::BindTo. Each says why in one line of text through an
// optional std::string* error (nullptr: not wanted), written only when the
// call fails. CheckLiterals, which only reports, returns its one line instead;
// Run, which reports on a whole statement, its RunResult.
#pragma once

#include <mysql.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "RunResult.h"
#include "SqlRender.h"
#include "TolvaneExport.h"

namespace tolvane::mysql {

// Owns copies of a statement's parameters, the buffers their values are
// bound from, and the MYSQL_BIND array pointing into them.
//
// Lifetime: the client library reads the buffers when the statement is
// executed, not when it is bound, so the Binding must outlive every
// mysql_stmt_execute of a statement it was bound to (or the statement must
// be bound anew first). Moving a Binding keeps its buffers where they
// are, so a bound statement stays valid across a move; destroying it or
// assigning over it ends the binding. Not copyable.
class TOLVANE_API Binding {
  public:
    // Takes the parameters in placeholder order, as a build with parameters
    // gives them. A parameter that cannot be bound is refused, which never
    // happens for what a builder gives under SqlDialect::MySQL: a Number
    // that is no plain decimal (as "-12.5" and "7" are), a Date that is no
    // valid yyyy-mm-dd with a year of 1 to 9999, a Boolean other than "1"
    // and "0", a type outside the four. Then ok() is false, error() names the
    // first such parameter and why, nothing is there to bind (size() is 0,
    // binds() null) and BindTo returns false.
    explicit Binding(std::vector<SqlParameter> parameters);
    // A statement whose build failed (an empty text) is refused the same
    // way, error() being its reason (statement.error), or "the statement is
    // empty (its build failed)" when it has none.
    explicit Binding(const SqlStatement& statement);

    Binding(Binding&&) noexcept = default;
    Binding& operator=(Binding&&) noexcept = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding() = default;

    // "" when every parameter can be bound; otherwise why not, naming the
    // first parameter that cannot:
    //   "parameter 2 is a Boolean whose text is neither 1 nor 0"
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    [[nodiscard]] bool ok() const noexcept { return error_.empty(); }

    // The array for mysql_stmt_bind_param, one entry per parameter, in order;
    // nullptr when there are none, or when !ok().
    MYSQL_BIND* binds() noexcept { return binds_.empty() ? nullptr : binds_.data(); }
    [[nodiscard]] std::size_t size() const noexcept { return binds_.size(); }

    // mysql_stmt_bind_param(stmt, binds()) on a prepared statement with as
    // many placeholders as there are parameters. Returns false, binding
    // nothing, with the reason in *error when error is not null, when
    //   stmt is null                "no statement to bind to (stmt is null)"
    //   !ok()                       error()
    //   the counts differ           "3 parameters for 2 placeholders"
    //   the client library refuses  mysql_stmt_error(stmt)
    [[nodiscard]] bool BindTo(MYSQL_STMT* stmt, std::string* error = nullptr);

  private:
    // The value a parameter is bound from, when it is not its text.
    union Buffer {
        long long integer;
        signed char tiny;
        MYSQL_TIME date;
    };

    std::vector<SqlParameter> parameters_;  // texts and decimals are bound from here
    std::vector<Buffer> buffers_;
    std::vector<unsigned long> lengths_;
    std::vector<MYSQL_BIND> binds_;
    std::string error_;
};

// Whether the literals that BuildX(dialect) writes read as intended on the
// session of conn as it stands: "" when they do; otherwise one line saying
// why, and to use parameters instead (BuildXWithParameters and Binding),
// which no character set or sql_mode changes.
//
// The session is read itself, with one query (SELECT
// @@session.character_set_client, @@session.sql_mode), so a SET NAMES or a
// SET sql_mode sent as a statement counts as much as mysql_set_character_set.
// A later change of either is not seen: ask again after it.
//
//   dialect      fine when the session's sql_mode   and it reads statements in
//   MySQL        lacks NO_BACKSLASH_ESCAPES         a character set of the list
//   Standard     has NO_BACKSLASH_ESCAPES           a character set of the list
//   SQLite, PostgreSQL   never: they are written for those engines (a single
//                        backslash in SQLite's texts, PostgreSQL's E'...'
//                        strings, and DELETE FROM t AS a, which MariaDB
//                        refuses)
//
// The list holds the character sets in which no multi-byte character ends in
// the byte 0x5C, a backslash, so that the server reads every backslash and
// apostrophe the build writes as that character:
//   utf8mb4 utf8mb3 utf8 latin1 latin2 latin5 latin7 ascii binary cp1250
//   cp1251 cp1256 cp1257 cp850 cp852 cp866 dec8 greek hebrew hp8 keybcs2
//   koi8r koi8u macce macroman swe7 tis620 armscii8 geostd8 ujis eucjpms
//   euckr gb2312
// Any other is refused: gbk, big5, sjis, cp932 and gb18030, where a lead byte
// followed by 0x5C is one character, so that the escape the build wrote for
// a backslash escapes the quote after it instead; and any set the list does
// not know. Standard is held to the same list.
//
// Only quoted texts are judged. Two things Standard writes fail on MariaDB in
// every session: a date as '03/01/2024', which it reads as no date (a DATE
// column refuses it, a comparison with one matches nothing), and
// DELETE FROM t a, the form of a DELETE with an alias, which it refuses.
//
// Also refused, with the reason:
//   conn is null         "no connection to check (conn is null)"
//   a result is pending  "a result is still pending on the connection; read
//                        or free it first", without a query, so that the
//                        result can still be read
//   the query fails      "cannot read the session's character set and
//                        sql_mode: " and mysql_error(conn), for instance when
//                        conn never connected or the server is gone
// The query is a statement of the session: what mysql_affected_rows,
// mysql_insert_id, mysql_warning_count and mysql_info report afterwards is
// about it, not about the statement before. Never throws but std::bad_alloc.
TOLVANE_API std::string CheckLiterals(MYSQL* conn, SqlDialect dialect);

// Runs one statement as a prepared statement, whether it has parameters or
// not: mysql_stmt_prepare, Binding::BindTo, mysql_stmt_execute, and every row
// of every result it gives (a CALL can give several) to onRow, when onRow is
// set (the Row is valid during that call only, see RunResult.h). The
// statement is closed however the Run ends, also when onRow throws, whose
// exception goes on to the caller; its results are read to the end first,
// so that nothing is left pending on the connection. The rows of a result
// are stored on the client (mysql_stmt_store_result) before the first is
// handed over, as libpq and PQexecParams do.
//
// A prepared statement is one statement whatever the connection's flags:
// with CLIENT_MULTI_STATEMENTS, a text of two still cannot run both. When
// the server refuses to prepare a text, the text is read as MySQL reads it
// (quoted texts and names, #, -- and /* */ comments, a backslash as the
// session's NO_BACKSLASH_ESCAPES says), to give a reason of its own:
//   "the text goes on after its first statement"
//                                  a statement after the first one's ";"
//                                  ("SELECT 1; SELECT 2")
//   "the text holds no statement"  blanks, comments and ";" only (refused
//                                  too when the server prepares it, as it
//                                  does a text of comments, since nothing
//                                  would run)
// Also refused, with nothing run:
//   the reasons of Binding for a failed build and a parameter that cannot
//   be bound, and of BindTo ("1 parameter for 2 placeholders", counted by
//   the server)
//   "no connection (conn is null)"
//   "a result is still pending on the connection; read or free it first"
//
// The RunResult (see RunResult.h):
//   error         "" on success; else a reason above, or the server's or
//                 the client library's message for this statement
//                 (mysql_stmt_error)
//   changes       mysql_stmt_affected_rows of a statement that gives no
//                 rows: as the connection counts them (with
//                 CLIENT_FOUND_ROWS an UPDATE counts the rows it matched);
//                 0 for a statement that gives rows, SELECT and also
//                 DELETE ... RETURNING, for which the server reports no count
//   lastInsertId  mysql_stmt_insert_id of a statement that gives no rows:
//                 the AUTO_INCREMENT value this statement set (for an INSERT
//                 of several rows, the first row's); 0 when it set none, and
//                 for a statement that gives rows
// The values of a row: an integer column (TINYINT to BIGINT, YEAR) as Int,
// its decimal as the text; an unsigned BIGINT above 9223372036854775807 as
// its decimal text alone; FLOAT and DOUBLE as Real, with the shortest text
// that reads back as the same value; every other column as the text the
// client library gives (DECIMAL "1234.50", DATE "2024-03-01", every byte of
// a text or a blob).
// Throws only std::bad_alloc, when memory runs out, and what onRow throws.
TOLVANE_API RunResult Run(MYSQL* conn, const SqlStatement& statement,
                          const std::function<void(const Row&)>& onRow = {});

// A transaction of conn, begun by the guard and rolled back unless
// committed:
//
//   {
//       tolvane::mysql::Transaction t(conn);         // BEGIN
//       if (!t) ...                                  // not begun: t.error()
//       if (!tolvane::mysql::Run(conn, debit)) return;   // ROLLBACK, here
//       if (!tolvane::mysql::Run(conn, credit)) return;
//       const RunResult r = t.Commit();              // COMMIT
//       if (!r) ...                                  // nothing kept: r.error
//   }
//
// The constructor runs BEGIN when conn is outside a transaction, as the
// server's status of the last statement says (SERVER_STATUS_IN_TRANS). It
// begins nothing, and then converts to false with the reason in error(),
// when
//   conn is null          "no connection (conn is null)"
//   conn is already in a transaction, begun by another guard, by a BEGIN of
//   the caller's, or by a statement of a session without autocommit, which
//   stays as it is, where a BEGIN would commit it:
//                         "the connection is already in a transaction, which
//                         this guard leaves alone"
//   BEGIN fails           its message (mysql::Run): a result still pending,
//                         the server gone
//
// Commit() runs COMMIT and ends the guard's transaction, whatever COMMIT
// gives. Its RunResult is COMMIT's, with the error number in code (1213 on
// a Galera cluster, when another node's transaction changed the same rows
// first), or a refusal with nothing run:
//   a guard that did not begin          the reason of error(); the code of
//                                       BEGIN when BEGIN failed
//   Commit called before                "the transaction has already ended:
//                                       Commit was called"
//   the transaction ended without the guard, as the server's status says
//   (a COMMIT or ROLLBACK the caller ran, a statement that commits on its
//   own: CREATE TABLE and the other DDL)
//                                       "the transaction was ended by a
//                                       statement run in it (...); nothing
//                                       was committed"
// A deadlock (1213) rolls the whole transaction back on the server, which
// the status of a failed statement does not show: a caller who drops that
// failure and commits has not committed what ran before it.
//
// The destructor of a guard that began and was not committed runs ROLLBACK,
// also when it ends because an exception passes; it never throws. It cannot
// while a result of the caller's is pending on conn (the client library
// refuses every statement then): the transaction then stays open until the
// session ends it. Not copyable, not movable: a guard of its scope. The
// connection must outlive it.
class TOLVANE_API Transaction {
  public:
    explicit Transaction(MYSQL* conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether this guard began the transaction (true after Commit too).
    explicit operator bool() const noexcept { return began_; }
    // "" when it began; otherwise why not.
    [[nodiscard]] const std::string& error() const noexcept { return refusal_.error; }

    RunResult Commit();

  private:
    MYSQL* conn_;
    RunResult refusal_;  // why it did not begin; before began_, which fills it
    bool began_;
    bool open_;  // began, and not yet committed or rolled back
};

// Runs work(conn) in a transaction of its own: a Transaction, then work;
// its Commit when work's RunResult is true, its ROLLBACK when it is false.
// When the run fails with a conflict that a new run can cure, a deadlock
// (1213, also a COMMIT that lost to another node of a Galera cluster) or a
// lock wait timeout (1205), whether work's statement or the COMMIT reported
// it, everything is run again from the BEGIN, up to `attempts` runs in all
// (below 1 counts as 1). Returns work's RunResult when a run commits;
// otherwise the failure that ended the last run: work's, COMMIT's, or the
// guard's reason when it did not begin, as on a connection already in a
// transaction, where work is never called and nothing retried.
//
//   const RunResult r = tolvane::mysql::RunInTransaction(conn, [&](MYSQL* c) {
//       if (RunResult debited = tolvane::mysql::Run(c, debit); !debited) return debited;
//       return tolvane::mysql::Run(c, credit);
//   });
//   if (!r) ...                                  // r.error, r.code
//
// work must return the failure of any statement whose failure undoes the
// transaction (a RunResult it drops is not seen), must not end the
// transaction itself, and may run several times: what it does outside the
// database should wait until RunInTransaction returns. An exception of work
// rolls back and goes on to the caller, with no further run. No run waits
// for the one before; a lock wait timeout has waited innodb_lock_wait_timeout
// already. Throws only std::bad_alloc and what work throws.
TOLVANE_API RunResult RunInTransaction(MYSQL* conn, const std::function<RunResult(MYSQL*)>& work,
                                       int attempts = 3);

}  // namespace tolvane::mysql
