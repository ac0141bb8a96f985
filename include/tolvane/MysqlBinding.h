// Runs a statement built with parameters on MySQL or MariaDB: the MYSQL_BIND
// array that mysql_stmt_bind_param of the client library (libmariadb) takes
// for the values of a SqlStatement.
//
//   const SqlStatement st = sel.BuildSELECTWithParameters(SqlDialect::MySQL);
//   MYSQL_STMT* stmt = mysql_stmt_init(conn);
//   tolvane::mysql::Binding binding(st);
//   if (mysql_stmt_prepare(stmt, st.text.data(), st.text.size()) != 0 ||
//       !binding.BindTo(stmt) || mysql_stmt_execute(stmt) != 0)
//       ...  // mysql_stmt_error(stmt)
//   mysql_stmt_close(stmt);
//
// The helper only binds; it never prepares, executes or closes a statement.
// mysql_stmt_prepare takes one statement only, so a text that holds two is
// refused there.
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
#pragma once

#include <mysql.h>

#include <cstddef>
#include <vector>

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
    // gives them. Throws std::invalid_argument when a parameter's text does
    // not fit its type, which never happens for what a builder gives under
    // SqlDialect::MySQL: a Number that is no plain decimal ("-12.5", "7"),
    // a Date that is no valid yyyy-mm-dd with a year of 1 to 9999, a Boolean
    // other than "1" and "0".
    explicit Binding(std::vector<SqlParameter> parameters);
    explicit Binding(const SqlStatement& statement) : Binding(statement.parameters) {}

    Binding(Binding&&) noexcept = default;
    Binding& operator=(Binding&&) noexcept = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding() = default;

    // The array for mysql_stmt_bind_param, one entry per parameter, in order;
    // nullptr when there are none.
    MYSQL_BIND* binds() noexcept { return binds_.empty() ? nullptr : binds_.data(); }
    std::size_t size() const noexcept { return binds_.size(); }

    // mysql_stmt_bind_param(stmt, binds()) on a prepared statement with as
    // many placeholders as there are parameters. False when the counts differ
    // (then nothing is bound) or when the client library refuses the bind
    // (mysql_stmt_error(stmt) says why).
    [[nodiscard]] bool BindTo(MYSQL_STMT* stmt);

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
};

}  // namespace tolvane::mysql
