// Numbers: a text read as an exact decimal, written in the General and the
// Standard forms.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Writer.h"

namespace tolvane::detail {

// Room for the digits of a number: on the stack for the lengths numbers
// usually have, on the heap past them, so that reading and rounding a number
// costs no std::string of its own.
class DigitStore {
  public:
    char* Get(std::size_t n) {
        if (n <= sizeof small_) return small_;
        heap_.resize(n);
        return heap_.data();
    }

  private:
    char small_[64];
    std::string heap_;
};

// An exact decimal: (-1)^negative * digits * 10^exponent, where digits has no
// leading or trailing zeros; zero has no digits. The digits live in the
// DigitStore that ReadNumber was given.
struct Decimal {
    bool negative = false;
    std::string_view digits;
    long long exponent = 0;
};

// Optional sign, digits with at most one "." and at least one digit, optional
// exponent; blanks around it are dropped, and a "," between two digits before
// the decimal separator is a grouping mark. False as well when the decimal
// exponent of the leading digit lies outside -324 to 308.
bool ReadNumber(std::string_view s, Decimal& d, DigitStore& store);

// "General number": plain decimal notation, no grouping, no trailing zeros.
void AppendGeneral(Writer& out, const Decimal& d);

// "Standard": grouping marks and exactly two decimals, half away from zero.
void AppendStandard(Writer& out, const Decimal& d);

}  // namespace tolvane::detail
