// The four builders driven by the input: each step is one call on one of
// them, with names, values and codes taken from the bytes that follow. Beside
// every builder runs a plain model of its statement, built up the simplest
// way; every build must return what the model gives (the empty text when a
// value cannot be rendered), start with its keyword when it is not empty,
// and return the same text when asked twice. A step byte of 240 or more is
// one of the SELECT clauses beyond the plain lists (aggregates, texts with
// slots, GROUP BY, HAVING, joins, DISTINCT, the row limit) or a subquery: a
// copy of the SELECT as it stands, added to itself, to the UPDATE or to the
// DELETE.
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "FuzzSupport.h"

using namespace tolvane;
using namespace tolvane::fuzz;

namespace {

// Thrown out of the callbacks that Join runs, and caught by the function try block of each Build,
// so the partly written statement is dropped and the empty text returned in its place.
struct Failed {};  // a value of the model that cannot be rendered

// Turns TryRender's empty optional into a throw. A value that renders as an empty text is no
// failure: the optional then holds "", which is written like any other text.
std::string Render(const SqlValue& v, SqlDataType type, bool flag) {
    if (auto out = TryRender(v, type, flag)) return *out;
    throw Failed{};
}

// An operator code without a symbol puts the value right behind the column, without even a blank:
// for a value rendered as 5, column t.a gives "t.a5", where the symbol "=" gives "t.a = 5".
std::string Comparison(SqlOperator op, const SqlValue& v, SqlDataType type, bool flag) {
    const std::string symbol = OperatorText(op);
    return symbol.empty() ? Render(v, type, flag) : " " + symbol + " " + Render(v, type, flag);
}

// Calls `write` once per item, from left to right, and puts the separator before every item but
// the first. An item written as "" keeps its separator, so "" and "x" give ", x"; an empty list
// gives "".
template <class List, class Write>
std::string Join(const List& items, const char* separator, Write write) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += write(items[i]);
    }
    return out;
}

using detail::StoredValue;

// ---- INSERT ------------------------------------------------------------------

struct InsertModel {
    std::string table;
    // The two lists grow and are written independently. Nothing pairs a column with a value, so
    // two columns and one value give "t(a, b) VALUES(5)".
    std::vector<std::string> columns;
    std::vector<StoredValue> values;

    [[nodiscard]] std::string Build() const try {
        std::string out = "INSERT INTO " + table;
        if (!columns.empty())
            out += "(" + Join(columns, ", ", [](const std::string& c) { return c; }) + ")";
        if (!values.empty())
            out += " VALUES(" +
                   Join(values, ", ",
                        [](const StoredValue& x) {
                            return Render(x.varVal, x.eValDataType, x.bDoNotTranslate);
                        }) +
                   ")";
        return out;
    } catch (const Failed&) {
        return {};
    }
};

// ---- UPDATE and DELETE ---------------------------------------------------------

// What a WHERE condition is: a comparison of its column with its value, or
// a subquery after the column (IN, NOT IN) or without one (EXISTS).
enum class ConditionKind { Comparison, In, NotIn, Exists, NotExists };

// The subquery condition's text after the column, or before the subquery.
std::string SubqueryCondition(ConditionKind kind, const std::optional<std::string>& subquery) {
    if (!subquery) throw Failed{};
    static const char* const kWords[] = {"", " IN (", " NOT IN (", "EXISTS (", "NOT EXISTS ("};
    return kWords[static_cast<int>(kind)] + *subquery + ")";
}

struct Condition {
    std::string column;
    SqlOperator op;
    StoredValue value;
    ConditionKind kind = ConditionKind::Comparison;
    std::optional<std::string> subquery = {};  // its text, none when its build fails
};

// The WHERE clause of UPDATE and DELETE: a custom condition wins over the list.
std::string Where(const std::string& prefix, const std::string& custom,
                  const std::vector<Condition>& conditions) {
    if (!custom.empty()) return " WHERE " + custom + " ";
    if (conditions.empty()) return {};
    return " WHERE " + Join(conditions, " AND ", [&](const Condition& c) {
               switch (c.kind) {
                   case ConditionKind::Comparison:
                       return prefix + c.column +
                              Comparison(c.op, c.value.varVal, c.value.eValDataType,
                                         c.value.bDoNotTranslate);
                   case ConditionKind::In:
                   case ConditionKind::NotIn:
                       return prefix + c.column + SubqueryCondition(c.kind, c.subquery);
                   default:
                       return SubqueryCondition(c.kind, c.subquery);
               }
           });
}

