/*
 * Builds INSERT statements: one row or many, or the rows of a SELECT, with an optional upsert and
 * returned columns. Values of all rows lie in one flat list, values_, where rowEnds_ marks the end
 * of each closed row; texts go to texts_, other values to others_, and the entry says which. A
 * row's values must be added before the AddRow that closes it, and the last row may stay open.
 * Faults of shape, such as a misnamed column or rows of unequal length, do not stop the adding
 * calls: BuildInto and AppendUpsert throw for them.
 */
#include <tolvane/clsINSERT.h>

#include <tolvane/clsSELECT.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "BuildSupport.h"
#include "Quoting.h"

namespace tolvane {
namespace {

using detail::SizeOf;

constexpr std::string_view kInsertInto = "INSERT INTO ";
constexpr std::string_view kValues = " VALUES(";
constexpr std::string_view kSeparator = ", ";
// Closes one row and opens the next, so BuildInto writes "VALUES(" once before the first row and a
// single ")" after the last.
constexpr std::string_view kRowSeparator = "), (";
constexpr std::string_view kOnConflict = " ON CONFLICT";
constexpr std::string_view kDoUpdateSet = " DO UPDATE SET ";
constexpr std::string_view kDoNothing = " DO NOTHING";
constexpr std::string_view kOnDuplicateKeyUpdate = " ON DUPLICATE KEY UPDATE ";

// The first place where `names` holds a text twice, or names.size(): a
// short list compared pair by pair, a long one through a set.
template <class Names, class TextOf>
std::size_t FirstRepeat(const Names& names, TextOf&& textOf) {
    // Sixteen names need at most 16 * 15 / 2 = 120 comparisons and no allocation; above that the
    // set keeps the work from growing with the square of the length.
    constexpr std::size_t kShort = 16;
    if (names.size() <= kShort) {
        // The index returned is that of the later one of the pair: a, b, a gives 2. No repeat
        // gives names.size(), which callers test with i < size().
        for (std::size_t i = 1; i < names.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (textOf(names[i]) == textOf(names[j])) return i;
        return names.size();
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!seen.insert(textOf(names[i])).second) return i;
    return names.size();
}

// The upsert after an INSERT's values, in the form of the dialect; fails
// for what no engine or not this one would read as meant.
template <class Updates>
void AppendUpsert(detail::Writer& out, const detail::Rendering& rendering,
                  const detail::TextArena& texts,
                  const std::vector<detail::TextArena::Ref>& columns,
                  const std::vector<detail::TextArena::Ref>& conflictColumns,
                  const Updates& conflictUpdates, bool conflictDoNothing, std::string_view table,
                  bool fromSelect) {
    using Entry = typename Updates::value_type;
    using Upsert = detail::DialectRules::Upsert;
    // Checks that hold for both upsert forms come first, before a byte of the clause is written;
    // those of one form follow in its branch.
    const detail::DialectRules& rules = *rendering.rules;
    // Throws on every call, and the code after each use depends on that: columns.front() further
    // down is reached only with a column.
    const auto fail = [](const char* message, std::string reason) {
        throw detail::RenderFailure(message, "upsert: " + std::move(reason));
    };
    if (rules.upsert == Upsert::None)
        fail("no upsert", std::string(rules.name) +
                              " SQL has no INSERT that updates an existing row (only MERGE): "
                              "build for an engine");
    if (conflictDoNothing && !conflictUpdates.empty())
        fail("update and do nothing", "DO NOTHING and SET items together: give one of them");
    // Reached when nothing but AddConflictColumn was called, which says when a row conflicts but
    // not what to do then.
    if (!conflictDoNothing && conflictUpdates.empty())
        fail("conflict target without an action",
             "a conflict target without SET items or DO NOTHING");
    const auto view = [&texts](const detail::TextArena::Ref& r) { return texts.View(r); };
    if (const std::size_t i = FirstRepeat(conflictColumns, view); i < conflictColumns.size())
        fail("column twice in the conflict target",
             "the conflict target names " + std::string(view(conflictColumns[i])) + " twice");
    const auto updated = [&](const Entry& e) { return view(e.column); };
    if (const std::size_t i = FirstRepeat(conflictUpdates, updated); i < conflictUpdates.size())
        fail("column twice in the SET items",
             "the SET items name " + std::string(updated(conflictUpdates[i])) + " twice");
    // An entry with inserted set takes its value from the new row and holds only a default one, so
    // it is passed over.
    for (std::size_t i = 0; i < conflictUpdates.size(); ++i)
        if (!conflictUpdates[i].inserted && conflictUpdates[i].value.IsNothing())
            fail("value is nothing", detail::Place("SET item", i, updated(conflictUpdates[i])) +
                                         ": the value is nothing");
    // Writes the SET items for both forms. For a column qty taken from the new row, excluded gives
    // "qty = excluded.qty" and the other form "qty = VALUES(qty)"; a value of the caller's own is
    // written by its kind in both.
    const auto appendUpdates = [&](bool excluded) {
        detail::AppendList(
            out, conflictUpdates, kSeparator, "SET list",
            [&](detail::Writer& o, const Entry& e) {
                const std::string_view column = view(e.column);
                o.append(column).append(" = ");
                if (!e.inserted)
                    detail::AppendValueByKind(o, e.value, rendering);
                else if (excluded)
                    o.append("excluded.").append(column);
                else
                    o.append("VALUES(").append(column).push_back(')');
            },
            [&](std::size_t i, const Entry& e) {
                return "upsert: " + detail::Place("SET item", i, view(e.column));
            });
    };
    // This form has no conflict target: the engine reacts to any unique key, so conflictColumns
    // are checked above but not written.
    if (rules.upsert == Upsert::OnDuplicateKey) {
        out.append(kOnDuplicateKeyUpdate);
        if (conflictDoNothing) {
            // Sets a column to itself: no change, and no error hidden as
            // INSERT IGNORE would hide it.
            if (columns.empty())
                fail("DO NOTHING without columns",
                     std::string(rules.name) +
                         " does nothing on a duplicate key by setting the first column to "
                         "itself, and the INSERT names no column");
            // After a SELECT the column alone could also be the SELECT's
            // ("Column 'id' in UPDATE is ambiguous"): it is then qualified.
            const std::string_view first = view(columns.front());
            // Two rounds write the same name on both sides of the equals sign: "id = id" after
            // values, "t.id = t.id" after a SELECT into t.
            for (int side = 0; side < 2; ++side) {
                if (side == 1) out.append(" = ");
                if (fromSelect) out.append(table).push_back('.');
                out.append(first);
            }
            return;
        }
        appendUpdates(false);
        return;
    }
    // DO NOTHING may stand without a target and then covers a conflict on any unique constraint,
    // so only DO UPDATE is refused here.
    if (!conflictDoNothing && conflictColumns.empty())
        fail("DO UPDATE without a conflict target",
             std::string(rules.name) +
                 " takes DO UPDATE only after a conflict target: name its "
                 "columns with AddConflictColumn");
    out.append(kOnConflict);
    if (!conflictColumns.empty()) {
        out.append(" (");
        detail::AppendList(
            out, conflictColumns, kSeparator, "conflict target",
            [&](detail::Writer& o, const detail::TextArena::Ref& c) { o.append(view(c)); });
        out.push_back(')');
    }
    if (conflictDoNothing) {
        out.append(kDoNothing);
        return;
    }
    out.append(kDoUpdateSet);
    appendUpdates(true);
}

}  // namespace

// Out of line, so that a caller's copy calls no function of the text
// storage, which a shared library does not export.
clsINSERT::clsINSERT(const clsINSERT& other) = default;

clsINSERT& clsINSERT::operator=(const clsINSERT& other) {
    if (this == &other) return *this;
    return detail::AssignCopy(*this, other);
}

clsINSERT::clsINSERT(std::string_view strTableName) {
    AddTable(strTableName);
}

void clsINSERT::AddConflictColumn(std::string_view strColumnName) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(conflictColumns_);
    const detail::TextArena::Ref column = texts_.Store(strColumnName);
    conflictColumns_.push_back(column);
    listBytes_ += SizeOf(kOnConflict, " (", strColumnName, ")");
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
}

void clsINSERT::AddConflictUpdate(std::string_view strColumnName) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(conflictUpdates_);
    const detail::TextArena::Ref column = texts_.Store(strColumnName);
    conflictUpdates_.push_back(ConflictUpdateEntry{column, true, {}});
    listBytes_ += SizeOf(kDoUpdateSet, strColumnName, " = VALUES(", strColumnName, "), ");
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
}

