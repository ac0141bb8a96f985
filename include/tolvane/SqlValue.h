// A value as a caller hands it to a builder, and the codes that say how a
// builder writes it: data types, comparison operators, sort directions and
// joins.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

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

// The kind of a joined table of clsSELECT::AddJoin. Any other code is stored
// and fails the build.
enum SqlJoin : std::int32_t { jnInner = 1, jnLeft = 2, jnRight = 3, jnFull = 4, jnCross = 5 };

// The aggregate of clsSELECT::AddSelectAggregate and AddHavingAggregate:
// COUNT(, SUM(, MIN(, MAX(, AVG( or COUNT(DISTINCT , the column, ")"; agCount
// of no column is COUNT(*). Any other code is stored and fails the build.
enum SqlAggregate : std::int32_t {
    agCount = 1,
    agSum = 2,
    agMin = 3,
    agMax = 4,
    agAvg = 5,
    agCountDistinct = 6
};

// How AddConditionLike matches its text, taken literally: anywhere in the
// column, at its start, at its end, or the whole of it. Any other code is
// stored and fails the build.
enum SqlLike : std::int32_t { lkContains = 1, lkStartsWith = 2, lkEndsWith = 3, lkEquals = 4 };

// Where an ORDER BY column puts its nulls: as the engine does by default,
// first or last. Any other code is stored and fails the build.
enum SqlNulls : std::int32_t { nlDefault = 0, nlFirst = 1, nlLast = 2 };

// The one exception type of the rendering rules: a value that cannot be
// written for its data type (a null, a text that is no number, ...). Builds
// never let it out (a failed build returns the empty text); of the builders'
// operations only clsINSERT::AddValue of a null throws it. The table search
// of clsSELECT is the other failure that reaches a caller, and it throws
// std::overflow_error instead, as that builder's header says.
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
//   SqlValue(optional)      what it holds; an empty one (std::nullopt) is a null
//
// Values by their kind. The typed operations (clsINSERT::AddColumnValue,
// clsUPDATE::AddUpdateValue, AddConditionValue and AddConditionValueIn) and
// the slots of AddConditionText take no data type code: each writes a value
// by its kind, one rule for all of them, in every dialect:
//   a text                   dtString; an empty text is '' (with parameters
//                            a Text parameter "")
//   a whole or fractional    dtNumber
//   number
//   a date                   dtDate: the date, as that code writes it
//   a date-time              the date and its time of day to the second,
//                            '2024-03-01 13:05:00' ('03/01/2024 13:05:00'
//                            for Standard, TIMESTAMP '2024-03-01 13:05:00'
//                            for PostgreSQL), or a DateTime parameter
//   a boolean                dtBoolean
//   a null                   NULL, never a parameter; compared with = or <>,
//                            IS NULL or IS NOT NULL
//   nothing                  no value: what that means is each operation's
//                            (left out, or a failed build)
// A text is always a text, so "0042" stays '0042'; pass a number for a number.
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
    // An optional value: what it holds, or a null when it is empty.
    SqlValue(std::nullopt_t) noexcept : SqlValue(Null()) {}
    template <class T>
    requires std::is_constructible_v<SqlValue, const T&> SqlValue(const std::optional<T>& value)
        : SqlValue(value ? SqlValue(*value) : Null()) {}
    template <class T>
    requires std::is_constructible_v<SqlValue, T&&> SqlValue(std::optional<T>&& value)
        : SqlValue(value ? SqlValue(std::move(*value)) : Null()) {}

    [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    [[nodiscard]] bool IsNothing() const noexcept { return kind() == Kind::Nothing; }
    [[nodiscard]] bool IsNull() const noexcept { return kind() == Kind::Null; }

    // The stored text; only meaningful for Kind::Text.
    [[nodiscard]] std::string_view text() const noexcept;

    // A whole number as magnitude and sign, so that every value of every
    // integer type is kept exactly.
    struct Whole {
        unsigned long long magnitude;
        bool negative;
        friend bool operator==(const Whole&, const Whole&) = default;
    };
    [[nodiscard]] const Whole* whole() const noexcept { return std::get_if<Whole>(&data_); }
    [[nodiscard]] const double* real() const noexcept { return std::get_if<double>(&data_); }
    [[nodiscard]] const bool* boolean() const noexcept { return std::get_if<bool>(&data_); }
    [[nodiscard]] const std::chrono::year_month_day* date() const noexcept {
        return std::get_if<std::chrono::year_month_day>(&data_);
    }
    [[nodiscard]] const std::chrono::local_seconds* dateTime() const noexcept {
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

}  // namespace tolvane