struct UpdateModel {
    std::string table, alias, custom;
    std::vector<std::pair<std::string, StoredValue>> sets;
    std::vector<Condition> conditions;

    [[nodiscard]] std::string Build() const try {
        const std::string prefix = (alias.empty() ? table : alias) + ".";
        std::string out = "UPDATE " + table;
        if (!alias.empty()) out += " " + alias;
        if (!sets.empty())
            out +=
                " SET " + Join(sets, ", ", [&](const auto& s) {
                    return prefix + s.first + " = " +
                           Render(s.second.varVal, s.second.eValDataType, s.second.bDoNotTranslate);
                });
        return out + Where(prefix, custom, conditions);
    } catch (const Failed&) {
        return {};
    }
};

struct DeleteModel {
    std::string table, alias, custom;
    std::vector<Condition> conditions;

    // Nothing without a condition: a DELETE names the rows it deletes.
    [[nodiscard]] std::string Build() const try {
        if (custom.empty() && conditions.empty()) return {};
        std::string out = "DELETE FROM " + table;
        if (!alias.empty()) out += " " + alias;
        return out + Where((alias.empty() ? table : alias) + ".", custom, conditions);
    } catch (const Failed&) {
        return {};
    }
};

// ---- SELECT ------------------------------------------------------------------

