// Value and operator rendering shared by the three statement builders.
//
// A value handed to a builder is an SqlValue; a build writes it into the
// statement by its data type code (RenderValue) and writes a WHERE condition's
// operator and value by RenderComparison. Separators are fixed ("." decimal,
// "," grouping, "/" date) and never follow the C or C++ locale.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "TolvaneExport.h"

namespace tolvane {

// How a value is written into a statement. Any other code is accepted and
// stored; it renders as nothing.
enum SqlDataType : std::int32_t {
    dtString = 1,    // 'text', inner apostrophes doubled
    dtNumber = 2,    // General number: 1234.5
    dtDate = 3,      // 'mm/dd/yyyy'
    dtStandard = 4,  // Standard: 1,234.50
    dtBoolean = 5,   // 1 or 0
};

// The comparison of a WHERE condition. Any other code is accepted and stored;
// it has no operator text.
enum SqlOperator : std::int32_t {
    opEqual = 1,     // =
    opLessEqual,     // <=
    opGreaterEqual,  // >=
    opLess,          // <
    opGreater,       // >
    opNotEqual,      // <>
    opLike,          // LIKE
    opIsNull,        // IS NULL
    opIsNotNull,     // IS NOT NULL
};

// Sort direction of an ORDER BY column. Any other code writes no keyword.
enum SqlOrder : std::int32_t { soNone = 0, soAscending = 1, soDescending = 2 };

// The one exception type of the rendering rules: a value that cannot be
// written for its data type (a null, a text that is no number, ...).
class TOLVANE_API SqlRenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value as a caller hands it to a builder: exactly one of nothing, a null,
// a text, a number (whole or fractional), a date (with or without a time of
// day) or a boolean. Copyable and movable; a builder keeps its own copy.
//
//   SqlValue()              nothing: renders as the empty text
//   SqlValue::Null()        a null: has no text form, every rendering fails
//   SqlValue("O'Brien")     text, kept byte for byte (embedded NULs too)
//   SqlValue('Y')           a char is a text of one character: 'Y', not 89
//   SqlValue(42), (-7LL)    whole number, kept exactly
//   SqlValue(1234.5)        fractional number
//   SqlValue(true)          boolean
//   SqlValue(2024y/3/1)     date;  a local_seconds is a date with a time of day
//
// signed char, unsigned char (so std::int8_t and std::uint8_t), char8_t,
// char16_t, char32_t and wchar_t do not convert: each is as often a character
// as a small number, and the language would silently make it a number. Cast
// to int for a number, or pass a text.
//
// Copying is all-or-nothing: when memory runs out while a text is copied, the
// copy throws std::bad_alloc and the source is untouched.
class TOLVANE_API SqlValue {
  public:
    enum class Kind : std::uint8_t { Nothing, Null, Text, Integer, Real, Date, DateTime, Boolean };

    SqlValue() noexcept = default;
    static SqlValue Null() noexcept;

    SqlValue(const SqlValue& other);
    SqlValue(SqlValue&&) noexcept = default;
    SqlValue& operator=(const SqlValue& other);
    SqlValue& operator=(SqlValue&&) noexcept = default;
    ~SqlValue() = default;

    SqlValue(std::string text) noexcept : data_(std::in_place_type<std::string>, std::move(text)) {}
    SqlValue(std::string_view text) : data_(std::in_place_type<std::string>, text) {}
    // A null pointer is the absent text, which is the empty text.
    SqlValue(const char* text)
        : data_(std::in_place_type<std::string>,
                text ? std::string_view(text) : std::string_view()) {}
    SqlValue(std::nullptr_t) = delete;
    SqlValue(char c) : data_(std::in_place_type<std::string>, std::size_t{1}, c) {}
    SqlValue(signed char) = delete;
    SqlValue(unsigned char) = delete;
    SqlValue(char8_t) = delete;
    SqlValue(char16_t) = delete;
    SqlValue(char32_t) = delete;
    SqlValue(wchar_t) = delete;

    SqlValue(int n) noexcept : SqlValue(static_cast<long long>(n)) {}
    SqlValue(long n) noexcept : SqlValue(static_cast<long long>(n)) {}
    SqlValue(long long n) noexcept;
    SqlValue(unsigned n) noexcept : SqlValue(static_cast<unsigned long long>(n)) {}
    SqlValue(unsigned long n) noexcept : SqlValue(static_cast<unsigned long long>(n)) {}
    SqlValue(unsigned long long n) noexcept : data_(std::in_place_type<Whole>, Whole{n, false}) {}
    SqlValue(double x) noexcept : data_(std::in_place_type<double>, x) {}
    SqlValue(bool b) noexcept : data_(std::in_place_type<bool>, b) {}
    SqlValue(std::chrono::year_month_day date) noexcept
        : data_(std::in_place_type<std::chrono::year_month_day>, date) {}
    SqlValue(std::chrono::local_seconds dateTime) noexcept
        : data_(std::in_place_type<std::chrono::local_seconds>, dateTime) {}

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool IsNothing() const noexcept { return kind() == Kind::Nothing; }
    bool IsNull() const noexcept { return kind() == Kind::Null; }

