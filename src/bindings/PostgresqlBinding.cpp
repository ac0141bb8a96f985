#include <tolvane/PostgresqlBinding.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Reasons.h"
#include "StatementText.h"
#include "TransactionSteps.h"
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

// A failed result into the RunResult: the server's message and SQLSTATE.
void Failed(const PGresult* res, RunResult& result) {
    result.error = ServerMessage(res);
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    if (state != nullptr) result.sqlState = state;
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

// The reason of a failed build: its own, when it has one.
std::string FailedBuild(const SqlStatement& statement) {
    return statement.error.empty() ? "the statement is empty (its build failed)" : statement.error;
}

// Why nothing of the statement can be sent whatever its text holds, or "".
std::string TextRefusal(const SqlStatement& statement) {
    const std::string& text = statement.text;
    // A failed build's own reason says more than that it failed.
    if (text.empty()) return FailedBuild(statement);
    // libpq takes the text up to its first NUL; a raw piece (a custom
    // condition, a bDoNotTranslate value) can hold one.
    if (text.find('\0') != std::string::npos) return "the statement text holds a NUL byte";
    return "";
}

// Whether the session reads a backslash in '...' as an escape, as the server
// last reported standard_conforming_strings. A server before 8.1 reports
// none; every later one does, on by default since 9.1.
bool BackslashEscapes(const PGconn* conn) {
    const char* strings = PQparameterStatus(conn, "standard_conforming_strings");
    return strings != nullptr && std::string_view(strings) == "off";
}

// Why Run sends nothing of a text that TextRefusal lets through, or "": the
// text read as PostgreSQL reads it (see Run in the header).
std::string ShapeRefusal(const SqlStatement& statement, bool backslashEscapes) {
    const detail::StatementShape shape =
        detail::ReadStatements(statement.text, detail::PostgresqlLexis(!backslashEscapes));
    if (shape.count == detail::StatementShape::Count::None) return "the text holds no statement";
    if (shape.count == detail::StatementShape::Count::More)
        return "the text goes on after its first statement";
    if (shape.highestPlaceholder != statement.parameters.size())
        return detail::CountMismatch(statement.parameters.size(), shape.highestPlaceholder);
    return "";
}

std::string Refusal(const PGconn* conn, const SqlStatement& statement) {
    std::string why = TextRefusal(statement);
    return why.empty() ? ShapeRefusal(statement, BackslashEscapes(conn)) : why;
}

// Reads the result of a statement into result, handing its rows to onRow,
// and leaves nothing pending on the connection.
void ReadResult(PGconn* conn, PGresult* res, const std::function<void(const Row&)>& onRow,
                RunResult& result) {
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
            Failed(res, result);
            break;
    }
}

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
        case SqlParameter::Type::DateTime:
            // timestamp: an untyped one compared with a date column would
            // be read as a date and lose its time.
            return kTimestampOid;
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
    if (statement.text.empty()) return refuse(FailedBuild(statement));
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
    result.error = Refusal(conn, statement);
    if (!result.error.empty()) return result;
    PGresult* const res = ExecParams(conn, statement, &result.error);
    if (res == nullptr) return result;
    const ClearResult clear{res};
    ReadResult(conn, res, onRow, result);
    return result;
}

// ---- StatementCache ---------------------------------------------------------

namespace {

// Numbers the caches of the process, for the names of their statements.
std::atomic<std::uint64_t> g_caches{0};

// What a statement is kept by: its text, how the session read it
// (backslashEscapes: standard_conforming_strings off, under which Run reads
// another shape into some texts), and the types of its parameters. A text
// kept was read once, under that setting, as one statement whose highest
// placeholder is the count of its types; a Run that finds it need not read
// it again.
struct Key {
    std::string_view text;
    bool backslashEscapes;
    std::span<const Oid> types;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(k.text) ^ k.backslashEscapes;
        for (const Oid t : k.types)
            h = (h ^ t) * 1099511628211u;
        return h;
    }
};
struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const noexcept {
        return a.backslashEscapes == b.backslashEscapes && a.text == b.text &&
               std::equal(a.types.begin(), a.types.end(), b.types.begin(), b.types.end());
    }
};

