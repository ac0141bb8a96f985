#include <tolvane/MysqlBinding.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tolvane::mysql {
namespace {

// DECIMAL(65, 30) is the widest column both MySQL and MariaDB have; a decimal
// parameter beyond it would be cut down by the server, so it goes as text.
constexpr std::size_t kMaxDecimalDigits = 65;
constexpr std::size_t kMaxDecimalScale = 30;

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

enum class NumberKind { Integer, UnsignedInteger, Decimal, Text };

// How a Number parameter travels: "-?digits(.digits)?" only.
NumberKind ClassifyNumber(std::string_view s, long long& integer) {
    const bool negative = !s.empty() && s.front() == '-';
    const std::string_view unsignedPart = negative ? s.substr(1) : s;
    const std::size_t point = unsignedPart.find('.');
    const std::string_view whole = unsignedPart.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : unsignedPart.substr(point + 1);
    if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction)))
        throw std::invalid_argument("number parameter is not a plain decimal");

    const char* const end = s.data() + s.size();
    if (point == std::string_view::npos) {
        // A number too long for the type is read to its end, but out of range.
        const auto [signedEnd, signedError] = std::from_chars(s.data(), end, integer);
        if (signedError == std::errc() && signedEnd == end) return NumberKind::Integer;
        unsigned long long u = 0;
        const auto [unsignedEnd, unsignedError] = std::from_chars(whole.data(), end, u);
        if (!negative && unsignedError == std::errc() && unsignedEnd == end) {
            integer = static_cast<long long>(u);  // bit pattern, bound as unsigned
            return NumberKind::UnsignedInteger;
        }
    }
    const std::size_t leadingZeros = std::min(whole.find_first_not_of('0'), whole.size());
    const std::size_t digits = whole.size() - leadingZeros + fraction.size();
    return digits <= kMaxDecimalDigits && fraction.size() <= kMaxDecimalScale ? NumberKind::Decimal
                                                                              : NumberKind::Text;
}

unsigned ReadField(std::string_view s) {
    // Four digits at most: no overflow.
    if (!AllDigits(s)) throw std::invalid_argument("date parameter is not yyyy-mm-dd");
    unsigned v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

MYSQL_TIME ReadDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        throw std::invalid_argument("date parameter is not yyyy-mm-dd");
    const unsigned y = ReadField(s.substr(0, 4)), m = ReadField(s.substr(5, 2)),
                   d = ReadField(s.substr(8, 2));
    const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(y)},
                                          std::chrono::month{m}, std::chrono::day{d}};
    if (y < 1 || !ymd.ok())
        throw std::invalid_argument("date parameter is no date of years 1 to 9999");
    MYSQL_TIME t;
    std::memset(&t, 0, sizeof t);
    t.year = y;
    t.month = m;
    t.day = d;
    t.time_type = MYSQL_TIMESTAMP_DATE;
    return t;
}

}  // namespace

Binding::Binding(std::vector<SqlParameter> parameters)
    : parameters_(std::move(parameters)),
      buffers_(parameters_.size()),
      lengths_(parameters_.size()),
      binds_(parameters_.size()) {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        std::string& text = parameters_[i].text;
        MYSQL_BIND& b = binds_[i];
        std::memset(&b, 0, sizeof b);
        Buffer& buffer = buffers_[i];
        const auto bindText = [&](enum_field_types type) {
            b.buffer_type = type;
            b.buffer = text.data();
            b.buffer_length = lengths_[i] = static_cast<unsigned long>(text.size());
            b.length = &lengths_[i];
        };
        switch (parameters_[i].type) {
            case SqlParameter::Type::Text:
                bindText(MYSQL_TYPE_STRING);
                break;
            case SqlParameter::Type::Number:
                switch (ClassifyNumber(text, buffer.integer)) {
                    case NumberKind::UnsignedInteger:
                        b.is_unsigned = 1;
                        [[fallthrough]];
                    case NumberKind::Integer:
                        b.buffer_type = MYSQL_TYPE_LONGLONG;
                        b.buffer = &buffer.integer;
                        break;
                    case NumberKind::Decimal:
                        bindText(MYSQL_TYPE_NEWDECIMAL);
                        break;
                    case NumberKind::Text:
                        bindText(MYSQL_TYPE_STRING);
                        break;
                }
                break;
            case SqlParameter::Type::Date:
                buffer.date = ReadDate(text);
                b.buffer_type = MYSQL_TYPE_DATE;
                b.buffer = &buffer.date;
                break;
            case SqlParameter::Type::Boolean:
                if (text != "1" && text != "0")
                    throw std::invalid_argument("boolean parameter is neither 1 nor 0");
                buffer.tiny = text == "1" ? 1 : 0;
                b.buffer_type = MYSQL_TYPE_TINY;
                b.buffer = &buffer.tiny;
                break;
        }
    }
}

bool Binding::BindTo(MYSQL_STMT* stmt) {
    if (mysql_stmt_param_count(stmt) != binds_.size()) return false;
    return mysql_stmt_bind_param(stmt, binds()) == 0;
}

}  // namespace tolvane::mysql