void clsINSERT::AddConflictUpdateValue(std::string_view strColumnName, SqlValue value) {
    if (strColumnName.empty()) return;
    // Measured while value still holds its content; the move into the entry comes after.
    const std::size_t size =
        SizeOf(kDoUpdateSet, strColumnName, " = , ") + detail::EstimateValueSize(value);
    detail::ReserveFirst(conflictUpdates_);
    const detail::TextArena::Ref column = texts_.Store(strColumnName);
    // A value that is nothing is accepted here and refused by AppendUpsert at build time, where
    // the message can name the SET item's place.
    conflictUpdates_.push_back(ConflictUpdateEntry{column, false, std::move(value)});
    listBytes_ += size;
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
}

void clsINSERT::AddConflictDoNothing() {
    conflictDoNothing_ = true;
}

void clsINSERT::AddSelect(const clsSELECT& source) {
    // The builder keeps its own copy, so later changes to source do not reach this INSERT. Size
    // and flag are read from it before any member changes, and a throw up to there leaves the
    // builder as it was.
    auto copy = std::make_shared<const clsSELECT>(source);
    const std::size_t size = detail::SubqueryAccess::Size(*copy);
    const bool raw = detail::SubqueryAccess::MayHoldPlaceholders(*copy);
    // The SELECT it replaces counts no more.
    if (source_) listBytes_ -= detail::SubqueryAccess::Size(*source_);
    source_ = std::move(copy);
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsINSERT::AddTable(std::string_view strTableName) {
    if (strTableName.empty()) return;
    // A later call replaces the name; the flag can only rise, so one raised by the replaced name
    // stays.
    tableName_.assign(strTableName);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strTableName);
}