bool HasState(const PGresult* res, const char* state) {
    const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    return s != nullptr && std::strcmp(s, state) == 0;
}

// Whether a kept statement failed only because the server cannot run it as
// it was prepared: gone (26000), or planned for columns its tables no longer
// have (0A000 of the plan cache's revalidation, told from other 0A000 errors
// by where the server raised it or, where the server names no function, by
// its message).
bool Stale(const PGresult* res) {
    if (res == nullptr || PQresultStatus(res) != PGRES_FATAL_ERROR) return false;
    if (HasState(res, "26000")) return true;
    if (!HasState(res, "0A000")) return false;
    const char* function = PQresultErrorField(res, PG_DIAG_SOURCE_FUNCTION);
    const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    return (function != nullptr && std::strcmp(function, "RevalidateCachedQuery") == 0) ||
           (primary != nullptr &&
            std::strcmp(primary, "cached plan must not change result type") == 0);
}

// Whether a statement can be deallocated now without harm. DEALLOCATE of a
// name the server does not have is an error, which inside a transaction
// block would abort it, so it is sent only outside one; the protocol's Close,
// which takes a missing name as closed, only needs the connection free.
bool CanDeallocate(const PGconn* conn) {
    const PGTransactionStatusType status = PQtransactionStatus(conn);
#ifdef LIBPQ_HAS_CLOSE_PREPARED
    return status == PQTRANS_IDLE || status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
#else
    return status == PQTRANS_IDLE;
#endif
}

// Deallocates the server's statement `name`; true when the server no longer
// has it (it did not exist either), false when it may still have it.
bool Deallocate(PGconn* conn, const std::string& name) noexcept {
    if (!CanDeallocate(conn)) return false;
#ifdef LIBPQ_HAS_CLOSE_PREPARED
    PGresult* const res = PQclosePrepared(conn, name.c_str());
#else
    // The names are the cache's own, letters, digits and "_", well below
    // NAMEDATALEN; quoted, so that no case folding applies.
    char sql[128];
    std::snprintf(sql, sizeof sql, "DEALLOCATE \"%s\"", name.c_str());
    PGresult* const res = PQexec(conn, sql);
#endif
    const bool gone =
        res != nullptr && (PQresultStatus(res) == PGRES_COMMAND_OK || HasState(res, "26000"));
    PQclear(res);
    return gone;
}

// How many times a name the program took itself is skipped for the next.
constexpr int kNameAttempts = 4;

}  // namespace

// The statements kept are entries of `kept`, the one used last first, found
// by the index; an evicted or cleared one moves to `doomed` (a splice, which
// allocates nothing and keeps the entry) until the server has deallocated it.
struct StatementCache::Impl {
    struct Entry {
        Entry(std::string t, bool escapes, std::span<const Oid> ts, std::string n)
            : text(std::move(t)),
              backslashEscapes(escapes),
              types(ts.begin(), ts.end()),
              name(std::move(n)) {}
        std::string text;
        bool backslashEscapes;
        std::vector<Oid> types;
        std::string name;
    };
    using List = std::list<Entry>;

