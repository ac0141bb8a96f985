// The reasons that more than one binding helper gives for a failure, worded
// once. Private to the helpers; not installed.
#pragma once

#include <cstddef>
#include <string>

#include <tolvane/SqlStatement.h>

namespace tolvane::detail {

// "1 parameter for 2 placeholders", "3 parameters for 1 placeholder".
inline std::string CountMismatch(std::size_t parameters, std::size_t placeholders) {
    return std::to_string(parameters) + (parameters == 1 ? " parameter" : " parameters") + " for " +
           std::to_string(placeholders) + (placeholders == 1 ? " placeholder" : " placeholders");
}

// "has a type outside Text, Number, Date and Boolean (9)", what a parameter
// whose type is no SqlParameter::Type has.
inline std::string TypeOutsideTheFour(SqlParameter::Type type) {
    return "has a type outside Text, Number, Date and Boolean (" +
           std::to_string(static_cast<int>(type)) + ")";
}

// Writes the reason when the caller asked for one, and passes `result` on:
//   return Fail(error, SQLITE_RANGE, CountMismatch(n, m));
template <class Result>
Result Fail(std::string* error, Result result, const std::string& reason) {
    if (error) *error = reason;
    return result;
}

}  // namespace tolvane::detail
