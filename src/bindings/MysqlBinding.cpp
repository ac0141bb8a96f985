#include <tolvane/MysqlBinding.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "DateText.h"
#include "Reasons.h"
#include "StatementText.h"
#include "TransactionSteps.h"
#include "WholeNumber.h"

namespace tolvane::mysql {
namespace {

// DECIMAL(65, 30) is the widest column both MySQL and MariaDB have; a decimal
// parameter beyond it would be cut down by the server, so it goes as text.
constexpr std::size_t kMaxDecimalDigits = 65;
constexpr std::size_t kMaxDecimalScale = 30;

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

enum class NumberKind { Integer, UnsignedInteger, Decimal, Text, NotPlain };

// How a Number parameter travels; only "-?digits(.digits)?" travels at all.
NumberKind ClassifyNumber(std::string_view s, long long& integer) {
    const bool negative = !s.empty() && s.front() == '-';
    const std::string_view unsignedPart = negative ? s.substr(1) : s;
    const std::size_t point = unsignedPart.find('.');
    const std::string_view whole = unsignedPart.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : unsignedPart.substr(point + 1);
    if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction)))
        return NumberKind::NotPlain;

    if (point == std::string_view::npos) {
        if (detail::ReadWholeNumber(s, integer)) return NumberKind::Integer;
        // Above the signed range: a negative text never reads as unsigned.
        unsigned long long u = 0;
        if (detail::ReadWholeNumber(s, u)) {
            integer = static_cast<long long>(u);  // bit pattern, bound as unsigned
            return NumberKind::UnsignedInteger;
        }
    }
    const std::size_t leadingZeros = std::min(whole.find_first_not_of('0'), whole.size());
    const std::size_t digits = whole.size() - leadingZeros + fraction.size();
    return digits <= kMaxDecimalDigits && fraction.size() <= kMaxDecimalScale ? NumberKind::Decimal
                                                                              : NumberKind::Text;
}

// Reads the day a Date parameter names into t; false, with what follows
// "parameter <n> " in the reason in `why`, when it names none.
bool ReadDate(std::string_view s, bool withTime, MYSQL_TIME& t, const char*& why) {
    detail::DateFields f;
    if (!detail::ReadDateText(s, withTime, f, why)) return false;
    std::memset(&t, 0, sizeof t);
    t.year = static_cast<unsigned>(f.year);
    t.month = f.month;
    t.day = f.day;
    t.hour = f.hour;
    t.minute = f.minute;
    t.second = f.second;
    t.time_type = withTime ? MYSQL_TIMESTAMP_DATETIME : MYSQL_TIMESTAMP_DATE;
    return true;
}

// The character sets in which no multi-byte character ends in the byte 0x5C:
// single-byte sets, UTF-8 (whose continuation bytes are 0x80 to 0xBF), and
// the EUC sets (ujis, eucjpms, euckr, gb2312), whose trailing bytes are 0xA1
// and above, or for euckr 0x41 to 0x5A, 0x61 to 0x7A and 0x81 and above.
constexpr std::string_view kLiteralCharsets[] = {
    "utf8mb4",  "utf8mb3", "utf8",    "latin1",  "latin2", "latin5", "latin7",   "ascii", "binary",
    "cp1250",   "cp1251",  "cp1256",  "cp1257",  "cp850",  "cp852",  "cp866",    "dec8",  "greek",
    "hebrew",   "hp8",     "keybcs2", "koi8r",   "koi8u",  "macce",  "macroman", "swe7",  "tis620",
    "armscii8", "geostd8", "ujis",    "eucjpms", "euckr",  "gb2312",
};

