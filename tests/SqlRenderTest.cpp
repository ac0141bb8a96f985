/*
 * Pins the exact SQL text that values turn into, from building a SqlValue through its plain text
 * form to rendering by data type, comparisons, LIKE escaping and identifier quoting. Many render
 * tests pass a table of rows to CheckRender, which takes a null expectation to mean that
 * SqlRenderError must be thrown. Others loop over raw type codes or call the functions directly.
 * The tests share no fixture, but the locale test changes process-wide state and goes back to the
 * C locale before its last two checks.
 */
#include <tolvane/SqlRender.h>

#include "BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace tolvane;
using namespace std::chrono;
using namespace buildertest;

namespace {

struct RenderCase {
    const char* name;
    // Rows rely on implicit conversion to SqlValue, so a plain literal such as "abc" can stand
    // here.
    SqlValue value;
    // A plain integer, so that a row can also carry codes such as -1 or 9 that belong to no type.
    // The dt constants convert to it implicitly, and CheckRender casts it back to SqlDataType.
    std::int32_t type;
    bool doNotTranslate;
    // The pointer does not own its text: a row made from a std::string's c_str() needs that string
    // to outlive the CheckRender call. As a C string it also ends at the first NUL, so results
    // with an embedded NUL are compared outside these tables.
    const char* expected;  // nullptr: rendering fails
};

void CheckRender(const std::vector<RenderCase>& cases) {
    ForEachRow(cases, [](const RenderCase& c) {
        const auto type = static_cast<SqlDataType>(c.type);
        // An empty expected string is an ordinary result, meaning that nothing is rendered. Just
        // the null pointer selects the failure branch, so the two must not be mixed up in a row.
        if (c.expected == nullptr) {
            EXPECT_THROW(RenderValue(c.value, type, c.doNotTranslate), SqlRenderError);
        } else {
            EXPECT_EQ(Shown(c.expected), Shown(RenderValue(c.value, type, c.doNotTranslate)));
        }
    });
}

}  // namespace

// Guards the overload set. A string literal converts to bool more readily than to a class such as
// std::string, so without a suitable constructor "abc" would become a Boolean. Likewise 0 is also
// a null pointer constant, yet has to end up as an Integer.
TEST(SqlValueTest, ConstructorsPickTheIntendedKind) {
    EXPECT_EQ(SqlValue::Kind::Nothing, SqlValue().kind());
    EXPECT_EQ(SqlValue::Kind::Null, SqlValue::Null().kind());
    EXPECT_EQ(SqlValue::Kind::Text, SqlValue("abc").kind());
    EXPECT_EQ(SqlValue::Kind::Text, SqlValue(std::string("abc")).kind());
    EXPECT_EQ(SqlValue::Kind::Text, SqlValue(std::string_view("abc")).kind());
    EXPECT_EQ(SqlValue::Kind::Boolean, SqlValue(true).kind());
    EXPECT_EQ(SqlValue::Kind::Integer, SqlValue(0).kind());
    EXPECT_EQ(SqlValue::Kind::Integer, SqlValue(7u).kind());
    EXPECT_EQ(SqlValue::Kind::Real, SqlValue(0.5).kind());
    EXPECT_EQ(SqlValue::Kind::Date, SqlValue(2024y / 3 / 1).kind());
    EXPECT_EQ(SqlValue::Kind::DateTime, SqlValue(local_days{2024y / 3 / 1} + 5h).kind());
    // A null pointer gives a value with an empty text form. It does not become SqlValue::Null(),
    // for which TextForm throws.
    const char* none = nullptr;
    EXPECT_EQ("", TextForm(SqlValue(none)));
    // The explicit length 3 keeps the NUL and the b after it; built from the bare literal, the
    // string would end after the a.
    EXPECT_EQ(std::string("a\0b", 3), TextForm(SqlValue(std::string("a\0b", 3))));
}

// A char is a character: 'Y' is the text Y, not the number 89. The other
// character types are as often small numbers as characters, so they do not
// convert at all.
template <class... T>
constexpr bool kNoneConverts = ((!std::is_constructible_v<SqlValue, T> &&
                                 !std::is_convertible_v<T, SqlValue>)&&...);
// The fold joins the types with &&, so a single one that constructs or converts stops the build.
// Without such a ban, the usual integral conversions could let these types slip into an integer or
// bool constructor.
static_assert(kNoneConverts<signed char, unsigned char, std::int8_t, std::uint8_t, char8_t,
                            char16_t, char32_t, wchar_t>);
