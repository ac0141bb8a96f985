// The rendering rules as the builds use them: appended to a statement under
// construction, for a dialect, as literals or as placeholders with their
// parameters. A throw leaves the Writer partly written; a build discards its
// buffer then.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tolvane/SqlStatement.h>
#include <tolvane/SqlValue.h>
#include <tolvane/detail/Records.h>

#include "Dialect.h"
#include "Writer.h"

namespace tolvane::detail {

// How one build writes its values: by which dialect's rules, and whether
// they go into the text as literals (parameters null) or become
// placeholders whose values are appended to *parameters.
struct Rendering {
    const DialectRules* rules = &RulesOf(kStandardDialect);
    std::vector<SqlParameter>* parameters = nullptr;
    // Where each placeholder was written in the statement, when the build
    // must check that the engine reads its placeholders there and nowhere
    // else; null when no raw piece can hold one.
    std::vector<std::size_t>* placeholderOffsets = nullptr;
    // How many subqueries deep the build is writing.
    std::uint8_t depth = 0;
    // The SELECT of an INSERT writes " WHERE true" when it has no WHERE
    // clause (see clsINSERT::AddSelect).
    bool whereTrue = false;
};

// A value as the rendering reads it: a SqlValue, or a text a builder keeps
// in storage of its own. It has the accessors of SqlValue that the
// rendering uses, so that a value need not be a SqlValue to be written.
class ValueView {
  public:
    ValueView(const SqlValue& v) noexcept  // NOLINT(google-explicit-constructor): a view of it
        : value_(&v), text_(v.text()), kind_(v.kind()) {}
    explicit ValueView(std::string_view text) noexcept
        : value_(nullptr), text_(text), kind_(SqlValue::Kind::Text) {}

    [[nodiscard]] SqlValue::Kind kind() const noexcept { return kind_; }
    [[nodiscard]] bool IsNothing() const noexcept { return kind_ == SqlValue::Kind::Nothing; }
    [[nodiscard]] bool IsNull() const noexcept { return kind_ == SqlValue::Kind::Null; }
    [[nodiscard]] std::string_view text() const noexcept { return text_; }
    [[nodiscard]] const SqlValue::Whole* whole() const noexcept {
        return value_ ? value_->whole() : nullptr;
    }
    [[nodiscard]] const double* real() const noexcept { return value_ ? value_->real() : nullptr; }
    [[nodiscard]] const bool* boolean() const noexcept {
        return value_ ? value_->boolean() : nullptr;
    }
    [[nodiscard]] const std::chrono::year_month_day* date() const noexcept {
        return value_ ? value_->date() : nullptr;
    }
    [[nodiscard]] const std::chrono::local_seconds* dateTime() const noexcept {
        return value_ ? value_->dateTime() : nullptr;
    }

  private:
    const SqlValue* value_;
    std::string_view text_;
    SqlValue::Kind kind_;
};

// Room for the text form of any non-text value. The longest is a double in
// plain notation: the smallest subnormal has 323 zeros after "0.".
inline constexpr std::size_t kScratchSize = 400;
using Scratch = std::array<char, kScratchSize>;

// The text form of a value (see TextForm): a view of the stored text, or of
// `scratch`. Throws SqlRenderError for a null.
std::string_view TextView(const ValueView& v, Scratch& scratch);

// The operator text of codes 1 to 9, else "". Inline: the add operations
// count it into a statement's size.
inline std::string_view OperatorSymbol(SqlOperator eOperator) noexcept {
    static constexpr std::array<std::string_view, 10> kSymbols = {
        "", "=", "<=", ">=", "<", ">", "<>", "LIKE", "IS NULL", "IS NOT NULL"};
    const auto code = static_cast<std::int32_t>(eOperator);
    return code >= 1 && code <= 9 ? kSymbols[static_cast<std::size_t>(code)] : std::string_view();
}

// A rendering failure with the rule that was broken, worded for the reason
// a failed build gives ("the text \"abc\" is no number"); what() stays the
// short message that the public rendering functions throw.
class RenderFailure : public SqlRenderError {
  public:
    RenderFailure(const char* message, std::string reason)
        : SqlRenderError(message), reason_(std::move(reason)) {}
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// The reason of whatever a build threw: a RenderFailure's reason, another
// exception's what(), "out of memory" for std::bad_alloc.
std::string ReasonOf(const std::exception& e);

// A text as a reason shows it: between quotes, cut after 40 bytes, bytes
// outside printable ASCII as \xNN, so that the reason stays one line.
std::string ShownText(std::string_view text);

// Throws a RenderFailure when a list is too long to build; `list` names it
// in the reason ("the condition list holds 32767 entries, ...").
void CheckListLength(std::size_t entries, const char* list);

void AppendValue(Writer& out, const ValueView& varVal, SqlDataType eValDataType,
                 bool bDoNotTranslate, const Rendering& rendering = {});

// A value written by its kind, the one rule of the typed add operations and
// of a condition text's slots: a text as dtString, an empty one as '' (or a
// Text parameter ""); a whole or fractional number as dtNumber; a date or
// date-time as dtDate; a boolean as dtBoolean; a null as NULL, never a
// parameter. Fails for a value that is nothing, which each operation deals
// with before it comes to this.
void AppendValueByKind(Writer& out, const ValueView& v, const Rendering& rendering);

inline void AppendValue(Writer& out, const StoredValue& v, const Rendering& rendering) {
    if (v.byKind)
        AppendValueByKind(out, v.varVal, rendering);
    else
        AppendValue(out, v.varVal, v.eValDataType, v.bDoNotTranslate, rendering);
}
void AppendComparison(Writer& out, SqlOperator eOperator, const SqlValue& varVal,
                      SqlDataType eValDataType, bool bDoNotTranslate,
                      const Rendering& rendering = {});
// A comparison of a typed condition: " = " and the value by its kind, a null
// as " IS NULL" with opEqual and " IS NOT NULL" with opNotEqual. Fails for a
// null with any other operator, an operator without a value of its own
// (IS NULL, IS NOT NULL) or outside 1 to 9, and a value that is nothing.
void AppendComparisonByKind(Writer& out, SqlOperator eOperator, const SqlValue& v,
                            const Rendering& rendering);
inline void AppendComparison(Writer& out, const Comparison& c, const Rendering& rendering) {
    if (c.value.byKind)
        AppendComparisonByKind(out, c.eOperator, c.value.varVal, rendering);
    else
        AppendComparison(out, c.eOperator, c.value.varVal, c.value.eValDataType,
                         c.value.bDoNotTranslate, rendering);
}

}  // namespace tolvane::detail
