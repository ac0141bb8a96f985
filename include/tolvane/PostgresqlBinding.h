// Runs a statement built with parameters on PostgreSQL through libpq: the
// arrays that PQexecParams, PQprepare, PQexecPrepared and PQsendQueryParams
// take for a SqlStatement, one call that sends it (ExecParams), one that
// runs it and reads its rows (Run), a StatementCache whose Run keeps
// each statement prepared on the server for the next build of its text, and
// a Transaction guard and RunInTransaction, which runs a piece of work in a
// transaction block again after a serialization failure or a deadlock.
//
//   clsSELECT sel;
//   sel.AddTable("people");
//   sel.AddSelectColumn("id");
//   sel.AddConditionColumn("name", opEqual, "O'Brien");
//   const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
//   // st.text == "SELECT id FROM people  WHERE name = $1", one Text parameter
//   std::string why;
//   PGresult* res = tolvane::postgresql::ExecParams(conn, st, &why);
//   if (res == nullptr) ...                      // not sent: see why
//   else if (PQresultStatus(res) == PGRES_TUPLES_OK) ...
//   PQclear(res);
//
// Every value is sent in text format, as the text the parameter holds, with
// the type its literal has in BuildX(SqlDialect::PostgreSQL), so that both
// ways of building a statement mean the same to the server:
//   Text     0 (unspecified), as a quoted literal 'it''s' is: the server
//            takes the type from where the value stands, so it fits a text
//            column, and "42" an integer column too
//   Date     0 (unspecified), as the literal '2024-03-01': read as a date by
//            a date column, stored as the text 2024-03-01 by a text column
//   Number   int4 (23) for a whole number of 32 bits, int8 (20) for one of
//            64 bits, else numeric (1700): the types PostgreSQL gives the
//            literals 42, 3000000000 and 1234.5. An integer column takes
//            each of them (1234.5 is rounded to 1235, out of range is an
//            error) and keeps its index usable; a numeric column keeps the
//            exact decimal.
//   Boolean  bool (16), as TRUE and FALSE are: a boolean column takes it, an
//            integer column refuses it as it refuses TRUE.
// A stated type that does not fit where the value stands is an error of the
// server ("column "b" is of type integer but expression is of type boolean"),
// never a silent conversion.
//
// A text parameter cannot carry a NUL byte: libpq sends each value up to its
// first NUL. A parameter with one is refused here, before anything is sent,
// rather than cut.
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

#include <libpq-fe.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RunResult.h"
#include "SqlRender.h"
#include "TolvaneExport.h"

namespace tolvane::postgresql {

// The type OIDs the parameters are sent with (pg_type.oid; fixed by
// PostgreSQL for these built-in types).
inline constexpr Oid kUnspecifiedOid = 0;
inline constexpr Oid kBoolOid = 16;
inline constexpr Oid kInt8Oid = 20;
inline constexpr Oid kInt4Oid = 23;
inline constexpr Oid kTimestampOid = 1114;
inline constexpr Oid kNumericOid = 1700;

// The type OID a parameter is sent with (see the top of this file):
//   Number "42", "-2147483648"              -> kInt4Oid
//   Number "2147483648", "9223372036854775807" -> kInt8Oid
//   Number "9223372036854775808", "1234.5"   -> kNumericOid
//   Text, Date                               -> kUnspecifiedOid
//   Boolean                                  -> kBoolOid
//   DateTime                                 -> kTimestampOid
TOLVANE_API Oid ParameterType(const SqlParameter& parameter) noexcept;

// The parameter arrays of one statement, in placeholder order: element i
// belongs to $(i + 1). values() points into the statement's own texts, so
// the statement must outlive this object and stay unchanged while it is
// used; a temporary statement is refused at compile time.
//
//   const Parameters p(st);
//   if (!p.ok()) ...                                            // p.error()
//   PQexecParams(conn, st.text.c_str(), p.count(), p.types(), p.values(),
//                p.lengths(), p.formats(), 0);
//   PQprepare(conn, "q", st.text.c_str(), p.count(), p.types());
//   PQexecPrepared(conn, "q", p.count(), p.values(), p.lengths(), p.formats(), 0);
//
// With no parameters count() is 0 and every array pointer is null, which
// libpq takes for "none".
class TOLVANE_API Parameters {
  public:
    explicit Parameters(const SqlStatement& statement);
    Parameters(const SqlStatement&&) = delete;

