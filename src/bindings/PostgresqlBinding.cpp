#include <tolvane/PostgresqlBinding.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Reasons.h"
#include "StatementText.h"
#include "WholeNumber.h"

namespace tolvane::postgresql {
namespace {

// The protocol counts parameters in 16 bits.
constexpr std::size_t kMaxParameters = 65535;

// A message of libpq on one line: without its closing newline, and with a
// newline inside it (a connection's message may hold several) as "; ".
std::string OneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at))
        message.replace(at, 1, "; ");
    return message;
}

// The client encodings, as the server names them (pg_encoding_to_char), in
// which every byte below 0x80 is a character of its own: the single-byte
// encodings, UTF-8 (whose later bytes are 0x80 to 0xBF), the EUC encodings
// and MULE_INTERNAL (whose multi-byte characters are made of bytes of 0x80
// and above only). The server turns the statement into its own encoding
// before it reads it, so a lead byte of the client encoding that took the
// next byte into its character would take a backslash or an apostrophe with
// it; in these that cannot happen.
constexpr std::string_view kLiteralEncodings[] = {
    "UTF8",          "SQL_ASCII", "EUC_CN",  "EUC_JP",  "EUC_JIS_2004", "EUC_KR",     "EUC_TW",
    "MULE_INTERNAL", "LATIN1",    "LATIN2",  "LATIN3",  "LATIN4",       "LATIN5",     "LATIN6",
    "LATIN7",        "LATIN8",    "LATIN9",  "LATIN10", "ISO_8859_5",   "ISO_8859_6", "ISO_8859_7",
    "ISO_8859_8",    "WIN866",    "WIN874",  "WIN1250", "WIN1251",      "WIN1252",    "WIN1253",
    "WIN1254",       "WIN1255",   "WIN1256", "WIN1257", "WIN1258",      "KOI8R",      "KOI8U",
};

bool IsLiteralEncoding(std::string_view encoding) {
    return std::find(std::begin(kLiteralEncodings), std::end(kLiteralEncodings), encoding) !=
           std::end(kLiteralEncodings);
}

// Whether a DateStyle value ("ISO, MDY", "SQL, DMY") reads month first.
bool ReadsMonthFirst(std::string_view dateStyle) {
    while (!dateStyle.empty()) {
        const std::size_t comma = std::min(dateStyle.find(','), dateStyle.size());
        std::string_view part = dateStyle.substr(0, comma);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (part == "MDY") return true;
        dateStyle.remove_prefix(std::min(comma + 1, dateStyle.size()));
    }
    return false;
}

// The server's message of a failed result on one line: its primary message,
// with the detail in parentheses; libpq's whole message when the result has
// no primary one (an error libpq made itself).
std::string ServerMessage(const PGresult* res) {
    const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (primary == nullptr || *primary == '\0') {
        std::string message = OneLine(PQresultErrorMessage(res));
        return message.empty() ? std::string("the server reported ") +
                                     PQresStatus(PQresultStatus(res)) + " without a message"
                               : message;
    }
    std::string message = primary;
    const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
    if (detail != nullptr && *detail != '\0') message += std::string(" (") + detail + ")";
    return OneLine(std::move(message));
}

// The rows a command changed, from its tag: "INSERT 0 2", "UPDATE 3",
// "DELETE 1", "MERGE 4". Every other tag changed none, though PQcmdTuples
// counts the rows of "SELECT 5" and "FETCH 5" too.
long long ChangedRows(PGresult* res) {
    const std::string_view tag = PQcmdStatus(res);
    if (!tag.starts_with("INSERT ") && !tag.starts_with("UPDATE ") && !tag.starts_with("DELETE ") &&
        !tag.starts_with("MERGE "))
        return 0;
    const std::string_view count = PQcmdTuples(res);
    long long n = 0;
    std::from_chars(count.data(), count.data() + count.size(), n);
    return n;
}

// Ends a COPY that PQexecParams started, whichever way it goes, and reads
// every result after it, so that the connection takes the next statement.
void EndCopy(PGconn* conn, ExecStatusType status) {
    if (status == PGRES_COPY_OUT) {
        char* data = nullptr;
        while (PQgetCopyData(conn, &data, 0) > 0) {
            PQfreemem(data);
            data = nullptr;
        }
    } else {
        PQputCopyEnd(conn, "Run sends no COPY data");
    }
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
}