// A copy that runs out of memory throws before the builder is touched; a null
// or an empty value copies without allocating.
void clsINSERT::AddValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    // The temporary selects the rvalue overload; varVal itself would call this function again
    // without end.
    AddValue(SqlValue(varVal), eValDataType, bDoNotTranslate);
}

void clsINSERT::AddValue(SqlValue&& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    // A null is refused here but not in AddColumnValue, which has values written by their kind and
    // not through a text form.
    if (varVal.IsNull()) throw SqlRenderError("null value has no text form");
    // Only a nothing or an empty text has an empty text form.
    if (varVal.kind() == SqlValue::Kind::Text) {
        // An empty text adds no entry at all, so the next value takes its place in the row;
        // AddColumnValue does keep an empty text as a value.
        if (!varVal.text().empty()) AddText(varVal.text(), eValDataType, bDoNotTranslate, false);
        return;
    }
    if (!varVal.IsNothing()) AddOther(std::move(varVal), eValDataType, bDoNotTranslate, false);
}

void clsINSERT::AddTextValue(std::string_view text, SqlDataType eValDataType,
                             bool bDoNotTranslate) {
    if (!text.empty()) AddText(text, eValDataType, bDoNotTranslate, false);
}

// Room in the list first, then the text: running out of memory leaves the
// builder as it was (a list's larger capacity is no change of what it holds).
void clsINSERT::AddText(std::string_view text, SqlDataType eValDataType, bool bDoNotTranslate,
                        bool byKind) {
    const bool raw = bDoNotTranslate && detail::MayHoldPlaceholders(text);
    // Only a text written as a text literal is looked at: a number's or a
    // date's text goes through its own rule.
    const bool asIs =
        !bDoNotTranslate && (byKind || eValDataType == dtString) && detail::QuotesAsIs(text);
    detail::ReserveFirst(values_);
    // Growing by doubling here leaves room for the push_back after Store, so that it cannot fail
    // once the text is stored. Reserving a single place at a time could move the whole list on
    // every add.
    if (values_.size() == values_.capacity()) values_.reserve(2 * values_.size());
    const detail::TextArena::Ref ref = texts_.Store(text);
    values_.push_back({ref, 0, eValDataType, true, bDoNotTranslate, byKind, asIs});
    listBytes_ += text.size() + 4 + SizeOf(kSeparator);
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsINSERT::AddOther(SqlValue&& value, SqlDataType eValDataType, bool bDoNotTranslate,
                         bool byKind) {
    const std::size_t size = detail::EstimateValueSize(value) + SizeOf(kSeparator);
    const bool raw = detail::MayHoldPlaceholders(value, bDoNotTranslate);
    detail::ReserveFirst(values_);
    if (values_.size() == values_.capacity()) values_.reserve(2 * values_.size());
    detail::ReserveFirst(others_);
    // The value goes in before its entry, so the entry can name it by others_.size() - 1: the
    // fourth such value gets index 3. Should this push fail, values_ still holds no entry pointing
    // past the end.
    others_.push_back(std::move(value));
    values_.push_back({{},
                       static_cast<std::uint32_t>(others_.size() - 1),
                       eValDataType,
                       false,
                       bDoNotTranslate,
                       byKind});
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsINSERT::AddColumn(std::string_view strColumnName) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(columns_);
    if (columns_.size() == columns_.capacity()) columns_.reserve(2 * columns_.size());
    columns_.push_back(texts_.Store(strColumnName));
    listBytes_ += SizeOf(strColumnName, kSeparator);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
}

void clsINSERT::AddColumnValue(std::string_view strColumnName, SqlValue varVal) {
    if (strColumnName.empty()) return;
    const std::size_t row = rowEnds_.size();  // 0-based
    // In a single row a nothing leaves out both column and value, and the engine fills in the
    // column's default. Since this cannot work for one row among many, the first such place is
    // noted for BuildInto, which knows the number of rows.
    if (varVal.IsNothing()) {
        if (nothingPlace_.empty())
            nothingPlace_ = detail::Place("row", row) + " (" + std::string(strColumnName) + ")";
        laterRowNothing_ = laterRowNothing_ || row != 0;
        rowNothing_ = true;
        return;
    }
    const bool raw = detail::AnyMayHoldPlaceholders(strColumnName);
    // By kind, with dtString only filling the place of a data type. An empty text reaches AddText
    // as a value here, unlike in AddTextValue.
    const auto addValue = [&] {
        if (varVal.kind() == SqlValue::Kind::Text)
            AddText(varVal.text(), dtString, false, true);
        else
            AddOther(std::move(varVal), dtString, false, true);
    };
    if (row == 0) {
        // The first row names the columns: column and value go in together.
        // The column's bytes stay in the store when its value fails to go
        // in, where nothing refers to them.
        detail::ReserveFirst(columns_);
        if (columns_.size() == columns_.capacity()) columns_.reserve(2 * columns_.size());
        const detail::TextArena::Ref column = texts_.Store(strColumnName);
        // The value goes in before the column: room for the column is already reserved, so nothing
        // can fail between the two and leave a value without its column.
        addValue();
        columns_.push_back(column);
        listBytes_ += SizeOf(strColumnName, kSeparator);
    } else {
        // A later row's value goes in alone; its column must be the first
        // row's at the same place.
        const std::size_t place = values_.size() - rowEnds_.back();
        // Only the first fault is kept. It is built in a local and swapped in after the value was
        // added, so a failed add leaves no fault behind for a value that is not there.
        std::string fault;
        if (rowColumnFault_.empty() &&
            (place >= columns_.size() || texts_.View(columns_[place]) != strColumnName))
            fault =
                detail::Place("row", row) + ", " + detail::Place("value", place) + " (" +
                std::string(strColumnName) + "): " +
                (place >= columns_.size()
                     ? "the columns are only " + std::to_string(columns_.size())
                     : "the column at its place is " + std::string(texts_.View(columns_[place]))) +
                "; every row names the columns of the first in the same order";
        addValue();
        if (!fault.empty()) rowColumnFault_.swap(fault);
    }
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsINSERT::AddRow() {
    const std::size_t start = rowEnds_.empty() ? 0 : rowEnds_.back();
    // No value since the last closed row: the call records no row end, so repeated calls do not
    // make empty rows.
    if (values_.size() == start) {
        // A row of nothings only was asked for: no row of the statement,
        // which must then not pass for one of fewer rows.
        laterRowNothing_ = laterRowNothing_ || rowNothing_;
        rowNothing_ = false;
        return;
    }
    detail::ReserveFirst(rowEnds_);
    // Ends are running totals, not lengths: two rows of three values give {3, 6}.
    rowEnds_.push_back(values_.size());
    rowNothing_ = false;
    listBytes_ += SizeOf(kRowSeparator);
}

void clsINSERT::AddReturningColumn(std::string_view strColumnName) {
    detail::AddReturning(returning_, listBytes_, rawMayHoldPlaceholders_, strColumnName);
}

void clsINSERT::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // A value from where it is kept, written by its kind or its data type.
    // A text written as a text literal, the bulk of a big INSERT, goes
    // straight to the quoting, or is copied as it is when the add found
    // nothing in it to quote.
    const auto AppendEntry = [this](detail::Writer& o, const InsertValueEntry& v,
                                    const detail::Rendering& r) {
        // The short way is open only when values are written into the text; with parameters each
        // value must pass through the general functions so that it can be collected.
        if (v.isText && r.parameters == nullptr &&
            (v.byKind || (v.eValDataType == dtString && !v.bDoNotTranslate))) {
            // quotesAsIs was worked out in AddText under the same conditions on byKind, dtString
            // and bDoNotTranslate, so it can be relied on here.
            if (v.quotesAsIs)
                detail::AppendQuotedAsIs(o, texts_.View(v.text));
            else
                detail::AppendTextLiteral(o, texts_.View(v.text), *r.rules);
            return;
        }
        const detail::ValueView value =
            v.isText ? detail::ValueView(texts_.View(v.text)) : detail::ValueView(others_[v.other]);
        if (v.byKind)
            detail::AppendValueByKind(o, value, r);
        else
            detail::AppendValue(o, value, v.eValDataType, v.bDoNotTranslate, r);
    };
    detail::Writer out(sql, SizeOf(kInsertInto, tableName_, "()", kValues, ")") + listBytes_);
    if (rendering.parameters) rendering.parameters->reserve(values_.size());
    out.append(kInsertInto).append(tableName_);
    if (!columns_.empty()) {
        out.push_back('(');
        detail::AppendList(out, columns_, kSeparator, "column list",
                           [this](detail::Writer& o, const detail::TextArena::Ref& c) {
                               o.append(texts_.View(c));
                           });
        out.push_back(')');
    }
    // Values past the last closed row form an open row, which counts as a row of its own. With
    // three values, rowEnds_ {3} makes one row; with five, a second open one of two.
    const std::size_t ended = rowEnds_.empty() ? 0 : rowEnds_.back();
    const bool rows = rowEnds_.size() + (values_.size() > ended ? 1 : 0) > 1;
    // A nothing left out of one row of many would shift the values after it
    // into other columns, and a row of nothings alone would vanish.
    if (!nothingPlace_.empty() && values_.empty())
        throw detail::RenderFailure(
            "no value", nothingPlace_ + ": every value is nothing, and an INSERT needs one");
    // laterRowNothing_ catches what the row count misses: a full first row followed by a row of
    // nothings leaves a single row, yet two were asked for.
    if (!nothingPlace_.empty() && (rows || laterRowNothing_))
        throw detail::RenderFailure("value is nothing",
                                    nothingPlace_ +
                                        ": a value that is nothing, which a statement of many "
                                        "rows cannot leave out of one row");
    if (source_) {
        if (!values_.empty())
            throw detail::RenderFailure("values and a SELECT",
                                        "the INSERT has values and a SELECT: give one of them");
        out.push_back(' ');
        // On SQLite the ON of an upsert after a SELECT without a WHERE
        // clause would read as the ON of a join.
        const bool whereTrue =
            rendering.rules->upsert == detail::DialectRules::Upsert::OnConflict &&
            rendering.rules->lexis.placeholders == detail::DialectRules::PlaceholderTokens::Named &&
            (conflictDoNothing_ || !conflictUpdates_.empty() || !conflictColumns_.empty());
        // The SELECT is written with the same rendering and ahead of the upsert, so its parameters
        // come before those of the SET items, in the order of the text.
        detail::SubqueryAccess::AppendSource(out, *source_, rendering, whereTrue);
    }
    if (!values_.empty()) {
        out.append(kValues);
        if (!rows) {
            detail::AppendList(
                out, values_, kSeparator, "value list",
                [&](detail::Writer& o, const InsertValueEntry& v) { AppendEntry(o, v, rendering); },
                [](std::size_t i, const InsertValueEntry&) { return detail::Place("value", i); });
        } else {
            // Rows: "VALUES(" row "), (" row ... ")", all of the first's width.
            detail::CheckListLength(values_.size(), "value list");
            if (!rowColumnFault_.empty())
                throw detail::RenderFailure("row names other columns", rowColumnFault_);
            // rows being true means at least one closed row, since an open one adds no more than 1
            // to the count; front() therefore exists.
            const std::size_t width = rowEnds_.front();
            const std::size_t rowCount = rowEnds_.size() + (values_.size() > ended ? 1 : 0);
            std::size_t begin = 0;
            for (std::size_t row = 0; row < rowCount; ++row) {
                const std::size_t end = row < rowEnds_.size() ? rowEnds_[row] : values_.size();
                // For ends {3, 5} the second row spans 3 to 5 and holds 2 against a width of 3,
                // which is refused: the rows of one VALUES list must be equally long.
                if (end - begin != width)
                    throw detail::RenderFailure("rows of different lengths",
                                                detail::Place("row", row) + " holds " +
                                                    detail::Count(end - begin, "value") +
                                                    " where row 1 holds " + std::to_string(width));
                if (row != 0) out.append(kRowSeparator);
                for (std::size_t i = begin; i < end; ++i) {
                    if (i != begin) out.append(kSeparator);
                    // AppendEntry does not know where its value stands, so the failure is thrown
                    // again with row and place put before its reason.
                    try {
                        AppendEntry(out, values_[i], rendering);
                    } catch (const SqlRenderError& e) {
                        throw detail::RenderFailure(e.what(),
                                                    detail::Place("row", row) + ", " +
                                                        detail::Place("value", i - begin) + ": " +
                                                        detail::ReasonOf(e));
                    }
                }
                begin = end;
            }
        }
        out.push_back(')');
    }
    // A conflict target alone also leads here, so that AppendUpsert refuses it instead of the
    // target being dropped in silence.
    if (conflictDoNothing_ || !conflictUpdates_.empty() || !conflictColumns_.empty())
        AppendUpsert(out, rendering, texts_, columns_, conflictColumns_, conflictUpdates_,
                     conflictDoNothing_, tableName_, source_ != nullptr);
    detail::AppendReturning(out, returning_, detail::ReturningStatement::Insert, *rendering.rules);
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

// Entries, column references and the stores they point into are emptied together. listBytes_ goes
// to 0 along with source_, because AddSelect subtracts the size of a SELECT it still finds. The
// table name and rawMayHoldPlaceholders_ stay.
void clsINSERT::ClearSQL() {
    columns_.clear();
    values_.clear();
    others_.clear();
    texts_.Clear();
    rowEnds_.clear();
    returning_.clear();
    conflictColumns_.clear();
    conflictUpdates_.clear();
    conflictDoNothing_ = false;
    source_.reset();
    rowColumnFault_.clear();
    nothingPlace_.clear();
    rowNothing_ = false;
    laterRowNothing_ = false;
    listBytes_ = 0;
}

}  // namespace tolvane
