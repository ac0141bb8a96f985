#include "clsINSERT.h"

#include <exception>

namespace tolvane {

void clsINSERT::AddTable(std::string_view strTableName) {
    if (!strTableName.empty()) tableName_.assign(strTableName);
}

void clsINSERT::AddValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    if (varVal.IsNull()) throw SqlRenderError("null value has no text form");
    // Only a nothing or an empty text has an empty text form.
    if (varVal.IsNothing() || (varVal.kind() == SqlValue::Kind::Text && varVal.text().empty()))
        return;
    values_.push_back({varVal, eValDataType, bDoNotTranslate});
    listBytes_ += render::EstimateValueSize(varVal) + 2;
}

void clsINSERT::AddColumn(std::string_view strColumnName) {
    if (strColumnName.empty()) return;
    columns_.emplace_back(strColumnName);
    listBytes_ += strColumnName.size() + 2;
}

std::string clsINSERT::BuildINSERT() const {
    try {
        const std::size_t estimate = 16 + tableName_.size() + listBytes_;
        std::string sql;
        sql.reserve(estimate);
        sql.append("INSERT INTO ").append(tableName_);
        if (!columns_.empty()) {
            sql.push_back('(');
            render::AppendList(sql, columns_, ", ",
                               [](std::string& out, const std::string& c) { out.append(c); });
            sql.push_back(')');
        }
        if (!values_.empty()) {
            sql.append(" VALUES(");
            render::AppendList(sql, values_, ", ", [](std::string& out, const InsertValueEntry& v) {
                render::AppendValue(out, v.varVal, v.eValDataType, v.bDoNotTranslate);
            });
            sql.push_back(')');
        }
        return sql;
    } catch (const std::exception&) {
        return {};
    }
}

void clsINSERT::ClearSQL() {
    columns_.clear();
    values_.clear();
    listBytes_ = 0;
}

}  // namespace tolvane
