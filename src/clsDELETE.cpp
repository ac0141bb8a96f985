/*
 * Gathers the table, conditions and returned columns of one DELETE and writes them as SQL in the
 * dialect asked for, with the values in the text or set apart as parameters. The adding calls
 * store names in texts_ and keep references into it, with byte counts and rawMayHoldPlaceholders_
 * brought up to date on the way. The Build methods all end in BuildInto, which is const, so one
 * builder can be built again for another dialect. ClearSQL empties the lists together with the
 * text store they refer to.
 */
#include <tolvane/clsDELETE.h>

#include <utility>

#include "BuildSupport.h"

namespace tolvane {
namespace {

using detail::SizeOf;

constexpr std::string_view kDelete = "DELETE ";
constexpr std::string_view kFrom = "FROM ";
constexpr std::string_view kAs = " AS ";

}  // namespace

// Out of line, so that a caller's copy calls no function of the text
// storage, which a shared library does not export.
clsDELETE::clsDELETE(const clsDELETE& other) = default;

clsDELETE& clsDELETE::operator=(const clsDELETE& other) {
    return detail::AssignCopy(*this, other);
}

// An empty name leaves the table as it was, and drops an alias passed with it.
void clsDELETE::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (strTableName.empty()) return;
    detail::SetTable(tableName_, tableAlias_, rawMayHoldPlaceholders_, strTableName, strTableAlias);
}

void clsDELETE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    // SqlValue(...) makes a temporary, which selects the rvalue overload; passing varVal itself
    // would call this same function without end. The name is tested first so that an ignored call
    // copies nothing.
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate);
}

void clsDELETE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableCondition(conditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                              strConditionColumnName, eOperator, std::move(varVal), eValDataType,
                              bDoNotTranslate);
}

// The text is copied once, into the value the condition keeps.
void clsDELETE::AddConditionTextValue(std::string_view strConditionColumnName,
                                      SqlOperator eOperator, std::string_view text,
                                      SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(text), eValDataType,
                       bDoNotTranslate);
}

void clsDELETE::AddConditionValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                                  SqlValue varVal) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableCondition(conditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                              strConditionColumnName, eOperator, std::move(varVal), dtString, false,
                              true);
}

void clsDELETE::AddConditionValueList(std::string_view strConditionColumnName,
                                      std::vector<SqlValue> values, bool bNot) {
    if (strConditionColumnName.empty()) return;
    // List conditions live in a vector of their own, so each takes along conditions_.size(), the
    // number of plain conditions added before it. After two plain conditions an IN list carries 2;
    // a third plain condition added later does not change that.
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::InListByKind(std::move(values), bNot, conditions_.size()));
}

void clsDELETE::AddConditionIn(std::string_view strConditionColumnName,
                               std::vector<SqlValue> values, SqlDataType eValDataType, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::InList(std::move(values), eValDataType, bNot, conditions_.size()));
}

void clsDELETE::AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values) {
    if (strConditionText.empty()) return;
    // A condition given as text has no column, so the name goes in as {}; BuildInto tests the size
    // of the stored reference for this case.
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, {},
        detail::ConditionText(strConditionText, std::move(values), conditions_.size()));
}

void clsDELETE::AddConditionInSubquery(std::string_view strConditionColumnName,
                                       const clsSELECT& subquery, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::SubqueryCondition(bNot ? detail::ListCondition::Kind::NotInSubquery
                                       : detail::ListCondition::Kind::InSubquery,
                                  subquery, conditions_.size()));
}

clsDELETE::clsDELETE(std::string_view strTableName, std::string_view strTableAlias) {
    AddTable(strTableName, strTableAlias);
}

void clsDELETE::AddConditionLike(std::string_view strConditionColumnName, std::string_view strText,
                                 SqlLike eMatch, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                                  strConditionColumnName,
                                  detail::LikeCondition(strText, eMatch, bNot, conditions_.size()));
}

void clsDELETE::AddConditionExists(const clsSELECT& subquery, bool bNot) {
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, {},
        detail::SubqueryCondition(
            bNot ? detail::ListCondition::Kind::NotExists : detail::ListCondition::Kind::Exists,
            subquery, conditions_.size()));
}

void clsDELETE::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    // Replaces an earlier custom condition instead of joining it. The flag below can only rise:
    // replacing a text that raised it does not lower it.
    customCondition_.assign(strCustomCondition);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strCustomCondition);
}

