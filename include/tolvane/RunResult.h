// What running one statement gives back, the same for every binding helper:
// the Row each result row is handed over as, and the RunResult of the whole
// statement. Header-only, and free of any client library, so that every
// helper (tolvane::sqlite::Run, tolvane::postgresql::Run, tolvane::mysql::Run)
// and a caller's own code share the same two types.
//
//   const RunResult r = tolvane::sqlite::Run(db, st, [&](const Row& row) {
//       names.emplace_back(row.Text(0));          // copy: the view ends with the call
//       total += row.Real(1);
//   });
//   if (!r) ...                                   // r.error says why
//   else if (r.changes == 0) ...
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tolvane {

// One value of a result row as a helper hands it over: NULL, or the engine's
// text of the value, and, where the engine gives the value typed, that value
// as well (SQLite's INTEGER and REAL, MySQL's integer and floating-point
// columns, PostgreSQL's booleans as 1 and 0).
struct RowValue {
    enum class Kind : std::uint8_t { Null, Text, Integer, Real };
    Kind kind = Kind::Null;
    std::string_view text = {};  // empty for Null
    long long integer = 0;       // Kind::Integer
    double real = 0;             // Kind::Real
};

// One row of a result, as Run hands it to the caller's function. It views
// the engine's own buffers: it and every std::string_view it gives are valid
// only during that call; copy what must stay.
//
// Columns are counted from 0. An index of size() or more is no column: each
// accessor below throws std::out_of_range for it ("no column 3 in a row of
// 3 columns (counted from 0)"), so that a column the statement does not give
// is never read as a NULL.
//
//   IsNull(i)  whether the value is NULL
//   Text(i)    the engine's text of the value, every byte (NUL bytes too, a
//              blob's bytes as they are); empty for NULL. A number is the
//              text the engine writes for it (SQLite's 15 significant digits
//              of a REAL, PostgreSQL's and MariaDB's text of a column), but a
//              MySQL FLOAT or DOUBLE, which the server sends as binary, is
//              the shortest text that reads back as the same value
//              (std::to_chars), "0.1" for 0.1. A PostgreSQL boolean is "t"
//              or "f".
//   Int(i)     the value as a 64-bit integer when it is a whole number within
//              that range: an integer the engine gives as one, a PostgreSQL
//              boolean (1 or 0), a real without a fraction (3.0), or a text
//              that is an optional "-", decimal digits and, optionally, a
//              point followed by zeros only ("42", "-7", "3.00", what a
//              NUMERIC(9,2) or DECIMAL(9,2) column gives for 3). Else 0:
//              NULL, an empty text, a fraction ("2.5"), an exponent ("1e3"),
//              a blank or a "+" anywhere, a number beyond 64 bits (an
//              unsigned BIGINT above 9223372036854775807 included), and any
//              text that is no number ("abc", "12abc", "t").
//   Real(i)    the value as a double: a real the engine gives as one, to the
//              last bit; an integer as the nearest double; a PostgreSQL
//              boolean as 1 or 0; a text that std::from_chars reads whole in
//              its general format ("2.5", "-1e-3", "42", "1.0e+300", ".5",
//              "NaN", "Infinity", "-inf"), correctly rounded, infinite
//              beyond the doubles and zero below them, with its sign. Else 0:
//              NULL, an empty text, a blank or a "+" anywhere, hexadecimal
//              ("0x10"), and any text that is no number ("abc", "12abc").
// Neither depends on the locale. A caller who must tell a 0 from a value
// that is no number reads IsNull(i) and Text(i).
class Row {
  public:
    explicit Row(std::span<const RowValue> values) noexcept : values_(values) {}

    [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }
    [[nodiscard]] bool IsNull(std::size_t i) const { return At(i).kind == RowValue::Kind::Null; }
    [[nodiscard]] std::string_view Text(std::size_t i) const { return At(i).text; }

    [[nodiscard]] long long Int(std::size_t i) const {
        const RowValue& v = At(i);
        switch (v.kind) {
            case RowValue::Kind::Null:
                return 0;
            case RowValue::Kind::Integer:
                return v.integer;
            case RowValue::Kind::Real:
                // -2^63 and 2^63 are exact doubles; a whole real in between
                // converts without loss.
                if (v.real >= -9223372036854775808.0 && v.real < 9223372036854775808.0 &&
                    std::trunc(v.real) == v.real)
                    return static_cast<long long>(v.real);
                return 0;
            case RowValue::Kind::Text:
                return WholeNumber(v.text);
        }
        return 0;
    }

    [[nodiscard]] double Real(std::size_t i) const {
        const RowValue& v = At(i);
        switch (v.kind) {
            case RowValue::Kind::Null:
                return 0;
            case RowValue::Kind::Integer:
                return static_cast<double>(v.integer);
            case RowValue::Kind::Real:
                return v.real;
            case RowValue::Kind::Text:
                return Number(v.text);
        }
        return 0;
    }

  private:
    [[nodiscard]] const RowValue& At(std::size_t i) const {
        if (i >= values_.size())
            throw std::out_of_range("no column " + std::to_string(i) + " in a row of " +
                                    std::to_string(values_.size()) +
                                    (values_.size() == 1 ? " column" : " columns") +
                                    " (counted from 0)");
        return values_[i];
    }

    static bool Digits(std::string_view s, char only = 0) noexcept {
        if (s.empty()) return false;
        for (const char c : s)
            if (c < '0' || c > '9' || (only != 0 && c != only)) return false;
        return true;
    }

    // "-?digits(.0+)?" within 64 bits; 0 for any other text.
    static long long WholeNumber(std::string_view s) noexcept {
        const std::size_t point = s.find('.');
        if (point != std::string_view::npos) {
            if (!Digits(s.substr(point + 1), '0')) return 0;
            s = s.substr(0, point);
        }
        const bool negative = !s.empty() && s.front() == '-';
        if (!Digits(negative ? s.substr(1) : s)) return 0;
        long long n = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        return ec == std::errc() && ptr == s.data() + s.size() ? n : 0;
    }

    // What std::from_chars reads of the whole text, general format; 0 for a
    // text it does not read whole.
    static double Number(std::string_view s) noexcept {
        // from_chars takes no "+", and no blank: neither reads.
        double x = 0;
        const char* const end = s.data() + s.size();
        const auto [ptr, ec] = std::from_chars(s.data(), end, x, std::chars_format::general);
        if (ptr != end || s.empty()) return 0;
        if (ec == std::errc()) return x;
        if (ec != std::errc::result_out_of_range) return 0;
        // Out of range: beyond the doubles when the leading digit stands at
        // 10^0 or above, below them otherwise. Only a decimal reads out of
        // range, never "inf" or "nan".
        const bool negative = s.front() == '-';
        return negative ? -BeyondOrBelow(s.substr(1)) : BeyondOrBelow(s);
    }

    // Infinity when the decimal (digits, point, exponent) is at least 1 in
    // magnitude, else 0.
    static double BeyondOrBelow(std::string_view s) noexcept {
        const std::size_t e = s.find_first_of("eE");
        const std::string_view mantissa = s.substr(0, e);
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos) return 0.0;
        // The power of ten of the leading digit, before the exponent.
        long long power = first < point ? static_cast<long long>(point - first) - 1
                                        : -static_cast<long long>(first - point);
        if (e != std::string_view::npos) {
            std::string_view exponent = s.substr(e + 1);
            const bool down = !exponent.empty() && exponent.front() == '-';
            if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
                exponent.remove_prefix(1);
            long long n = 0;
            const std::from_chars_result read =
                std::from_chars(exponent.data(), exponent.data() + exponent.size(), n);
            // An exponent this large decides alone; below it, power and n
            // added stay far from overflow, the text being shorter than 2^61.
            if (read.ec == std::errc::result_out_of_range ||
                n > (std::numeric_limits<long long>::max() >> 2))
                return down ? 0.0 : std::numeric_limits<double>::infinity();
            power += down ? -n : n;
        }
        return power >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }

    std::span<const RowValue> values_;
};

