/*
 * Collects the pieces of an SQL UPDATE statement and renders them as text for a chosen dialect, or
 * as a statement with parameters. The Add methods store values, keep column names in a shared text
 * arena, and maintain running byte counts and a placeholder flag. Every build method passes
 * through the const BuildInto, which uses those counts to size the output and then writes the
 * table, SET list, WHERE part and RETURNING part in that order. Columns are qualified only at
 * build time, so the table may be set before or after them.
 */
#include <tolvane/clsUPDATE.h>

#include <utility>

#include "BuildSupport.h"

namespace tolvane {
namespace {

using detail::SizeOf;

// The surrounding blanks belong to the constants, so BuildInto can append the pieces directly and
// SizeOf counts the blanks along with the words.
constexpr std::string_view kUpdate = "UPDATE ";
constexpr std::string_view kSet = " SET ";
constexpr std::string_view kAssign = " = ";
constexpr std::string_view kSeparator = ", ";

}  // namespace

// Out of line, so that a caller's copy calls no function of the text
// storage, which a shared library does not export.
clsUPDATE::clsUPDATE(const clsUPDATE& other) = default;

clsUPDATE& clsUPDATE::operator=(const clsUPDATE& other) {
    return detail::AssignCopy(*this, other);
}

// An empty name makes the whole call a no-op: a table set earlier stays in force, and an alias
// passed with the empty name is ignored too.
void clsUPDATE::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (strTableName.empty()) return;
    detail::SetTable(tableName_, tableAlias_, rawMayHoldPlaceholders_, strTableName, strTableAlias);
}

void clsUPDATE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    // The forwarded call makes the same test, but testing here first avoids copying varVal for a
    // call that will be ignored.
    if (strConditionColumnName.empty()) return;
    // The explicit SqlValue copy is a temporary, so it selects the rvalue overload below; passing
    // varVal itself would pick this overload again and recurse without end.
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate);
}

void clsUPDATE::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    // The vectors, arena, byte count and flag are passed by name because the helper works on the
    // members directly; each condition method hands over the same conditionBytes_, which BuildInto
    // later uses for sizing.
    detail::AddTableCondition(conditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                              strConditionColumnName, eOperator, std::move(varVal), eValDataType,
                              bDoNotTranslate);
}

// The text is copied once, into the value the condition keeps.
void clsUPDATE::AddConditionTextValue(std::string_view strConditionColumnName,
                                      SqlOperator eOperator, std::string_view text,
                                      SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strConditionColumnName.empty()) return;
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(text), eValDataType,
                       bDoNotTranslate);
}

void clsUPDATE::AddConditionValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                                  SqlValue varVal) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableCondition(conditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                              strConditionColumnName, eOperator, std::move(varVal), dtString, false,
                              true);
}

// List conditions live in their own vector, apart from the plain ones. Passing conditions_.size()
// records how many plain conditions came before: after two AddConditionColumn calls, the list
// carries 2.
void clsUPDATE::AddConditionValueList(std::string_view strConditionColumnName,
                                      std::vector<SqlValue> values, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::InListByKind(std::move(values), bNot, conditions_.size()));
}

void clsUPDATE::AddUpdateColumn(std::string_view strUpdateColumnName, const SqlValue& varVal,
                                SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    AddUpdateColumn(strUpdateColumnName, SqlValue(varVal), eValDataType, bDoNotTranslate);
}