// These conversions have to stay implicit, because tests here pass a char, a view or a literal
// straight to RenderValue.
static_assert(std::is_convertible_v<char, SqlValue>);
static_assert(std::is_convertible_v<std::string_view, SqlValue>);
static_assert(std::is_convertible_v<const char*, SqlValue>);

TEST(SqlValueTest, CharIsATextOfOneCharacter) {
    EXPECT_EQ(SqlValue::Kind::Text, SqlValue('Y').kind());
    EXPECT_EQ(SqlValue("Y"), SqlValue('Y'));
    EXPECT_EQ("'Y'", RenderValue('Y', dtString, false));
    // Four apostrophes: the opening quote, the character itself doubled, and the closing quote.
    EXPECT_EQ("''''", RenderValue('\'', dtString, false));
    EXPECT_EQ("7", RenderValue('7', dtNumber, false));  // the digit, not its code 55
    EXPECT_THROW(RenderValue('Y', dtNumber, false), SqlRenderError);
    // A NUL character is a text of one character, not the empty text.
    EXPECT_EQ(std::string("'\0'", 3), RenderValue('\0', dtString, false));

    // The view covers a, NUL, b and an apostrophe, and more text follows it in the buffer. Reading
    // up to a terminator would therefore stop too early, so the view's own length must count.
    // Rendered, the four characters become seven: two quotes are added and the apostrophe is
    // doubled.
    const std::string_view view = std::string_view("xa\0b'y", 6).substr(1, 4);
    EXPECT_EQ(SqlValue::Kind::Text, SqlValue(view).kind());
    EXPECT_EQ(std::string("'a\0b'''", 7), RenderValue(view, dtString, false));
    EXPECT_EQ("'O''Brien'", RenderValue(static_cast<const char*>("O'Brien"), dtString, false));
}

// The value must hold its own characters. One that merely referred to the string would see the
// later assignment.
TEST(SqlValueTest, CopyIsIndependentOfTheSource) {
    std::string text = "before";
    SqlValue v(text);
    text = "after";
    EXPECT_EQ("before", TextForm(v));
}

