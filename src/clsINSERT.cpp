#include <tolvane/clsINSERT.h>

#include <utility>

#include "BuildSupport.h"

namespace tolvane {
namespace {

using detail::SizeOf;

constexpr std::string_view kInsertInto = "INSERT INTO ";
constexpr std::string_view kValues = " VALUES(";
constexpr std::string_view kSeparator = ", ";

}  // namespace

clsINSERT& clsINSERT::operator=(const clsINSERT& other) {
    return detail::AssignCopy(*this, other);
}

void clsINSERT::AddTable(std::string_view strTableName) {
    if (strTableName.empty()) return;
    tableName_.assign(strTableName);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strTableName);
}

// A copy that runs out of memory throws before the builder is touched; a null
// or an empty value copies without allocating.
void clsINSERT::AddValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    AddValue(SqlValue(varVal), eValDataType, bDoNotTranslate);
}

// Moving the value in saves a fill one allocation and one copy per text.
void clsINSERT::AddValue(SqlValue&& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    if (varVal.IsNull()) throw SqlRenderError("null value has no text form");
    // Only a nothing or an empty text has an empty text form.
    if (varVal.IsNothing() || (varVal.kind() == SqlValue::Kind::Text && varVal.text().empty()))
        return;
    const std::size_t size = detail::EstimateValueSize(varVal) + SizeOf(kSeparator);
    detail::ReserveFirst(values_);
    const bool raw = detail::MayHoldPlaceholders(varVal, bDoNotTranslate);
    values_.emplace_back(std::move(varVal), eValDataType, bDoNotTranslate);
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsINSERT::AddColumn(std::string_view strColumnName) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(columns_);
    columns_.emplace_back(strColumnName);
    listBytes_ += SizeOf(strColumnName, kSeparator);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
}

void clsINSERT::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    detail::Writer out(sql, SizeOf(kInsertInto, tableName_, "()", kValues, ")") + listBytes_);
    if (rendering.parameters) rendering.parameters->reserve(values_.size());
    out.append(kInsertInto).append(tableName_);
    if (!columns_.empty()) {
        out.push_back('(');
        detail::AppendList(out, columns_, kSeparator, "column list",
                           [](detail::Writer& o, const std::string& c) { o.append(c); });
        out.push_back(')');
    }
    if (!values_.empty()) {
        out.append(kValues);
        detail::AppendList(
            out, values_, kSeparator, "value list",
            [&](detail::Writer& o, const InsertValueEntry& v) {
                detail::AppendValue(o, v, rendering);
            },
            [](std::size_t i, const InsertValueEntry&) { return detail::Place("value", i); });
        out.push_back(')');
    }
    out.Finish();
}

std::string clsINSERT::BuildINSERT() const {
    return BuildINSERT(detail::kStandardDialect);
}

std::string clsINSERT::BuildINSERT(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

std::string clsINSERT::BuildINSERT(SqlDialect dialect, std::string& strError) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        &strError);
}

SqlStatement clsINSERT::BuildINSERTWithParameters(SqlDialect dialect) const {
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        rawMayHoldPlaceholders_);
}

void clsINSERT::ClearSQL() {
    columns_.clear();
    values_.clear();
    listBytes_ = 0;
}

}  // namespace tolvane