void clsUPDATE::AddUpdateColumn(std::string_view strUpdateColumnName, SqlValue&& varVal,
                                SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    // The size and the raw flag are worked out before varVal is moved from, since both read it.
    // For a column "qty" the fixed parts count 1 + 3 + 3 + 2 = 9 bytes, plus the estimate for the
    // value. The table prefix is left out because it can still change; BuildInto adds it per
    // column.
    const std::size_t size =
        SizeOf(".", strUpdateColumnName, kAssign, kSeparator) + detail::EstimateValueSize(varVal);
    const bool raw = detail::AnyMayHoldPlaceholders(strUpdateColumnName) ||
                     detail::MayHoldPlaceholders(varVal, bDoNotTranslate);
    // Steps that can run out of memory come first and the counters change last, so an exception
    // leaves updateBytes_ and the flag matching the entries that are really in the list.
    detail::ReserveFirst(updateColumns_);
    const detail::TextArena::Ref column = texts_.Store(strUpdateColumnName);
    updateColumns_.push_back({column, {std::move(varVal), eValDataType, bDoNotTranslate}});
    updateBytes_ += size;
    // The flag is only ever raised here, never lowered, so one raw text is enough to keep it set
    // however many plain columns follow.
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

// The text is copied once, into the value the SET item keeps.
void clsUPDATE::AddUpdateTextValue(std::string_view strUpdateColumnName, std::string_view text,
                                   SqlDataType eValDataType, bool bDoNotTranslate) {
    if (strUpdateColumnName.empty()) return;
    AddUpdateColumn(strUpdateColumnName, SqlValue(text), eValDataType, bDoNotTranslate);
}

void clsUPDATE::AddUpdateValue(std::string_view strUpdateColumnName, SqlValue varVal) {
    if (strUpdateColumnName.empty()) return;
    // A value that is nothing adds no SET item. The first such column name is remembered so that
    // BuildInto can name it if no other column supplies an item; later ones are dropped without a
    // trace.
    if (varVal.IsNothing()) {
        if (nothingColumn_.empty()) nothingColumn_.assign(strUpdateColumnName);
        return;
    }
    const std::size_t size =
        SizeOf(".", strUpdateColumnName, kAssign, kSeparator) + detail::EstimateValueSize(varVal);
    // Only the column name is tested for placeholders here; unlike AddUpdateColumn, the value does
    // not affect the flag.
    const bool raw = detail::AnyMayHoldPlaceholders(strUpdateColumnName);
    detail::ReserveFirst(updateColumns_);
    const detail::TextArena::Ref column = texts_.Store(strUpdateColumnName);
    updateColumns_.push_back({column, detail::StoredValue(std::move(varVal))});
    updateBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsUPDATE::AddConditionIn(std::string_view strConditionColumnName,
                               std::vector<SqlValue> values, SqlDataType eValDataType, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::InList(std::move(values), eValDataType, bNot, conditions_.size()));
}

void clsUPDATE::AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values) {
    if (strConditionText.empty()) return;
    // The condition has no single column, so an empty name is passed; BuildInto recognises such an
    // entry by its column size of 0.
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, {},
        detail::ConditionText(strConditionText, std::move(values), conditions_.size()));
}

// The negation is settled now by choosing the kind, so nothing later has to carry bNot. As with
// the other list conditions, the current count of plain conditions goes along.
void clsUPDATE::AddConditionInSubquery(std::string_view strConditionColumnName,
                                       const clsSELECT& subquery, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, strConditionColumnName,
        detail::SubqueryCondition(bNot ? detail::ListCondition::Kind::NotInSubquery
                                       : detail::ListCondition::Kind::InSubquery,
                                  subquery, conditions_.size()));
}

// Going through AddTable gives the constructor the same rule for an empty name: the object simply
// starts without a table.
clsUPDATE::clsUPDATE(std::string_view strTableName, std::string_view strTableAlias) {
    AddTable(strTableName, strTableAlias);
}

void clsUPDATE::AddConditionLike(std::string_view strConditionColumnName, std::string_view strText,
                                 SqlLike eMatch, bool bNot) {
    if (strConditionColumnName.empty()) return;
    detail::AddTableListCondition(listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_,
                                  strConditionColumnName,
                                  detail::LikeCondition(strText, eMatch, bNot, conditions_.size()));
}

// EXISTS takes no column, so there is no empty-name guard and each call adds a condition.
void clsUPDATE::AddConditionExists(const clsSELECT& subquery, bool bNot) {
    detail::AddTableListCondition(
        listConditions_, texts_, conditionBytes_, rawMayHoldPlaceholders_, {},
        detail::SubqueryCondition(
            bNot ? detail::ListCondition::Kind::NotExists : detail::ListCondition::Kind::Exists,
            subquery, conditions_.size()));
}

void clsUPDATE::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    // The text replaces an earlier custom condition instead of being joined to it, and an empty
    // string cannot be used to remove one. While it is set, BuildInto counts no bytes for the
    // stored conditions.
    customCondition_.assign(strCustomCondition);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strCustomCondition);
}

void clsUPDATE::AddReturningColumn(std::string_view strColumnName) {
    // The RETURNING columns share updateBytes_ with the SET items, so BuildInto needs no separate
    // term for them when it sizes the output.
    detail::AddReturning(returning_, updateBytes_, rawMayHoldPlaceholders_, strColumnName);
}

void clsUPDATE::ClearSQL() {
    nothingColumn_.clear();
    returning_.clear();
    // The entries hold references into this arena, not text of their own, so the arena and the
    // lists using it have to be emptied together. The byte counts return to 0 for the same reason:
    // they describe those entries. The table name and alias are kept.
    texts_.Clear();
    updateColumns_.clear();
    conditions_.clear();
    listConditions_.clear();
    updateBytes_ = 0;
    conditionBytes_ = 0;
}

