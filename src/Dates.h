// Dates: the calendar, the text forms a date is written in, and the reading
// of a text as a date.
#pragma once

#include <chrono>
#include <string_view>

namespace tolvane::detail {

// A date of the proleptic Gregorian calendar, with a year wide enough for
// any second a local_seconds can hold (year_month_day stops at +-32767).
struct CivilDate {
    long long year;
    unsigned month;
    unsigned day;
};

bool IsValidDate(const CivilDate& d);
CivilDate FromYmd(const std::chrono::year_month_day& ymd);
// Splits a date-time into its day and the seconds into that day.
CivilDate SplitDateTime(std::chrono::local_seconds tp, long long& secondOfDay);

// Each writes at p and returns the end; 2 and 4 digits at least, a year
// before year 0 with a minus sign. A date is at most 16 bytes.
char* PutDigits2(char* p, unsigned v);
char* PutYear(char* p, long long year);
char* PutIsoDate(char* p, const CivilDate& d);  // yyyy-mm-dd

// yyyy-mm-dd, optionally followed by " hh:mm:ss" or "Thh:mm:ss" (the text
// form of date values, so also with a minus sign or more year digits);
// mm/dd/yyyy, optionally followed by " hh:mm" or " hh:mm:ss". The time of
// day must be valid but is not kept.
bool ReadDate(std::string_view s, CivilDate& date);

}  // namespace tolvane::detail
