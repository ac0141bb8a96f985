#include <tolvane/SqliteBinding.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Reasons.h"
#include "TransactionSteps.h"
#include "WholeNumber.h"

namespace tolvane::sqlite {
namespace {

using detail::Fail;

int BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

bool AllDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The real SQLite's literal of a plain decimal ("-?digits(.digits)?") stands
// for, as the correctly rounded double of the text. Only a plain decimal
// reads; then `real` holds it. A magnitude beyond the doubles is infinite,
// as SQLite reads it; one below the least subnormal is zero, keeping the sign.
bool ReadPlainDecimal(std::string_view s, double& real) {
    const bool negative = !s.empty() && s.front() == '-';
    const std::string_view magnitude = negative ? s.substr(1) : s;
    const std::size_t point = magnitude.find('.');
    const std::string_view whole = magnitude.substr(0, point);
    if (!AllDigits(whole) ||
        (point != std::string_view::npos && !AllDigits(magnitude.substr(point + 1))))
        return false;
    const char* const end = s.data() + s.size();
    double x = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), end, x, std::chars_format::fixed);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        // Out of range only when the whole part is all zeros (too small) or
        // has more than 308 digits after its leading zeros (too large).
        const bool tooSmall = whole.find_first_not_of('0') == std::string_view::npos;
        x = tooSmall ? 0.0 : HUGE_VAL;
        if (negative) x = -x;
    } else if (ec != std::errc()) {
        return false;
    }
    real = x;
    return true;
}

// Binds one parameter to placeholder `index`; on failure the code, with what
// follows "parameter <index>" in the reason in `why`.
int BindOne(sqlite3_stmt* stmt, int index, const SqlParameter& p, std::string& why) {
    int rc = SQLITE_MISMATCH;
    switch (p.type) {
        case SqlParameter::Type::Text:
        case SqlParameter::Type::Date:
        case SqlParameter::Type::DateTime:
            rc = BindText(stmt, index, p.text);
            break;
        case SqlParameter::Type::Number: {
            // The type and value SQLite gives the same text as a literal.
            sqlite3_int64 n = 0;
            double real = 0;
            if (detail::ReadWholeNumber(p.text, n)) {
                rc = sqlite3_bind_int64(stmt, index, n);
            } else if (ReadPlainDecimal(p.text, real)) {
                rc = sqlite3_bind_double(stmt, index, real);
            } else {
                why = " is a Number whose text is no plain decimal";
                return SQLITE_MISMATCH;
            }
            break;
        }
        case SqlParameter::Type::Boolean:
            if (p.text != "1" && p.text != "0") {
                why = " is a Boolean whose text is neither 1 nor 0";
                return SQLITE_MISMATCH;
            }
            rc = sqlite3_bind_int(stmt, index, p.text == "1");
            break;
        default:
            // Not " " + the reason: a C string + a std::string temporary
            // draws a false -Wrestrict from GCC 12 at -O3.
            why.assign(" ").append(detail::TypeOutsideTheFour(p.type));
            return SQLITE_MISMATCH;
    }
    if (rc != SQLITE_OK) why = std::string(": ") + sqlite3_errstr(rc);
    return rc;
}

// Column i of the row stmt stands on. The type is read first, and a value
// is read only as what it is, so that no conversion invalidates the text.
//
// Read through sqlite3_column_value, which takes the connection's mutex once,
// rather than sqlite3_column_type, _text and _bytes, which take it each: the
// value it gives is "unprotected", safe to read only while nothing else uses
// the connection, which StepToEnd makes sure of by holding that mutex while
// it reads a row.
RowValue ReadValue(sqlite3_stmt* stmt, int i) {
    sqlite3_value* const value = sqlite3_column_value(stmt, i);
    RowValue v;
    const void* bytes = nullptr;
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return v;
        case SQLITE_INTEGER:
            v.kind = RowValue::Kind::Integer;
            v.integer = sqlite3_value_int64(value);
            bytes = sqlite3_value_text(value);
            break;
        case SQLITE_FLOAT:
            v.kind = RowValue::Kind::Real;
            v.real = sqlite3_value_double(value);
            bytes = sqlite3_value_text(value);
            break;
        case SQLITE_BLOB:
            v.kind = RowValue::Kind::Text;
            bytes = sqlite3_value_blob(value);
            // An empty blob has no pointer at all.
            if (bytes == nullptr && sqlite3_value_bytes(value) == 0) return v;
            break;
        default:
            v.kind = RowValue::Kind::Text;
            bytes = sqlite3_value_text(value);
            break;
    }
    // A value that is not NULL comes without its bytes only when SQLite ran
    // out of memory converting it (the reset or finalize that ends the Run
    // clears that state of the connection).
    if (bytes == nullptr) throw std::bad_alloc();
    v.text = std::string_view(static_cast<const char*>(bytes),
                              static_cast<std::size_t>(sqlite3_value_bytes(value)));
    return v;
}