    // "" when every parameter can be sent; otherwise why not, naming the
    // first parameter that cannot:
    //   "parameter $2 holds a NUL byte, which a text parameter cannot carry"
    //   "65536 parameters; a statement takes at most 65535"
    // The arrays are filled either way, for inspection; do not send them
    // when this is not empty.
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    [[nodiscard]] bool ok() const noexcept { return error_.empty(); }

    [[nodiscard]] int count() const noexcept { return static_cast<int>(types_.size()); }
    [[nodiscard]] const Oid* types() const noexcept {
        return types_.empty() ? nullptr : types_.data();
    }
    [[nodiscard]] const char* const* values() const noexcept {
        return values_.empty() ? nullptr : values_.data();
    }
    // Byte lengths of the values; libpq reads them only for binary format,
    // so they are given for inspection.
    [[nodiscard]] const int* lengths() const noexcept {
        return lengths_.empty() ? nullptr : lengths_.data();
    }
    // All 0: text format.
    [[nodiscard]] const int* formats() const noexcept {
        return formats_.empty() ? nullptr : formats_.data();
    }

  private:
    std::vector<Oid> types_;
    std::vector<const char*> values_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    std::string error_;
};

// Runs statement.text with its parameters through PQexecParams, which
// takes exactly one SQL statement: a text of two ("SELECT 1; SELECT 2", as a
// raw custom condition can make) is an error of the server. resultFormat is
// PQexecParams's: 0 for text results, 1 for binary.
//
// Returns the PGresult, which the caller checks with PQresultStatus and
// frees with PQclear; a statement the server refuses is a result with
// status PGRES_FATAL_ERROR and its message in PQresultErrorMessage.
// Returns null, with the reason in *error when error is not null, when
// nothing was sent:
//   statement.error, the reason of a failed build (an empty text), or
//   "the statement is empty (its build failed)" when it has none
//   "the statement text holds a NUL byte"        (from a raw piece; libpq
//                                                 would send the text up to it)
//   the error() of Parameters                    (a NUL byte, too many)
//   "no connection"                              (conn is null)
//   PQerrorMessage(conn), on one line            (no connection to the server,
//                                                 out of memory)
TOLVANE_API PGresult* ExecParams(PGconn* conn, const SqlStatement& statement,
                                 std::string* error = nullptr, int resultFormat = 0);

// Runs one statement through ExecParams, in text format, and hands every row
// of its result to onRow (when onRow is set; the Row is valid during that
// call only, see RunResult.h). The result is freed however the Run ends,
// also when onRow throws, whose exception goes on to the caller; nothing is
// left pending on the connection.
//
// Before anything is sent, the text is read as PostgreSQL reads it (quoted
// texts, E'...' strings, quoted names, dollar quotes, -- and nested /* */
// comments, and a backslash as standard_conforming_strings says, as the
// server last reported it), and refused, with nothing run:
//   the reasons of ExecParams for a failed build and a NUL byte
//   "the text holds no statement"       blanks, comments and ";" only
//   "the text goes on after its first statement"
//                                        a statement after the first one's
//                                        ";" ("SELECT 1; SELECT 2"); blanks,
//                                        comments and more ";" may follow it
//   "1 parameter for 2 placeholders"    parameters that are not as many as
//                                        the highest $n of the text
// PQexecParams takes one statement only, so a text this reading took for
// one but the server does not is refused by the server as well.
//
// The RunResult (see RunResult.h):
//   error         "" on success; else a reason above, one of ExecParams when
//                 nothing could be sent, or the server's message for this
//                 statement: its primary message, and its detail in
//                 parentheses when it has one ("duplicate key value violates
//                 unique constraint "t_pkey" (Key (id)=(1) already exists.)"),
//                 on one line. COPY FROM STDIN and COPY TO STDOUT, which
//                 would leave the connection in the middle of a copy, are
//                 ended and reported as "the statement copies data to or from
//                 the client (COPY ... STDIN or STDOUT), which Run does not
//                 do"
//   changes       the count of the command tag for INSERT, UPDATE, DELETE and
//                 MERGE ("UPDATE 3": 3, RETURNING or not); 0 for every other
//                 statement, although libpq counts the rows of a SELECT as
//                 well
//   lastInsertId  always 0: PostgreSQL has no id of an inserted row; read it
//                 with INSERT ... RETURNING id
// The values of a row are the server's texts; a boolean column ("t" or "f")
// is an integer, 1 or 0, for Int and Real.
// Throws only std::bad_alloc, when memory runs out, and what onRow throws.
TOLVANE_API RunResult Run(PGconn* conn, const SqlStatement& statement,
                          const std::function<void(const Row&)>& onRow = {});

// Whether the literals that BuildX(dialect) writes read as intended on the
// session of conn as it stands: "" when they do; otherwise one line saying
// why, and to use parameters instead (BuildXWithParameters and ExecParams),
// which no client encoding or setting changes.
//
// The session is read as the server last reported it (PQparameterStatus of
// client_encoding, standard_conforming_strings and DateStyle), so a SET sent
// as a statement counts once its result has been read; nothing is sent.
//
//   dialect      fine when the client encoding is of the list and
//   PostgreSQL   always: a text with a backslash is an E'...' string, which
//                reads the same whether standard_conforming_strings is on
//                or off
//   Standard     standard_conforming_strings is on, and DateStyle reads
//                mm/dd/yyyy (its order is MDY, the default), as Standard
//                writes a date
//   SQLite, MySQL  never: other engines' literals. A boolean column refuses
//                their 1 and 0, and MySQL's doubled backslash stays two
//                backslashes under standard_conforming_strings on
//
// The list holds the client encodings in which every byte below 0x80 is a
// character of its own, so that the server reads each apostrophe and
// backslash the build writes as that character:
//   UTF8 SQL_ASCII EUC_CN EUC_JP EUC_JIS_2004 EUC_KR EUC_TW MULE_INTERNAL
//   LATIN1 ... LATIN10 ISO_8859_5 ISO_8859_6 ISO_8859_7 ISO_8859_8 WIN866
//   WIN874 WIN1250 ... WIN1258 KOI8R KOI8U
// Any other is refused: SJIS, SHIFT_JIS_2004, BIG5, GBK, UHC, GB18030 and
// JOHAB, whose multi-byte characters can hold a byte below 0x80, and any
// name the list does not know. In SJIS the bytes 0x95 0x5C are one
// character: of the two backslashes the build writes for the text's 0x5C,
// the first goes into that character and the second escapes what follows,
// an apostrophe or a letter. backslash_quote changes no verdict, as neither
// dialect writes \' itself; in a refused encoding its default
// (safe_encoding) makes such an escaped apostrophe an error, but \n still
// reads as a line break.
//
//   PostgreSQL, UTF8 or LATIN1, standard_conforming_strings off      -> ""
//   Standard, UTF8, standard_conforming_strings on, DateStyle ISO, MDY -> ""
//   Standard, standard_conforming_strings off
//     -> "standard_conforming_strings is off, where a backslash in a
//         SqlDialect::Standard literal escapes what follows and can end the
//         literal early; build for SqlDialect::PostgreSQL or use parameters"
//   Standard, DateStyle SQL, DMY
//     -> "DateStyle is SQL, DMY, where a SqlDialect::Standard date such as
//         '03/01/2024' does not read as month, day, year; build for
//         SqlDialect::PostgreSQL or use parameters"
//   PostgreSQL or Standard, SJIS
//     -> "the client encoding is SJIS, where a multi-byte character can hold
//         a byte below 0x80 and so take in a backslash or an apostrophe of a
//         literal; set client_encoding to UTF8 or use parameters"
//   SQLite, MySQL (whatever conn is)
//     -> "SqlDialect::SQLite literals are SQLite's: ...", "SqlDialect::MySQL
//         literals are MySQL's: ...", each ending "; build for
//         SqlDialect::PostgreSQL or use parameters"
//   conn null            -> "no connection to check (conn is null)"
//   conn not CONNECTION_OK
//                        -> "the connection is not open: " and PQerrorMessage
//                           on one line
//   a setting the server did not report (before 8.1 it reports no
//   standard_conforming_strings)
//                        -> "the server reported no <name>; use parameters"
//   (each reason is one line; broken here to fit)
//
// Only what the literals quote is judged, texts and dates. Two things
// Standard writes fail loudly in every session instead: UPDATE t SET t.s =
// ..., whose qualified SET column PostgreSQL refuses, and the booleans 1 and
// 0, which a boolean column refuses. Never throws but std::bad_alloc.
TOLVANE_API std::string CheckLiterals(const PGconn* conn, SqlDialect dialect);

// Runs statements as Run does, keeping each one prepared on the server
// (PQprepare, then PQexecPrepared) for the next Run of the same text: a
// program that builds its statements anew each time (BuildXWithParameters of
// the same shape gives the same text) has the server parse and plan each
// text once.
//
//   tolvane::postgresql::StatementCache cache(conn, 32);   // at most 32 kept
//   const RunResult r = cache.Run(upd.BuildUPDATEWithParameters(SqlDialect::PostgreSQL));
//
// Keyed by the text and the types its parameters are sent with
// (ParameterType): the server fixes the types of a prepared statement's
// parameters, and the same text with the Number 42 (int4), 3000000000 (int8)
// or 1.5 (numeric) compares as three statements would, so each is kept
// apart, as Run sends each. The key holds standard_conforming_strings as
// well, as the server last reported it, which decides how Run reads the text
// before anything is sent: a Run that finds its statement kept under the same
// setting does not read the text again. At most capacity() statements are
// kept; a new one beyond that evicts the one used longest ago. A capacity of
// 0 keeps none, and Run is then postgresql::Run.
//
// Run takes what postgresql::Run takes but the connection, which the cache
// holds, and gives the same RunResult: the same refusals with nothing sent
// (a failed build with its reason, a NUL byte, the counts of parameters and
// placeholders, a text of two statements or of none, which are never
// cached), the server's message of this statement, never an older one, and
// its changes. Only a text that the server prepared is kept; a statement that
// fails when it runs (a duplicate key) stays kept.
//
// A kept statement that the server can no longer run as prepared is
// prepared again and run once more, when nothing is lost by that:
//   - "cached plan must not change result type" (SQLSTATE 0A000), after an
//     ALTER TABLE changed the columns of a SELECT *;
//   - "prepared statement ... does not exist" (26000), after DEALLOCATE ALL,
//     DISCARD ALL or a PQreset of the connection.
// The server refuses these before it runs anything, so outside a transaction
// block the second attempt is the statement's only run. Inside one the
// refusal has aborted the block: the RunResult is the server's message, and
// the statement is prepared again by the first Run after the block.
//
// Names: every server-side statement is named tolvane_<cache>_<n>, <cache>
// numbering the caches of the process and <n> the statements of a cache, so
// that two caches on one connection never share a name, and no name is used
// twice by a cache. Should a name be taken already (a statement the program
// prepared itself under it), the next is used. Names beginning with tolvane_
// are best left to the caches.
//
// Evicted statements, and every statement at Clear and destruction, are
// deallocated on the server at once when the session allows it: DEALLOCATE,
// which fails inside a transaction block when the name is missing and would
// abort the block, is sent only outside one (with a libpq that has
// PQclosePrepared, which does not fail, at any time but in the middle of a
// command). The rest wait for the next Run that finds the session so, or for
// Clear. What is still not deallocated when the cache is destroyed stays
// prepared until the session ends.
//
// Thread-compatible, as the PGconn it wraps: one thread at a time may call a
// cache, and only while no other thread uses the connection. Caches on
// different connections are independent, and may be created in different
// threads at once.
//
// The cache must be destroyed before PQfinish of its connection, as its
// destructor deallocates on it.
//
// Out of memory: what the cache keeps of a statement (its text, its types,
// its name, an entry of its index) is allocated before anything is sent to
// the server; when that throws std::bad_alloc, nothing was prepared and the
// cache is as it was. libpq's own lack of memory is an error of the
// RunResult, as in Run. Throws only std::bad_alloc and what onRow throws.
class TOLVANE_API StatementCache {
  public:
    static constexpr std::size_t kDefaultCapacity = 64;

