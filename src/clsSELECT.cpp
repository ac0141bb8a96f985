#include <tolvane/clsSELECT.h>

#include <stdexcept>
#include <utility>

#include "BuildSupport.h"

namespace tolvane {
namespace {

using detail::SizeOf;

// The pieces a SELECT writes around its lists.
constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kFrom = " FROM ";
constexpr std::string_view kOrderBy = " ORDER BY ";
constexpr std::string_view kAs = " AS ";
constexpr std::string_view kColumnSeparator = ", ";
// "Table_A ,  Table_B  b": every name is followed by a blank, an alias by a
// second one before it.
constexpr std::string_view kTableSeparator = ",  ";
constexpr std::string_view kAscending = " ASC";
constexpr std::string_view kDescending = " DESC";

// Up to this many tables a search walks the list; past it the tables are
// indexed by name and by alias, so that a search stays constant time at
// 32,766 tables, while a short list costs no hash nodes.
constexpr std::size_t kIndexedTables = 8;

// Table positions are counted in 16 bits, signed: a search over more tables
// than kTableSearchLimit always overflows, and a search over exactly that many
// overflows when it runs past the last table without a match.
using detail::kTableSearchLimit;

}  // namespace

clsSELECT& clsSELECT::operator=(const clsSELECT& other) {
    return detail::AssignCopy(*this, other);
}

std::size_t clsSELECT::ResolveTable(std::string_view strTableName,
                                    std::string_view strTableAlias) const {
    if (strTableName.empty() && strTableAlias.empty()) return kNoTable;
    const std::size_t count = tables_.size();
    if (count > kTableSearchLimit) throw std::overflow_error("table search overflow");
    // A given name decides alone: a failed name search never tries the alias.
    const bool byName = !strTableName.empty();
    const std::size_t found = FindTable(byName ? strTableName : strTableAlias, byName);
    if (found != kNoTable) return found;
    if (count == kTableSearchLimit) throw std::overflow_error("table search overflow");
    return kNoTable;
}

// The first table whose name (or alias) is exactly `text`, or kNoTable.
std::size_t clsSELECT::FindTable(std::string_view text, bool byName) const noexcept {
    if (tables_.size() > kIndexedTables) {
        const detail::FirstTableIndex& index = byName ? tableByName_ : tableByAlias_;
        const auto found = index.find(text);
        return found == index.end() ? kNoTable : found->second;
    }
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const TableEntry& t = tables_[i];
        if ((byName ? t.name : t.alias) == text) return i;
    }
    return kNoTable;
}

// Indexes every table at once, when the list grows past kIndexedTables:
// into new maps first, so running out of memory leaves the members empty.
void clsSELECT::IndexTables() {
    detail::FirstTableIndex byName;
    detail::FirstTableIndex byAlias;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const TableEntry& t = tables_[i];
        byName.try_emplace(t.name, i);
        if (!t.alias.empty()) byAlias.try_emplace(t.alias, i);
    }
    tableByName_.swap(byName);
    tableByAlias_.swap(byAlias);
}

// A column of a table is prefixed with the table's alias, or its name when
// it has none; a column without a table has no prefix.
inline const std::string& clsSELECT::PrefixOf(std::size_t table) const noexcept {
    const TableEntry& t = tables_[table];
    return t.alias.empty() ? t.name : t.alias;
}

inline std::size_t clsSELECT::PrefixSize(std::size_t table) const noexcept {
    return table == kNoTable ? 0 : SizeOf(PrefixOf(table), ".");
}

void clsSELECT::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (strTableName.empty()) return;
    detail::ReserveFirst(tables_);
    const std::size_t pos = tables_.size();
    tables_.push_back(TableEntry{std::string(strTableName), std::string(strTableAlias)});
    bool nameIndexed = false;
    try {
        // First added wins: a later table with the same name or alias is
        // listed but never found.
        if (pos == kIndexedTables) {
            IndexTables();
        } else if (pos > kIndexedTables) {
            if (!tableByName_.contains(strTableName)) {
                tableByName_.try_emplace(std::string(strTableName), pos);
                nameIndexed = true;
            }
            if (!strTableAlias.empty() && !tableByAlias_.contains(strTableAlias))
                tableByAlias_.try_emplace(std::string(strTableAlias), pos);
        }
    } catch (...) {
        // Out of memory: keep the list and its index in step.
        if (nameIndexed) tableByName_.erase(tables_.back().name);
        tables_.pop_back();
        throw;
    }
    // Counted only once the table is in, so a failed add leaves it as it was.
    listBytes_ += SizeOf(strTableName, " ", " ", strTableAlias, kTableSeparator);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strTableName, strTableAlias);
}