// The sets where a lead byte takes a following 0x5C into its character.
constexpr std::string_view kBackslashTrailCharsets[] = {"gbk", "big5", "sjis", "cp932", "gb18030"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Contains(const auto& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Whether a sql_mode value, a comma-separated list of names, holds the name.
bool HasMode(std::string_view modes, std::string_view mode) {
    while (!modes.empty()) {
        const std::size_t comma = std::min(modes.find(','), modes.size());
        if (Lower(modes.substr(0, comma)) == Lower(mode)) return true;
        modes.remove_prefix(std::min(comma + 1, modes.size()));
    }
    return false;
}

// The session's character_set_client and sql_mode; false with the reason.
bool ReadSession(MYSQL* conn, std::string& charset, std::string& sqlMode, std::string& why) {
    static constexpr std::string_view kQuery =
        "SELECT @@session.character_set_client, @@session.sql_mode";
    why = "cannot read the session's character set and sql_mode: ";
    if (mysql_real_query(conn, kQuery.data(), static_cast<unsigned long>(kQuery.size())) != 0) {
        why += mysql_error(conn);
        return false;
    }
    MYSQL_RES* res = mysql_store_result(conn);
    if (res == nullptr) {
        why += mysql_error(conn);
        return false;
    }
    MYSQL_ROW row = mysql_num_fields(res) == 2 ? mysql_fetch_row(res) : nullptr;
    const unsigned long* lengths = row ? mysql_fetch_lengths(res) : nullptr;
    const bool read = lengths != nullptr && row[0] != nullptr && row[1] != nullptr;
    if (read) {
        charset = Lower(std::string_view(row[0], lengths[0]));
        sqlMode.assign(row[1], lengths[1]);
    } else {
        why += "the server gave no values";
    }
    mysql_free_result(res);
    return read;
}

constexpr const char* kPending =
    "a result is still pending on the connection; read or free it first";

// One result column of a Run, bound by its type: an integer as a 64-bit
// integer, FLOAT and DOUBLE as themselves (a FLOAT read as a double would
// write 0.10000000149011612 for 0.1), everything else as its bytes.
struct Column {
    enum class As { Integer, Float, Double, Bytes };
    As as = As::Bytes;
    bool isUnsigned = false;
    long long integer = 0;
    float single = 0;
    double real = 0;
    std::vector<char> bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
    char number[32] = {};  // the text of a number; 24 bytes hold any double's
};

// Where a column of the given field is bound from.
void BindColumn(const MYSQL_FIELD& field, Column& column, MYSQL_BIND& bind) {
    std::memset(&bind, 0, sizeof bind);
    bind.is_null = &column.isNull;
    bind.length = &column.length;
    bind.error = &column.truncated;
    switch (field.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            column.as = Column::As::Integer;
            column.isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &column.integer;
            bind.is_unsigned = static_cast<my_bool>(column.isUnsigned ? 1 : 0);
            break;
        case MYSQL_TYPE_FLOAT:
            column.as = Column::As::Float;
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &column.single;
            break;
        case MYSQL_TYPE_DOUBLE:
            column.as = Column::As::Double;
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &column.real;
            break;
        default:
            // Most values fit; a longer one is fetched again at its length.
            column.as = Column::As::Bytes;
            column.bytes.resize(64);
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = column.bytes.data();
            bind.buffer_length = static_cast<unsigned long>(column.bytes.size());
            break;
    }
}

// The value a column holds for the row just fetched.
template <class Number>
std::string_view WriteNumber(Column& column, Number n) {
    const auto [end, ec] = std::to_chars(column.number, column.number + sizeof column.number, n);
    return ec == std::errc()
               ? std::string_view(column.number, static_cast<std::size_t>(end - column.number))
               : std::string_view();
}

RowValue ValueOf(Column& column) {
    RowValue v;
    if (column.isNull) return v;
    switch (column.as) {
        case Column::As::Integer:
            if (column.isUnsigned) {
                const auto u = static_cast<unsigned long long>(column.integer);
                v.text = WriteNumber(column, u);
                if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                    v.kind = RowValue::Kind::Text;
                    break;
                }
            } else {
                v.text = WriteNumber(column, column.integer);
            }
            v.kind = RowValue::Kind::Integer;
            v.integer = column.integer;
            break;
        case Column::As::Float:
            v.kind = RowValue::Kind::Real;
            v.real = column.single;
            v.text = WriteNumber(column, column.single);
            break;
        case Column::As::Double:
            v.kind = RowValue::Kind::Real;
            v.real = column.real;
            v.text = WriteNumber(column, column.real);
            break;
        case Column::As::Bytes:
            v.kind = RowValue::Kind::Text;
            v.text = std::string_view(column.bytes.data(), column.length);
            break;
    }
    return v;
}

struct FreeResult {
    void operator()(MYSQL_RES* res) const { mysql_free_result(res); }
};

// A failure of the statement into the RunResult: the message, error number
// and SQLSTATE of the server or the client library.
void Failed(MYSQL_STMT* stmt, RunResult& result) {
    result.error = mysql_stmt_error(stmt);
    result.code = static_cast<int>(mysql_stmt_errno(stmt));
    result.sqlState = mysql_stmt_sqlstate(stmt);
}

// Stores the rows of the statement's current result on the client and, with
// onRow, hands each over. False with the reason when a row cannot be read.
bool ReadRows(MYSQL_STMT* stmt, const std::function<void(const Row&)>& onRow, RunResult& result) {
    const auto fail = [&]() {
        Failed(stmt, result);
        return false;
    };
    if (!onRow) {
        // Stored all the same: an error the server sends after some rows
        // (a subquery of more than one row) fails the statement.
        if (mysql_stmt_store_result(stmt) != 0) return fail();
        mysql_stmt_free_result(stmt);
        return true;
    }
    const std::unique_ptr<MYSQL_RES, FreeResult> meta(mysql_stmt_result_metadata(stmt));
    if (meta == nullptr) return fail();
    const unsigned fields = mysql_num_fields(meta.get());
    const MYSQL_FIELD* field = mysql_fetch_fields(meta.get());
    std::vector<Column> columns(fields);
    std::vector<MYSQL_BIND> binds(fields);
    for (unsigned c = 0; c < fields; ++c)
        BindColumn(field[c], columns[c], binds[c]);
    if (mysql_stmt_bind_result(stmt, binds.data()) != 0 || mysql_stmt_store_result(stmt) != 0)
        return fail();
    std::vector<RowValue> values(fields);
    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA) break;
        if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return fail();
        bool grown = false;
        for (unsigned c = 0; c < fields; ++c) {
            Column& column = columns[c];
            if (column.as == Column::As::Bytes && !column.isNull &&
                column.length > column.bytes.size()) {
                // Longer than the buffer: read again whole, into a buffer
                // that fits it and the next rows' values of its size.
                column.bytes.resize(column.length);
                MYSQL_BIND whole{};
                unsigned long length = 0;
                whole.buffer_type = MYSQL_TYPE_STRING;
                whole.buffer = column.bytes.data();
                whole.buffer_length = column.length;
                whole.length = &length;
                if (mysql_stmt_fetch_column(stmt, &whole, c, 0) != 0) return fail();
                binds[c].buffer = column.bytes.data();
                binds[c].buffer_length = static_cast<unsigned long>(column.bytes.size());
                grown = true;
            }
            values[c] = ValueOf(column);
        }
        onRow(Row(values));
        if (grown && mysql_stmt_bind_result(stmt, binds.data()) != 0) return fail();
    }
    mysql_stmt_free_result(stmt);
    return true;
}