// Frees the result of a Run however the Run ends.
struct ClearResult {
    PGresult* res;
    ~ClearResult() { PQclear(res); }
};

}  // namespace

std::string CheckLiterals(const PGconn* conn, SqlDialect dialect) {
    switch (dialect) {
        case SqlDialect::PostgreSQL:
        case SqlDialect::Standard:
            break;
        case SqlDialect::SQLite:
            return "SqlDialect::SQLite literals are SQLite's: a boolean column refuses their 1 "
                   "and 0; build for SqlDialect::PostgreSQL or use parameters";
        case SqlDialect::MySQL:
            return "SqlDialect::MySQL literals are MySQL's: their doubled backslash stays two "
                   "backslashes under standard_conforming_strings on, and a boolean column "
                   "refuses their 1 and 0; build for SqlDialect::PostgreSQL or use parameters";
        default:
            return "the dialect (" + std::to_string(static_cast<int>(dialect)) +
                   ") is none of SqlDialect's; use parameters";
    }
    if (conn == nullptr) return "no connection to check (conn is null)";
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = OneLine(PQerrorMessage(conn));
        return "the connection is not open" + (message.empty() ? "" : ": " + message);
    }
    const auto setting = [&](const char* name) -> const char* {
        return PQparameterStatus(conn, name);
    };
    const auto unreported = [](const char* name) {
        return std::string("the server reported no ") + name + "; use parameters";
    };

    const char* encoding = setting("client_encoding");
    if (encoding == nullptr) return unreported("client_encoding");
    if (!IsLiteralEncoding(encoding))
        return std::string("the client encoding is ") + encoding +
               ", where a multi-byte character can hold a byte below 0x80 and so take in a "
               "backslash or an apostrophe of a literal; set client_encoding to UTF8 or use "
               "parameters";
    // Every server that reports it has E'...' strings (8.1 and later).
    const char* strings = setting("standard_conforming_strings");
    if (strings == nullptr) return unreported("standard_conforming_strings");
    if (dialect == SqlDialect::PostgreSQL) return "";

    if (std::string_view(strings) != "on")
        return std::string("standard_conforming_strings is ") + strings +
               ", where a backslash in a SqlDialect::Standard literal escapes what follows and "
               "can end the literal early; build for SqlDialect::PostgreSQL or use parameters";
    const char* dateStyle = setting("DateStyle");
    if (dateStyle == nullptr) return unreported("DateStyle");
    if (!ReadsMonthFirst(dateStyle))
        return std::string("DateStyle is ") + dateStyle +
               ", where a SqlDialect::Standard date such as '03/01/2024' does not read as "
               "month, day, year; build for SqlDialect::PostgreSQL or use parameters";
    return "";
}

Oid ParameterType(const SqlParameter& parameter) noexcept {
    switch (parameter.type) {
        case SqlParameter::Type::Text:
        case SqlParameter::Type::Date:
            return kUnspecifiedOid;
        case SqlParameter::Type::Number:
            if (detail::IsWholeNumber<std::int32_t>(parameter.text)) return kInt4Oid;
            if (detail::IsWholeNumber<std::int64_t>(parameter.text)) return kInt8Oid;
            return kNumericOid;
        case SqlParameter::Type::Boolean:
            return kBoolOid;
    }
    return kUnspecifiedOid;
}

Parameters::Parameters(const SqlStatement& statement) {
    const std::size_t n = statement.parameters.size();
    if (n > kMaxParameters) {
        error_ = std::to_string(n) + " parameters; a statement takes at most " +
                 std::to_string(kMaxParameters);
        return;
    }
    types_.reserve(n);
    values_.reserve(n);
    lengths_.reserve(n);
    formats_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const SqlParameter& p = statement.parameters[i];
        types_.push_back(ParameterType(p));
        values_.push_back(p.text.c_str());
        // A value longer than an int can count cannot be sent either; the
        // protocol's lengths are 32-bit.
        if (p.text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            if (error_.empty())
                error_ = "parameter $" + std::to_string(i + 1) + " is longer than 2 GiB";
            lengths_.push_back(std::numeric_limits<int>::max());
            continue;
        }
        lengths_.push_back(static_cast<int>(p.text.size()));
        if (error_.empty() && p.text.find('\0') != std::string::npos)
            error_ = "parameter $" + std::to_string(i + 1) +
                     " holds a NUL byte, which a text parameter cannot carry";
    }
}

