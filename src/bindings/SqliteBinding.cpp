#include <tolvane/SqliteBinding.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Reasons.h"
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
            why = " " + detail::TypeOutsideTheFour(p.type);
            return SQLITE_MISMATCH;
    }
    if (rc != SQLITE_OK) why = std::string(": ") + sqlite3_errstr(rc);
    return rc;
}

// Column i of the row stmt stands on. The type is read first, and a value
// is read only as what it is, so that no conversion invalidates the text.
RowValue ReadValue(sqlite3_stmt* stmt, int i) {
    RowValue v;
    const void* bytes = nullptr;
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
            return v;
        case SQLITE_INTEGER:
            v.kind = RowValue::Kind::Integer;
            v.integer = sqlite3_column_int64(stmt, i);
            bytes = sqlite3_column_text(stmt, i);
            break;
        case SQLITE_FLOAT:
            v.kind = RowValue::Kind::Real;
            v.real = sqlite3_column_double(stmt, i);
            bytes = sqlite3_column_text(stmt, i);
            break;
        case SQLITE_BLOB:
            v.kind = RowValue::Kind::Text;
            bytes = sqlite3_column_blob(stmt, i);
            // An empty blob has no pointer at all.
            if (bytes == nullptr && sqlite3_column_bytes(stmt, i) == 0) return v;
            break;
        default:
            v.kind = RowValue::Kind::Text;
            bytes = sqlite3_column_text(stmt, i);
            break;
    }
    // A value that is not NULL comes without its bytes only when SQLite ran
    // out of memory converting it.
    if (bytes == nullptr) throw std::bad_alloc();
    v.text = std::string_view(static_cast<const char*>(bytes),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    return v;
}

// Finalizes the statement of a Run however the Run ends, and gives the
// connection back its last inserted rowid when this statement inserted
// none: Run sets it to 0 first, to tell a rowid of this statement from one
// left by an earlier one.
class Finish {
  public:
    Finish(sqlite3* db, sqlite3_stmt* stmt)
        : db_(db), stmt_(stmt), rowidBefore_(sqlite3_last_insert_rowid(db)) {
        sqlite3_set_last_insert_rowid(db_, 0);
    }
    ~Finish() {
        sqlite3_finalize(stmt_);
        if (sqlite3_last_insert_rowid(db_) == 0) sqlite3_set_last_insert_rowid(db_, rowidBefore_);
    }
    Finish(const Finish&) = delete;
    Finish& operator=(const Finish&) = delete;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    sqlite3_int64 rowidBefore_;
};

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
    if (db == nullptr) return Fail(error, SQLITE_MISUSE, "no database connection (db is null)");
    const std::string& text = statement.text;
    // A failed build's own reason says more than that it failed.
    if (text.empty())
        return Fail(error, SQLITE_MISUSE,
                    statement.error.empty() ? "the statement is empty (its build failed)"
                                            : statement.error);
    // sqlite3_prepare_v2 takes the length as an int; a longer text could not
    // be prepared whole.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return Fail(error, SQLITE_TOOBIG, "the statement text is longer than 2 GiB");
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &prepared, &tail);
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
    if (Prepare(db, statement, &stmt, &result.error) != SQLITE_OK) return result;
    // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE
    // through every other statement; the total moves only when this one
    // changes rows.
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(db);
    const Finish finish(db, stmt);
    std::vector<RowValue> values;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!onRow) continue;
        values.resize(static_cast<std::size_t>(sqlite3_column_count(stmt)));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = ReadValue(stmt, static_cast<int>(i));
        onRow(Row(values));
    }
    if (rc != SQLITE_DONE) {
        result.error = sqlite3_errmsg(db);
        return result;
    }
    if (sqlite3_total_changes64(db) != totalBefore) result.changes = sqlite3_changes64(db);
    result.lastInsertId = sqlite3_last_insert_rowid(db);
    return result;
}

}  // namespace tolvane::sqlite