    Impl(PGconn* connection, std::size_t size)
        : conn(connection), capacity(size), number(++g_caches) {}
    ~Impl() { Clear(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::string NextName() {
        return "tolvane_" + std::to_string(number) + "_" + std::to_string(++named);
    }
    static Key KeyOf(const Entry& e) noexcept { return Key{e.text, e.backslashEscapes, e.types}; }

    void Evict(List::iterator entry) noexcept {
        index.erase(KeyOf(*entry));
        doomed.splice(doomed.end(), kept, entry);
    }
    // Deallocates what was evicted, as far as the session allows now.
    void Flush() noexcept {
        while (!doomed.empty() && Deallocate(conn, doomed.front().name))
            doomed.pop_front();
    }
    void Clear() noexcept {
        index.clear();
        doomed.splice(doomed.end(), kept);
        if (conn != nullptr) Flush();
    }

    // A new entry for the statement, prepared on the server and kept as the
    // one used last; on a failure of the server, nothing is kept and the
    // reason, with its SQLSTATE, is in `result`.
    bool Prepare(const SqlStatement& statement, bool backslashEscapes, const Parameters& p,
                 List::iterator& entry, RunResult& result) {
        // What the cache keeps of the statement first, so that running out
        // of memory leaves nothing prepared and the cache as it was.
        const std::span<const Oid> types(p.types(), static_cast<std::size_t>(p.count()));
        kept.emplace_front(statement.text, backslashEscapes, types, NextName());
        entry = kept.begin();
        try {
            index.emplace(KeyOf(*entry), entry);
        } catch (...) {
            kept.erase(entry);
            throw;
        }
        for (int attempt = 1;; ++attempt) {
            PGresult* const res =
                PQprepare(conn, entry->name.c_str(), entry->text.c_str(), p.count(), p.types());
            const ClearResult clear{res};
            if (res != nullptr && PQresultStatus(res) == PGRES_COMMAND_OK) break;
            // A name the program prepared itself: outside a transaction block
            // the refusal harmed nothing, and the next name is tried.
            if (res != nullptr && HasState(res, "42P05") && attempt < kNameAttempts &&
                PQtransactionStatus(conn) == PQTRANS_IDLE) {
                try {
                    entry->name = NextName();
                } catch (...) {
                    index.erase(KeyOf(*entry));
                    kept.erase(entry);
                    throw;
                }
                continue;
            }
            if (res == nullptr)
                result.error = OneLine(PQerrorMessage(conn));
            else
                Failed(res, result);
            index.erase(KeyOf(*entry));
            kept.erase(entry);
            return false;
        }
        while (index.size() > capacity)
            Evict(std::prev(kept.end()));
        Flush();
        return true;
    }

    PGresult* Execute(const Entry& entry, const Parameters& p) const {
        return PQexecPrepared(conn, entry.name.c_str(), p.count(), p.values(), p.lengths(),
                              p.formats(), 0);
    }

    PGconn* conn;
    std::size_t capacity;
    std::uint64_t number;     // of this cache among the process's
    std::uint64_t named = 0;  // names given so far
    List kept;
    List doomed;
    std::unordered_map<Key, List::iterator, KeyHash, KeyEqual> index;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

StatementCache::StatementCache(PGconn* conn, std::size_t capacity)
    : impl_(std::make_unique<Impl>(conn, capacity)) {}
StatementCache::~StatementCache() = default;
StatementCache::StatementCache(StatementCache&& other) noexcept = default;
StatementCache& StatementCache::operator=(StatementCache&& other) noexcept = default;

RunResult StatementCache::Run(const SqlStatement& statement,
                              const std::function<void(const Row&)>& onRow) {
    RunResult result;
    if (!impl_ || impl_->conn == nullptr) {
        result.error = "no connection";
        return result;
    }
    Impl& c = *impl_;
    result.error = TextRefusal(statement);
    if (!result.error.empty()) return result;
    const bool escapes = BackslashEscapes(c.conn);
    const Parameters p(statement);
    // What an earlier Run evicted inside a transaction block.
    c.Flush();
    const std::span<const Oid> types(p.types(), static_cast<std::size_t>(p.count()));
    const auto found =
        c.capacity == 0 ? c.index.end() : c.index.find(Key{statement.text, escapes, types});
    // Refused as Run refuses: the shape of a text found was read when it was
    // kept.
    if (found == c.index.end()) result.error = ShapeRefusal(statement, escapes);
    if (result.error.empty() && !p.ok()) result.error = p.error();
    if (!result.error.empty()) return result;
    if (c.capacity == 0) {
        ++c.misses;
        return postgresql::Run(c.conn, statement, onRow);
    }
    Impl::List::iterator entry;
    PGresult* res = nullptr;
    if (found != c.index.end()) {
        entry = found->second;
        c.kept.splice(c.kept.begin(), c.kept, entry);
        ++c.hits;
        res = c.Execute(*entry, p);
        if (Stale(res)) {
            // Outside a transaction block nothing ran: prepared anew, the
            // statement runs once. Inside one the block is aborted, and the
            // first Run after it prepares the statement anew.
            const bool again = PQtransactionStatus(c.conn) == PQTRANS_IDLE;
            c.Evict(entry);
            c.Flush();
            if (again) {
                PQclear(res);
                res = nullptr;
                if (!c.Prepare(statement, escapes, p, entry, result)) return result;
                res = c.Execute(*entry, p);
            }
        }
    } else {
        ++c.misses;
        if (!c.Prepare(statement, escapes, p, entry, result)) return result;
        res = c.Execute(*entry, p);
    }
    if (res == nullptr) {
        result.error = OneLine(PQerrorMessage(c.conn));
        return result;
    }
    const ClearResult clear{res};
    ReadResult(c.conn, res, onRow, result);
    return result;
}

void StatementCache::Clear() noexcept {
    if (impl_) impl_->Clear();
}
PGconn* StatementCache::connection() const noexcept {
    return impl_ ? impl_->conn : nullptr;
}
std::size_t StatementCache::capacity() const noexcept {
    return impl_ ? impl_->capacity : 0;
}
std::size_t StatementCache::size() const noexcept {
    return impl_ ? impl_->index.size() : 0;
}
std::uint64_t StatementCache::hits() const noexcept {
    return impl_ ? impl_->hits : 0;
}
std::uint64_t StatementCache::misses() const noexcept {
    return impl_ ? impl_->misses : 0;
}

// ---- Transactions -----------------------------------------------------------

namespace {

struct PostgresqlSteps {
    using Connection = PGconn*;
    static constexpr const char* kNoConnection = "no connection";
    static constexpr int kRefusalCode = 0;

    // A block whose statement failed (PQTRANS_INERROR) is open as well,
    // until its ROLLBACK.
    static bool InTransaction(const PGconn* conn) {
        const PGTransactionStatusType status = PQtransactionStatus(conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    static RunResult Begin(PGconn* conn) { return postgresql::Run(conn, {"BEGIN", {}}); }
    // COMMIT of an aborted block succeeds, as a ROLLBACK: refused here, so
    // that nothing reads as committed that was not.
    static RunResult Commit(PGconn* conn) {
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            RunResult r;
            r.error =
                "a statement of the transaction failed, which aborted it; it is rolled back and "
                "nothing was committed";
            return r;
        }
        return postgresql::Run(conn, {"COMMIT", {}});
    }
    static void Rollback(PGconn* conn) noexcept {
        if (InTransaction(conn)) PQclear(PQexec(conn, "ROLLBACK"));
    }
    static bool Retryable(const RunResult& r) {
        return r.sqlState == "40001" || r.sqlState == "40P01";
    }
};
using Steps = detail::TransactionSteps<PostgresqlSteps>;

}  // namespace

Transaction::Transaction(PGconn* conn)
    : conn_(conn), began_(Steps::Begin(conn, refusal_)), open_(began_) {}

Transaction::~Transaction() {
    if (open_) PostgresqlSteps::Rollback(conn_);
}

RunResult Transaction::Commit() {
    return Steps::Commit(conn_, began_, open_, refusal_);
}

RunResult RunInTransaction(PGconn* conn, const std::function<RunResult(PGconn*)>& work,
                           int attempts) {
    return Steps::Runs<Transaction>(conn, work, attempts);
}

}  // namespace tolvane::postgresql
