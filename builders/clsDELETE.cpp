/*
 * Collects a table, an optional alias and a list of WHERE conditions, and writes them out as one
 * DELETE statement. The add methods only store; values are rendered at build time, so a value that
 * cannot be written shows up as an empty result, not as an exception from the add. Each public
 * build runs the same BuildInto, with values either as literals or as placeholders. Building
 * changes no member, so it can be repeated, also for another dialect.
 */
#include "clsDELETE.h"

#include <utility>

namespace tolvane {

clsDELETE& clsDELETE::operator=(const clsDELETE& other) {
    return detail::AssignCopy(*this, other);
}

// An empty name leaves the earlier pair alone, even when an alias is given. With a name, an empty
// alias removes the earlier one.
void clsDELETE::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (!strTableName.empty())
        detail::ReplaceTable(strTableName_, strTableAlias_, strTableName, strTableAlias);
}

void clsDELETE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    // Checked before the copy below, so an ignored condition never copies its value.
    if (strConditionColumnName.empty()) return;
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate);
}

void clsDELETE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    // Measured before the value is moved into the list, and added to conditionBytes_ only once
    // push_back has succeeded, so a throw leaves the total matching the list.
    const std::size_t valueSize = detail::EstimateValueSize(varVal);
    detail::ReserveFirst(conditions_);
    conditions_.push_back(
        {std::string(strConditionColumnName),
         detail::Comparison{eOperator, {std::move(varVal), eValDataType, bDoNotTranslate}}});
    // "." column " IS NOT NULL " value " AND "; the prefix is added at build time.
    conditionBytes_ += strConditionColumnName.size() + 19 + valueSize;
}

void clsDELETE::AddCustomCondition(std::string_view strCustomCondition) {
    if (!strCustomCondition.empty()) strCustomCondition_.assign(strCustomCondition);
}

// The table, its alias and the custom condition stay, so a later build still writes that condition
// in place of newly added ones.
void clsDELETE::ClearSQL() {
    conditions_.clear();
    conditionBytes_ = 0;
}

void clsDELETE::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    const std::string_view prefix = strTableAlias_.empty() ? strTableName_ : strTableAlias_;
    const bool aliased = !strTableAlias_.empty();
    const SqlDialect dialect = rendering.dialect;

    // "DELETE FROM " " AS " " WHERE " and the custom condition's blank.
    std::size_t size = 24 + 2 * strTableName_.size() + 2 * strTableAlias_.size();
    // The prefix is counted here because AddTable may change it after conditions were added: 3
    // conditions under alias "o" add 3 bytes.
    size += strCustomCondition_.empty() ? conditionBytes_ + conditions_.size() * prefix.size()
                                        : strCustomCondition_.size();
    detail::Writer out(sql, size);
    if (rendering.parameters && strCustomCondition_.empty())
        rendering.parameters->reserve(conditions_.size());

    out.append("DELETE ");
    // MySQL and MariaDB take an alias in DELETE only in the multi-table form,
    // which names the alias to delete from before FROM.
    if (aliased && dialect == SqlDialect::MySQL) out.append(strTableAlias_).push_back(' ');
    out.append("FROM ").append(strTableName_);
    // Table orders with alias o gives "DELETE FROM orders o" for Standard, "DELETE FROM orders AS
    // o" for SQLite and PostgreSQL, and "DELETE o FROM orders AS o" for MySQL.
    if (aliased) out.append(dialect == SqlDialect::Standard ? " " : " AS ").append(strTableAlias_);

    detail::AppendWhere(
        out, strCustomCondition_, conditions_, rendering,
        [prefix](detail::Writer& o, const DeleteConditionEntry& e) {
            o.append(prefix).push_back('.');
            o.append(e.strColumnName);
        },
        [](const DeleteConditionEntry& e) -> const detail::Comparison& { return e.comparison; });
    out.Finish();
}

std::string clsDELETE::BuildDELETE() const {
    return BuildDELETE(SqlDialect::Standard);
}

std::string clsDELETE::BuildDELETE(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

SqlStatement clsDELETE::BuildDELETEWithParameters(SqlDialect dialect) const {
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

}  // namespace tolvane