// A value written by its kind, as the slots of a text and HAVING write it.
std::string ByKind(const SqlValue& v) {
    switch (v.kind()) {
        case SqlValue::Kind::Nothing:
            throw Failed{};
        case SqlValue::Kind::Null:
            return "NULL";
        case SqlValue::Kind::Text:
            return v.text().empty() ? "''" : Render(v, dtString, false);
        case SqlValue::Kind::Integer:
        case SqlValue::Kind::Real:
            return Render(v, dtNumber, false);
        case SqlValue::Kind::Date:
            return Render(v, dtDate, false);
        case SqlValue::Kind::DateTime: {
            // The day month first, as Standard writes dates, and the time of
            // day to the second.
            const std::chrono::local_seconds t = *v.dateTime();
            long long second = t.time_since_epoch().count() % 86400;
            if (second < 0) second += 86400;
            const auto s = static_cast<unsigned>(second);
            char time[32];
            std::snprintf(time, sizeof time, " %02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
            return "'" + Mdy(CivilOf(t)) + time + "'";
        }
        case SqlValue::Kind::Boolean:
            return Render(v, dtBoolean, false);
    }
    throw Failed{};
}

// Texts with "{}" slots, for select texts, HAVING texts and ON conditions:
// how many slots each has, and whether it fails whatever its values (a slot
// inside quotes, a slot against a name, a lone brace).
struct SlotText {
    const char* text;
    std::size_t slots;
    bool fails;
};
constexpr SlotText kSlotTexts[] = {
    {"", 0, false},         {"t.a = 1", 0, false},      {"t.a = {}", 1, false},
    {"{} < {}", 2, false},  {"'{{}}' <> {}", 1, false}, {"t.a LIKE '%{}%'", 1, true},
    {"t.a{} = 1", 1, true}, {"t.a = {", 0, true},
};

// The text with its slots filled by its values, none when it fails.
std::optional<std::string> FillSlots(const SlotText& t, const std::vector<SqlValue>& values) try {
    if (t.fails || values.size() != t.slots) return std::nullopt;
    std::string out;
    std::size_t next = 0;
    for (const char* p = t.text; *p != '\0'; ++p) {
        if (*p == '{' && p[1] == '}') {
            out += ByKind(values[next++]);
            ++p;
        } else if ((*p == '{' || *p == '}') && p[1] == *p) {
            out += *p++;
        } else {
            out += *p;
        }
    }
    return out;
} catch (const Failed&) {
    return std::nullopt;
}

struct Table {
    std::string name, alias;
    // A derived table: no name, and the subquery's text, none when its
    // build fails.
    bool derived = false;
    std::optional<std::string> subquery = {};
};

struct SelectModel {
    struct Column {
        std::string name, alias;
        Table table;
    };
    struct Condition {
        Column column;
        SqlOperator op;
        StoredValue value;
        ConditionKind kind = ConditionKind::Comparison;
        std::optional<std::string> subquery = {};
    };
    struct Order {
        Column column;
        SqlOrder order;
        SqlNulls nulls = nlDefault;
    };
    struct JoinEntry {
        Table table;
        std::string text;  // from the blank before the keyword to the end
        bool fails;        // whatever the FROM tables
    };
    std::vector<Table> tables;
    std::vector<JoinEntry> joins;
    // The select list, the GROUP BY and the HAVING conditions, each entry
    // as written, or none when its build fails.
    std::vector<std::optional<std::string>> select;
    std::vector<Condition> conditions;
    std::vector<std::string> groups;
    std::vector<std::optional<std::string>> having;
    std::vector<Order> orders;
    std::string custom;
    bool distinct = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> limit;
    // How much the statement holds, its subqueries' entries counted too:
    // subquery steps stop short of a statement this big, so that the copies
    // of itself it takes in, which double it, stay small (and nested far
    // fewer than 32 levels deep).
    std::size_t weight = 0;

    // The first table of that name, else the first joined table of it;
    // without a name, the same by alias.
    [[nodiscard]] Table Resolve(std::string_view name, std::string_view alias) const {
        const auto finds = [&](const Table& t) {
            return !name.empty() ? t.name == name : !alias.empty() && t.alias == alias;
        };
        for (const Table& t : tables)
            if (finds(t)) return t;
        for (const JoinEntry& j : joins)
            if (finds(j.table)) return j.table;
        return {};
    }

    static std::string Prefix(const Table& t) {
        if (!t.alias.empty()) return t.alias + ".";
        if (!t.name.empty()) return t.name + ".";
        return {};
    }

    // COUNT(, SUM(, ... and the column, or none for an unknown code or no
    // column but for COUNT.
    static std::optional<std::string> Aggregate(SqlAggregate code, const std::string& column,
                                                const Table& table) {
        static const char* const kOpenings[] = {"COUNT(", "SUM(", "MIN(",
                                                "MAX(",   "AVG(", "COUNT(DISTINCT "};
        if (code < agCount || code > agCountDistinct || (column.empty() && code != agCount))
            return std::nullopt;
        return kOpenings[code - agCount] + (column.empty() ? "*" : Prefix(table) + column) + ")";
    }

    // A joined table (a derived one with its subquery), its ON condition as
    // given and as written, none when its slots fail.
    static JoinEntry MakeJoin(SqlJoin code, Table table, std::string_view on,
                              const std::optional<std::string>& onWritten) {
        static const char* const kKeywords[] = {"INNER", "LEFT", "RIGHT", "FULL", "CROSS"};
        if (code < jnInner || code > jnCross || (code == jnCross) != on.empty() || !onWritten ||
            (table.derived && (table.alias.empty() || !table.subquery)))
            return {std::move(table), {}, true};
        std::string text = std::string(" ") + kKeywords[code - jnInner] + " JOIN " +
                           (table.derived ? "(" + *table.subquery + ")" : table.name);
        if (!table.alias.empty()) text += " " + table.alias;
        if (!on.empty()) text += " ON " + *onWritten;
        return {std::move(table), std::move(text), false};
    }

    static std::string Written(const std::optional<std::string>& entry) {
        if (!entry) throw Failed{};
        return *entry;
    }

    [[nodiscard]] std::string Build() const try {
        std::string out =
            (distinct ? "SELECT DISTINCT " : "SELECT ") + Join(select, ", ", Written) + " FROM ";
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Table& t = tables[i];
            if (t.derived && (t.alias.empty() || !t.subquery)) throw Failed{};
            out += (t.derived ? "(" + *t.subquery + ")" : t.name) + " ";
            if (!t.alias.empty()) out += " " + t.alias;
            if (i + 1 < tables.size()) out += ",  ";
        }
        for (const JoinEntry& j : joins) {
            if (j.fails || tables.size() != 1) throw Failed{};
            out += j.text;
        }
        const auto reference = [](const Column& c) {
            return Prefix(c.table) + (c.alias.empty() ? c.name : c.alias);
        };
        if (!custom.empty()) {
            out += " WHERE " + custom + " ";
        } else if (!conditions.empty()) {
            out += " WHERE " + Join(conditions, " AND ", [&](const Condition& c) {
                       switch (c.kind) {
                           case ConditionKind::Comparison:
                               return reference(c.column) + Comparison(c.op, c.value.varVal,
                                                                       c.value.eValDataType,
                                                                       c.value.bDoNotTranslate);
                           case ConditionKind::In:
                           case ConditionKind::NotIn:
                               return reference(c.column) + SubqueryCondition(c.kind, c.subquery);
                           default:
                               return SubqueryCondition(c.kind, c.subquery);
                       }
                   });
        }
        if (!groups.empty())
            out += " GROUP BY " + Join(groups, ", ", [](const std::string& g) { return g; });
        if (!having.empty()) out += " HAVING " + Join(having, " AND ", Written);
        if (!orders.empty())
            out += " ORDER BY " + Join(orders, ", ", [&](const Order& o) {
                       if (o.nulls < nlDefault || o.nulls > nlLast) throw Failed{};
                       return reference(o.column) +
                              (o.order == soAscending    ? " ASC"
                               : o.order == soDescending ? " DESC"
                                                         : "") +
                              (o.nulls == nlFirst  ? " NULLS FIRST"
                               : o.nulls == nlLast ? " NULLS LAST"
                                                   : "");
                   });
        if (limit) {
            const auto [rows, offset] = *limit;
            if (rows < 0 || offset < 0) throw Failed{};
            if (offset != 0) out += " OFFSET " + std::to_string(offset) + " ROWS";
            out += " FETCH FIRST " + std::to_string(rows) + " ROWS ONLY";
        }
        return out;
    } catch (const Failed&) {
        return {};
    }

    // The text of a copy of this statement taken in as a subquery, none
    // when its build fails.
    [[nodiscard]] std::optional<std::string> AsSubquery() const {
        std::string text = Build();
        if (text.empty()) return std::nullopt;
        return text;
    }

    void Clear() {
        tables.clear();
        joins.clear();
        select.clear();
        conditions.clear();
        groups.clear();
        having.clear();
        orders.clear();
        distinct = false;
        limit.reset();
        weight = 0;
    }
};

