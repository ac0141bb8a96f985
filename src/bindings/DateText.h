// The text of a Date or DateTime parameter read into its fields, as every
// binding helper that binds a date as the engine's own type needs it.
// Private to the helpers; not installed.
#pragma once

#include <chrono>
#include <string_view>

namespace tolvane::detail {

struct DateFields {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// Reads "yyyy-mm-dd" and, with `withTime`, "yyyy-mm-dd hh:mm:ss", a day of
// the years 1 to 9999 and a time of day; false with why not in `why`, worded
// after "parameter <n>".
inline bool ReadDateText(std::string_view s, bool withTime, DateFields& f, const char*& why) {
    why = withTime ? "is a DateTime whose text is not yyyy-mm-dd hh:mm:ss"
                   : "is a Date whose text is not yyyy-mm-dd";
    const std::string_view shape = withTime ? "dddd-dd-dd dd:dd:dd" : "dddd-dd-dd";
    if (s.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        if (shape[i] == 'd' ? !digit : s[i] != shape[i]) return false;
    }
    const auto number = [s](std::size_t at, std::size_t n) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        return v;
    };
    f.year = static_cast<int>(number(0, 4));
    f.month = number(5, 2);
    f.day = number(8, 2);
    if (withTime) {
        f.hour = number(11, 2);
        f.minute = number(14, 2);
        f.second = number(17, 2);
    }
    const std::chrono::year_month_day ymd{std::chrono::year{f.year}, std::chrono::month{f.month},
                                          std::chrono::day{f.day}};
    if (f.year < 1 || !ymd.ok()) {
        why = withTime ? "is a DateTime that is no day of the years 1 to 9999"
                       : "is a Date that is no day of the years 1 to 9999";
        return false;
    }
    if (f.hour > 23 || f.minute > 59 || f.second > 59) {
        why = "is a DateTime whose time is no time of day";
        return false;
    }
    return true;
}

}  // namespace tolvane::detail