TEST(TextFormTest, EveryKind) {
    // The integer extremes are here because the smallest long long has no positive counterpart to
    // negate, and the largest unsigned long long does not fit a signed one. Doubles are written
    // without an exponent, so 1e21 becomes a 1 with 21 zeros, and 0.1 stays 0.1 instead of its
    // longer exact binary value. Negative zero loses its sign.
    const std::vector<std::pair<SqlValue, std::string>> cases = {
        {SqlValue(), ""},
        {SqlValue(" x "), " x "},
        {SqlValue(42), "42"},
        {SqlValue(-7LL), "-7"},
        {SqlValue(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {SqlValue(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
        {SqlValue(1234.5), "1234.5"},
        {SqlValue(-0.25), "-0.25"},
        {SqlValue(0.1), "0.1"},
        {SqlValue(1e21), "1000000000000000000000"},
        {SqlValue(-0.0), "0"},
        {SqlValue(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {SqlValue(std::numeric_limits<double>::infinity()), "Infinity"},
        {SqlValue(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {SqlValue(true), "True"},
        {SqlValue(false), "False"},
        {SqlValue(2024y / 3 / 1), "2024-03-01"},
        {SqlValue(local_days{2024y / 3 / 1} + 13h + 5min + 9s), "2024-03-01 13:05:09"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Shown(expected), Shown(TextForm(value)));
    }
    // Null is kept out of the table because it has no text form at all, unlike the default value
    // in the first row, whose text form is empty.
    EXPECT_THROW(TextForm(SqlValue::Null()), SqlRenderError);
}

// The smallest positive double is about 4.9e-324, and the shortest decimal that reads back as it
// is 5e-324. Without an exponent that is "0.", then 323 zeros, then the 5 in the 324th place. A
// digit limit or a short buffer would lose the 5.
TEST(TextFormTest, SmallestDoubleKeepsAllItsDigits) {
    const std::string text = TextForm(SqlValue(std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ("0.", text.substr(0, 2));
    EXPECT_EQ(std::string(323, '0'), text.substr(2, 323));
    EXPECT_EQ('5', text.back());
}

TEST(RenderValueTest, StringQuotesAndDoublesApostrophes) {
    // In the run of apostrophes, two before the x and three after it double to four and six; the
    // enclosing quotes make that five and seven. A backslash is an ordinary character, so the
    // apostrophe after it is still doubled.
    CheckRender({
        {"plain", "abc", dtString, false, "'abc'"},
        {"apostrophe", "O'Brien", dtString, false, "'O''Brien'"},
        {"run of apostrophes", "''x'''", dtString, false, "'''''x'''''''"},
        {"only an apostrophe", "'", dtString, false, "''''"},
        {"one blank", " ", dtString, false, "' '"},
        {"number as text", SqlValue(1234.5), dtString, false, "'1234.5'"},
        {"no number", "12abc", dtString, false, "'12abc'"},
        {"boolean", SqlValue(false), dtString, false, "'False'"},
        {"backslash untouched", "a\\'b", dtString, false, "'a\\''b'"},
    });
}

// An empty text form gives no output whatever the code or flag: dtString does not produce a pair
// of quotes, and dtNumber does not reject it as a non-number. A single blank is not empty and
// takes the normal path in the other tests.
TEST(RenderValueTest, EmptyTextFormRendersNothingForEveryCode) {
    for (std::int32_t code : {0, 1, 2, 3, 4, 5, 6, -1}) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(code);
            EXPECT_EQ("", RenderValue(SqlValue(""), static_cast<SqlDataType>(code), flag));
            EXPECT_EQ("", RenderValue(SqlValue(), static_cast<SqlDataType>(code), flag));
        }
    }
}

// Null fails even for codes 0 and 6, which render nothing for other values, and even with the flag
// set. The null check therefore cannot depend on either argument.
TEST(RenderValueTest, NullFailsForEveryCodeAndFlag) {
    for (std::int32_t code : {0, 1, 2, 3, 4, 5, 6}) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(code);
            EXPECT_THROW(RenderValue(SqlValue::Null(), static_cast<SqlDataType>(code), flag),
                         SqlRenderError);
        }
    }
}

// The flag overrides the type: no quotes, no doubled apostrophe and no number check. So 12abc
// passes under dtNumber, and codes 0 and 6 give the text instead of nothing. Whoever sets the flag
// has to supply text that is already valid SQL.
TEST(RenderValueTest, DoNotTranslateWritesTheTextFormUnchanged) {
    for (std::int32_t code : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(code);
        const auto type = static_cast<SqlDataType>(code);
        EXPECT_EQ("O'Brien", RenderValue(SqlValue("O'Brien"), type, true));
        EXPECT_EQ("NULL", RenderValue(SqlValue("NULL"), type, true));
        EXPECT_EQ("12abc", RenderValue(SqlValue("12abc"), type, true));
        EXPECT_EQ("True", RenderValue(SqlValue(true), type, true));
    }
}

// With the flag off, a code that belongs to no type gives an empty string, not an exception. The
// value is not checked as a number either: 12abc passes here but throws under dtNumber.
TEST(RenderValueTest, CodesOutsideTheTableRenderNothing) {
    CheckRender({
        {"code 0", "abc", 0, false, ""},
        {"code 6", "abc", 6, false, ""},
        {"code -1", "abc", -1, false, ""},
        {"no number is no failure here", "12abc", 9, false, ""},
    });
}

TEST(RenderValueTest, GeneralNumber) {
    // The range goes by the decimal exponent of the leading digit, not by the
    // exponent as written, and reaches past the largest double.
    const std::string e308 = "1" + std::string(308, '0');
    // Two nines and 307 zeros make 309 digits, which is 9.9e308 and lies above the largest double,
    // about 1.8e308.
    const std::string e308x99 = "99" + std::string(307, '0');
    // The 1 stands in the 324th decimal place, after 323 zeros.
    const std::string eMinus324 = "0." + std::string(323, '0') + "1";
    // The long rows have more digits than a double can hold, so the number has to be handled as
    // decimal digits. A comma must stand between digits before the point; the size of the groups
    // is not checked. For the range, 0.1e309 has its leading digit at 309 - 1 = 308 and passes,
    // while 10e308 has it at 308 + 1 = 309 and fails. Zero has no leading digit, so its exponent
    // does not matter.
    CheckRender({
        {"trailing zero", "1234.50", dtNumber, false, "1234.5"},
        {"grouping", "1,234.5", dtNumber, false, "1234.5"},
        {"exponent", "12.345e2", dtNumber, false, "1234.5"},
        {"whole", "42", dtNumber, false, "42"},
        {"fraction", "0.50", dtNumber, false, "0.5"},
        {"negative", "-7", dtNumber, false, "-7"},
        {"plus sign", "+7", dtNumber, false, "7"},
        {"blanks around", "  3.25 ", dtNumber, false, "3.25"},
        {"leading point", ".5", dtNumber, false, "0.5"},
        {"trailing point", "5.", dtNumber, false, "5"},
        {"leading zeros", "007.0700", dtNumber, false, "7.07"},
        {"negative exponent", "1E-3", dtNumber, false, "0.001"},
        {"large exponent", "2e20", dtNumber, false, "200000000000000000000"},
        {"exact decimal", "0.1", dtNumber, false, "0.1"},
        {"thirty digits", "123456789012345678901234567890.5", dtNumber, false,
         "123456789012345678901234567890.5"},
        {"negative zero", "-0.00", dtNumber, false, "0"},
        {"zero with huge exponent", "0e999999999", dtNumber, false, "0"},
        {"number value", SqlValue(-1234.5), dtNumber, false, "-1234.5"},
        {"integer value", SqlValue(-9000000000000000001LL), dtNumber, false,
         "-9000000000000000001"},
        {"boolean value is text True", SqlValue(true), dtNumber, false, nullptr},
        {"one blank", " ", dtNumber, false, nullptr},
        {"letters", "12abc", dtNumber, false, nullptr},
        {"lone sign", "-", dtNumber, false, nullptr},
        {"two points", "1.2.3", dtNumber, false, nullptr},
        {"comma after point", "1.2,3", dtNumber, false, nullptr},
        {"leading comma", ",5", dtNumber, false, nullptr},
        {"double comma", "1,,000", dtNumber, false, nullptr},
        {"trailing comma", "1,", dtNumber, false, nullptr},
        {"comma before point", "1,.5", dtNumber, false, nullptr},
        {"empty exponent", "1e", dtNumber, false, nullptr},
        {"inner blank", "1 000", dtNumber, false, nullptr},
        {"tab is no blank", "\t1", dtNumber, false, nullptr},
        {"NaN value", SqlValue(std::numeric_limits<double>::quiet_NaN()), dtNumber, false, nullptr},
        {"beyond double range", "1e999999999", dtNumber, false, nullptr},
        {"leading digit at 1e308", "1e308", dtNumber, false, e308.c_str()},
        {"leading digit at 1e308, written 0.1e309", "0.1e309", dtNumber, false, e308.c_str()},
        {"past the largest double", "9.9e308", dtNumber, false, e308x99.c_str()},
        {"leading digit at 1e309", "1e309", dtNumber, false, nullptr},
        {"leading digit at 1e309, written 10e308", "10e308", dtNumber, false, nullptr},
        {"leading digit at 1e-324", "1e-324", dtNumber, false, eMinus324.c_str()},
        {"leading digit at 1e-324, written 10e-325", "10e-325", dtNumber, false, eMinus324.c_str()},
        {"below double range", "1e-325", dtNumber, false, nullptr},
        {"leading digit at 1e-325, written 0.1e-324", "0.1e-324", dtNumber, false, nullptr},
    });
}

TEST(RenderValueTest, StandardNumber) {
    // Rounding works on the decimal digits. As doubles, 2.675 and 1.005 lie slightly below the
    // half and would give 2.67 and 1.00. Grouping and the sign are settled after rounding:
    // 999999.995 carries into a seventh digit and needs a second comma, and -0.004 becomes 0.00
    // without a minus. Commas in the input are dropped and set anew, so 12,34.5 gives 1,234.50.
    CheckRender({
        {"grouping and decimals", "1234.5", dtStandard, false, "1,234.50"},
        {"fraction", "0.5", dtStandard, false, "0.50"},
        {"whole", "7", dtStandard, false, "7.00"},
        {"million", "1000000", dtStandard, false, "1,000,000.00"},
        {"negative rounds away", "-1234.567", dtStandard, false, "-1,234.57"},
        {"half away from zero", "2.675", dtStandard, false, "2.68"},
        {"half away from zero 2", "1.005", dtStandard, false, "1.01"},
        {"negative half", "-0.125", dtStandard, false, "-0.13"},
        {"below half", "0.00499", dtStandard, false, "0.00"},
        {"carry into new group", "999999.995", dtStandard, false, "1,000,000.00"},
        {"rounds to zero: no sign", "-0.004", dtStandard, false, "0.00"},
        {"tiny", "1e-300", dtStandard, false, "0.00"},
        {"exactly one hundredth rounds up", "0.005", dtStandard, false, "0.01"},
        {"three digits", "100", dtStandard, false, "100.00"},
        {"four digits", "1000", dtStandard, false, "1,000.00"},
        {"grouped input", "12,34.5", dtStandard, false, "1,234.50"},
        {"number value", SqlValue(1234.5), dtStandard, false, "1,234.50"},
        {"integer value", SqlValue(-1234567), dtStandard, false, "-1,234,567.00"},
        {"no number", "12abc", dtStandard, false, nullptr},
        {"one blank", " ", dtStandard, false, nullptr},
    });
}

TEST(RenderValueTest, Boolean) {
    // The result is an unquoted 1 or 0. Numbers count as true unless they are zero, so negative
    // infinity gives 1, while NaN is rejected. Text must be true or false in any letter case, or
    // else read as a number: 0.00e5 is zero and 1,000 is not. Dates are rejected even though they
    // have a text form.
    CheckRender({
        {"true", SqlValue(true), dtBoolean, false, "1"},
        {"false", SqlValue(false), dtBoolean, false, "0"},
        {"number 2", SqlValue(2), dtBoolean, false, "1"},
        {"number 0", SqlValue(0), dtBoolean, false, "0"},
        {"number 0.0", SqlValue(0.0), dtBoolean, false, "0"},
        {"number -0.0", SqlValue(-0.0), dtBoolean, false, "0"},
        {"number 2.5", SqlValue(2.5), dtBoolean, false, "1"},
        {"number -0.5", SqlValue(-0.5), dtBoolean, false, "1"},
        {"infinity is not zero", SqlValue(-std::numeric_limits<double>::infinity()), dtBoolean,
         false, "1"},
        {"NaN is neither true nor false", SqlValue(std::numeric_limits<double>::quiet_NaN()),
         dtBoolean, false, nullptr},
        {"text TRUE", "TRUE", dtBoolean, false, "1"},
        {"text fAlSe", "fAlSe", dtBoolean, false, "0"},
        {"text -1", "-1", dtBoolean, false, "1"},
        {"text 0", "0", dtBoolean, false, "0"},
        {"text 0.00e5", "0.00e5", dtBoolean, false, "0"},
        {"text 1,000", "1,000", dtBoolean, false, "1"},
        {"text yes", "yes", dtBoolean, false, nullptr},
        {"text with blanks is no word", " true", dtBoolean, false, nullptr},
        {"one blank", " ", dtBoolean, false, nullptr},
        {"date", SqlValue(2024y / 3 / 1), dtBoolean, false, nullptr},
        {"date and time", SqlValue(local_days{2024y / 3 / 1}), dtBoolean, false, nullptr},
    });
}

TEST(RenderValueTest, Date) {
    // Text is read in two layouts. Year first may be followed by a blank or a T and a time with
    // seconds; month first takes just a blank, and its seconds are optional. Text that fits
    // neither is no error, unlike for numbers and booleans: it is written as a quoted string with
    // apostrophes doubled. The time is checked although it is dropped, so hour 24 sends the whole
    // text down that path. Leap years follow the Gregorian rule: 2000 has a February 29, 1900 does
    // not.
    CheckRender({
        {"date value", SqlValue(2024y / 3 / 1), dtDate, false, "'03/01/2024'"},
        {"time of day dropped", SqlValue(local_days{2024y / 3 / 1} + 23h + 59min), dtDate, false,
         "'03/01/2024'"},
        {"text form", "2024-03-01", dtDate, false, "'03/01/2024'"},
        {"text form with time", "2024-03-01 13:05:09", dtDate, false, "'03/01/2024'"},
        {"T between date and time", "2024-03-01T13:05:09", dtDate, false, "'03/01/2024'"},
        {"month first", "12/31/1999", dtDate, false, "'12/31/1999'"},
        {"month first with minutes", "12/31/1999 08:30", dtDate, false, "'12/31/1999'"},
        {"month first with seconds", "12/31/1999 08:30:15", dtDate, false, "'12/31/1999'"},
        {"month first takes no T before the time", "01/01/2024T10:00", dtDate, false,
         "'01/01/2024T10:00'"},
        {"leap day", "02/29/2024", dtDate, false, "'02/29/2024'"},
        {"century: no leap day", "1900-02-29", dtDate, false, "'1900-02-29'"},
        {"fourth century: leap day", "2000-02-29", dtDate, false, "'02/29/2000'"},
        {"year before 1000", SqlValue(year{33} / 1 / 2), dtDate, false, "'01/02/0033'"},
        {"no leap day", "2023-02-29", dtDate, false, "'2023-02-29'"},
        {"invalid day", "02/30/2024 10:00", dtDate, false, "'02/30/2024 10:00'"},
        {"invalid month", "13/01/2024 10:00", dtDate, false, "'13/01/2024 10:00'"},
        {"invalid hour", "2024-03-01 24:00:00", dtDate, false, "'2024-03-01 24:00:00'"},
        {"text that is no date", "soon", dtDate, false, "'soon'"},
        {"apostrophe doubled", "O'Brien", dtDate, false, "'O''Brien'"},
        {"number text", "42", dtDate, false, "'42'"},
        {"number value", SqlValue(42), dtDate, false, "'42'"},
        {"trailing blank", "2024-03-01 ", dtDate, false, "'2024-03-01 '"},
        {"ISO without seconds", "2024-03-01 13:05", dtDate, false, "'2024-03-01 13:05'"},
    });
}

TEST(RenderValueTest, DateTextFormReadsBackAsTheSameDate) {
    // Years 12345 and -44 do not fit a four-digit pattern, so the reader has to accept the longer
    // and the signed years that the text form writes.
    for (const year_month_day ymd : {2024y / 3 / 1, year{1} / 1 / 1, year{9999} / 12 / 31,
                                     year{12345} / 6 / 7, year{-44} / 3 / 15}) {
        const SqlValue asText(TextForm(SqlValue(ymd)));
        EXPECT_EQ(RenderValue(SqlValue(ymd), dtDate, false), RenderValue(asText, dtDate, false));
        // Position 0 is the opening quote. An apostrophe right after it would mean an empty
        // literal or text that itself starts with an apostrophe.
        EXPECT_NE('\'', RenderValue(asText, dtDate, false)[1]);
    }
}

// Date-times beyond year_month_day's +-32767 years, up to the limits of
// local_seconds, keep their true year.
TEST(RenderValueTest, DateTimesAtTheLimitsOfTheirRange) {
    using limits = std::numeric_limits<long long>;
    // Going through year_month_day would lose these years. The smallest count falls at 08:29:52,
    // so the midnight before it lies below what long long seconds can hold, and subtracting that
    // midnight in seconds would overflow. The value -1 needs rounding down to its day: cutting
    // toward zero would give 1970-01-01 instead of 1969-12-31.
    const std::vector<std::pair<local_seconds, std::string>> cases = {
        {local_seconds{seconds{limits::max()}}, "292277026596-12-04 15:30:07"},
        {local_seconds{seconds{limits::min()}}, "-292277022657-01-27 08:29:52"},
        {local_days{year{32767} / 12 / 31} + days{1} + 1h, "32768-01-01 01:00:00"},
        {local_seconds{seconds{-1}}, "1969-12-31 23:59:59"},
    };
    for (const auto& [tp, text] : cases) {
        EXPECT_EQ(text, TextForm(SqlValue(tp)));
        // The text form reads back as the same date.
        EXPECT_EQ(RenderValue(SqlValue(tp), dtDate, false),
                  RenderValue(SqlValue(text), dtDate, false));
    }
    // The loop compares two renderings with each other, which would also agree if both were wrong
    // in the same way, so one is checked against fixed text.
    EXPECT_EQ("'12/04/292277026596'",
              RenderValue(SqlValue(local_seconds{seconds{limits::max()}}), dtDate, false));
}

// A month of 200 and a day of 99 can be stored in the chrono types though they name no date. The
// text form writes the fields as they are, and dtDate then falls back to that text in quotes, as
// it does for text that is no date.
TEST(RenderValueTest, InvalidDateValueIsWrittenAsItsText) {
    const SqlValue v(year{2024} / month{200} / day{99});
    EXPECT_EQ("2024-200-99", TextForm(v));
    EXPECT_EQ("'2024-200-99'", RenderValue(v, dtDate, false));
    EXPECT_EQ("'2023-02-29'", RenderValue(SqlValue(year{2023} / 2 / 29), dtDate, false));
}

// Null is reported as lacking a text form, not as a bad string, and NaN gets the same message as
// text that is no boolean.
TEST(RenderValueTest, FailureMessagesSayWhatCouldNotBeRendered) {
    EXPECT_THROW_MSG(RenderValue(SqlValue::Null(), dtString, false), SqlRenderError,
                     "null value has no text form");
    EXPECT_THROW_MSG(RenderValue(SqlValue("x"), dtNumber, false), SqlRenderError,
                     "value is not a number");
    EXPECT_THROW_MSG(RenderValue(SqlValue("x"), dtBoolean, false), SqlRenderError,
                     "value is not a boolean");
    EXPECT_THROW_MSG(RenderValue(std::nan(""), dtBoolean, false), SqlRenderError,
                     "value is not a boolean");
}

TEST(OperatorTextTest, EveryCode) {
    // Indexed by operator code, so the order of the entries is the numbering of SqlOperator. The
    // empty entries at 0 and 10 are the codes just outside the valid range 1 to 9, and the loop
    // bound has to match the array's eleven entries.
    const char* expected[] = {"",   "=",    "<=",      ">=",          "<", ">",
                              "<>", "LIKE", "IS NULL", "IS NOT NULL", ""};
    for (int code = 0; code <= 10; ++code) {
        EXPECT_EQ(expected[code], OperatorText(static_cast<SqlOperator>(code))) << code;
    }
    EXPECT_EQ("", OperatorText(static_cast<SqlOperator>(-1)));
}

TEST(RenderComparisonTest, OperatorBlanksAndValue) {
    struct Case {
        std::int32_t op;
        SqlValue value;
        const char* expected;
    };
    // The blanks belong to the operator: codes 0 and 10 have no text, so the value stands alone
    // without them. The value is appended for the IS operators too, so a plain null test needs an
    // empty value, and it keeps its trailing blank.
    const Case cases[] = {
        {1, "abc", " = 'abc'"},       {7, "ab%", " LIKE 'ab%'"},
        {8, "", " IS NULL "},         {9, "x", " IS NOT NULL 'x'"},
        {0, "abc", "'abc'"},          {10, "abc", "'abc'"},
        {8, SqlValue(), " IS NULL "}, {0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.expected),
                  Shown(RenderComparison(static_cast<SqlOperator>(c.op), c.value, dtString, false)))
            << c.op;
    }
    EXPECT_EQ(" > 10", RenderComparison(opGreater, SqlValue("10"), dtNumber, false));
    // SqlValue::Null() is not the way to ask for IS NULL: it fails here as in RenderValue. An
    // empty text or a default SqlValue gives the operator on its own.
    EXPECT_THROW(RenderComparison(opIsNull, SqlValue::Null(), dtString, false), SqlRenderError);
    EXPECT_THROW(RenderComparison(opEqual, SqlValue("x"), dtNumber, false), SqlRenderError);
}

// A program that calls setlocale(LC_ALL, "") under a comma-decimal locale
// must still get "." decimals and "," grouping.
TEST(RenderLocaleTest, OutputIgnoresTheGlobalLocale) {
    const std::string before = RenderValue(SqlValue(1234.5), dtNumber, false) + "|" +
                               RenderValue(SqlValue("1234.567"), dtStandard, false) + "|" +
                               TextForm(SqlValue(0.25)) + "|" +
                               RenderValue(SqlValue(2024y / 3 / 1), dtDate, false);
    // Asserted before any locale is touched, so a failure that ends the test here leaves nothing
    // to restore.
    ASSERT_EQ("1234.5|1,234.57|0.25|'03/01/2024'", before);

    // Returns null and changes nothing if the locale is not installed, so the assertion below can
    // leave the test without cleaning up.
    const char* name = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(nullptr, name) << "the de_DE.UTF-8 locale is missing; scripts/install-deps makes it";
    // The C++ global locale is what newly created streams pick up. Setting it as well covers
    // formatting through iostreams in addition to the C functions.
    std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string after = RenderValue(SqlValue(1234.5), dtNumber, false) + "|" +
                              RenderValue(SqlValue("1234.567"), dtStandard, false) + "|" +
                              TextForm(SqlValue(0.25)) + "|" +
                              RenderValue(SqlValue(2024y / 3 / 1), dtDate, false);
    // Checks reading as well as writing. The comma must still be a group separator, giving 15; by
    // German rules the text would mean one and a half.
    const bool commaReads = RenderValue(SqlValue("1,5"), dtNumber, false) == "15";
    // Both locales go back before the results are compared, so a failed check cannot leave the
    // German locale in force for later tests.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(before, after);
    EXPECT_TRUE(commaReads);
}

TEST(EscapeLikeTest, EscapesWildcardsAndTheEscapeCharacter) {
    struct Case {
        const char* name;
        std::string text;
        char escape;
        std::string expected;
    };
    // The escape character is put before %, _ and itself, and other bytes stay as they are. With %
    // as the escape, 5%_ becomes 5, then %% for the percent sign, then %_ for the underscore. With
    // a backslash as the escape, an exclamation mark is plain. The apostrophe in it's is not
    // doubled, so the result still has to be quoted, and the statement must name the same
    // character in its ESCAPE clause.
    const std::vector<Case> cases = {
        {"every special character", "100%_!", '!', "100!%!_!!"},
        {"empty", "", '!', ""},
        {"nothing to escape", "plain text", '!', "plain text"},
        {"runs", "%%__!!", '!', "!%!%!_!_!!!!"},
        {"a backslash is no escape of its own", R"(a\b%)", '!', R"(a\b!%)"},
        {"quotes and brackets stay", "it's [a-z]*?", '!', "it's [a-z]*?"},
        {"backslash as the escape", R"(50%\_)", '\\', R"(50\%\\\_)"},
        {"the default escape is then plain", "a!b", '\\', "a!b"},
        {"another escape", "a#b_c", '#', "a##b#_c"},
        {"a wildcard as the escape", "5%_", '%', "5%%%_"},
        {"UTF-8 bytes untouched", "\xc3\xa9%", '!', "\xc3\xa9!%"},
        {"a NUL byte untouched", std::string("a\0%", 3), '!', std::string("a\0!%", 4)},
    };
    ForEachRow(cases, [](const Case& c) {
        EXPECT_EQ(Shown(c.expected), Shown(EscapeLike(c.text, c.escape)));
    });
    EXPECT_EQ("x!%", EscapeLike("x%"));  // "!" by default
}

TEST(QuoteIdentifierTest, QuotesForEachDialect) {
    struct Case {
        const char* name;
        std::string identifier;
        std::string standard;  // Standard, SQLite and PostgreSQL
        std::string mysql;
    };
    // Just the character that does the quoting is doubled: my`col stays as it is inside double
    // quotes but becomes my``col inside backticks, and a lone backtick grows to four. A dot does
    // not split the name, so a.b is one identifier.
    const std::vector<Case> cases = {
        {"a reserved word", "order", "\"order\"", "`order`"},
        {"another reserved word", "select", "\"select\"", "`select`"},
        {"a plain name", "Field_1", "\"Field_1\"", "`Field_1`"},
        {"case kept", "MyTable", "\"MyTable\"", "`MyTable`"},
        {"a double quote doubled where it quotes", R"(my"col)", R"("my""col")", R"(`my"col`)"},
        {"a backtick doubled where it quotes", "my`col", "\"my`col\"", "`my``col`"},
        {"only a quote", "\"", R"("""")", R"(`"`)"},
        {"only a backtick", "`", "\"`\"", "````"},
        {"a dotted name is one identifier", "a.b", "\"a.b\"", "`a.b`"},
        {"blanks", " a b ", "\" a b \"", "` a b `"},
        {"apostrophe and backslash stay", R"(it's\)", R"("it's\")", R"(`it's\`)"},
        {"UTF-8", "\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\"", "`\xc3\xa9t\xc3\xa9`"},
    };
    ForEachRow(cases, [](const Case& c) {
        EXPECT_EQ(Shown(c.standard), Shown(QuoteIdentifier(c.identifier, SqlDialect::Standard)));
        EXPECT_EQ(Shown(c.standard), Shown(QuoteIdentifier(c.identifier, SqlDialect::SQLite)));
        EXPECT_EQ(Shown(c.standard), Shown(QuoteIdentifier(c.identifier, SqlDialect::PostgreSQL)));
        EXPECT_EQ(Shown(c.mysql), Shown(QuoteIdentifier(c.identifier, SqlDialect::MySQL)));
    });
    // Each name of a qualified name quoted on its own.
    EXPECT_EQ("\"s\".\"t\"", QuoteIdentifier("s", SqlDialect::PostgreSQL) + "." +
                                 QuoteIdentifier("t", SqlDialect::PostgreSQL));
}

// Both inputs are refused for all four dialects instead of being quoted. The explicit lengths
// matter: a string made from the bare literal would stop at the NUL, and the single NUL byte would
// turn into the empty name already tested.
TEST(QuoteIdentifierTest, NoEngineTakesAnEmptyNameOrANulByte) {
    for (const SqlDialect d :
         {SqlDialect::Standard, SqlDialect::SQLite, SqlDialect::PostgreSQL, SqlDialect::MySQL}) {
        SCOPED_TRACE(static_cast<int>(d));
        EXPECT_THROW(QuoteIdentifier("", d), SqlRenderError);
        EXPECT_THROW(QuoteIdentifier(std::string("a\0b", 3), d), SqlRenderError);
        EXPECT_THROW(QuoteIdentifier(std::string(1, '\0'), d), SqlRenderError);
    }
}
