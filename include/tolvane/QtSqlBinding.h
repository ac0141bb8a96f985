// Runs a statement built with parameters through Qt 6 SQL: binds the values
// of a SqlStatement to a QSqlQuery of the drivers QSQLITE, QPSQL, QMYSQL and
// QMARIADB, runs it and hands its rows over as QSqlRecords.
//
//   QSqlDatabase db = QSqlDatabase::database();         // open, QSQLITE say
//   clsSELECT sel;
//   sel.AddTable("people");
//   sel.AddSelectColumn("id");
//   sel.AddConditionColumn("name", opEqual, "O'Brien");
//   const SqlStatement st = sel.BuildSELECTWithParameters(*tolvane::qt::DialectOf(db));
//   QSqlQuery query(db);
//   QString why;
//   if (tolvane::qt::Prepare(query, st, &why) && query.exec())
//       while (query.next()) ...
//   else ...                                   // query.lastError(), or why
//
// Prepare only prepares and binds; it never executes. Run does all of it in
// one call:
//
//   const RunResult r = tolvane::qt::Run(query, st, [&](const QSqlRecord& row) {
//       ids.push_back(row.value(0).toLongLong());
//   });
//   if (!r) ...                                // r.error says why
//
// Errors, the same for every binding helper: no helper throws for what a
// statement holds (only std::bad_alloc, when memory runs out). Prepare
// reports a failure with false and says why in one line through an optional
// QString* why (nullptr: not wanted), written only when it fails; Run, which
// reports on a whole statement, returns a RunResult. ToSqlValue, which
// converts a value a caller holds, throws SqlRenderError for a value it has
// no SqlValue for.
//
// In Qt's terms as well: whatever Prepare or Run refuses, the query's
// lastError() holds it, so that a program that reads only Qt's errors sees
// every refusal. A refusal of the helper's own is a QSqlError whose
// driverText(), and so text(), is the reason, with no databaseText(), of
// type StatementError (ConnectionError for a query whose database is not
// open); what the driver refuses keeps the driver's own QSqlError. QSqlQuery
// has no function that sets its error: the helper sets it on the query's
// own result (QSqlQuery::result()) with QSqlResult::setLastError, the
// function through which every driver reports its errors. A query that has
// no database at all (QSqlQuery()) keeps Qt's "Driver not loaded".
//
// Like the QtSql classes it takes, this needs a QCoreApplication (or a
// QGuiApplication or QApplication) for the driver plugins to load; no GUI.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <functional>
#include <optional>

#include "RunResult.h"
#include "SqlRender.h"
#include "TolvaneExport.h"

