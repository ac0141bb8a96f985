/*
 * Writes the SELECT, INSERT and DELETE statements of the benchmark inputs with fmt, so their text
 * and build time can be set against the builders. Each public function formats into its own memory
 * buffer and returns a string copied from it. The W1-shaped SELECT and the DELETE fill one fixed
 * format string, while the other functions walk the input's lists and append entry by entry. Text
 * values pass through the Quoted formatter, and the SELECT functions share the helpers that choose
 * between a name and its alias. Nothing is kept between calls.
 */
#include "FmtReference.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstring>
#include <string_view>

namespace tolvane::bench {
namespace {

// A text as an SQL literal: between apostrophes, inner ones doubled. The
// runs between apostrophes go out in one piece each.
struct Quoted {
    // Only a view: the string it points to must outlive the format call.
    std::string_view text;
};

}  // namespace
}  // namespace tolvane::bench

// Inherits the string_view formatter for its parsing of the format spec and for writing the runs.
template <>
struct fmt::formatter<tolvane::bench::Quoted> : fmt::formatter<fmt::string_view> {
    // Finds each apostrophe with memchr, writes the run up to and including it, then adds a second
    // one. For O'Brien the first run is O' (2 bytes), an apostrophe follows, and the rest is
    // Brien, giving 'O''Brien'.
    auto format(const tolvane::bench::Quoted& q, format_context& ctx) const -> decltype(ctx.out()) {
        auto out = ctx.out();
        *out++ = '\'';
        std::string_view rest = q.text;
        for (;;) {
            const void* hit = std::memchr(rest.data(), '\'', rest.size());
            if (hit == nullptr) break;
            // The 1 added takes the apostrophe itself into the run, so the next search starts
            // behind it.
            const auto run =
                static_cast<std::size_t>(static_cast<const char*>(hit) - rest.data()) + 1;
            // The base formatter writes at the context's position, so the context must be given
            // the current iterator before each call.
            ctx.advance_to(out);
            out = formatter<fmt::string_view>::format(fmt::string_view(rest.data(), run), ctx);
            *out++ = '\'';
            rest.remove_prefix(run);
        }
        // What follows the last apostrophe, or the whole text when there was none.
        ctx.advance_to(out);
        out = formatter<fmt::string_view>::format(fmt::string_view(rest.data(), rest.size()), ctx);
        *out++ = '\'';
        return out;
    }
};