    // The stored text; only meaningful for Kind::Text.
    std::string_view text() const noexcept;

    // A whole number as magnitude and sign, so that every value of every
    // integer type is kept exactly.
    struct Whole {
        unsigned long long magnitude;
        bool negative;
        friend bool operator==(const Whole&, const Whole&) = default;
    };
    const Whole* whole() const noexcept { return std::get_if<Whole>(&data_); }
    const double* real() const noexcept { return std::get_if<double>(&data_); }
    const bool* boolean() const noexcept { return std::get_if<bool>(&data_); }
    const std::chrono::year_month_day* date() const noexcept {
        return std::get_if<std::chrono::year_month_day>(&data_);
    }
    const std::chrono::local_seconds* dateTime() const noexcept {
        return std::get_if<std::chrono::local_seconds>(&data_);
    }

    friend bool operator==(const SqlValue&, const SqlValue&) = default;

  private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    // Alternative order matches Kind.
    std::variant<std::monostate, NullTag, std::string, Whole, double, std::chrono::year_month_day,
                 std::chrono::local_seconds, bool>
        data_;
};

// The text form of a value, where every rendering starts:
//   nothing -> ""          text -> the text, unchanged
//   42 -> "42"             -1234.5 -> "-1234.5" (shortest exact text, no exponent)
//   true -> "True"         NaN, infinities -> "NaN", "Infinity", "-Infinity"
//   date -> "2024-03-01"   date with time -> "2024-03-01 13:05:00"
// Throws SqlRenderError for a null.
TOLVANE_API std::string TextForm(const SqlValue& varVal);

// The SQL text of a value for its data type code, possibly empty.
//   bDoNotTranslate true: the text form, unchanged and unquoted, for any code.
//   empty text form:      "" for every code.
//   dtString   O'Brien      -> 'O''Brien'
//   dtNumber   1,234.50     -> 1234.5        (exact decimal, plain notation)
//   dtDate     2024-03-01   -> '03/01/2024'  (a text that is no date: quoted as is)
//   dtStandard 1234.567     -> 1,234.57      (half away from zero)
//   dtBoolean  True/-1/2    -> 1; False/0 -> 0
//   other code              -> ""
// A text reads as a number when it is an optional sign, digits with at most
// one "." (a "," between two digits before it is a grouping mark) and an
// optional exponent, blanks around it dropped, and the decimal exponent of
// its leading digit lies between -324 and 308: 1e308 reads, 1e309 and 1e-325
// do not, and fail dtNumber and dtStandard. NaN and the infinities are no
// number, and NaN is no boolean either.
// Throws SqlRenderError for a null, for dtNumber/dtStandard text that is no
// number, and for dtBoolean values that are no boolean.
TOLVANE_API std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType,
                                    bool bDoNotTranslate);

// "=", "<=", ">=", "<", ">", "<>", "LIKE", "IS NULL", "IS NOT NULL" for codes
// 1 to 9; "" for any other code.
TOLVANE_API std::string OperatorText(SqlOperator eOperator);

// The comparison tail of a condition, written directly after the column:
// for codes 1 to 9 " ", the operator text, " ", then the rendered value
// (" = 'abc'", " IS NULL " for an empty value); for any other code the
// rendered value alone ("'abc'"). Throws as RenderValue does.
TOLVANE_API std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                                         SqlDataType eValDataType, bool bDoNotTranslate);

// The engine a statement is written for. Standard is the builders' own
// output, standard SQL string literals; the others change only what the
// engine would read differently:
//
//                     SQLite           PostgreSQL       MySQL (default sql_mode)
//   dtString          'it''s'          'it''s'          'it''s', \ doubled, NUL as \0
//   NUL in a text     the build fails  the build fails  \0
//   dtDate            'yyyy-mm-dd'     'yyyy-mm-dd'     'yyyy-mm-dd'
//   year not 1-9999   the build fails  the build fails  the build fails
//   dtBoolean         1 / 0            TRUE / FALSE     1 / 0
//   dtStandard        '1,234.50'       '1,234.50'       '1,234.50'
//   clsUPDATE         UPDATE t AS a SET v = ...  (SET columns unqualified)
//                                                       UPDATE t a SET a.v = ...
//
// MySQL is a MySQL or MariaDB server whose sql_mode lacks
// NO_BACKSLASH_ESCAPES; with it set, use Standard literals or parameters.
enum class SqlDialect : std::uint8_t { Standard, SQLite, PostgreSQL, MySQL };