namespace tolvane::qt {

// The dialect to build for on the database's driver: SqlDialect::SQLite for
// QSQLITE, SqlDialect::PostgreSQL for QPSQL, SqlDialect::MySQL for QMYSQL and
// QMARIADB. None for any other driver, and for a database whose driver did
// not load (!db.isValid(), a default-constructed QSqlDatabase included).
TOLVANE_API std::optional<SqlDialect> DialectOf(const QSqlDatabase& db);

// Prepares statement.text on the query's open database (QSqlQuery::prepare)
// and binds statement.parameters[i] to the placeholder at position i, for
// every parameter, each as the value its literal means on the driver's
// engine, the way the other helpers bind it:
//
//              QSQLITE              QPSQL                QMYSQL, QMARIADB
//   Text       QString              QString              QString
//   Number     qlonglong when whole and within 64 bits signed
//     else     double, as SQLite    QString, an exact    qulonglong when whole
//              reads the literal    decimal              below 2^64, else
//              (correctly rounded,                       QString, an exact
//              infinite beyond)                          decimal
//   Date       QString yyyy-mm-dd   QDate                QDate (MYSQL_TIME)
//   DateTime   QString yyyy-mm-dd   QString yyyy-mm-dd   QDateTime (MYSQL_TIME
//              hh:mm:ss             hh:mm:ss             DATETIME) of exactly
//                                                        these fields
//   Boolean    bool (integer 1, 0)  bool (TRUE, FALSE)   bool (integer 1, 0)
//
// A Number is never a double where its literal is an exact decimal, so no
// digit of 1234.5 or 12345678901234567890.5 is rounded on PostgreSQL or
// MySQL, where a DECIMAL column compares it exactly. Texts go as QStrings,
// converted from UTF-8 character for character, and are copied: the
// SqlStatement may be destroyed or changed after the call.
//
// A DateTime is a wall-clock time, as its literal is, and stays one on
// every engine whatever time zone the program and the session are in. QPSQL
// writes a QDateTime as an instant in UTC, which the server would move into
// the session's time zone, so a DateTime goes as its text, which the server
// reads as it reads the literal: as the type of its placeholder (a
// timestamp column holds that time, a timestamptz one that local time of
// the session).
//
// What a driver reads differently from the literal, because of how it
// sends a value:
//   QPSQL    writes each value into an EXECUTE statement as a literal (quoted
//            for a QString or QDate), with the types the server gave the
//            placeholders when it prepared the text, from where they stand.
//            A Number with a fraction is therefore a quoted decimal, which a
//            numeric column reads exactly but an integer column refuses
//            ("invalid input syntax for type integer: "1234.5"") where the
//            literal 1234.5 would be rounded to 1235, and which "$1 + 1"
//            reads as an integer too; a whole Number within 64 bits fits
//            wherever its literal does, and also where a text is compared,
//            which refuses the literal 42. A text cannot hold a NUL byte.
//            PREPARE takes SELECT, INSERT, UPDATE, DELETE, MERGE and VALUES
//            only: the server refuses a CREATE TABLE here (Run runs a
//            statement without parameters as it is).
//   QSQLITE  binds a text as UTF-16, whose first character SQLite takes for
//            a byte order mark: a Text that begins with U+FEFF (dropped) or
//            U+FFFE (the rest byte-swapped) is refused; anywhere later it is
//            kept.
//   QMYSQL   converts a Number QString to the type it needs, as it does the
//            literal (an integer column rounds 1234.5 to 1235 both ways).
//            It reads no rows of a statement with RETURNING, which it takes
//            for one without a result: such a statement is refused.
//
// The placeholders are found as the driver and its engine read the text,
// outside quoted texts, quoted names and comments:
//   QSQLITE       "?" in order, or "$1", "$2", ... (a build for
//                 SqlDialect::PostgreSQL), which SQLite numbers by first
//                 appearance: "$n" must first appear in the order 1, 2, ...
//   QPSQL         "$1", "$2", ..., or "?", which Qt numbers $1, $2, ... in
//                 order before PostgreSQL reads the text, by its own simpler
//                 reading of quotes (' " `, no comments); a "?" Qt numbers
//                 where PostgreSQL then reads no placeholder (in a comment,
//                 after a quote inside a comment, right after a name) is
//                 refused when others follow it
//   QMYSQL,       "?"; "$n" is no placeholder to MySQL and is refused
//   QMARIADB
// Where the reading depends on the session (standard_conforming_strings on
// PostgreSQL; NO_BACKSLASH_ESCAPES and ANSI_QUOTES on MySQL), and only
// then, the session is asked with a query of its own on the connection.
//
// Returns true when the text is prepared and every parameter bound. Returns
// false, with the reason in *why when why is not null, when:
//   statement.text is empty  the build's reason (statement.error), or "the
//                            statement is empty (its build failed)"
//   the query has no open database, or its driver is none of the four
//                            "the query's database is not open"
//                            "the query's driver (QODBCDriver) is none of
//                            QSQLITE, QPSQL, QMYSQL and QMARIADB"
//   a text is not UTF-8      "the statement text is not valid UTF-8 (at
//                            offset 16)", "parameter 2 is a Text that is not
//                            valid UTF-8 (at offset 3)": QString would
//                            replace the bytes (offsets count from 0)
//   a NUL byte               "the statement text holds a NUL byte" (QSQLITE,
//                            QPSQL), "parameter 2 holds a NUL byte, which
//                            the QPSQL driver cannot send"
//   a byte order mark        "parameter 2 begins with U+FEFF, which SQLite
//                            takes for the byte order mark of the UTF-16
//                            text the QSQLITE driver binds" (and U+FFFE)
//   the statements           "the text holds no statement", "the text goes
//                            on after its first statement" (on QPSQL the
//                            second would run as the first is prepared; on
//                            QSQLITE anything but blanks after the ";")
//   the placeholders         "1 parameter for 2 placeholders"; or a kind
//                            Prepare does not bind by position: ":name" (Qt
//                            reads it as a named placeholder outside ' " `
//                            quotes, and [ ] but on QPSQL, comments
//                            included), "?2", "@name" and "$name" on QSQLITE,
//                            "$n" on QMYSQL and QMARIADB, "?" beside "$n",
//                            "$n" out of order on QSQLITE, a "?" Qt numbers
//                            where PostgreSQL reads none
//   RETURNING on QMYSQL      "the QMYSQL driver reads no rows of a statement
//                            with RETURNING (it takes it for one without a
//                            result), so they would be lost; leave RETURNING
//                            out"
//   a parameter's text       "parameter 3 is a Number whose text is no plain
//                            decimal", "... a Boolean whose text is neither 1
//                            nor 0", "... a Date whose text is not
//                            yyyy-mm-dd", "... a Date that is no day of the
//                            years 1 to 9999", "... a DateTime whose text is
//                            not yyyy-mm-dd hh:mm:ss", "... a DateTime whose
//                            time is no time of day", "parameter 3 has a type
//                            outside Text, Number, Date and Boolean (9)"
//   the session              QPSQL quotes a text by the
//                            standard_conforming_strings it found when the
//                            connection opened; when a Text parameter holds
//                            a backslash and the session's setting is no
//                            longer that one, the value would not read as
//                            itself (\' would end its literal), so it is
//                            refused: "standard_conforming_strings is off in
//                            this session, but the QPSQL driver found it on
//                            when the connection opened and quotes a text
//                            with a backslash accordingly; set it back or
//                            open the connection again"; and when the
//                            session cannot be asked, "cannot read the
//                            session's ...: " and the driver's message
//   the driver refuses       its message for this text, on one line (a
//                            syntax error, an unknown column)
// A refusal of Prepare's own leaves the query cleared (QSqlQuery::clear,
// keeping its forward-only and numerical precision settings), so that no
// earlier statement or value of it runs by mistake, with the refusal as its
// lastError() (see the top of this file); after the driver's refusal the
// query keeps the driver's lastError(). A text that is not UTF-8 is found as
// QStringDecoder decodes it; the offset is that of the first byte that
// starts no well-formed sequence.
TOLVANE_API bool Prepare(QSqlQuery& query, const SqlStatement& statement, QString* why = nullptr);

// The SqlValue of a value a query gives or a caller holds, for the typed
// operations (clsINSERT::AddColumnValue, AddConditionValue, ...):
//   a null QVariant (isNull(): invalid, or a driver's NULL of any type)
//                                   SqlValue::Null()
//   QString, QChar                  a text, as UTF-8
//   QByteArray                      a text of exactly its bytes
//   char                            a text of one character, as SqlValue(char)
//   short, int, long, long long and their unsigned types
//                                   a whole number, kept exactly
//   double                          a fractional number
//   float                           the fractional number of its shortest
//                                   text: 0.1f is 0.1, not 0.10000000149
//   bool                            a boolean
//   QDate                           a date
//   QDateTime                       a date-time (std::chrono::local_seconds):
//                                   its date and time of day in local time
//                                   (toLocalTime), to the second, its
//                                   milliseconds dropped; bound again, it is
//                                   the same wall-clock time on every engine
// Throws SqlRenderError naming the type for anything else: a QTime (a time
// of day on no day, which no SqlValue holds: "ToSqlValue: a QVariant of type
// QTime has no SqlValue"), a signed char or unsigned char (as often a number
// as a character, which SqlValue takes neither as); and for an invalid QDate
// or QDateTime (valid but not null) and a date beyond SqlValue's years
// (-32767 to 32767).
TOLVANE_API SqlValue ToSqlValue(const QVariant& value);

// Runs one statement: Prepare, QSqlQuery::exec, every row to onRow (when
// onRow is set, as query.record() of that row) and then QSqlQuery::finish,
// however the Run ends, also when onRow throws, whose exception goes on to
// the caller: the query stays usable, and nothing stays pending on the
// connection (no read lock on SQLite, no result on MySQL). On QPSQL a
// statement without parameters runs as it is (QSqlQuery::exec of its text,
// read as PostgreSQL reads it, Qt's reading of "?" and ":name" aside), since
// PREPARE takes no CREATE TABLE, SET or the like.
//
// The RunResult (see RunResult.h):
//   error         "" on success; else every reason of Prepare, which runs
//                 nothing, or the driver's message for this statement, on one
//                 line: of exec, or of fetching a row (query.lastError() holds
//                 each of them too). QMYSQL binds a result
//                 column by the length the server announced when it prepared
//                 the statement, before the values: a longer value computed
//                 from a parameter (SELECT ?, CONCAT(?, ...)) fails to fetch,
//                 "QMYSQL: Unable to fetch data"; a table's column comes
//                 whole.
//   changes       the rows this statement inserted, updated or deleted, as
//                 the engine's own helper counts them: on QSQLITE and QPSQL
//                 for a statement whose command is INSERT, UPDATE, DELETE,
//                 REPLACE (SQLite) or MERGE (PostgreSQL), RETURNING or not,
//                 after WITH too; on QMYSQL and QMARIADB for a statement that
//                 gives no rows. 0 for every other statement, although the
//                 drivers keep the count of an earlier statement through a
//                 CREATE TABLE (QSQLITE) and count the rows of a SELECT
//                 (QPSQL)
//   lastInsertId  the rowid of the last row this INSERT or REPLACE inserted
//                 (QSQLITE), the AUTO_INCREMENT value of this statement
//                 (QMYSQL, QMARIADB; for an INSERT of several rows the
//                 first row's; 0 for a statement that gives rows), 0 when it
//                 inserted none, and always 0 on QPSQL (whose driver's
//                 lastInsertId is the session's lastval(), from any earlier
//                 statement: read the id with INSERT ... RETURNING). On
//                 QSQLITE an INSERT ... ON CONFLICT DO UPDATE is compared
//                 with the connection's rowid before it, since SQLite keeps
//                 that one when the row is updated: such an INSERT reports 0
//                 also when the one row it inserted has the rowid the
//                 connection last inserted before it.
// Throws only std::bad_alloc, when memory runs out, and what onRow throws.
TOLVANE_API RunResult Run(QSqlQuery& query, const SqlStatement& statement,
                          const std::function<void(const QSqlRecord&)>& onRow = {});

}  // namespace tolvane::qt
