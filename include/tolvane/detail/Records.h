// Internal to Tolvane, not API: the records the builders' headers must name
// to hold their members, and the list limits. Nothing here is for callers;
// it may change in any version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../SqlValue.h"

namespace tolvane {
class clsSELECT;
}  // namespace tolvane

namespace tolvane::detail {

// How one build writes its values; defined by the library's sources and
// named here only by the builders' private declarations.
struct Rendering;

// Positions in a list count in 16 bits, signed. A build walks each list with
// such a position, so up to 32,766 entries build and 32,767 or more make the
// build fail; the table search of clsSELECT overflows past 32,767 tables.
inline constexpr std::size_t kMaxPosition = 32767;
inline constexpr std::size_t kMaxListEntries = kMaxPosition - 1;
inline constexpr std::size_t kTableSearchLimit = kMaxPosition;

// What a builder stores per value.
struct StoredValue {
    // Lets emplace_back build an entry in place: the value is moved once,
    // not into a temporary, then into the list, then destroyed there.
    StoredValue(SqlValue&& v, SqlDataType type, bool doNotTranslate, bool kind = false) noexcept
        : varVal(std::move(v)), eValDataType(type), bDoNotTranslate(doNotTranslate), byKind(kind) {}
    // A value written by its kind (see AppendValueByKind), as the typed add
    // operations store it.
    explicit StoredValue(SqlValue&& v) noexcept
        : StoredValue(std::move(v), dtString, false, true) {}

    SqlValue varVal;
    SqlDataType eValDataType;
    bool bDoNotTranslate;
    bool byKind = false;  // eValDataType and bDoNotTranslate are then not read
};

// The operator and value of one WHERE condition.
struct Comparison {
    SqlOperator eOperator;
    StoredValue value;
};

// A WHERE condition other than a column's comparison: an IN or NOT IN list
// of values of one data type, a condition text whose "{}" slots take the
// values, a subquery after IN, NOT IN, EXISTS or NOT EXISTS, or a text that
// LIKE matches literally. `position`
// is its place among the column comparisons: how many of them were added
// before it.
struct ListCondition {
    enum class Kind : std::uint8_t {
        In,
        NotIn,
        Text,
        InSubquery,
        NotInSubquery,
        Exists,
        NotExists,
        Like,
        NotLike
    };
    Kind kind;
    SqlDataType eValDataType;  // In and NotIn
    std::size_t position;
    std::string text;  // Text; Like and NotLike: the text matched literally
    std::vector<SqlValue> values;
    bool byKind = false;  // In and NotIn: each value written by its kind
    // The subquery kinds: a copy taken when it was added, never changed,
    // and so shared by the copies of its builder.
    std::shared_ptr<const clsSELECT> subquery = {};
    SqlLike eMatch = lkContains;  // Like and NotLike

    // Whether the condition is written after its column's reference: an IN
    // list with values (an empty one is "1 = 0"), an IN subquery or a LIKE.
    [[nodiscard]] bool WritesColumn() const noexcept {
        return ((kind == Kind::In || kind == Kind::NotIn) && !values.empty()) ||
               kind == Kind::InSubquery || kind == Kind::NotInSubquery || kind == Kind::Like ||
               kind == Kind::NotLike;
    }
};

}  // namespace tolvane::detail