// Keeps the connection's last inserted rowid through the steps of one
// statement when that statement inserts none: Run sets it to 0 first, to
// tell a rowid of this statement from one left by an earlier one.
class KeepRowid {
  public:
    explicit KeepRowid(sqlite3* db) : db_(db), before_(sqlite3_last_insert_rowid(db)) {
        sqlite3_set_last_insert_rowid(db_, 0);
    }
    ~KeepRowid() {
        if (sqlite3_last_insert_rowid(db_) == 0) sqlite3_set_last_insert_rowid(db_, before_);
    }
    KeepRowid(const KeepRowid&) = delete;
    KeepRowid& operator=(const KeepRowid&) = delete;

  private:
    sqlite3* db_;
    sqlite3_int64 before_;
};

// Holds the connection's mutex while the values of a row are read, so that
// the unprotected values of ReadValue are read with nothing else using the
// connection, and the sqlite3_column_value of each takes it again as a count
// rather than as an atomic operation. Not held while onRow runs, which may
// wait on another thread using the connection. sqlite3_db_mutex is null, and
// entering it nothing, when SQLite does not serialize the connection.
class HoldMutex {
  public:
    explicit HoldMutex(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
    ~HoldMutex() { sqlite3_mutex_leave(mutex_); }
    HoldMutex(const HoldMutex&) = delete;
    HoldMutex& operator=(const HoldMutex&) = delete;

  private:
    sqlite3_mutex* mutex_;
};

// Finalizes the statement of a Run however the Run ends.
struct Finalize {
    sqlite3_stmt* stmt;
    ~Finalize() { sqlite3_finalize(stmt); }
};

// Steps a prepared and bound statement to its end, handing every row to
// onRow, and writes what it did into result: the engine's message right
// after the failing step, or its changes and rowid.
void StepToEnd(sqlite3* db, sqlite3_stmt* stmt, const std::function<void(const Row&)>& onRow,
               RunResult& result) {
    // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE
    // through every other statement; the total moves only when this one
    // changes rows.
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(db);
    const KeepRowid rowid(db);
    std::vector<RowValue> values;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!onRow) continue;
        {
            const HoldMutex hold(db);
            values.resize(static_cast<std::size_t>(sqlite3_column_count(stmt)));
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = ReadValue(stmt, static_cast<int>(i));
        }
        onRow(Row(values));
    }
    if (rc != SQLITE_DONE) {
        result.error = sqlite3_errmsg(db);
        result.code = sqlite3_extended_errcode(db);
        return;
    }
    if (sqlite3_total_changes64(db) != totalBefore) result.changes = sqlite3_changes64(db);
    result.lastInsertId = sqlite3_last_insert_rowid(db);
}

// Prepares statement.text, which must not be empty, as exactly one SQL
// statement with sqlite3_prepare_v3 and its flags; binds nothing. On
// SQLITE_OK *stmt is the statement, else null with the reason in *error.
int Compile(sqlite3* db, const SqlStatement& statement, unsigned flags, sqlite3_stmt** stmt,
            std::string* error) {
    *stmt = nullptr;
    const std::string& text = statement.text;
    // sqlite3_prepare_v3 takes the length as an int; a longer text could not
    // be prepared whole.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return Fail(error, SQLITE_TOOBIG, "the statement text is longer than 2 GiB");
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), flags, &prepared, &tail);
    if (rc != SQLITE_OK) return Fail(error, rc, sqlite3_errmsg(db));
    const char* const end = text.data() + text.size();
    if (prepared == nullptr || tail != end) {
        sqlite3_finalize(prepared);
        // SQLite reads a text up to its first NUL and no further.
        const bool nul = text.find('\0') != std::string::npos;
        return Fail(error, SQLITE_MISUSE,
                    nul                   ? "the statement text holds a NUL byte"
                    : prepared == nullptr ? "the text holds no statement"
                                          : "the text goes on after its first statement");
    }
    *stmt = prepared;
    return SQLITE_OK;
}