// One bound value of a statement built with parameters.
//   Text     the text form unchanged (any bytes, NUL included), or the
//            Standard form of a dtStandard value ("1,234.50")
//   Number   the General form ("1234.5")
//   Date     yyyy-mm-dd
//   Boolean  "1" or "0"
struct SqlParameter {
    enum class Type : std::uint8_t { Text, Number, Date, Boolean };
    Type type;
    std::string text;
    friend bool operator==(const SqlParameter&, const SqlParameter&) = default;
};

// A statement whose values are placeholders: "?" for Standard, SQLite and
// MySQL, "$1", "$2", ... for PostgreSQL, one per parameter, in order.
struct SqlStatement {
    std::string text;                      // empty when the build fails
    std::vector<SqlParameter> parameters;  // in the order of their placeholders
    friend bool operator==(const SqlStatement&, const SqlStatement&) = default;
};

// RenderValue for a dialect (see SqlDialect); Standard gives exactly what the
// overload without a dialect gives. Throws SqlRenderError as that one does,
// and also for a NUL byte in a quoted text under SQLite and PostgreSQL and for
// a date whose year lies outside 1 to 9999 under SQLite, PostgreSQL and MySQL.
//   RenderValue(R"(a\'b)", dtString, false, SqlDialect::MySQL)  -> 'a\\''b'
//   RenderValue(true, dtBoolean, false, SqlDialect::PostgreSQL) -> TRUE
TOLVANE_API std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType,
                                    bool bDoNotTranslate, SqlDialect dialect);

// Internals of the builders, not API: the rules above appended to a statement
// under construction, and the list shapes the statements share. A throw
// leaves `out` partly written; a build discards its buffer then.
namespace detail {

// Positions in a list count in 16 bits, signed. A build walks each list with
// such a position, so up to 32,766 entries build and 32,767 or more make the
// build fail; the table search of clsSELECT overflows past 32,767 tables.
inline constexpr std::size_t kMaxPosition = 32767;
inline constexpr std::size_t kMaxListEntries = kMaxPosition - 1;
inline constexpr std::size_t kTableSearchLimit = kMaxPosition;

// Throws SqlRenderError when a list is too long to build.
TOLVANE_API void CheckListLength(std::size_t entries);

// A list's first add makes room for this many entries, so a typical
// statement's lists allocate once each instead of at 1, 2, 4 and 8 entries:
// W1's fill and build went from 9.9M to 7.3M instructions per 1,000.
inline constexpr std::size_t kFirstListCapacity = 8;
template <class List>
void ReserveFirst(List& list) {
    if (list.capacity() == 0) list.reserve(kFirstListCapacity);
}

// A builder's copy assignment: copy, then a move that cannot fail.
// Member-wise assignment could stop halfway when memory runs out and leave
// lists and indexes that do not belong together.
template <class Builder>
Builder& AssignCopy(Builder& self, const Builder& other) {
    if (&self != &other) {
        Builder copy(other);
        self = std::move(copy);
    }
    return self;
}

// Replaces a table name and its alias together: both copies first, then a
// commit that cannot fail, so running out of memory leaves the earlier pair.
inline void ReplaceTable(std::string& name, std::string& alias, std::string_view newName,
                         std::string_view newAlias) {
    std::string nameCopy(newName);
    std::string aliasCopy(newAlias);
    name.swap(nameCopy);
    alias.swap(aliasCopy);
}

TOLVANE_API std::string_view OperatorSymbol(SqlOperator eOperator) noexcept;
TOLVANE_API void AppendTextForm(std::string& out, const SqlValue& varVal);

// Writes a statement straight into its std::string through a pointer, so
// that a piece costs a compare and a memcpy or a store instead of a
// std::string::append call with its own capacity check and length update;
// a hot loop checks once with Room(n) and then writes at Cursor(). The
// string is grown a chunk at a time (resized, which zero-fills the chunk just
// before it is written over) and cut to what was written by Finish. Measured
// against append on std::string, same run: W1's build 252 -> 228 ns (2,701
// -> 2,351 instructions), W2's (32,766 texts) 580 -> 493 us with the block
// quoting of AppendQuoted.
// A throw (bad_alloc from a growth, or a rendering error) leaves the string
// with what was written up to its last growth; a build discards it then.
class TOLVANE_API Writer {
  public:
    // Reserves `estimate` more bytes and writes after what `out` holds.
    Writer(std::string& out, std::size_t estimate) : out_(out) {
        out_.reserve(out_.size() + estimate);
        p_ = end_ = out_.data() + out_.size();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Makes room for n bytes of unchecked Put calls.
    void Room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
    }
    void Put(char c) noexcept { *p_++ = c; }
    void Put(std::string_view s) noexcept {
        if (!s.empty()) std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    Writer& append(std::string_view s) {
        Room(s.size());
        Put(s);
        return *this;
    }
    Writer& append(const char* s, std::size_t n) { return append(std::string_view(s, n)); }
    Writer& append(std::size_t count, char c) {
        Room(count);
        if (count != 0) std::memset(p_, c, count);
        p_ += count;
        return *this;
    }
    void push_back(char c) {
        Room(1);
        Put(c);
    }
    // For a loop that writes through the pointer itself, after Room(n):
    // write at most n bytes from Cursor() on, then move the cursor past them.
    char* Cursor() noexcept { return p_; }
    void SetCursor(char* p) noexcept { p_ = p; }
    // Cuts the string to what was written; it keeps its capacity.
    void Finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }

  private:
    void Grow(std::size_t n);

    std::string& out_;
    char* p_;
    char* end_;
};

// What a builder stores per value.
struct StoredValue {
    // Lets emplace_back build an entry in place: the value is moved once,
    // not into a temporary, then into the list, then destroyed there.
    StoredValue(SqlValue&& v, SqlDataType type, bool doNotTranslate) noexcept
        : varVal(std::move(v)), eValDataType(type), bDoNotTranslate(doNotTranslate) {}

    SqlValue varVal;
    SqlDataType eValDataType;
    bool bDoNotTranslate;
};

// The operator and value of one WHERE condition.
struct Comparison {
    SqlOperator eOperator;
    StoredValue value;
};

// How one build writes its values: for which engine, and whether they go
// into the text as literals (parameters null) or become placeholders whose
// values are appended to *parameters.
struct Rendering {
    SqlDialect dialect = SqlDialect::Standard;
    std::vector<SqlParameter>* parameters = nullptr;
};

TOLVANE_API void AppendValue(Writer& out, const SqlValue& varVal, SqlDataType eValDataType,
                             bool bDoNotTranslate, const Rendering& rendering = {});
inline void AppendValue(Writer& out, const StoredValue& v, const Rendering& rendering) {
    AppendValue(out, v.varVal, v.eValDataType, v.bDoNotTranslate, rendering);
}
TOLVANE_API void AppendComparison(Writer& out, SqlOperator eOperator, const SqlValue& varVal,
                                  SqlDataType eValDataType, bool bDoNotTranslate,
                                  const Rendering& rendering = {});
inline void AppendComparison(Writer& out, const Comparison& c, const Rendering& rendering) {
    AppendComparison(out, c.eOperator, c.value.varVal, c.value.eValDataType,
                     c.value.bDoNotTranslate, rendering);
}

// A rough count of the bytes a value renders to, for sizing a buffer ahead.
TOLVANE_API std::size_t EstimateValueSize(const SqlValue& varVal) noexcept;

// Builds with `build(out, rendering)`, which appends the whole statement or
// throws; gives the text (empty after a throw, bad_alloc included) and, for
// a build with parameters, the parameters that go with it.
template <class BuildInto>
std::string BuildText(BuildInto&& build, SqlDialect dialect) noexcept {
    try {
        std::string out;
        build(out, Rendering{dialect, nullptr});
        return out;
    } catch (...) {
        return {};
    }
}
template <class BuildInto>
SqlStatement BuildStatement(BuildInto&& build, SqlDialect dialect) noexcept {
    try {
        SqlStatement st;
        build(st.text, Rendering{dialect, &st.parameters});
        return st;
    } catch (...) {
        return {};
    }
}

// Writes every item of `items` with writeItem(out, item), `separator` between
// two items. Fails when the list is too long to build.
template <class Range, class WriteItem>
void AppendList(Writer& out, const Range& items, std::string_view separator,
                WriteItem&& writeItem) {
    CheckListLength(items.size());
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.append(separator);
        first = false;
        writeItem(out, item);
    }
}

// The WHERE clause of SELECT and UPDATE. A non-empty custom condition is
// written as " WHERE <custom> " and the condition list is not read at all;
// otherwise a non-empty list is written as " WHERE " followed by each
// condition, " AND " between two. For each condition writeColumn(out, entry)
// writes the column reference, and comparisonOf(entry) gives the Comparison
// whose tail follows it.
template <class Range, class WriteColumn, class ComparisonOf>
void AppendWhere(Writer& out, std::string_view customCondition, const Range& conditions,
                 const Rendering& rendering, WriteColumn&& writeColumn,
                 ComparisonOf&& comparisonOf) {
    if (!customCondition.empty()) {
        out.append(" WHERE ").append(customCondition).push_back(' ');
        return;
    }
    if (conditions.empty()) return;
    out.append(" WHERE ");
    AppendList(out, conditions, " AND ", [&](Writer& o, const auto& entry) {
        writeColumn(o, entry);
        AppendComparison(o, comparisonOf(entry), rendering);
    });
}

}  // namespace detail
}  // namespace tolvane