// Names from a small pool, so that table lookups find something, or any bytes.
std::string Name(FuzzInput& in) {
    static const char* const kPool[] = {"", "t", "u", "a", "T", " ", "t'", "Table_A"};
    const std::uint8_t b = in.Byte();
    // The 160 values below the limit fall evenly on the eight pool names. From 160 up the same
    // byte gives the length to ask for, 0 to 7: 163 asks for three raw bytes, 160 for none, which
    // is one more way to an empty name.
    if (b < 160) return kPool[b % 8];
    return std::string(in.Bytes(b % 8));
}

// A slot text and its values, zero to two.
const SlotText& AnySlotText(FuzzInput& in, std::vector<SqlValue>& values) {
    const SlotText& t = kSlotTexts[in.Byte() % std::size(kSlotTexts)];
    for (std::size_t n = in.Byte() % 3; n > 0; --n)
        values.push_back(in.Value());
    return t;
}

// A code for the table's enum and a neighbour or two on either side.
template <class Code>
Code AnyCode(FuzzInput& in, int count) {
    return static_cast<Code>(static_cast<int>(in.Byte() % (count + 2)) - 1);
}

// The value of a subquery condition, which has none.
StoredValue NoValue() {
    return StoredValue(SqlValue(), dtString, false);
}

// Subquery steps take in a SELECT only up to this weight (see
// SelectModel::weight).
constexpr std::size_t kMaxSubqueryWeight = 48;