// The reason for a statement whose build failed: its own, when it has one.
std::string FailedBuild(const SqlStatement& statement) {
    return statement.error.empty() ? "the statement is empty (its build failed)" : statement.error;
}

constexpr const char* kNoConnection = "no database connection (db is null)";

}  // namespace

int BindParameters(sqlite3_stmt* stmt, const SqlStatement& statement, std::string* error) {
    if (stmt == nullptr)
        return Fail(error, SQLITE_MISUSE, "no statement to bind to (stmt is null)");
    const std::size_t count = statement.parameters.size();
    const auto placeholders = static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt));
    if (placeholders != count)
        return Fail(error, SQLITE_RANGE, detail::CountMismatch(count, placeholders));
    for (std::size_t i = 0; i < count; ++i) {
        std::string why;
        const int rc = BindOne(stmt, static_cast<int>(i + 1), statement.parameters[i], why);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            return Fail(error, rc, "parameter " + std::to_string(i + 1) + why);
        }
    }
    return SQLITE_OK;
}

int Prepare(sqlite3* db, const SqlStatement& statement, sqlite3_stmt** stmt, std::string* error) {
    if (stmt == nullptr)
        return Fail(error, SQLITE_MISUSE, "nowhere to put the statement (stmt is null)");
    *stmt = nullptr;
    if (db == nullptr) return Fail(error, SQLITE_MISUSE, kNoConnection);
    // A failed build's own reason says more than that it failed.
    if (statement.text.empty()) return Fail(error, SQLITE_MISUSE, FailedBuild(statement));
    sqlite3_stmt* prepared = nullptr;
    int rc = Compile(db, statement, 0, &prepared, error);
    if (rc != SQLITE_OK) return rc;
    rc = BindParameters(prepared, statement, error);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return rc;
    }
    *stmt = prepared;
    return SQLITE_OK;
}

RunResult Run(sqlite3* db, const SqlStatement& statement,
              const std::function<void(const Row&)>& onRow) {
    RunResult result;
    sqlite3_stmt* stmt = nullptr;
    result.code = Prepare(db, statement, &stmt, &result.error);
    if (result.code != SQLITE_OK) return result;
    const Finalize finalize{stmt};
    StepToEnd(db, stmt, onRow, result);
    return result;
}

// ---- StatementCache ---------------------------------------------------------

// The statements are entries of two lists: `idle` holds those between Runs,
// the one used last first, and `running` those in the middle of a Run (onRow
// may start more). Moving an entry from one to the other is a splice, which
// allocates nothing and keeps every iterator, so the index of entries by
// their text stays valid throughout. Only idle entries are ever evicted; an
// entry cleared while it runs is taken out of the index and finalized when
// its Run ends.
struct StatementCache::Impl {
    struct Entry {
        explicit Entry(std::string t) : text(std::move(t)) {}
        std::string text;
        sqlite3_stmt* stmt = nullptr;
        bool running = false;
        bool orphaned = false;  // cleared while running: finalized when its Run ends
    };
    using List = std::list<Entry>;

