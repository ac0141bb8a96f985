#include <tolvane/SqliteBinding.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace tolvane::sqlite {
namespace {

// A Number parameter holds the General form: an optional "-", digits, and
// a "." with more digits for a fraction. Only a whole number that fits in 64
// bits reads here; from_chars refuses a fraction (it stops at the ".") and
// reports an overflow for anything larger.
bool ReadInt64(const std::string& text, sqlite3_int64& value) {
    std::int64_t n = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end) return false;
    value = n;
    return true;
}

int BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int BindOne(sqlite3_stmt* stmt, int index, const SqlParameter& p) {
    switch (p.type) {
        case SqlParameter::Type::Text:
        case SqlParameter::Type::Date:
            return BindText(stmt, index, p.text);
        case SqlParameter::Type::Number: {
            sqlite3_int64 n;
            if (ReadInt64(p.text, n)) return sqlite3_bind_int64(stmt, index, n);
            return BindText(stmt, index, p.text);
        }
        case SqlParameter::Type::Boolean:
            if (p.text == "1" || p.text == "0") return sqlite3_bind_int(stmt, index, p.text == "1");
            return SQLITE_MISMATCH;
    }
    return SQLITE_MISMATCH;
}

}  // namespace

int BindParameters(sqlite3_stmt* stmt, const SqlStatement& statement) {
    if (stmt == nullptr) return SQLITE_MISUSE;
    const std::size_t count = statement.parameters.size();
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)) != count) return SQLITE_RANGE;
    for (std::size_t i = 0; i < count; ++i) {
        const int rc = BindOne(stmt, static_cast<int>(i + 1), statement.parameters[i]);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            return rc;
        }
    }
    return SQLITE_OK;
}

int Prepare(sqlite3* db, const SqlStatement& statement, sqlite3_stmt** stmt) {
    if (stmt == nullptr) return SQLITE_MISUSE;
    *stmt = nullptr;
    if (db == nullptr) return SQLITE_MISUSE;
    const std::string& text = statement.text;
    // sqlite3_prepare_v2 takes the length as an int; a longer text could not
    // be prepared whole.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return SQLITE_TOOBIG;
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &prepared, &tail);
    if (rc != SQLITE_OK) return rc;
    if (prepared == nullptr || tail != text.data() + text.size()) {
        sqlite3_finalize(prepared);
        return SQLITE_MISUSE;
    }
    rc = BindParameters(prepared, statement);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return rc;
    }
    *stmt = prepared;
    return SQLITE_OK;
}

}  // namespace tolvane::sqlite
