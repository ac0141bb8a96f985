#include <tolvane/PostgresqlBinding.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "Reasons.h"
#include "WholeNumber.h"

namespace tolvane::postgresql {
namespace {

// The protocol counts parameters in 16 bits.
constexpr std::size_t kMaxParameters = 65535;

// A message of libpq on one line: without its closing newline, and with a
// newline inside it (a connection's message may hold several) as "; ".
std::string OneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at))
        message.replace(at, 1, "; ");
    return message;
}

}  // namespace

Oid ParameterType(const SqlParameter& parameter) noexcept {
    switch (parameter.type) {
        case SqlParameter::Type::Text:
        case SqlParameter::Type::Date:
            return kUnspecifiedOid;
        case SqlParameter::Type::Number:
            if (detail::IsWholeNumber<std::int32_t>(parameter.text)) return kInt4Oid;
            if (detail::IsWholeNumber<std::int64_t>(parameter.text)) return kInt8Oid;
            return kNumericOid;
        case SqlParameter::Type::Boolean:
            return kBoolOid;
    }
    return kUnspecifiedOid;
}

Parameters::Parameters(const SqlStatement& statement) {
    const std::size_t n = statement.parameters.size();
    if (n > kMaxParameters) {
        error_ = std::to_string(n) + " parameters; a statement takes at most " +
                 std::to_string(kMaxParameters);
        return;
    }
    types_.reserve(n);
    values_.reserve(n);
    lengths_.reserve(n);
    formats_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const SqlParameter& p = statement.parameters[i];
        types_.push_back(ParameterType(p));
        values_.push_back(p.text.c_str());
        // A value longer than an int can count cannot be sent either; the
        // protocol's lengths are 32-bit.
        if (p.text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            if (error_.empty())
                error_ = "parameter $" + std::to_string(i + 1) + " is longer than 2 GiB";
            lengths_.push_back(std::numeric_limits<int>::max());
            continue;
        }
        lengths_.push_back(static_cast<int>(p.text.size()));
        if (error_.empty() && p.text.find('\0') != std::string::npos)
            error_ = "parameter $" + std::to_string(i + 1) +
                     " holds a NUL byte, which a text parameter cannot carry";
    }
}

PGresult* ExecParams(PGconn* conn, const SqlStatement& statement, std::string* error,
                     int resultFormat) {
    const auto refuse = [&](const std::string& why) {
        return detail::Fail<PGresult*>(error, nullptr, why);
    };
    if (statement.text.empty()) return refuse("the statement is empty (its build failed)");
    // libpq takes the text up to its first NUL; a raw piece (a custom
    // condition, a bDoNotTranslate value) can hold one.
    if (statement.text.find('\0') != std::string::npos)
        return refuse("the statement text holds a NUL byte");
    const Parameters p(statement);
    if (!p.ok()) return refuse(p.error());
    PGresult* res = PQexecParams(conn, statement.text.c_str(), p.count(), p.types(), p.values(),
                                 p.lengths(), p.formats(), resultFormat);
    if (res == nullptr) return refuse(conn ? OneLine(PQerrorMessage(conn)) : "no connection");
    return res;
}

}  // namespace tolvane::postgresql
