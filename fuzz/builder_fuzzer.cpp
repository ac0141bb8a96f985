// The four builders driven by the input: each step is one call on one of
// them, with names, values and codes taken from the bytes that follow. Beside
// every builder runs a plain model of its statement, built up the simplest
// way; every build must return what the model gives (the empty text when a
// value cannot be rendered), start with its keyword when it is not empty,
// and return the same text when asked twice.
#include <cstdint>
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

    std::string Build() const try {
        std::string out = "INSERT INTO " + table;
        // No blank stands between the table and the parenthesis. Without columns the parentheses
        // go too, and with both lists empty the statement ends after the table name.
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

struct Condition {
    std::string column;
    SqlOperator op;
    StoredValue value;
};

// The WHERE clause of UPDATE and DELETE: a custom condition wins over the list.
std::string Where(const std::string& prefix, const std::string& custom,
                  const std::vector<Condition>& conditions) {
    // The blank at the end belongs to the expected text, which is compared character for
    // character. Returning here also leaves the listed conditions unrendered, so a value among
    // them that cannot be rendered does not fail the build while a custom condition is set.
    if (!custom.empty()) return " WHERE " + custom + " ";
    if (conditions.empty()) return {};
    return " WHERE " + Join(conditions, " AND ", [&](const Condition& c) {
               return prefix + c.column +
                      Comparison(c.op, c.value.varVal, c.value.eValDataType,
                                 c.value.bDoNotTranslate);
           });
}

struct UpdateModel {
    std::string table, alias, custom;
    std::vector<std::pair<std::string, StoredValue>> sets;
    std::vector<Condition> conditions;

    std::string Build() const try {
        // The alias replaces the table name in front of every column, in SET and in WHERE alike:
        // table t with alias u gives "UPDATE t u SET u.a = 1 WHERE u.b = 2". Before a table is
        // added the prefix is a lone ".".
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
    std::string Build() const try {
        // Tested before anything is rendered. This empty result is a rule of the statement and not
        // a failure, though both look the same to CheckBuild.
        if (custom.empty() && conditions.empty()) return {};
        std::string out = "DELETE FROM " + table;
        if (!alias.empty()) out += " " + alias;
        return out + Where((alias.empty() ? table : alias) + ".", custom, conditions);
    } catch (const Failed&) {
        return {};
    }
};

// ---- SELECT ------------------------------------------------------------------

struct Table {
    std::string name, alias;
};

// Columns, conditions and orders each hold a copy of the table they were resolved to when added. A
// table added later, or one that would match better, does not change the items already there.
struct SelectModel {
    struct Column {
        std::string name, alias;
        Table table;
    };
    struct Condition {
        Column column;
        SqlOperator op;
        StoredValue value;
    };
    struct Order {
        Column column;
        SqlOrder order;
    };
    std::vector<Table> tables;
    std::vector<Column> columns;
    std::vector<Condition> conditions;
    std::vector<Order> orders;
    std::string custom;

    // The first table of that name; without a name, the first of that alias.
    Table Resolve(std::string_view name, std::string_view alias) const {
        // A name that is given decides alone and the alias is not looked at: asking for name t and
        // alias u returns the first table t, even if its alias is a. The alias counts only when
        // the name is empty.
        for (const Table& t : tables)
            if (!name.empty() ? t.name == name : !alias.empty() && t.alias == alias) return t;
        // No match gives a table with both fields empty, for which Prefix returns "", so the
        // column is written without a prefix.
        return {};
    }

    static std::string Prefix(const Table& t) {
        if (!t.alias.empty()) return t.alias + ".";
        if (!t.name.empty()) return t.name + ".";
        return {};
    }

    std::string Build() const try {
        // FROM is written even with no columns and no tables, which gives "SELECT  FROM " with two
        // blanks after SELECT. So this model returns the empty text only when a value fails to
        // render.
        std::string out =
            "SELECT " + Join(columns, ", ", [](const Column& c) {
                return Prefix(c.table) + c.name + (c.alias.empty() ? "" : " AS " + c.alias);
            });
        out += " FROM ";
        // The blanks are part of the expected text: each name is followed by one, an alias brings
        // another before it, and the separator is a comma with two. Table t with alias u, then
        // table a, gives "t  u,  a ".
        for (std::size_t i = 0; i < tables.size(); ++i) {
            out += tables[i].name + " ";
            if (!tables[i].alias.empty()) out += " " + tables[i].alias;
            if (i + 1 < tables.size()) out += ",  ";
        }
        // WHERE and ORDER BY name a column by its alias when it has one, still behind the table
        // prefix. Column a with alias x in a table aliased u is "u.a AS x" in the select list and
        // "u.x" here.
        const auto reference = [](const Column& c) {
            return Prefix(c.table) + (c.alias.empty() ? c.name : c.alias);
        };
        if (!custom.empty()) {
            out += " WHERE " + custom + " ";
        } else if (!conditions.empty()) {
            out += " WHERE " + Join(conditions, " AND ", [&](const Condition& c) {
                       return reference(c.column) + Comparison(c.op, c.value.varVal,
                                                               c.value.eValDataType,
                                                               c.value.bDoNotTranslate);
                   });
        }
        if (!orders.empty())
            out += " ORDER BY " + Join(orders, ", ", [&](const Order& o) {
                       // The order may be a code that is neither ascending nor descending; the
                       // column is then written with no word after it.
                       return reference(o.column) + (o.order == soAscending    ? " ASC"
                                                     : o.order == soDescending ? " DESC"
                                                                               : "");
                   });
        return out;
    } catch (const Failed&) {
        return {};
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

    // Captures by reference, so each call compares the builders and models as they stand at that
    // moment. Building must leave both unchanged, since the steps go on afterwards.
    const auto checkAll = [&] {
        CheckBuild(ins.BuildINSERT(), ins.BuildINSERT(), im.Build(), "INSERT ");
        CheckBuild(upd.BuildUPDATE(), upd.BuildUPDATE(), um.Build(), "UPDATE ");
        CheckBuild(sel.BuildSELECT(), sel.BuildSELECT(), sm.Build(), "SELECT ");
        CheckBuild(del.BuildDELETE(), del.BuildDELETE(), dm.Build(), "DELETE ");
    };

    // Each step takes at least its code byte, so the loop ends with the input or after 256 steps,
    // whichever comes first.
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        switch (in.Byte() % 16) {
            case 0: {
                const std::string t = Name(in);
                ins.AddTable(t);
                // An empty name is expected to be ignored, leaving the earlier table in place; any
                // other name replaces it.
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
                // The braces matter: their initializers are evaluated left to right, so value,
                // type and flag are read in a fixed order and an input replays the same
                // everywhere.
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                bool threw = false;
                try {
                    ins.AddValue(x.varVal, x.eValDataType, x.bDoNotTranslate);
                } catch (const SqlRenderError&) {
                    threw = true;
                }
                // Checks both directions: a null must throw, and anything else must not.
                Check(threw == x.varVal.IsNull(), "AddValue fails other than for a null");
                // A value with an empty text form is dropped when added, so it leaves no empty
                // place between commas. Testing `threw` first keeps TextForm from being called on
                // a null.
                if (!threw && !TextForm(x.varVal).empty()) im.values.push_back(std::move(x));
                break;
            }
            case 3: {
                const std::string t = Name(in), a = Name(in);
                upd.AddTable(t, a);
                // Table and alias change together, so adding a table without an alias also removes
                // the alias of the one before.
                if (!t.empty()) um.table = t, um.alias = a;
                break;
            }
            case 4: {
                const std::string c = Name(in);
                StoredValue x{in.Value(), in.DataType(), in.Byte() % 2 == 1};
                upd.AddUpdateColumn(c, x.varVal, x.eValDataType, x.bDoNotTranslate);
                // Unlike an INSERT value, this one is kept whatever it holds and no exception is
                // expected from the call. A value that cannot be rendered shows only in the
                // builds, which stay empty until the list is cleared.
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
                break;
            }
            case 8: {
                const std::string c = Name(in), t = Name(in), ca = Name(in), ta = Name(in);
                sel.AddSelectColumn(c, t, ca, ta);
                // Resolved against the tables added so far, so a column added before its table
                // stays without a prefix.
                if (!c.empty()) sm.columns.push_back({c, ca, sm.Resolve(t, ta)});
                break;
            }
            case 9:
                // The compiler may evaluate the two arguments in either order, but both are the
                // same read, so the same bytes are used up and the steps after it do not shift.
                sel.AddAggregateColumn(Name(in), Name(in));  // never written
                break;
            case 10: {
                const std::string c = Name(in), ca = Name(in), t = Name(in), ta = Name(in);
                // The signed remainder runs from -3 to 3, so negative codes are tried as well:
                // byte 255 is -1 and stays -1, byte 253 gives -3.
                const auto order = static_cast<SqlOrder>(static_cast<std::int8_t>(in.Byte()) % 4);
                sel.AddOrderColumn(c, ca, t, ta, order);
                if (!c.empty()) sm.orders.push_back({{c, ca, sm.Resolve(t, ta)}, order});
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
                        // The table name outlives the clearing, so the next build still starts
                        // from it.
                        ins.ClearSQL();
                        im.columns.clear();
                        im.values.clear();
                        break;
                    case 1:
                        // Table, alias and custom condition all stay; only the two lists are
                        // emptied.
                        upd.ClearSQL();
                        um.sets.clear();
                        um.conditions.clear();
                        break;
                    default:
                        // Here the tables go too, but the custom condition stays: with x as that
                        // condition, the next build is "SELECT  FROM  WHERE x ".
                        sel.ClearSQL();
                        sm.tables.clear();
                        sm.columns.clear();
                        sm.conditions.clear();
                        sm.orders.clear();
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
                        // Table, alias and custom condition stay. Without a custom condition the
                        // builder is back to building nothing until a condition is added.
                        del.ClearSQL();
                        dm.conditions.clear();
                        break;
                }
                break;
            default:
                // Only code 15 gets here. Comparing midway catches a difference that a later
                // clearing or custom condition would hide from the last check.
                checkAll();
                break;
        }
    }
    // Runs for every input, the empty one included, so untouched builders are compared with
    // untouched models too.
    checkAll();
    return 0;
}