void clsSELECT::AddSelectColumn(std::string_view strColumnName, std::string_view strTableName,
                                std::string_view strColumnAlias, std::string_view strTableAlias) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(selectColumns_);
    SelectColumnEntry& entry = selectColumns_.emplace_back(
        SelectColumnEntry{std::string(strColumnName), std::string(strColumnAlias), kNoTable});
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName, strColumnAlias);
    entry.table = ResolveTable(strTableName, strTableAlias);
    listBytes_ +=
        PrefixSize(entry.table) + SizeOf(strColumnName, kAs, strColumnAlias, kColumnSeparator);
}

void clsSELECT::AddAggregateColumn(std::string_view strAggregateColumnName,
                                   std::string_view strAggregateColumnAlias) {
    if (strAggregateColumnName.empty()) return;
    detail::ReserveFirst(aggregateColumns_);
    aggregateColumns_.push_back(AggregateColumnEntry{std::string(strAggregateColumnName),
                                                     std::string(strAggregateColumnAlias)});
}

void clsSELECT::AddOrderColumn(std::string_view strOrderColumnName,
                               std::string_view strOrderColumnAlias, std::string_view strTableName,
                               std::string_view strTableAlias, SqlOrder eOrder) {
    if (strOrderColumnName.empty()) return;
    // The order is stored after the table is resolved, so a failed search
    // leaves the entry with soNone.
    detail::ReserveFirst(orderColumns_);
    OrderColumnEntry& entry = orderColumns_.emplace_back(OrderColumnEntry{
        {std::string(strOrderColumnName), std::string(strOrderColumnAlias), kNoTable}, soNone});
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ ||
        detail::AnyMayHoldPlaceholders(strOrderColumnName, strOrderColumnAlias);
    entry.column.table = ResolveTable(strTableName, strTableAlias);
    entry.eOrder = eOrder;
    const std::string_view reference =
        strOrderColumnAlias.empty() ? strOrderColumnName : strOrderColumnAlias;
    listBytes_ += PrefixSize(entry.column.table) + SizeOf(reference, kDescending, kColumnSeparator);
}

void clsSELECT::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate, std::string_view strColumnAlias,
                                   std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate, strColumnAlias, strTableName, strTableAlias);
}

void clsSELECT::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate, std::string_view strColumnAlias,
                                   std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    const std::size_t tailSize = detail::ComparisonSize(eOperator, varVal);
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionColumnName, strColumnAlias) ||
                     detail::MayHoldPlaceholders(varVal, bDoNotTranslate);
    detail::ReserveFirst(conditions_);
    ConditionEntry& entry = conditions_.emplace_back(
        ConditionEntry{{std::string(strConditionColumnName), std::string(strColumnAlias), kNoTable},
                       {eOperator, {std::move(varVal), eValDataType, bDoNotTranslate}}});
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
    entry.column.table = ResolveTable(strTableName, strTableAlias);
    const std::string_view reference =
        strColumnAlias.empty() ? strConditionColumnName : strColumnAlias;
    listBytes_ += PrefixSize(entry.column.table) + SizeOf(reference, detail::kAnd) + tailSize;
}

void clsSELECT::AddConditionIn(std::string_view strConditionColumnName,
                               std::vector<SqlValue> values, SqlDataType eValDataType, bool bNot,
                               std::string_view strColumnAlias, std::string_view strTableName,
                               std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    detail::ListCondition condition =
        detail::InList(std::move(values), eValDataType, bNot, conditions_.size());
    const std::size_t size = detail::ListConditionSize(condition);
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionColumnName, strColumnAlias);
    detail::ReserveFirst(listConditions_);
    ListConditionEntry& added = listConditions_.emplace_back(ListConditionEntry{
        {std::string(strConditionColumnName), std::string(strColumnAlias), kNoTable},
        std::move(condition)});
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
    added.column.table = ResolveTable(strTableName, strTableAlias);
    const std::string_view reference =
        strColumnAlias.empty() ? strConditionColumnName : strColumnAlias;
    listBytes_ += PrefixSize(added.column.table) + SizeOf(reference, detail::kAnd) + size;
}