// A step of the SELECT clauses beyond the plain lists, or of a subquery,
// `step` 0 to 15. A subquery is the SELECT itself, which the add copies as
// it stands before the add.
void ClauseStep(int step, FuzzInput& in, clsSELECT& sel, SelectModel& sm, clsUPDATE& upd,
                UpdateModel& um, clsDELETE& del, DeleteModel& dm) {
    if (step >= 10 && sm.weight > kMaxSubqueryWeight) return;
    const std::optional<std::string> subquery = step >= 10 ? sm.AsSubquery() : std::nullopt;
    const std::size_t subqueryWeight = sm.weight;
    ++sm.weight;
    switch (step) {
        case 0: {
            const auto code = AnyCode<SqlAggregate>(in, 6);
            const std::string c = Name(in), t = Name(in), ca = Name(in), ta = Name(in);
            sel.AddSelectAggregate(code, c, t, ca, ta);
            std::optional<std::string> entry = SelectModel::Aggregate(code, c, sm.Resolve(t, ta));
            if (entry && !ca.empty()) *entry += " AS " + ca;
            sm.select.push_back(std::move(entry));
            break;
        }
        case 1: {
            std::vector<SqlValue> values;
            const SlotText& text = AnySlotText(in, values);
            const std::string ca = Name(in);
            sel.AddSelectText(text.text, values, ca);
            if (*text.text == '\0') break;  // left out
            std::optional<std::string> entry = FillSlots(text, values);
            if (entry && !ca.empty()) *entry += " AS " + ca;
            sm.select.push_back(std::move(entry));
            break;
        }
        case 2: {
            const std::string c = Name(in), t = Name(in), ta = Name(in);
            sel.AddGroupColumn(c, t, ta);
            if (!c.empty()) sm.groups.push_back(SelectModel::Prefix(sm.Resolve(t, ta)) + c);
            break;
        }
        case 3: {
            const auto code = AnyCode<SqlAggregate>(in, 6);
            const SqlOperator op = in.Operator();
            const SqlValue v = in.Value();
            const std::string c = Name(in), t = Name(in), ta = Name(in);
            sel.AddHavingAggregate(code, c, op, v, t, ta);
            std::optional<std::string> entry = SelectModel::Aggregate(code, c, sm.Resolve(t, ta));
            try {
                if (op < opEqual || op > opLike || v.IsNull()) throw Failed{};
                if (entry) *entry += " " + OperatorText(op) + " " + ByKind(v);
            } catch (const Failed&) {
                entry.reset();
            }
            sm.having.push_back(std::move(entry));
            break;
        }
        case 4: {
            std::vector<SqlValue> values;
            const SlotText& text = AnySlotText(in, values);
            sel.AddHavingText(text.text, values);
            if (*text.text == '\0') break;  // left out
            std::optional<std::string> entry = FillSlots(text, values);
            if (entry) *entry = "(" + *entry + ")";
            sm.having.push_back(std::move(entry));
            break;
        }
        case 5: {
            const std::string c = Name(in), ca = Name(in), t = Name(in), ta = Name(in);
            const auto order = static_cast<SqlOrder>(static_cast<std::int8_t>(in.Byte()) % 4);
            const auto nulls = static_cast<SqlNulls>(in.Byte() % 5 - 1);  // -1 to 3
            sel.AddOrderColumn(c, ca, t, ta, order, nulls);
            if (!c.empty()) sm.orders.push_back({{c, ca, sm.Resolve(t, ta)}, order, nulls});
            break;
        }
        case 6:
            sel.AddDistinct();
            sm.distinct = true;
            break;
        case 7: {
            const auto rows = static_cast<std::int8_t>(in.Byte());
            const auto offset = static_cast<std::int8_t>(in.Byte());
            sel.AddLimit(rows, offset);
            sm.limit.emplace(rows, offset);
            break;
        }
        case 8: {
            const auto code = AnyCode<SqlJoin>(in, 5);
            const std::string t = Name(in), a = Name(in), on = Name(in);
            sel.AddJoin(code, t, a, on);  // the ON condition raw, never read for slots
            if (!t.empty()) sm.joins.push_back(SelectModel::MakeJoin(code, {t, a}, on, on));
            break;
        }
        case 9: {
            const auto code = AnyCode<SqlJoin>(in, 5);
            const std::string t = Name(in), a = Name(in);
            std::vector<SqlValue> values;
            const SlotText& on = AnySlotText(in, values);
            sel.AddJoin(code, t, a, on.text, values);
            if (!t.empty())
                sm.joins.push_back(
                    SelectModel::MakeJoin(code, {t, a}, on.text, FillSlots(on, values)));
            break;
        }
        case 10: {
            const std::string c = Name(in);
            const bool bNot = in.Byte() % 2 == 1;
            const std::string ca = Name(in), t = Name(in), ta = Name(in);
            sel.AddConditionInSubquery(c, sel, bNot, ca, t, ta);
            if (!c.empty())
                sm.conditions.push_back({{c, ca, sm.Resolve(t, ta)},
                                         opEqual,
                                         NoValue(),
                                         bNot ? ConditionKind::NotIn : ConditionKind::In,
                                         subquery});
            break;
        }
        case 11: {
            const bool bNot = in.Byte() % 2 == 1;
            sel.AddConditionExists(sel, bNot);
            sm.conditions.push_back({{},
                                     opEqual,
                                     NoValue(),
                                     bNot ? ConditionKind::NotExists : ConditionKind::Exists,
                                     subquery});
            break;
        }
        case 12: {
            const std::string a = Name(in);
            sel.AddTableSubquery(sel, a);
            sm.tables.push_back({{}, a, true, subquery});
            break;
        }
        case 13: {
            const auto code = AnyCode<SqlJoin>(in, 5);
            const std::string a = Name(in);
            std::vector<SqlValue> values;
            const SlotText& on = AnySlotText(in, values);
            sel.AddJoinSubquery(code, sel, a, on.text, values);
            sm.joins.push_back(SelectModel::MakeJoin(code, {{}, a, true, subquery}, on.text,
                                                     FillSlots(on, values)));
            break;
        }
        default: {
            // A subquery condition of the UPDATE (14) or the DELETE (15).
            const std::string c = Name(in);
            const std::uint8_t b = in.Byte();
            const bool bNot = b % 2 == 1, exists = b % 4 >= 2;
            const ConditionKind kind =
                exists ? (bNot ? ConditionKind::NotExists : ConditionKind::Exists)
                       : (bNot ? ConditionKind::NotIn : ConditionKind::In);
            std::vector<Condition>& conditions = step == 14 ? um.conditions : dm.conditions;
            if (step == 14) {
                if (exists)
                    upd.AddConditionExists(sel, bNot);
                else
                    upd.AddConditionInSubquery(c, sel, bNot);
            } else {
                if (exists)
                    del.AddConditionExists(sel, bNot);
                else
                    del.AddConditionInSubquery(c, sel, bNot);
            }
            if (exists || !c.empty()) conditions.push_back({c, opEqual, NoValue(), kind, subquery});
            return;
        }
    }
    if (step >= 10) sm.weight += subqueryWeight;
}

