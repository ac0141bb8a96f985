// tolvane::Row on its own: how Int and Real read a value of each kind, and
// every text that is no number for them. No engine: the values are made
// here. Each expected real is a C++ literal, which the compiler rounds
// correctly; RunTest checks what the engines hand over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tolvane/RunResult.h>
#include "Printable.h"

namespace tolvane {
namespace {

using testsupport::Printable;
using Kind = RowValue::Kind;

RowValue TextValue(std::string_view text) {
    return RowValue{Kind::Text, text};
}

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Row, IntReadsWholeNumbersOnly) {
    const std::pair<std::string, long long> cases[] = {
        {"42", 42},
        {"-7", -7},
        {"0", 0},
        {"-0", 0},
        {"00042", 42},
        {"3.00", 3},
        {"-3.0", -3},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775807.000", kMax},
        // No whole number within 64 bits: 0.
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"18446744073709551615", 0},
        {"2.5", 0},
        {"3.01", 0},
        {"1e3", 0},
        {"+1", 0},
        {" 1", 0},
        {"1 ", 0},
        {"", 0},
        {"-", 0},
        {"3.", 0},
        {".0", 0},
        {"-.0", 0},
        {"3.0.0", 0},
        {"0x10", 0},
        {"abc", 0},
        {"12abc", 0},
        {"t", 0},
        {"NaN", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(Printable(text));
        const RowValue v[] = {TextValue(text)};
        EXPECT_EQ(Row(v).Int(0), expected);
    }
}

TEST(Row, RealReadsWhatFromCharsReadsWhole) {
    const std::string zeros400(400, '0');
    const std::pair<std::string, double> cases[] = {
        {"2.5", 2.5},
        {"-1e-3", -1e-3},
        {"42", 42.0},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"1.0e+300", 1e300},
        {"1E5", 1e5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-0", -0.0},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"Infinity", kInf},
        {"-inf", -kInf},
        // Beyond the doubles: infinite; below them: zero; each with its sign,
        // whether the digits or the exponent put the value there.
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1" + zeros400, kInf},
        {"1000000e303", kInf},
        {"1e99999999999999999999", kInf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0." + zeros400 + "1", 0.0},
        {"0.00001e-320", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"100000e303", 1e308},
        // No number read whole: 0.
        {"", 0.0},
        {"+1", 0.0},
        {" 1", 0.0},
        {"1 ", 0.0},
        {"0x10", 0.0},
        {"1e", 0.0},
        {"e5", 0.0},
        {"1,5", 0.0},
        {"abc", 0.0},
        {"12abc", 0.0},
        {"t", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(Printable(text));
        const RowValue v[] = {TextValue(text)};
        const double got = Row(v).Real(0);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
    }
    const RowValue nan[] = {TextValue("NaN"), TextValue("-nan")};
    EXPECT_TRUE(std::isnan(Row(nan).Real(0)));
    EXPECT_TRUE(std::isnan(Row(nan).Real(1)));
}

// A value the engine gives typed is read as that value; NULL as nothing.
TEST(Row, TypedValuesAndNulls) {
    struct Case {
        const char* name;
        RowValue value;
        long long integer;
        double real;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"integer", {Kind::Integer, "5", 5}, 5, 5.0},
        {"least integer", {Kind::Integer, "", kMin}, kMin, -9223372036854775808.0},
        {"integer beyond a double's 53 bits",
         {Kind::Integer, "", kMax},
         kMax,
         9223372036854775807.0},
        {"whole real", {Kind::Real, "3.0", 0, 3.0}, 3, 3.0},
        {"negative zero", {Kind::Real, "-0.0", 0, -0.0}, 0, -0.0},
        {"real with a fraction", {Kind::Real, "2.5", 0, 2.5}, 0, 2.5},
        {"least 64-bit real",
         {Kind::Real, "", 0, -9223372036854775808.0},
         kMin,
         -9223372036854775808.0},
        {"real of 2^63", {Kind::Real, "", 0, 9223372036854775808.0}, 0, 9223372036854775808.0},
        {"real beyond 64 bits", {Kind::Real, "1e19", 0, 1e19}, 0, 1e19},
        {"infinite real", {Kind::Real, "Inf", 0, kInf}, 0, kInf},
        // The text does not decide for a typed value.
        {"integer with other text", {Kind::Integer, "t", 1}, 1, 1.0},
        {"null", {}, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowValue v[] = {c.value};
        const Row row(v);
        EXPECT_EQ(row.IsNull(0), c.value.kind == Kind::Null);
        EXPECT_EQ(row.Text(0), c.value.text);
        EXPECT_EQ(row.Int(0), c.integer);
        EXPECT_EQ(row.Real(0), c.real);
        EXPECT_EQ(std::signbit(row.Real(0)), std::signbit(c.real));
    }
    const RowValue notANumber[] = {{Kind::Real, "NaN", 0, nan}};
    EXPECT_EQ(Row(notANumber).Int(0), 0);
    EXPECT_TRUE(std::isnan(Row(notANumber).Real(0)));

    const RowValue two[] = {TextValue("a"), {Kind::Integer, "1", 1}};
    const Row row(two);
    EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(Row({}).size(), 0u);
}

// A column past the last is no NULL: every accessor refuses it, naming the
// index and the columns there are.
TEST(Row, AColumnPastTheLastThrows) {
    const RowValue two[] = {TextValue("a"), {}};
    const Row row(two);
    EXPECT_TRUE(row.IsNull(1));
    for (const std::size_t past : {std::size_t{2}, std::size_t{1000}}) {
        SCOPED_TRACE(past);
        EXPECT_THROW((void)row.IsNull(past), std::out_of_range);
        EXPECT_THROW((void)row.Text(past), std::out_of_range);
        EXPECT_THROW((void)row.Int(past), std::out_of_range);
        EXPECT_THROW((void)row.Real(past), std::out_of_range);
    }
    const auto reason = [](const Row& r, std::size_t i) -> std::string {
        try {
            (void)r.Text(i);
        } catch (const std::out_of_range& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(reason(row, 2), "no column 2 in a row of 2 columns (counted from 0)");
    EXPECT_EQ(reason(Row(std::span(two, 1)), 1),
              "no column 1 in a row of 1 column (counted from 0)");
    EXPECT_THROW((void)Row({}).Text(0), std::out_of_range);
}

TEST(RunResult, IsTrueExactlyWithoutAnError) {
    EXPECT_TRUE(static_cast<bool>(RunResult{}));
    EXPECT_TRUE(static_cast<bool>(RunResult{"", 3, 7}));
    EXPECT_FALSE(static_cast<bool>(RunResult{"no such table: t"}));
    // Explicit: a RunResult is no number.
    static_assert(!std::is_convertible_v<RunResult, bool>);
}

}  // namespace
}  // namespace tolvane