// Closes the statement of a Run however the Run ends. Closing reads what is
// left of its results first, rows a CALL has not handed over yet included,
// so the connection takes the next statement.
struct CloseStatement {
    MYSQL_STMT* stmt;
    ~CloseStatement() { mysql_stmt_close(stmt); }
};

}  // namespace

std::string CheckLiterals(MYSQL* conn, SqlDialect dialect) {
    switch (dialect) {
        case SqlDialect::MySQL:
        case SqlDialect::Standard:
            break;
        case SqlDialect::SQLite:
            return "SqlDialect::SQLite is written for SQLite, not MySQL or MariaDB (single "
                   "backslashes, DELETE FROM t AS a); use parameters";
        case SqlDialect::PostgreSQL:
            return "SqlDialect::PostgreSQL is written for PostgreSQL, not MySQL or MariaDB "
                   "(E'...' strings, DELETE FROM t AS a); use parameters";
        default:
            return "the dialect (" + std::to_string(static_cast<int>(dialect)) +
                   ") is none of SqlDialect's; use parameters";
    }
    if (conn == nullptr) return "no connection to check (conn is null)";
    // A query sent now would be refused, and the client library would drop
    // the result it waits to hand over.
    if (conn->status != MYSQL_STATUS_READY || mysql_more_results(conn)) return kPending;
    std::string charset, sqlMode, why;
    if (!ReadSession(conn, charset, sqlMode, why)) return why;

    const bool standardStrings = HasMode(sqlMode, "NO_BACKSLASH_ESCAPES");
    if (dialect == SqlDialect::MySQL && standardStrings)
        return "the session's sql_mode has NO_BACKSLASH_ESCAPES, where SqlDialect::MySQL literals "
               "keep every backslash doubled and a NUL as the two characters \\0; use parameters";
    if (dialect == SqlDialect::Standard && !standardStrings)
        return "the session's sql_mode lacks NO_BACKSLASH_ESCAPES, where a backslash in a "
               "SqlDialect::Standard literal escapes what follows and can end the literal "
               "early; use parameters";
    if (Contains(kBackslashTrailCharsets, charset))
        return "the session reads statements in " + charset +
               ", where a multi-byte character can end in the byte 0x5C (a backslash); use "
               "parameters";
    if (!Contains(kLiteralCharsets, charset))
        return "the session reads statements in " + charset +
               ", not a character set known to have no multi-byte character ending in the byte "
               "0x5C (a backslash); use parameters";
    return "";
}