    // A cache of statements of conn, which must stay open while the cache
    // lives. A null conn makes every Run fail with "no connection".
    explicit StatementCache(PGconn* conn, std::size_t capacity = kDefaultCapacity);
    ~StatementCache();
    // A moved-from cache holds nothing, and runs nothing: every Run fails as
    // with a null conn.
    StatementCache(StatementCache&& other) noexcept;
    StatementCache& operator=(StatementCache&& other) noexcept;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    RunResult Run(const SqlStatement& statement, const std::function<void(const Row&)>& onRow = {});

    // Forgets every statement kept and deallocates them on the server, at
    // once or, inside a transaction block, later (see above).
    void Clear() noexcept;

    [[nodiscard]] PGconn* connection() const noexcept;
    [[nodiscard]] std::size_t capacity() const noexcept;
    // The statements kept now, never more than capacity().
    [[nodiscard]] std::size_t size() const noexcept;
    // Runs that found their statement prepared, and Runs that prepared it (a
    // prepare the server refused included); refusals before anything is
    // sent count as neither. A statement prepared again after the server
    // dropped it counts as the hit that found it.
    [[nodiscard]] std::uint64_t hits() const noexcept;
    [[nodiscard]] std::uint64_t misses() const noexcept;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A transaction block of conn, begun by the guard and rolled back unless
// committed:
//
//   {
//       tolvane::postgresql::Transaction t(conn);    // BEGIN
//       if (!t) ...                                  // not begun: t.error()
//       if (!tolvane::postgresql::Run(conn, debit)) return;  // ROLLBACK, here
//       if (!tolvane::postgresql::Run(conn, credit)) return;
//       const RunResult r = t.Commit();              // COMMIT
//       if (!r) ...                                  // nothing kept: r.error
//   }
//
// The constructor runs BEGIN when conn is outside a transaction block
// (PQtransactionStatus). It begins nothing, and then converts to false with
// the reason in error(), when
//   conn is null          "no connection"
//   conn is already in a block (PQTRANS_INTRANS, or PQTRANS_INERROR after a
//   failed statement), begun by another guard or by a BEGIN of the
//   caller's, which stays as it is, where a BEGIN would only warn:
//                         "the connection is already in a transaction, which
//                         this guard leaves alone"
//   BEGIN fails           its message (postgresql::Run): no connection to
//                         the server, a command still in progress
//
// Commit() runs COMMIT and ends the guard's block, whatever COMMIT gives; a
// COMMIT that fails (a serialization failure of SERIALIZABLE, 40001; a
// deferred constraint) ends the block on the server as well. Its RunResult
// is COMMIT's, with the SQLSTATE in sqlState, or a refusal with nothing
// committed:
//   a guard that did not begin          the reason of error(); the
//                                       SQLSTATE of BEGIN when BEGIN failed
//   Commit called before                "the transaction has already ended:
//                                       Commit was called"
//   a statement of the block failed and the block is aborted, which COMMIT
//   would end as a ROLLBACK with no error: rolled back, and
//                                       "a statement of the transaction
//                                       failed, which aborted it; it is
//                                       rolled back and nothing was
//                                       committed"
//   the block ended without the guard (a COMMIT or ROLLBACK the caller ran)
//                                       "the transaction was ended by a
//                                       statement run in it (...); nothing
//                                       was committed"
//
// The destructor of a guard that began and was not committed runs ROLLBACK,
// when the block is still open, also when it ends because an exception
// passes; it never throws. Not copyable, not movable: a guard of its scope.
// The connection must outlive it.
class TOLVANE_API Transaction {
  public:
    explicit Transaction(PGconn* conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether this guard began the block (true after Commit too).
    explicit operator bool() const noexcept { return began_; }
    // "" when it began; otherwise why not.
    [[nodiscard]] const std::string& error() const noexcept { return refusal_.error; }

    RunResult Commit();

  private:
    PGconn* conn_;
    RunResult refusal_;  // why it did not begin; before began_, which fills it
    bool began_;
    bool open_;  // began, and not yet committed or rolled back
};

// Runs work(conn) in a transaction block of its own: a Transaction, then
// work; its Commit when work's RunResult is true, its ROLLBACK when it is
// false. When the run fails with a conflict that a new run can cure, a
// serialization failure (SQLSTATE 40001) or a deadlock (40P01), whether
// work's statement or the COMMIT reported it, everything is run again from
// the BEGIN, up to `attempts` runs in all (below 1 counts as 1). Returns
// work's RunResult when a run commits; otherwise the failure that ended the
// last run: work's, COMMIT's, or the guard's reason when it did not begin,
// as on a connection already in a block, where work is never called and
// nothing retried.
//
//   const RunResult r = tolvane::postgresql::RunInTransaction(conn, [&](PGconn* c) {
//       RunResult set = tolvane::postgresql::Run(c, {"SET TRANSACTION ISOLATION LEVEL "
//                                                    "SERIALIZABLE", {}});
//       if (!set) return set;
//       ...
//   });
//   if (!r) ...                                  // r.error, r.sqlState
//
// The block has the session's isolation level; work's first statement may
// set another (SET TRANSACTION ISOLATION LEVEL SERIALIZABLE), for every run.
// work must return the failure of any statement whose failure undoes the
// block (one it drops leaves the block aborted, which Commit refuses), must
// not end the block itself, and may run several times: what it does outside
// the database should wait until RunInTransaction returns. An exception of
// work rolls back and goes on to the caller, with no further run. No run
// waits for the one before. Throws only std::bad_alloc and what work throws.
TOLVANE_API RunResult RunInTransaction(PGconn* conn, const std::function<RunResult(PGconn*)>& work,
                                       int attempts = 3);

}  // namespace tolvane::postgresql
