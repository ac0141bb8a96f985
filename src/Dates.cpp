/*
 * Turns second counts into calendar dates, writes dates as text and reads them back, without
 * touching locale or shared state. SplitDateTime floors a second count to a day and hands it to
 * FromDays. The Put functions write at a pointer and return the new end, so calls chain through
 * one buffer that gets no terminating NUL. ReadDate picks a layout, reads fields by position, and
 * then applies the calendar and time checks.
 */
#include "Dates.h"

#include <charconv>
#include <cstring>

namespace tolvane::detail {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLeapYear(long long y) {
    // Also holds for years before 0, since a negative multiple leaves remainder 0 too.
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Days since 1970-01-01 to a calendar date, in 400-year eras.
CivilDate FromDays(long long z) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths need no leap case.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to floor: -1 gives era -1
    // and doe 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, hence the added 1. Day 0 gives era 4, yoe
    // 369, doy 306 and mp 10, which is 1970-01-01.
    return {static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m,
            doy - (153 * mp + 2) / 5 + 1};
}

bool ReadFixed(std::string_view s, std::size_t pos, std::size_t len, unsigned& value) {
    if (pos + len > s.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (!IsDigit(s[i])) return false;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// hh:mm:ss (or hh:mm when seconds are optional) filling the rest of s.
bool ReadTime(std::string_view s, std::size_t pos, bool secondsOptional) {
    unsigned h, m, sec = 0;
    if (!ReadFixed(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
        !ReadFixed(s, pos + 3, 2, m))
        return false;
    std::size_t end = pos + 5;
    if (end < s.size()) {
        if (s[end] != ':' || !ReadFixed(s, end + 1, 2, sec)) return false;
        end += 3;
    } else if (!secondsOptional) {
        return false;
    }
    // Text left after the time fails here.
    return end == s.size() && h < 24 && m < 60 && sec < 60;
}

// A year of four to twelve digits starting at pos; `end` is set past it.
bool ReadYear(std::string_view s, std::size_t pos, std::size_t& end, long long& year) {
    end = pos;
    year = 0;
    // Twelve digits cannot overflow the year; a thirteenth stays at end, where ReadDate expects a
    // separator and fails.
    while (end < s.size() && IsDigit(s[end]) && end - pos < 12)
        year = year * 10 + (s[end++] - '0');
    return end - pos >= 4;
}

}  // namespace

// At least two digits.
char* PutDigits2(char* p, unsigned v) {
    if (v < 10) *p++ = '0';
    return std::to_chars(p, p + 12, v).ptr;
}

// At least four digits, with a minus sign before years before year 0.
char* PutYear(char* p, long long year) {
    // Negated as unsigned, because the lowest long long has no positive counterpart.
    const unsigned long long y = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                          : static_cast<unsigned long long>(year);
    if (year < 0) *p++ = '-';
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, y).ptr;
    for (auto n = end - digits; n < 4; ++n)
        *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(end - digits));
    return p + (end - digits);
}

bool IsValidDate(const CivilDate& d) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays.
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    return d.day <= (d.month == 2 && IsLeapYear(d.year) ? 29 : kDays[d.month - 1]);
}

CivilDate FromYmd(const std::chrono::year_month_day& ymd) {
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

// Splits a date-time into its day and the seconds into that day, without
// the overflow that chrono's floor has near the limits of its range.
CivilDate SplitDateTime(std::chrono::local_seconds tp, long long& secondOfDay) {
    const long long s = tp.time_since_epoch().count();
    long long days = s / 86400;
    secondOfDay = s % 86400;
    // Second -1 becomes 86399 of day -1, 1969-12-31.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    return FromDays(days);
}

char* PutIsoDate(char* p, const CivilDate& d) {
    p = PutYear(p, d.year);
    *p++ = '-';
    p = PutDigits2(p, d.month);
    *p++ = '-';
    return PutDigits2(p, d.day);
}

bool ReadDate(std::string_view s, CivilDate& date) {
    std::size_t timeAt;
    bool secondsOptional;
    std::size_t end;
    // The length test guards both index reads.
    if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        if (!ReadFixed(s, 0, 2, date.month) || !ReadFixed(s, 3, 2, date.day) ||
            !ReadYear(s, 6, end, date.year))
            return false;
        timeAt = end + 1;
        secondsOptional = true;
        if (end < s.size() && s[end] != ' ') return false;
    } else {
        const bool beforeYearZero = !s.empty() && s[0] == '-';
        if (!ReadYear(s, beforeYearZero ? 1 : 0, end, date.year)) return false;
        if (beforeYearZero) date.year = -date.year;
        if (s.size() < end + 6 || s[end] != '-' || s[end + 3] != '-' ||
            !ReadFixed(s, end + 1, 2, date.month) || !ReadFixed(s, end + 4, 2, date.day))
            return false;
        end += 6;
        timeAt = end + 1;
        secondsOptional = false;
        if (end < s.size() && s[end] != ' ' && s[end] != 'T') return false;
    }
    if (!IsValidDate(date)) return false;
    // Without a separator timeAt is one past the size and no time is read; a trailing separator
    // makes it equal the size, and ReadTime fails. The date may be partly filled on failure.
    return timeAt > s.size() || ReadTime(s, timeAt, secondsOptional);
}

}  // namespace tolvane::detail