// The outcome of one Run.
//
//   error         empty on success. Else one line: the build's reason
//                 (SqlStatement::error) for a failed build; the helper's own
//                 reason for a statement it refuses before anything runs
//                 (a count of parameters that differs from the placeholders,
//                 more than one statement in the text, none); otherwise the
//                 engine's message for this statement, never one that an
//                 earlier statement left on the connection.
//   changes       the rows this statement inserted, updated or deleted, as
//                 the engine counts them; 0 for one that changes none (a
//                 SELECT, a CREATE TABLE, an UPDATE that matches nothing) and
//                 for a failed one. Each helper's header says what its
//                 engine counts.
//   lastInsertId  the id of the row this statement inserted, where the engine
//                 keeps one (SQLite's rowid, MySQL's AUTO_INCREMENT value);
//                 0 when this statement inserted none, when it failed, and
//                 always on PostgreSQL, which has none (read it with
//                 INSERT ... RETURNING id). Never a value an earlier
//                 statement left on the connection.
//   code          the engine's number for the failure, for a program that
//                 must tell one failure from another (a conflict to retry, a
//                 duplicate key): on SQLite the extended result code
//                 (SQLITE_BUSY 5, SQLITE_CONSTRAINT_PRIMARYKEY 1555;
//                 code & 0xff is the primary code), also of what the helper
//                 refuses itself, which it names by result codes as Prepare
//                 does (SQLITE_MISUSE for a text of two statements); on MySQL
//                 the server's or the client library's error number
//                 (mysql_stmt_errno: 1213 for a deadlock), 0 for what the
//                 helper refuses itself; always 0 on PostgreSQL, which
//                 numbers no error (see sqlState).
//   sqlState      the five characters of the SQLSTATE the server gave for
//                 the failure: PostgreSQL's ("40001" for a serialization
//                 failure, "23505" for a duplicate key) and MySQL's
//                 (mysql_stmt_sqlstate: "40001" for a deadlock, "HY000" for
//                 many others); empty on SQLite, which has none, for what a
//                 helper refuses itself, and when libpq gives none (no
//                 connection).
// code and sqlState are 0 and empty on success. tolvane::qt leaves both so
// always: Qt's drivers report no code of their own. Converts to true on
// success.
//
// [[nodiscard]]: a RunResult dropped unread is a failure nobody sees.
struct [[nodiscard]] RunResult {
    std::string error;
    long long changes = 0;
    long long lastInsertId = 0;
    int code = 0;
    std::string sqlState = {};

    explicit operator bool() const noexcept { return error.empty(); }
};

}  // namespace tolvane