void CheckBuild(const std::string& built, const std::string& again, const std::string& expected,
                const char* keyword) {
    Check(built == again, "two builds in a row differ", built);
    // rfind with position 0 can match only at the very start, so a keyword further inside the text
    // does not count. The keywords are passed with their trailing blank.
    Check(built.empty() || built.rfind(keyword, 0) == 0, "statement without its keyword", built);
    if (built != expected) {
        std::fprintf(stderr, "expected:\n");
        Fail("statement differs from the model", expected + "\n  got:\n  " + built);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    clsINSERT ins;
    clsUPDATE upd;
    clsSELECT sel;
    clsDELETE del;
    InsertModel im;
    UpdateModel um;
    SelectModel sm;
    DeleteModel dm;

    const auto checkAll = [&] {
        CheckBuild(ins.BuildINSERT(), ins.BuildINSERT(), im.Build(), "INSERT ");
        CheckBuild(upd.BuildUPDATE(), upd.BuildUPDATE(), um.Build(), "UPDATE ");
        CheckBuild(sel.BuildSELECT(), sel.BuildSELECT(), sm.Build(), "SELECT ");
        CheckBuild(del.BuildDELETE(), del.BuildDELETE(), dm.Build(), "DELETE ");
    };

    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const std::uint8_t stepByte = in.Byte();
        if (stepByte >= 240) {
            ClauseStep(stepByte - 240, in, sel, sm, upd, um, del, dm);
            continue;
        }
        switch (stepByte % 16) {
            case 0: {
                const std::string t = Name(in);
                ins.AddTable(t);
                if (!t.empty()) im.table = t;
                break;
            }
            case 1: {
                const std::string c = Name(in);
                ins.AddColumn(c);
                if (!c.empty()) im.columns.push_back(c);
                break;
            }
            case 2: {
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                bool threw = false;
                try {
                    ins.AddValue(x.varVal, x.eValDataType, x.bDoNotTranslate);
                } catch (const SqlRenderError&) {
                    threw = true;
                }
                Check(threw == x.varVal.IsNull(), "AddValue fails other than for a null");
                if (!threw && !TextForm(x.varVal).empty()) im.values.push_back(std::move(x));
                break;
            }
            case 3: {
                const std::string t = Name(in), a = Name(in);
                upd.AddTable(t, a);
                if (!t.empty()) um.table = t, um.alias = a;
                break;
            }
            case 4: {
                const std::string c = Name(in);
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                upd.AddUpdateColumn(c, x.varVal, x.eValDataType, x.bDoNotTranslate);
                if (!c.empty()) um.sets.emplace_back(c, std::move(x));
                break;
            }
            case 5: {
                const std::string c = Name(in);
                const SqlOperator op = in.Operator();
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                upd.AddConditionColumn(c, op, x.varVal, x.eValDataType, x.bDoNotTranslate);
                if (!c.empty()) um.conditions.push_back({c, op, std::move(x)});
                break;
            }
            case 6: {
                const std::string s(in.Text());
                upd.AddCustomCondition(s);
                if (!s.empty()) um.custom = s;
                break;
            }
            case 7: {
                const std::string t = Name(in), a = Name(in);
                sel.AddTable(t, a);
                if (!t.empty()) sm.tables.push_back({t, a});
                ++sm.weight;
                break;
            }
            case 8: {
                const std::string c = Name(in), t = Name(in), ca = Name(in), ta = Name(in);
                sel.AddSelectColumn(c, t, ca, ta);
                if (!c.empty())
                    sm.select.emplace_back(SelectModel::Prefix(sm.Resolve(t, ta)) + c +
                                           (ca.empty() ? "" : " AS " + ca));
                ++sm.weight;
                break;
            }
            case 9:
                sel.AddAggregateColumn(Name(in), Name(in));  // never written
                break;
            case 10: {
                const std::string c = Name(in), ca = Name(in), t = Name(in), ta = Name(in);
                const auto order = static_cast<SqlOrder>(static_cast<std::int8_t>(in.Byte()) % 4);
                sel.AddOrderColumn(c, ca, t, ta, order);
                if (!c.empty()) sm.orders.push_back({{c, ca, sm.Resolve(t, ta)}, order});
                ++sm.weight;
                break;
            }
            case 11: {
                const std::string c = Name(in);
                const SqlOperator op = in.Operator();
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                const std::string ca = Name(in), t = Name(in), ta = Name(in);
                sel.AddConditionColumn(c, op, x.varVal, x.eValDataType, x.bDoNotTranslate, ca, t,
                                       ta);
                if (!c.empty())
                    sm.conditions.push_back({{c, ca, sm.Resolve(t, ta)}, op, std::move(x)});
                ++sm.weight;
                break;
            }
            case 12: {
                const std::string s(in.Text());
                sel.AddCustomCondition(s);
                if (!s.empty()) sm.custom = s;
                break;
            }
            case 13:
                switch (in.Byte() % 3) {
                    case 0:
                        ins.ClearSQL();
                        im.columns.clear();
                        im.values.clear();
                        break;
                    case 1:
                        upd.ClearSQL();
                        um.sets.clear();
                        um.conditions.clear();
                        break;
                    default:
                        sel.ClearSQL();
                        sm.Clear();
                        break;
                }
                break;
            case 14:  // DELETE
                switch (in.Byte() % 4) {
                    case 0: {
                        const std::string t = Name(in), a = Name(in);
                        del.AddTable(t, a);
                        if (!t.empty()) dm.table = t, dm.alias = a;
                        break;
                    }
                    case 1: {
                        const std::string c = Name(in);
                        const SqlOperator op = in.Operator();
                        StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                        del.AddConditionColumn(c, op, x.varVal, x.eValDataType, x.bDoNotTranslate);
                        if (!c.empty()) dm.conditions.push_back({c, op, std::move(x)});
                        break;
                    }
                    case 2: {
                        const std::string s(in.Text());
                        del.AddCustomCondition(s);
                        if (!s.empty()) dm.custom = s;
                        break;
                    }
                    default:
                        del.ClearSQL();
                        dm.conditions.clear();
                        break;
                }
                break;
            default:
                checkAll();
                break;
        }
    }
    checkAll();
    return 0;
}
