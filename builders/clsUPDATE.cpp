#include "clsUPDATE.h"

#include <exception>

namespace tolvane {

void clsUPDATE::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (strTableName.empty()) return;
    strTableName_.assign(strTableName);
    strTableAlias_.assign(strTableAlias);
}

void clsUPDATE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    conditions_.push_back({std::string(strConditionColumnName),
                           render::Comparison{eOperator, varVal, eValDataType, bDoNotTranslate}});
}

void clsUPDATE::AddUpdateColumn(std::string_view strUpdateColumnName, const SqlValue& varVal,
                                SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    updateColumns_.push_back(
        {std::string(strUpdateColumnName), varVal, eValDataType, bDoNotTranslate});
}

void clsUPDATE::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    strCustomCondition_.assign(strCustomCondition);
}

void clsUPDATE::ClearSQL() {
    updateColumns_.clear();
    conditions_.clear();
}

// Sized so that one reserve covers the usual statement; a value that renders
// longer than its estimate only costs a regrowth. The condition list is left
// unread while a custom condition hides it.
std::size_t clsUPDATE::EstimateSize(std::string_view prefix) const noexcept {
    std::size_t size = 8 + strTableName_.size() + strTableAlias_.size();  // "UPDATE " " "
    if (!updateColumns_.empty()) size += 5;                               // " SET "
    for (const UpdateColumnEntry& e : updateColumns_) {
        // prefix "." column " = " value ", "
        size += prefix.size() + e.strColumnName.size() + 6 + render::EstimateValueSize(e.varVal);
    }
    if (!strCustomCondition_.empty()) return size + 8 + strCustomCondition_.size();
    if (!conditions_.empty()) size += 7;  // " WHERE "
    for (const UpdateConditionEntry& e : conditions_) {
        // prefix "." column " op " value " AND "
        size += prefix.size() + e.strColumnName.size() + 8 +
                render::OperatorSymbol(e.comparison.eOperator).size() +
                render::EstimateValueSize(e.comparison.varVal);
    }
    return size;
}

std::string clsUPDATE::BuildUPDATE() const {
    try {
        const std::string_view prefix = strTableAlias_.empty() ? strTableName_ : strTableAlias_;
        const auto writeColumn = [prefix](std::string& out, const std::string& column) {
            out.append(prefix).push_back('.');
            out.append(column);
        };

        std::string sql;
        sql.reserve(EstimateSize(prefix));
        sql.append("UPDATE ").append(strTableName_);
        if (!strTableAlias_.empty()) sql.append(1, ' ').append(strTableAlias_);

        if (!updateColumns_.empty()) {
            sql.append(" SET ");
            render::AppendList(
                sql, updateColumns_, ", ", [&](std::string& out, const UpdateColumnEntry& e) {
                    writeColumn(out, e.strColumnName);
                    out.append(" = ");
                    render::AppendValue(out, e.varVal, e.eValDataType, e.bDoNotTranslate);
                });
        }

        render::AppendWhere(
            sql, strCustomCondition_, conditions_,
            [&](std::string& out, const UpdateConditionEntry& e) {
                writeColumn(out, e.strColumnName);
            },
            [](const UpdateConditionEntry& e) -> const render::Comparison& {
                return e.comparison;
            });
        return sql;
    } catch (const std::exception&) {
        // A value that cannot be rendered, a list too long to build, or no
        // memory: the partial text is dropped and the state was never touched.
        return {};
    }
}

}  // namespace tolvane