PGresult* ExecParams(PGconn* conn, const SqlStatement& statement, std::string* error,
                     int resultFormat) {
    const auto refuse = [&](const std::string& why) {
        return detail::Fail<PGresult*>(error, nullptr, why);
    };
    // A failed build's own reason says more than that it failed.
    if (statement.text.empty())
        return refuse(statement.error.empty() ? "the statement is empty (its build failed)"
                                              : statement.error);
    // libpq takes the text up to its first NUL; a raw piece (a custom
    // condition, a bDoNotTranslate value) can hold one.
    if (statement.text.find('\0') != std::string::npos)
        return refuse("the statement text holds a NUL byte");
    const Parameters p(statement);
    if (!p.ok()) return refuse(p.error());
    PGresult* res = PQexecParams(conn, statement.text.c_str(), p.count(), p.types(), p.values(),
                                 p.lengths(), p.formats(), resultFormat);
    if (res == nullptr) return refuse(conn ? OneLine(PQerrorMessage(conn)) : "no connection");
    return res;
}

RunResult Run(PGconn* conn, const SqlStatement& statement,
              const std::function<void(const Row&)>& onRow) {
    RunResult result;
    const std::string& text = statement.text;
    // ExecParams refuses these too; read the text only when there is one.
    if (!text.empty() && text.find('\0') == std::string::npos) {
        // A server before 8.1 reports no standard_conforming_strings; every
        // later one does, on by default since 9.1.
        const char* strings = PQparameterStatus(conn, "standard_conforming_strings");
        const detail::StatementShape shape = detail::ReadStatements(
            text,
            detail::PostgresqlLexis(strings == nullptr || std::string_view(strings) != "off"));
        if (shape.count == detail::StatementShape::Count::None) {
            result.error = "the text holds no statement";
            return result;
        }
        if (shape.count == detail::StatementShape::Count::More) {
            result.error = "the text goes on after its first statement";
            return result;
        }
        if (shape.highestPlaceholder != statement.parameters.size()) {
            result.error =
                detail::CountMismatch(statement.parameters.size(), shape.highestPlaceholder);
            return result;
        }
    }
    PGresult* const res = ExecParams(conn, statement, &result.error);
    if (res == nullptr) return result;
    const ClearResult clear{res};
    switch (const ExecStatusType status = PQresultStatus(res)) {
        case PGRES_TUPLES_OK:
            if (onRow) {
                const int columns = PQnfields(res);
                std::vector<RowValue> values(static_cast<std::size_t>(columns));
                std::vector<bool> booleans(values.size());
                for (int c = 0; c < columns; ++c)
                    booleans[static_cast<std::size_t>(c)] = PQftype(res, c) == kBoolOid;
                for (int r = 0, rows = PQntuples(res); r < rows; ++r) {
                    for (int c = 0; c < columns; ++c) {
                        RowValue& v = values[static_cast<std::size_t>(c)];
                        v = RowValue{};
                        if (PQgetisnull(res, r, c)) continue;
                        v.text = std::string_view(PQgetvalue(res, r, c),
                                                  static_cast<std::size_t>(PQgetlength(res, r, c)));
                        v.kind = RowValue::Kind::Text;
                        if (booleans[static_cast<std::size_t>(c)]) {
                            v.kind = RowValue::Kind::Integer;
                            v.integer = v.text == "t" ? 1 : 0;
                        }
                    }
                    onRow(Row(values));
                }
            }
            [[fallthrough]];
        case PGRES_COMMAND_OK:
            result.changes = ChangedRows(res);
            break;
        case PGRES_EMPTY_QUERY:
            result.error = "the text holds no statement";
            break;
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
        case PGRES_COPY_BOTH:
            EndCopy(conn, status);
            result.error =
                "the statement copies data to or from the client (COPY ... STDIN or STDOUT), "
                "which Run does not do";
            break;
        default:
            result.error = ServerMessage(res);
            break;
    }
    return result;
}

}  // namespace tolvane::postgresql