Binding::Binding(const SqlStatement& statement) : Binding(statement.parameters) {
    if (!statement.text.empty() || !error_.empty()) return;
    error_ =
        statement.error.empty() ? "the statement is empty (its build failed)" : statement.error;
    parameters_.clear();
    buffers_.clear();
    lengths_.clear();
    binds_.clear();
}

Binding::Binding(std::vector<SqlParameter> parameters)
    : parameters_(std::move(parameters)),
      buffers_(parameters_.size()),
      lengths_(parameters_.size()),
      binds_(parameters_.size()) {
    for (std::size_t i = 0; i < parameters_.size() && error_.empty(); ++i) {
        std::string& text = parameters_[i].text;
        MYSQL_BIND& b = binds_[i];
        std::memset(&b, 0, sizeof b);
        Buffer& buffer = buffers_[i];
        const auto bindText = [&](enum_field_types type) {
            b.buffer_type = type;
            b.buffer = text.data();
            b.buffer_length = lengths_[i] = static_cast<unsigned long>(text.size());
            b.length = &lengths_[i];
        };
        // What follows "parameter <i + 1> " in the reason it cannot be bound.
        std::string why;
        switch (parameters_[i].type) {
            case SqlParameter::Type::Text:
                bindText(MYSQL_TYPE_STRING);
                break;
            case SqlParameter::Type::Number:
                switch (ClassifyNumber(text, buffer.integer)) {
                    case NumberKind::UnsignedInteger:
                        b.is_unsigned = 1;
                        [[fallthrough]];
                    case NumberKind::Integer:
                        b.buffer_type = MYSQL_TYPE_LONGLONG;
                        b.buffer = &buffer.integer;
                        break;
                    case NumberKind::Decimal:
                        bindText(MYSQL_TYPE_NEWDECIMAL);
                        break;
                    case NumberKind::Text:
                        bindText(MYSQL_TYPE_STRING);
                        break;
                    case NumberKind::NotPlain:
                        why = "is a Number whose text is no plain decimal";
                        break;
                }
                break;
            case SqlParameter::Type::Date:
            case SqlParameter::Type::DateTime: {
                const bool withTime = parameters_[i].type == SqlParameter::Type::DateTime;
                const char* dateWhy = nullptr;
                if (!ReadDate(text, withTime, buffer.date, dateWhy)) {
                    why = dateWhy;
                    break;
                }
                b.buffer_type = withTime ? MYSQL_TYPE_DATETIME : MYSQL_TYPE_DATE;
                b.buffer = &buffer.date;
                break;
            }
            case SqlParameter::Type::Boolean:
                if (text != "1" && text != "0") {
                    why = "is a Boolean whose text is neither 1 nor 0";
                    break;
                }
                buffer.tiny = text == "1" ? 1 : 0;
                b.buffer_type = MYSQL_TYPE_TINY;
                b.buffer = &buffer.tiny;
                break;
            default:
                why = detail::TypeOutsideTheFour(parameters_[i].type);
                break;
        }
        if (!why.empty()) error_ = "parameter " + std::to_string(i + 1) + " " + why;
    }
    if (!error_.empty()) {
        // Nothing half filled is left to bind, by BindTo or by hand.
        binds_.clear();
        lengths_.clear();
        buffers_.clear();
    }
}

bool Binding::BindTo(MYSQL_STMT* stmt, std::string* error) {
    if (stmt == nullptr)
        return detail::Fail(error, false, "no statement to bind to (stmt is null)");
    if (!ok()) return detail::Fail(error, false, error_);
    const unsigned long placeholders = mysql_stmt_param_count(stmt);
    if (placeholders != binds_.size())
        return detail::Fail(error, false, detail::CountMismatch(binds_.size(), placeholders));
    if (mysql_stmt_bind_param(stmt, binds()) != 0)
        return detail::Fail(error, false, mysql_stmt_error(stmt));
    return true;
}

