// The date reader and the text form of dates. A text handed in as dtDate is
// written as 'mm/dd/yyyy' when it reads as a date and unchanged between
// apostrophes otherwise; a date value's text form reads back as the same date.
#include <chrono>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

using namespace tolvane;
using namespace tolvane::fuzz;

namespace {

void CheckText(const std::string& text) {
    const std::optional<std::string> out = TryRender(SqlValue(text), dtDate, false);
    Check(out.has_value(), "dtDate fails for a text", text);
    if (text.empty()) {
        Check(out->empty(), "the empty text renders as something");
        return;
    }
    // The text form writes years before year 0 with a minus sign and years
    // past 9999 with more digits, and dtDate writes those years in full: such
    // texts read as dates too.
    if (const std::optional<CivilDate> ref = ReferenceDate(text, true)) {
        Check(*out == QuotedMdy(*ref), "dtDate reads the date wrongly", text);
        Check(TryRender(SqlValue(Mdy(*ref)), dtDate, false) == out,
              "written date does not read back", *out);
        return;
    }
    Check(Unquote(*out) == text, "dtDate takes a text for a date that is none", *out);
}

// `v` is a date value that stands for the day `date`.
void CheckValue(const SqlValue& v, const CivilDate& date) {
    std::optional<std::string> text;
    try {
        text = TextForm(v);
    } catch (const SqlRenderError&) {
    }
    const std::optional<std::string> out = TryRender(v, dtDate, false);
    Check(text.has_value() == out.has_value(), "text form and dtDate disagree on failing");
    // Any date-time names a day, however far from year 0: its year is
    // written in full.
    Check(out.has_value(), "dtDate fails for a date value");
    Check(*out == QuotedMdy(date), "dtDate writes the wrong date", *text);
    Check(TryRender(SqlValue(*text), dtDate, false) == out,
          "the text form of a date does not read back as the same date", *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono;
    FuzzInput in(data, size);
    switch (in.Byte() % 4) {
        case 0: {
            const auto y = static_cast<std::int16_t>(in.Bits(2));
            const unsigned m = 1 + in.Byte() % 12, d = 1 + in.Byte() % 31;
            const year_month_day ymd{year{y}, month{m}, day{d}};
            if (ymd.ok()) CheckValue(ymd, {y, m, d});  // February 30 is no date to check
            break;
        }
        case 1: {
            // Mostly the years a calendar date holds, now and then any count.
            auto s = static_cast<long long>(in.Bits(8));
            if (in.Byte() % 8 != 0) s %= 1'034'000'000'000LL;  // within ~32,770 years of 1970
            const local_seconds t{seconds{s}};
            CheckValue(t, CivilOf(t));
            break;
        }
        default:
            CheckText(std::string(in.Rest()));
            break;
    }
    return 0;
}
