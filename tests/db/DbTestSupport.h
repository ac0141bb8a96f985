// What the database round trips share: the result of one executed statement,
// and the few statement shapes they all build. The helpers return the filled
// builder, so that one shape can be built as a Standard statement, for a
// dialect, or with parameters:
//
//   InsertRow("texts", 7, "s", "it's").BuildINSERT()
//     -> "INSERT INTO texts(id, s) VALUES(7, 'it''s')"
//   SelectById("texts", "s", 7).BuildSELECTWithParameters(SqlDialect::PostgreSQL)
//     -> {"SELECT s FROM texts  WHERE id = $1", {Number "7"}}
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"

namespace tolvane::dbtest {

// One statement as an engine ran it.
struct Result {
    bool ok = false;
    std::string error;                           // the engine's message when !ok
    std::vector<std::vector<std::string>> rows;  // NULL reads as ""
    long long affected = 0;                      // rows inserted, changed or deleted
};

// The two ways of building a statement, Literal and Parameters, and
// Built(builder, dialect, way), from Builds.h.
using testsupport::Built;
using testsupport::NameOf;
using testsupport::Way;

// True when some row's first column is the id.
inline bool HasId(const Result& r, long long id) {
    const std::string text = std::to_string(id);
    return std::any_of(r.rows.begin(), r.rows.end(),
                       [&](const auto& row) { return !row.empty() && row[0] == text; });
}

// INSERT INTO <table>(id, <column>) VALUES(<id>, <value>)
inline clsINSERT InsertRow(std::string_view table, long long id, std::string_view column,
                           const SqlValue& value, SqlDataType type = dtString) {
    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumn("id");
    ins.AddColumn(column);
    ins.AddValue(id, dtNumber);
    ins.AddValue(value, type);
    return ins;
}

// SELECT <column> FROM <table> WHERE id = <id>. With an alias, both columns
// are resolved through the table name and so written with the alias:
// SELECT r.s FROM texts  r WHERE r.id = 7.
inline clsSELECT SelectById(std::string_view table, std::string_view column, long long id,
                            std::string_view alias = {}) {
    const std::string_view through = alias.empty() ? std::string_view() : table;
    clsSELECT sel;
    sel.AddTable(table, alias);
    sel.AddSelectColumn(column, through);
    sel.AddConditionColumn("id", opEqual, id, dtNumber, false, {}, through);
    return sel;
}

// SELECT id FROM <table> WHERE s = <text>
inline clsSELECT SelectIdsWhereText(std::string_view table, const std::string& text) {
    clsSELECT sel;
    sel.AddTable(table);
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("s", opEqual, SqlValue(text));
    return sel;
}

// SELECT id FROM <table> WHERE id = <id> AND s LIKE <pattern>; a pattern
// without wildcards (and, where the engine escapes with it, without
// backslashes) matches exactly the row whose text it is.
inline clsSELECT SelectIdWhereLike(std::string_view table, long long id,
                                   const std::string& pattern) {
    clsSELECT like;
    like.AddTable(table);
    like.AddSelectColumn("id");
    like.AddConditionColumn("id", opEqual, id, dtNumber);
    like.AddConditionColumn("s", opLike, SqlValue(pattern));
    return like;
}

// UPDATE <table> [<alias>] SET s = <to> WHERE id = <id> AND s = <from>, the
// columns prefixed as the build writes them.
inline clsUPDATE UpdateText(std::string_view table, std::string_view alias, long long id,
                            const std::string& from, const std::string& to) {
    clsUPDATE upd;
    upd.AddTable(table, alias);
    upd.AddUpdateColumn("s", SqlValue(to));
    upd.AddConditionColumn("id", opEqual, id, dtNumber);
    upd.AddConditionColumn("s", opEqual, SqlValue(from));
    return upd;
}

}  // namespace tolvane::dbtest