void clsUPDATE::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // This throws before the writer is created, so sql is still untouched. It applies only when
    // values were given and all were nothing; a single real SET item is enough to pass.
    if (updateColumns_.empty() && !nothingColumn_.empty())
        throw detail::RenderFailure("no SET item", "SET item (" + nothingColumn_ +
                                                       "): every SET value is nothing, and an "
                                                       "UPDATE needs one");
    const detail::DialectRules& rules = *rendering.rules;
    // The alias wins over the table name when there is one. The view points into a member, so it
    // stays valid for the lambdas below as long as the object is not changed during the build.
    const std::string_view prefix = tableAlias_.empty() ? tableName_ : tableAlias_;
    const auto writeColumn = [this, prefix](detail::Writer& o, detail::TextArena::Ref column) {
        o.append(prefix).push_back('.');
        o.append(texts_.View(column));
    };

    // The condition list is left unread while a custom condition hides it.
    const std::size_t conditionBytes =
        customCondition_.empty()
            ? conditionBytes_ + (conditions_.size() + listConditions_.size()) * prefix.size()
            : 0;
    // Here the prefix left out by the Add methods is added back: with alias "u" and three SET
    // columns that is 3 * 1 bytes, their dots being counted already. Dialects that write bare SET
    // names need less than this.
    detail::Writer out(sql,
                       SizeOf(kUpdate, tableName_, rules.updateAliasKeyword, tableAlias_, kSet) +
                           updateBytes_ + updateColumns_.size() * prefix.size() +
                           detail::WhereSize(customCondition_, conditionBytes));
    // Parameters are collected only for some builds, hence the null test. The number is a
    // reservation and not a limit: list conditions are not counted in it, and neither are plain
    // ones hidden by a custom condition.
    if (rendering.parameters)
        rendering.parameters->reserve(updateColumns_.size() +
                                      (customCondition_.empty() ? conditions_.size() : 0));
    out.append(kUpdate).append(tableName_);
    if (!tableAlias_.empty()) out.append(rules.updateAliasKeyword).append(tableAlias_);

    if (!updateColumns_.empty()) {
        out.append(kSet);
        // Gives the column name for error messages in the form the dialect writes it, "u.qty" or
        // just "qty", so that a message matches the statement.
        const auto setColumn = [&](detail::TextArena::Ref column) {
            const std::string_view name = texts_.View(column);
            return rules.qualifiedSetColumns ? std::string(prefix) + "." + std::string(name)
                                             : std::string(name);
        };
        detail::AppendList(
            out, updateColumns_, kSeparator, "SET list",
            [&](detail::Writer& o, const UpdateColumnEntry& e) {
                if (rules.qualifiedSetColumns)
                    writeColumn(o, e.column);
                else
                    o.append(texts_.View(e.column));
                o.append(kAssign);
                detail::AppendValue(o, e.value, rendering);
            },
            [&](std::size_t i, const UpdateColumnEntry& e) {
                return detail::Place("SET item", i, setColumn(e.column));
            });
    }

    // The lambdas are generic because plain and list conditions are different entry types that
    // both have a column. The last one names the place of a failure and returns an empty string
    // for conditions without a column, such as EXISTS or free text.
    detail::AppendWhere(
        out, customCondition_, conditions_, listConditions_, rendering,
        [&](detail::Writer& o, const auto& e) { writeColumn(o, e.column); },
        [](const UpdateConditionEntry& e) -> const detail::Comparison& { return e.comparison; },
        [this, prefix](const auto& e) {
            return e.column.size == 0
                       ? std::string()
                       : std::string(prefix) + "." + std::string(texts_.View(e.column));
        });
    detail::AppendReturning(out, returning_, detail::ReturningStatement::Update, rules);
    out.Finish();
}

// A failed build (a value that cannot be rendered, a list too long to build,
// no memory) drops the partial text; the state was never touched.
std::string clsUPDATE::BuildUPDATE() const {
    return BuildUPDATE(detail::kStandardDialect);
}

std::string clsUPDATE::BuildUPDATE(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

std::string clsUPDATE::BuildUPDATE(SqlDialect dialect, std::string& strError) const {
    // Differs from the overload above only in passing the address of strError, which gives the
    // failure text somewhere to go.
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        &strError);
}

SqlStatement clsUPDATE::BuildUPDATEWithParameters(SqlDialect dialect) const {
    // The flag gathered by the Add methods is needed here because raw text from the caller may
    // already contain something that looks like a placeholder, next to those written for the
    // parameters.
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        rawMayHoldPlaceholders_);
}

}  // namespace tolvane