namespace tolvane::bench {
namespace {

// A table with an alias is referred to by it, otherwise by its name. The column's table is an
// unchecked index into in.tables, and the returned view points into the input.
std::string_view Prefix(const SelectInput& in, const ColumnSpec& c) {
    const TableSpec& t = in.tables[c.table];
    return t.alias.empty() ? std::string_view(t.name) : std::string_view(t.alias);
}

// WHERE and ORDER BY refer to a column by its alias when it has one; the SELECT list writes the
// name itself.
std::string_view Reference(const ColumnSpec& c) {
    return c.alias.empty() ? std::string_view(c.name) : std::string_view(c.alias);
}

// Every value other than soDescending gives ASC.
std::string_view Direction(SqlOrder order) {
    return order == soDescending ? "DESC" : "ASC";
}

}  // namespace

// The shape is not checked: entries are read by fixed index and the condition kinds are not looked
// at. The conditions must come as text, number, LIKE text, and the second column and both tables
// need aliases, since the format string has fixed places for them.
std::string FmtTypicalSelect(const SelectInput& in) {
    const auto& col = in.columns;
    const auto& t = in.tables;
    const auto& c = in.conditions;
    const auto& o = in.orders;
    fmt::memory_buffer buf;
    fmt::format_to(
        fmt::appender(buf),
        FMT_COMPILE(
            "SELECT {}.{}, {}.{} AS {}, {}.{}, {}.{}, {}.{} FROM {}  {},  {}  {} "
            "WHERE {}.{} = {} AND {}.{} > {} AND {}.{} LIKE {} ORDER BY {}.{} {}, {}.{} {}"),
        Prefix(in, col[0]), col[0].name, Prefix(in, col[1]), col[1].name, col[1].alias,
        Prefix(in, col[2]), col[2].name, Prefix(in, col[3]), col[3].name, Prefix(in, col[4]),
        col[4].name, t[0].name, t[0].alias, t[1].name, t[1].alias, Prefix(in, c[0].column),
        Reference(c[0].column), Quoted{c[0].text}, Prefix(in, c[1].column), Reference(c[1].column),
        c[1].number, Prefix(in, c[2].column), Reference(c[2].column), Quoted{c[2].text},
        Prefix(in, o[0].column), Reference(o[0].column), Direction(o[0].order),
        Prefix(in, o[1].column), Reference(o[1].column), Direction(o[1].order));
    return fmt::to_string(buf);
}

// Format string and arguments must stay the same as in FmtTypicalSelect, as both results are
// compared with the same builder statement.
std::string FmtTypicalSelectRuntime(const SelectInput& in) {
    const auto& col = in.columns;
    const auto& t = in.tables;
    const auto& c = in.conditions;
    const auto& o = in.orders;
    fmt::memory_buffer buf;
    fmt::format_to(fmt::appender(buf),
                   "SELECT {}.{}, {}.{} AS {}, {}.{}, {}.{}, {}.{} FROM {}  {},  {}  {} "
                   "WHERE {}.{} = {} AND {}.{} > {} AND {}.{} LIKE {} ORDER BY {}.{} {}, {}.{} {}",
                   Prefix(in, col[0]), col[0].name, Prefix(in, col[1]), col[1].name, col[1].alias,
                   Prefix(in, col[2]), col[2].name, Prefix(in, col[3]), col[3].name,
                   Prefix(in, col[4]), col[4].name, t[0].name, t[0].alias, t[1].name, t[1].alias,
                   Prefix(in, c[0].column), Reference(c[0].column), Quoted{c[0].text},
                   Prefix(in, c[1].column), Reference(c[1].column), c[1].number,
                   Prefix(in, c[2].column), Reference(c[2].column), Quoted{c[2].text},
                   Prefix(in, o[0].column), Reference(o[0].column), Direction(o[0].order),
                   Prefix(in, o[1].column), Reference(o[1].column), Direction(o[1].order));
    return fmt::to_string(buf);
}

std::string FmtSelect(const SelectInput& in) {
    // An estimate that only saves regrowth; the buffer still grows when prefixes, table names or
    // doubled apostrophes need more.
    std::size_t size = 64;
    for (const ColumnSpec& c : in.columns)
        size += c.name.size() + c.alias.size() + 16;
    for (const ConditionSpec& c : in.conditions)
        size += c.column.name.size() + c.column.alias.size() + c.text.size() + 40;
    for (const OrderSpec& o : in.orders)
        size += o.column.name.size() + o.column.alias.size() + 16;
    fmt::memory_buffer buf;
    buf.reserve(size);
    auto out = fmt::appender(buf);
    out = fmt::format_to(out, FMT_COMPILE("SELECT "));
    for (std::size_t i = 0; i < in.columns.size(); ++i) {
        const ColumnSpec& c = in.columns[i];
        const std::string_view sep = i > 0 ? ", " : "";
        if (c.alias.empty())
            out = fmt::format_to(out, FMT_COMPILE("{}{}.{}"), sep, Prefix(in, c), c.name);
        else
            out = fmt::format_to(out, FMT_COMPILE("{}{}.{} AS {}"), sep, Prefix(in, c), c.name,
                                 c.alias);
    }
    out = fmt::format_to(out, FMT_COMPILE(" FROM "));
    for (std::size_t i = 0; i < in.tables.size(); ++i) {
        const TableSpec& t = in.tables[i];
        // The spacing is part of the compared text: table A with alias x followed by B without one
        // gives "A  x,  B ", with the trailing space kept.
        const std::string_view sep = i > 0 ? ",  " : "";
        if (t.alias.empty())
            out = fmt::format_to(out, FMT_COMPILE("{}{} "), sep, t.name);
        else
            out = fmt::format_to(out, FMT_COMPILE("{}{}  {}"), sep, t.name, t.alias);
    }
    for (std::size_t i = 0; i < in.conditions.size(); ++i) {
        const ConditionSpec& c = in.conditions[i];
        // The first separator carries the keyword, so an empty list leaves out WHERE altogether;
        // ORDER BY below works the same way.
        const std::string_view sep = i > 0 ? " AND " : " WHERE ";
        switch (c.kind) {
            case ConditionKind::Text:
                out = fmt::format_to(out, FMT_COMPILE("{}{}.{} = {}"), sep, Prefix(in, c.column),
                                     Reference(c.column), Quoted{c.text});
                break;
            case ConditionKind::Number:
                out = fmt::format_to(out, FMT_COMPILE("{}{}.{} > {}"), sep, Prefix(in, c.column),
                                     Reference(c.column), c.number);
                break;
            case ConditionKind::Like:
                out = fmt::format_to(out, FMT_COMPILE("{}{}.{} LIKE {}"), sep, Prefix(in, c.column),
                                     Reference(c.column), Quoted{c.text});
                break;
        }
    }
    for (std::size_t i = 0; i < in.orders.size(); ++i) {
        const OrderSpec& o = in.orders[i];
        out = fmt::format_to(out, FMT_COMPILE("{}{}.{} {}"), i > 0 ? ", " : " ORDER BY ",
                             Prefix(in, o.column), Reference(o.column), Direction(o.order));
    }
    return fmt::to_string(buf);
}

std::string FmtTextInsert(const TextInsertInput& in) {
    // The fixed text takes 21 bytes: 12 for "INSERT INTO ", 8 for " VALUES(" and 1 for the closing
    // parenthesis. Each value needs 4 for quotes and separator, so 6 leaves room for two doubled
    // apostrophes.
    std::size_t size = 24 + in.table.size();
    for (const std::string& v : in.values)
        size += v.size() + 6;
    fmt::memory_buffer buf;
    buf.reserve(size);
    auto out = fmt::format_to(fmt::appender(buf), FMT_COMPILE("INSERT INTO {}"), in.table);
    for (std::size_t i = 0; i < in.values.size(); ++i)
        out = fmt::format_to(out, FMT_COMPILE("{}{}"), i > 0 ? ", " : " VALUES(",
                             Quoted{in.values[i]});
    // The opening parenthesis comes with the first value, so without values neither is written and
    // the statement ends after the table name.
    if (!in.values.empty()) *out++ = ')';
    return fmt::to_string(buf);
}

std::string FmtNumberInsert(const NumberInsertInput& in) {
    std::size_t size = 24 + in.table.size();
    for (const NumberSpec& v : in.values)
        size += v.text.size() + 12;
    fmt::memory_buffer buf;
    buf.reserve(size);
    // One string serves all values, so its storage can be reused; each text is copied into the
    // buffer before the next call changes it.
    std::string number;
    auto out = fmt::format_to(fmt::appender(buf), FMT_COMPILE("INSERT INTO {}"), in.table);
    for (std::size_t i = 0; i < in.values.size(); ++i) {
        BaselineNumberText(number, in.values[i]);
        out = fmt::format_to(out, FMT_COMPILE("{}{}"), i > 0 ? ", " : " VALUES(", number);
    }
    if (!in.values.empty()) *out++ = ')';
    return fmt::to_string(buf);
}

// Unlike the SELECT functions, this takes the table's alias with no fallback to its name, and the
// columns' names even where they have aliases. The three conditions are read as text, number and
// LIKE text, without checking their kinds.
std::string FmtDelete(const DeleteInput& in) {
    const auto& c = in.conditions;
    const std::string_view p = in.table.alias;
    fmt::memory_buffer buf;
    fmt::format_to(
        fmt::appender(buf),
        FMT_COMPILE("DELETE FROM {} {} WHERE {}.{} = {} AND {}.{} > {} AND {}.{} LIKE {}"),
        in.table.name, in.table.alias, p, c[0].column.name, Quoted{c[0].text}, p, c[1].column.name,
        c[1].number, p, c[2].column.name, Quoted{c[2].text});
    return fmt::to_string(buf);
}

}  // namespace tolvane::bench