void clsSELECT::AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values) {
    if (strConditionText.empty()) return;
    detail::ListCondition condition =
        detail::ConditionText(strConditionText, std::move(values), conditions_.size());
    const std::size_t size = detail::ListConditionSize(condition) + SizeOf(detail::kAnd);
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionText);
    detail::ReserveFirst(listConditions_);
    listConditions_.push_back(ListConditionEntry{{}, std::move(condition)});
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsSELECT::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    customCondition_.assign(strCustomCondition);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strCustomCondition);
}

void clsSELECT::ClearSQL() {
    tables_.clear();
    selectColumns_.clear();
    aggregateColumns_.clear();
    conditions_.clear();
    listConditions_.clear();
    orderColumns_.clear();
    tableByName_.clear();
    tableByAlias_.clear();
    listBytes_ = 0;
}

void clsSELECT::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // The lists count themselves as they grow; conditions hidden by a custom
    // condition are counted all the same.
    const auto appendPrefix = [this](detail::Writer& o, std::size_t table) {
        if (table != kNoTable) o.append(PrefixOf(table)).push_back('.');
    };
    detail::Writer out(sql, SizeOf(kSelect, kFrom, kOrderBy) + listBytes_ +
                                detail::WhereSize(customCondition_, 0));
    // At most one parameter per condition: one allocation instead of one per
    // doubling.
    if (rendering.parameters && customCondition_.empty())
        rendering.parameters->reserve(conditions_.size());
    out.append(kSelect);
    detail::AppendList(out, selectColumns_, kColumnSeparator, "select list",
                       [&](detail::Writer& o, const SelectColumnEntry& c) {
                           appendPrefix(o, c.table);
                           o.append(c.name);
                           if (!c.alias.empty()) o.append(kAs).append(c.alias);
                       });
    out.append(kFrom);
    detail::AppendList(out, tables_, kTableSeparator, "table list",
                       [](detail::Writer& o, const TableEntry& t) {
                           o.append(t.name).push_back(' ');
                           if (!t.alias.empty()) o.append(" ").append(t.alias);
                       });
    // Conditions and order columns write their alias, when they have one,
    // in place of the column name.
    const auto appendReference = [&](detail::Writer& o, const SelectColumnEntry& c) {
        appendPrefix(o, c.table);
        o.append(c.alias.empty() ? c.name : c.alias);
    };
    detail::AppendWhere(
        out, customCondition_, conditions_, listConditions_, rendering,
        [&](detail::Writer& o, const auto& c) { appendReference(o, c.column); },
        [](const ConditionEntry& c) -> const detail::Comparison& { return c.comparison; },
        [this](const auto& c) {
            const SelectColumnEntry& column = c.column;
            const std::string_view name = column.alias.empty() ? column.name : column.alias;
            if (column.table == kNoTable) return std::string(name);
            return PrefixOf(column.table) + "." + std::string(name);
        });
    if (!orderColumns_.empty()) {
        out.append(kOrderBy);
        detail::AppendList(out, orderColumns_, kColumnSeparator, "order list",
                           [&](detail::Writer& o, const OrderColumnEntry& entry) {
                               appendReference(o, entry.column);
                               if (entry.eOrder == soAscending)
                                   o.append(kAscending);
                               else if (entry.eOrder == soDescending)
                                   o.append(kDescending);
                           });
    }
    out.Finish();
}

std::string clsSELECT::BuildSELECT() const {
    return BuildSELECT(detail::kStandardDialect);
}

std::string clsSELECT::BuildSELECT(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

std::string clsSELECT::BuildSELECT(SqlDialect dialect, std::string& strError) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        &strError);
}

SqlStatement clsSELECT::BuildSELECTWithParameters(SqlDialect dialect) const {
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        rawMayHoldPlaceholders_);
}

}  // namespace tolvane
