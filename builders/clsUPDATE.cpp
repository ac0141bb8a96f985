/*
 * Collects a table, column assignments and conditions, and renders them as one SQL UPDATE
 * statement. The Add methods store what they are given and ignore a call whose name or condition
 * text is empty, so nothing is rendered until a build is asked for. Each build method hands
 * BuildInto, wrapped in a lambda, to a shared helper together with the dialect, so plain text and
 * parameterised statements come from the same code. BuildInto is const, so the collected state can
 * be built again, for another dialect too. A custom condition takes precedence over the condition
 * list.
 */
#include "clsUPDATE.h"

#include <utility>

namespace tolvane {

clsUPDATE& clsUPDATE::operator=(const clsUPDATE& other) {
    return detail::AssignCopy(*this, other);
}

void clsUPDATE::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    // An empty name leaves the alias alone as well, even when a new alias is passed with it.
    if (!strTableName.empty())
        detail::ReplaceTable(strTableName_, strTableAlias_, strTableName, strTableAlias);
}

void clsUPDATE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    // The explicit copy is a temporary, so this call picks the SqlValue&& overload; passing varVal
    // itself would select this overload again and recurse without end.
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate);
}

void clsUPDATE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    // Returning before the move leaves the caller's value untouched when the call is ignored.
    if (strConditionColumnName.empty()) return;
    detail::ReserveFirst(conditions_);
    conditions_.push_back(
        {std::string(strConditionColumnName),
         detail::Comparison{eOperator, {std::move(varVal), eValDataType, bDoNotTranslate}}});
}

void clsUPDATE::AddUpdateColumn(std::string_view strUpdateColumnName, const SqlValue& varVal,
                                SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    AddUpdateColumn(strUpdateColumnName, SqlValue(varVal), eValDataType, bDoNotTranslate);
}

void clsUPDATE::AddUpdateColumn(std::string_view strUpdateColumnName, SqlValue&& varVal,
                                SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    detail::ReserveFirst(updateColumns_);
    updateColumns_.push_back(
        {std::string(strUpdateColumnName), {std::move(varVal), eValDataType, bDoNotTranslate}});
}

void clsUPDATE::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    // A later custom condition replaces the earlier one instead of being joined to it. Since empty
    // text is ignored above, this method cannot remove a condition once set.
    strCustomCondition_.assign(strCustomCondition);
}

// Empties the two lists only: table name, alias and custom condition carry over into the next
// statement.
void clsUPDATE::ClearSQL() {
    updateColumns_.clear();
    conditions_.clear();
}

// Sized so that one reserve covers the usual statement; a value that renders
// longer than its estimate only costs a regrowth. The condition list is left
// unread while a custom condition hides it.
std::size_t clsUPDATE::EstimateSize(std::string_view prefix) const noexcept {
    // For table Table_A with alias a and one column Field_1 this gives 8 + 7 + 1 = 16, then 5 for
    // SET, then 1 + 7 + 6 = 14 for the column: 35 plus the estimate for the value.
    std::size_t size = 8 + strTableName_.size() + strTableAlias_.size();  // "UPDATE " " "
    if (!updateColumns_.empty()) size += 5;                               // " SET "
    for (const UpdateColumnEntry& e : updateColumns_) {
        // prefix "." column " = " value ", "
        size +=
            prefix.size() + e.strColumnName.size() + 6 + detail::EstimateValueSize(e.value.varVal);
    }
    if (!strCustomCondition_.empty()) return size + 8 + strCustomCondition_.size();
    if (!conditions_.empty()) size += 7;  // " WHERE "
    for (const UpdateConditionEntry& e : conditions_) {
        // prefix "." column " op " value " AND "
        size += prefix.size() + e.strColumnName.size() + 8 +
                detail::OperatorSymbol(e.comparison.eOperator).size() +
                detail::EstimateValueSize(e.comparison.value.varVal);
    }
    return size;
}

void clsUPDATE::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // Once an alias is given, columns are qualified with it and no longer with the table name.
    // This is a view, so the members must stay unchanged while the statement is written.
    const std::string_view prefix = strTableAlias_.empty() ? strTableName_ : strTableAlias_;
    const auto writeColumn = [prefix](detail::Writer& o, const std::string& column) {
        o.append(prefix).push_back('.');
        o.append(column);
    };
    // SQLite and PostgreSQL take neither a qualified SET column nor an alias
    // without AS in UPDATE.
    const bool setUnqualified =
        rendering.dialect == SqlDialect::SQLite || rendering.dialect == SqlDialect::PostgreSQL;

    detail::Writer out(sql, EstimateSize(prefix));
    // Room for one parameter per rendered value: two columns and three conditions reserve 5, but
    // only 2 when a custom condition replaces the list. The pointer may be null, and then nothing
    // is reserved.
    if (rendering.parameters)
        rendering.parameters->reserve(updateColumns_.size() +
                                      (strCustomCondition_.empty() ? conditions_.size() : 0));
    out.append("UPDATE ").append(strTableName_);
    // Table_A with alias a becomes "UPDATE Table_A AS a SET Field_1 = ..." for SQLite and
    // PostgreSQL, and "UPDATE Table_A a SET a.Field_1 = ..." for the other dialects.
    if (!strTableAlias_.empty()) out.append(setUnqualified ? " AS " : " ").append(strTableAlias_);

    // Without columns the SET keyword is left out together with the list.
    if (!updateColumns_.empty()) {
        out.append(" SET ");
        detail::AppendList(out, updateColumns_, ", ",
                           [&](detail::Writer& o, const UpdateColumnEntry& e) {
                               if (setUnqualified)
                                   o.append(e.strColumnName);
                               else
                                   writeColumn(o, e.strColumnName);
                               o.append(" = ");
                               detail::AppendValue(o, e.value, rendering);
                           });
    }

    // Condition columns are qualified in every dialect, because the SQLite and PostgreSQL
    // restriction concerns only the assigned column in SET.
    detail::AppendWhere(
        out, strCustomCondition_, conditions_, rendering,
        [&](detail::Writer& o, const UpdateConditionEntry& e) { writeColumn(o, e.strColumnName); },
        [](const UpdateConditionEntry& e) -> const detail::Comparison& { return e.comparison; });
    out.Finish();
}

// A failed build (a value that cannot be rendered, a list too long to build,
// no memory) drops the partial text; the state was never touched.
std::string clsUPDATE::BuildUPDATE() const {
    return BuildUPDATE(SqlDialect::Standard);
}

std::string clsUPDATE::BuildUPDATE(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

SqlStatement clsUPDATE::BuildUPDATEWithParameters(SqlDialect dialect) const {
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

}  // namespace tolvane
