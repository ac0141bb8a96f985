#include <tolvane/PostgresqlBinding.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tolvane::postgresql {
namespace {

// The protocol counts parameters in 16 bits.
constexpr std::size_t kMaxParameters = 65535;

// A Number parameter holds the General form: an optional "-", digits, and a
// "." with more digits for a fraction. from_chars stops at the "." and
// reports an overflow for a whole number too large, so only whole numbers
// that fit read here.
template <class Int>
bool ReadsAs(const std::string& text) {
    Int n = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    return ec == std::errc() && ptr == end;
}

}  // namespace

Oid ParameterType(const SqlParameter& parameter) noexcept {
    switch (parameter.type) {
        case SqlParameter::Type::Text:
        case SqlParameter::Type::Date:
            return kUnspecifiedOid;
        case SqlParameter::Type::Number:
            if (ReadsAs<std::int32_t>(parameter.text)) return kInt4Oid;
            if (ReadsAs<std::int64_t>(parameter.text)) return kInt8Oid;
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
    const auto refuse = [&](const std::string& why) -> PGresult* {
        if (error) *error = why;
        return nullptr;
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
    if (res == nullptr) return refuse(conn ? PQerrorMessage(conn) : "no connection");
    return res;
}

}  // namespace tolvane::postgresql