RunResult Run(MYSQL* conn, const SqlStatement& statement,
              const std::function<void(const Row&)>& onRow) {
    RunResult result;
    Binding binding(statement);
    if (!binding.ok()) {
        result.error = binding.error();
        return result;
    }
    if (conn == nullptr) {
        result.error = "no connection (conn is null)";
        return result;
    }
    if (conn->status != MYSQL_STATUS_READY || mysql_more_results(conn)) {
        result.error = kPending;
        return result;
    }
    MYSQL_STMT* const stmt = mysql_stmt_init(conn);
    if (stmt == nullptr) {
        result.error = mysql_error(conn);
        result.code = static_cast<int>(mysql_errno(conn));
        result.sqlState = mysql_sqlstate(conn);
        return result;
    }
    const CloseStatement close{stmt};
    const std::string& text = statement.text;
    const auto shape = [&]() {
        const bool noBackslashEscapes =
            (conn->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
        return detail::ReadStatements(text, detail::MysqlLexis(noBackslashEscapes)).count;
    };
    using Count = detail::StatementShape::Count;
    if (mysql_stmt_prepare(stmt, text.data(), static_cast<unsigned long>(text.size())) != 0) {
        const Count count = shape();
        if (count == Count::More)
            result.error = "the text goes on after its first statement";
        else if (count == Count::None)
            result.error = "the text holds no statement";
        else
            Failed(stmt, result);
        return result;
    }
    if (shape() == Count::None) {
        result.error = "the text holds no statement";
        return result;
    }
    if (!binding.BindTo(stmt, &result.error)) {
        // The client library's refusal has a number; the count's has none.
        if (mysql_stmt_errno(stmt) != 0) Failed(stmt, result);
        return result;
    }
    if (mysql_stmt_execute(stmt) != 0) {
        Failed(stmt, result);
        return result;
    }
    // The counts of the statement's own result; a CALL's later ones are
    // the rows it gives and its status.
    long long changes = 0;
    long long lastInsertId = 0;
    if (mysql_stmt_field_count(stmt) == 0) {
        changes = static_cast<long long>(mysql_stmt_affected_rows(stmt));
        lastInsertId = static_cast<long long>(mysql_stmt_insert_id(stmt));
    }
    for (;;) {
        if (mysql_stmt_field_count(stmt) > 0 && !ReadRows(stmt, onRow, result)) return result;
        if (!mysql_stmt_more_results(stmt)) break;
        const int next = mysql_stmt_next_result(stmt);
        if (next > 0) {
            Failed(stmt, result);
            return result;
        }
        if (next < 0) break;
    }
    result.changes = changes;
    result.lastInsertId = lastInsertId;
    return result;
}

// ---- Transactions -----------------------------------------------------------

namespace {

// ER_LOCK_DEADLOCK, which a Galera cluster gives a transaction that lost to
// another node's at certification too, and ER_LOCK_WAIT_TIMEOUT.
constexpr int kDeadlock = 1213;
constexpr int kLockWaitTimeout = 1205;

struct MysqlSteps {
    using Connection = MYSQL*;
    static constexpr const char* kNoConnection = "no connection (conn is null)";
    static constexpr int kRefusalCode = 0;

    // As the server reported it with the last statement's status: BEGIN
    // sets it, and so does the first statement of a session without
    // autocommit.
    static bool InTransaction(const MYSQL* conn) {
        return (conn->server_status & SERVER_STATUS_IN_TRANS) != 0;
    }
    static RunResult Begin(MYSQL* conn) { return mysql::Run(conn, {"BEGIN", {}}); }
    static RunResult Commit(MYSQL* conn) { return mysql::Run(conn, {"COMMIT", {}}); }
    // Sent whatever the status says: after a failed statement the status is
    // the one before it, and a ROLLBACK outside a transaction does nothing.
    // Not while a result is pending, which the client library would refuse.
    static void Rollback(MYSQL* conn) noexcept {
        if (conn->status == MYSQL_STATUS_READY && !mysql_more_results(conn))
            mysql_real_query(conn, "ROLLBACK", 8);
    }
    static bool Retryable(const RunResult& r) {
        return r.code == kDeadlock || r.code == kLockWaitTimeout;
    }
};
using Steps = detail::TransactionSteps<MysqlSteps>;

}  // namespace

Transaction::Transaction(MYSQL* conn)
    : conn_(conn), began_(Steps::Begin(conn, refusal_)), open_(began_) {}

Transaction::~Transaction() {
    if (open_) MysqlSteps::Rollback(conn_);
}

RunResult Transaction::Commit() {
    return Steps::Commit(conn_, began_, open_, refusal_);
}

RunResult RunInTransaction(MYSQL* conn, const std::function<RunResult(MYSQL*)>& work,
                           int attempts) {
    return Steps::Runs<Transaction>(conn, work, attempts);
}

}  // namespace tolvane::mysql