void clsDELETE::AddReturningColumn(std::string_view strColumnName) {
    detail::AddReturning(returning_, returningBytes_, rawMayHoldPlaceholders_, strColumnName);
}

// Empties what refers into texts_ along with texts_ itself, since a reference kept past Clear
// would point at text that is gone. Table name, alias, custom condition and
// rawMayHoldPlaceholders_ stay for the next statement.
void clsDELETE::ClearSQL() {
    returning_.clear();
    texts_.Clear();
    conditions_.clear();
    listConditions_.clear();
    conditionBytes_ = 0;
    returningBytes_ = 0;
}

// The check for a condition comes before the Writer is made on sql. After it the clauses are
// appended strictly from left to right.
void clsDELETE::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // Every row only when the caller says so, with a condition of its own
    // ("1 = 1"): a forgotten condition, or one whose column name came out
    // empty, must not delete the whole table.
    if (conditions_.empty() && listConditions_.empty() && customCondition_.empty())
        throw detail::RenderFailure("DELETE without a condition",
                                    "a DELETE without a condition would delete every row: add "
                                    "one, or AddCustomCondition(\"1 = 1\") for every row");
    using DeleteAlias = detail::DialectRules::DeleteAlias;
    // For table orders with alias o, Plain gives "DELETE FROM orders o", NamedTarget "DELETE o
    // FROM orders AS o", and any other form "DELETE FROM orders AS o".
    const DeleteAlias form = rendering.rules->deleteAlias;
    // Columns are qualified by the alias when there is one, as an aliased table is no longer known
    // by its own name in the statement.
    const std::string_view prefix = tableAlias_.empty() ? tableName_ : tableAlias_;
    const bool aliased = !tableAlias_.empty();
    const std::string_view aliasKeyword = form == DeleteAlias::Plain ? " " : kAs;

    // The prefix is settled only now, because AddTable may follow the conditions, so its bytes are
    // added per condition: two plain conditions and one list under prefix "o" add 3. A custom
    // condition is sized as standing alone, hence 0.
    const std::size_t conditionBytes =
        customCondition_.empty()
            ? conditionBytes_ + (conditions_.size() + listConditions_.size()) * prefix.size()
            : 0;
    detail::Writer out(
        sql, SizeOf(kDelete, tableAlias_, " ", kFrom, tableName_, aliasKeyword, tableAlias_) +
                 detail::WhereSize(customCondition_, conditionBytes) + returningBytes_);
    // One parameter is expected for each plain condition; values inside list conditions are not
    // counted.
    if (rendering.parameters && customCondition_.empty())
        rendering.parameters->reserve(conditions_.size());

    out.append(kDelete);
    // The multi-table form names the alias to delete from before FROM.
    if (aliased && form == DeleteAlias::NamedTarget) out.append(tableAlias_).push_back(' ');
    out.append(kFrom).append(tableName_);
    if (aliased) out.append(aliasKeyword).append(tableAlias_);

    // AppendWhere is given both condition vectors and three functions: one writing the qualified
    // column, one reaching the comparison, one giving the qualified name as a string. The generic
    // lambdas take either entry type, because both hold a column reference into texts_.
    detail::AppendWhere(
        out, customCondition_, conditions_, listConditions_, rendering,
        [this, prefix](detail::Writer& o, const auto& e) {
            o.append(prefix).push_back('.');
            o.append(texts_.View(e.column));
        },
        [](const DeleteConditionEntry& e) -> const detail::Comparison& { return e.comparison; },
        [this, prefix](const auto& e) {
            // A condition stored without a column, such as EXISTS, gets an empty name rather than
            // a bare "o.".
            return e.column.size == 0
                       ? std::string()
                       : std::string(prefix) + "." + std::string(texts_.View(e.column));
        });
    detail::AppendReturning(
        out, returning_,
        (aliased ? detail::ReturningStatement::AliasedDelete : detail::ReturningStatement::Delete),
        *rendering.rules);
    out.Finish();
}

std::string clsDELETE::BuildDELETE() const {
    return BuildDELETE(detail::kStandardDialect);
}

std::string clsDELETE::BuildDELETE(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

std::string clsDELETE::BuildDELETE(SqlDialect dialect, std::string& strError) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        &strError);
}

SqlStatement clsDELETE::BuildDELETEWithParameters(SqlDialect dialect) const {
    // The flag goes along because raw text may already hold something the engine reads as a
    // placeholder.
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        rawMayHoldPlaceholders_);
}

}  // namespace tolvane
