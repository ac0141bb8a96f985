// What the database round trips share: the result of one executed statement
// and how a binding helper's Run fills it, the check that every binding
// helper refuses a failed build with its reason, and the few statement
// shapes they all build. The shape helpers return the filled builder, so that
// one shape can be built as a Standard statement, for a dialect, or with
// parameters:
//
//   InsertRow("texts", 7, "s", "it's").BuildINSERT()
//     -> "INSERT INTO texts(id, s) VALUES(7, 'it''s')"
//   SelectById("texts", "s", 7).BuildSELECTWithParameters(SqlDialect::PostgreSQL)
//     -> {"SELECT s FROM texts  WHERE id = $1", {Number "7"}}
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/RunResult.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"
#include "Printable.h"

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

// What a binding helper's Run gave, as a Result: every value of every row as
// its bytes (Row::Text, NUL bytes included; NULL reads as ""), the rows the
// statement changed, or the helper's reason. run(onRow) calls the helper's Run
// with the statement and onRow:
//   Collect([&](const auto& onRow) { return sqlite::Run(db, st, onRow); })
template <class RunWith>
Result Collect(RunWith&& run) {
    Result r;
    const RunResult ran = run([&r](const Row& row) {
        auto& values = r.rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i)
            values.emplace_back(row.Text(i));
    });
    r.ok = static_cast<bool>(ran);
    r.error = ran.error;
    r.affected = ran.changes;
    return r;
}

// A build that must fail: what it is, how its reason starts ("" for a reason
// without a place), and the build itself, for a dialect and one way.
struct FailingBuild {
    std::string name;
    std::string place;
    std::function<SqlStatement(SqlDialect, Way)> build;
};

// Every failing build, both ways: no text, no parameters, a reason that
// starts with its place, the same reason both ways, and the binding helper
// refuses it with exactly that reason.
//   refuse(statement)   hands the statement to the engine's helper, checks
//                       that it refused, and returns the reason it gave
template <class Refuse>
void CheckRefused(SqlDialect dialect, const std::vector<FailingBuild>& builds, Refuse&& refuse) {
    for (const FailingBuild& f : builds) {
        SCOPED_TRACE(f.name);
        std::string reasons[2];
        for (const Way way : {Way::Literal, Way::Parameters}) {
            SCOPED_TRACE(NameOf(way));
            const SqlStatement st = f.build(dialect, way);
            ASSERT_TRUE(testsupport::Failed(st)) << testsupport::Printable(st.text) << " reason "
                                                 << testsupport::Printable(st.error);
            EXPECT_TRUE(st.error.starts_with(f.place)) << st.error;
            EXPECT_EQ(refuse(st), st.error);
            reasons[way == Way::Literal ? 0 : 1] = st.error;
        }
        EXPECT_EQ(reasons[0], reasons[1]);
    }
}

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