    Impl(sqlite3* connection, std::size_t size) : db(connection), capacity(size) {}
    ~Impl() { Clear(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Evict(List::iterator entry) noexcept {
        index.erase(entry->text);
        sqlite3_finalize(entry->stmt);
        idle.erase(entry);
    }
    // Down to the capacity, the statements used longest ago first.
    void Trim() noexcept {
        while (index.size() > capacity && !idle.empty())
            Evict(std::prev(idle.end()));
    }
    void Clear() noexcept {
        index.clear();
        for (Entry& e : idle)
            sqlite3_finalize(e.stmt);
        idle.clear();
        for (Entry& e : running)
            e.orphaned = true;
    }
    // The end of an entry's Run: reset, bindings cleared, and kept as the
    // one used last, or finalized when it was cleared meanwhile.
    void Return(List::iterator entry) noexcept {
        sqlite3_reset(entry->stmt);
        sqlite3_clear_bindings(entry->stmt);
        entry->running = false;
        if (entry->orphaned) {
            sqlite3_finalize(entry->stmt);
            running.erase(entry);
            return;
        }
        idle.splice(idle.begin(), running, entry);
        Trim();
    }

    sqlite3* db;
    std::size_t capacity;
    List idle;
    List running;
    // Every entry that is not orphaned, keyed by a view of its own text.
    std::unordered_map<std::string_view, List::iterator> index;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

StatementCache::StatementCache(sqlite3* db, std::size_t capacity)
    : impl_(std::make_unique<Impl>(db, capacity)) {}
StatementCache::~StatementCache() = default;
StatementCache::StatementCache(StatementCache&& other) noexcept = default;
StatementCache& StatementCache::operator=(StatementCache&& other) noexcept = default;

RunResult StatementCache::Run(const SqlStatement& statement,
                              const std::function<void(const Row&)>& onRow) {
    RunResult result;
    // Refused with the codes that Prepare gives.
    if (!impl_ || impl_->db == nullptr) {
        result.error = kNoConnection;
        result.code = SQLITE_MISUSE;
        return result;
    }
    Impl& c = *impl_;
    if (statement.text.empty()) {
        result.error = FailedBuild(statement);
        result.code = SQLITE_MISUSE;
        return result;
    }
    Impl::List::iterator entry;
    const auto found = c.index.find(statement.text);
    if (found != c.index.end() && !found->second->running) {
        entry = found->second;
        c.running.splice(c.running.begin(), c.idle, entry);
        ++c.hits;
    } else if (found != c.index.end() || c.capacity == 0) {
        // Its statement is stepping in an outer Run (this one is called from
        // that Run's onRow), or nothing is kept: a statement of its own.
        ++c.misses;
        return sqlite::Run(c.db, statement, onRow);
    } else {
        // What the cache keeps of the statement first, so that running out
        // of memory leaves nothing prepared and the cache as it was.
        c.running.emplace_front(statement.text);
        entry = c.running.begin();
        try {
            c.index.emplace(entry->text, entry);
        } catch (...) {
            c.running.erase(entry);
            throw;
        }
        ++c.misses;
        result.code =
            Compile(c.db, statement, SQLITE_PREPARE_PERSISTENT, &entry->stmt, &result.error);
        if (result.code != SQLITE_OK) {
            c.index.erase(entry->text);
            c.running.erase(entry);
            return result;
        }
        c.Trim();
    }
    entry->running = true;
    // From here on the cache's bookkeeping allocates nothing; the entry goes
    // back however the Run ends.
    struct Release {
        Impl& cache;
        Impl::List::iterator entry;
        ~Release() { cache.Return(entry); }
    } const release{c, entry};
    result.code = BindParameters(entry->stmt, statement, &result.error);
    if (result.code != SQLITE_OK) return result;
    StepToEnd(c.db, entry->stmt, onRow, result);
    return result;
}

void StatementCache::Clear() noexcept {
    if (impl_) impl_->Clear();
}
sqlite3* StatementCache::connection() const noexcept {
    return impl_ ? impl_->db : nullptr;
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

struct SqliteSteps {
    using Connection = sqlite3*;
    static constexpr const char* kNoConnection = sqlite::kNoConnection;
    static constexpr int kRefusalCode = SQLITE_MISUSE;

    static bool InTransaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }
    static RunResult Begin(sqlite3* db) { return sqlite::Run(db, {"BEGIN", {}}); }
    static RunResult Commit(sqlite3* db) { return sqlite::Run(db, {"COMMIT", {}}); }
    // Some failures (SQLITE_FULL, SQLITE_IOERR, SQLITE_NOMEM) roll the
    // transaction back themselves; a ROLLBACK then would only fail.
    static void Rollback(sqlite3* db) noexcept {
        if (InTransaction(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    static bool Retryable(const RunResult& r) { return (r.code & 0xff) == SQLITE_BUSY; }
};
using Steps = detail::TransactionSteps<SqliteSteps>;

}  // namespace

Transaction::Transaction(sqlite3* db)
    : db_(db), began_(Steps::Begin(db, refusal_)), open_(began_) {}

Transaction::~Transaction() {
    if (open_) SqliteSteps::Rollback(db_);
}

RunResult Transaction::Commit() {
    return Steps::Commit(db_, began_, open_, refusal_);
}

RunResult RunInTransaction(sqlite3* db, const std::function<RunResult(sqlite3*)>& work,
                           int attempts) {
    return Steps::Runs<Transaction>(db, work, attempts);
}

}  // namespace tolvane::sqlite
