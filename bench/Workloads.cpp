/*
 * Makes the inputs of the benchmark's statements, hands them to the query builders and writes the
 * same statements directly as a yardstick. A Make function turns counts into an input struct, a
 * Fill overload passes that struct to a builder, and a Baseline function writes SQL text from the
 * same struct without a builder. The inputs follow from element indexes alone, with no clock,
 * random source or shared state, so equal counts give equal inputs in each run. Numeric texts take
 * one more step: they are parsed into digits and a point position, then printed plain or grouped.
 */
#include "Workloads.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolvane::bench {
namespace {

std::string Numbered(std::string_view stem, std::size_t i) {
    std::string s(stem);
    s.append(std::to_string(i));
    return s;
}

// splitmix64: cheap, well-mixed and the same on every platform.
std::uint64_t Mix(std::uint64_t x) {
    // Unsigned arithmetic wraps, and each step can be undone (odd multipliers, xor with a right
    // shift), so two different inputs cannot give the same result.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string Padded(std::uint64_t value, std::size_t width) {
    std::string s = std::to_string(value);
    // Pads on the left only: 45 at width 3 gives 045. A value wider than the width is kept whole,
    // so callers reduce it first, as with % 1000 for width 3.
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// 1234567 -> "1,234,567"
std::string Grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567
        // before index 1 (6 left) and index 4 (3 left). The test on i keeps 123456 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) s.push_back(',');
        s.push_back(digits[i]);
    }
    return s;
}

// ---- The hand-written reference -------------------------------------------
// What a user writing the statements by hand would do: size the buffer once,
// append every piece, quote by copying the runs between apostrophes.

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('\'');
    for (;;) {
        const void* hit = std::memchr(text.data(), '\'', text.size());
        if (hit == nullptr) break;
        // The run includes the apostrophe itself, so copying it and pushing one more doubles it.
        // For O'Brien 0 the run is 2: O' is copied, ' is added, and the search goes on in Brien 0.
        const auto run = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1;
        out.append(text.data(), run).push_back('\'');
        text.remove_prefix(run);
    }
    // What is left holds no apostrophe and may be empty, when the text was empty or ended in one.
    out.append(text).push_back('\'');
}

void AppendInteger(std::string& out, long long n) {
    char buf[24];
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough and
    // the error code needs no check. to_chars writes no terminator, hence the length from its end
    // pointer.
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

std::string_view Prefix(const TableSpec& t) {
    // In SQL a table that is given an alias in FROM is referred to by that alias, so the name
    // serves as prefix only where there is none.
    return t.alias.empty() ? std::string_view(t.name) : std::string_view(t.alias);
}

std::string_view Reference(const ColumnSpec& c) {
    // For WHERE and ORDER BY, where an aliased column is written by its alias alone: o.O1, not
    // o.Field_1. The select list writes name and alias itself.
    return c.alias.empty() ? std::string_view(c.name) : std::string_view(c.alias);
}

// A number text as its significant digits and the position of the decimal
// point among them: "12.345e2" -> digits 12345, point 4. No leading or
// trailing zeros; zero has no digits. The inputs are valid numbers with at
// most a few dozen digits.
struct Digits {
    // Not terminated; n says how many characters count. ReadDigits stores zeros here before it
    // trims them and does not test the bound, so 64 is the limit for all digits of the text, outer
    // zeros included.
    char d[64];
    int n = 0;
    // The value is 0.d times ten to this power, so it may be negative or larger than n: 0.00123
    // has digits 123 and point -2, 700 has digit 7 and point 3.
    int point = 0;
    bool negative = false;
};

Digits ReadDigits(std::string_view s) {
    Digits x;
    std::size_t i = 0;
    // Reads the first character without a length test, so the text must not be empty.
    if (s[i] == '+' || s[i] == '-') x.negative = s[i++] == '-';
    int whole = 0;
    bool fraction = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            x.d[x.n++] = c;
            // Counts leading zeros too; they are taken off the point again below, together with
            // the digits.
            if (!fraction) ++whole;
        } else if (c == '.') {
            fraction = true;
        } else if (c != ',') {
            // Commas are skipped as grouping. In a valid number only the exponent letter can end
            // the loop early.
            break;
        }
    }
    int exponent = 0;
    if (i < s.size()) {  // e or E
        ++i;
        bool negativeExponent = false;
        if (s[i] == '+' || s[i] == '-') negativeExponent = s[i++] == '-';
        for (; i < s.size(); ++i)
            exponent = exponent * 10 + (s[i] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    // The exponent only moves the point: 12.345e2 has 2 whole digits and gets 2 + 2 = 4, 31415E-4
    // gets 5 - 4 = 1, that is 3.1415.
    x.point = whole + exponent;
    int lead = 0;
    while (lead < x.n && x.d[lead] == '0')
        ++lead;
    // Each leading zero dropped moves the point one place left: 0.00123 is read as 000123 with
    // point 1, and losing three zeros leaves 123 with point -2. The ranges overlap, hence memmove.
    // Trailing zeros can go without touching the point.
    std::memmove(x.d, x.d + lead, static_cast<std::size_t>(x.n - lead));
    x.n -= lead;
    x.point -= lead;
    while (x.n > 0 && x.d[x.n - 1] == '0')
        --x.n;
    // Zero has no sign, so -0 is printed as 0.
    if (x.n == 0) x.negative = false;
    return x;
}

// Plain notation with every significant digit: 1234.5, 0.0015, 700.
void AppendGeneral(std::string& out, const Digits& x) {
    if (x.n == 0) {
        out.push_back('0');
        return;
    }
    if (x.negative) out.push_back('-');
    if (x.point <= 0) {
        // The point lies before the digits: 123 with point -2 needs two zeros, 0.00123.
        out.append("0.").append(static_cast<std::size_t>(-x.point), '0').append(x.d, x.n);
    } else if (x.point >= x.n) {
        // The point lies at or after the last digit: 7 with point 3 becomes 700, with no decimal
        // point.
        out.append(x.d, x.n).append(static_cast<std::size_t>(x.point - x.n), '0');
    } else {
        out.append(x.d, x.point).push_back('.');
        out.append(x.d + x.point, x.n - x.point);
    }
}

// Grouping commas and two decimals, half away from zero: 1,234.57.
void AppendStandard(std::string& out, const Digits& x) {
    // The value in hundredths, as decimal digits.
    char h[96];
    int n = 0;
    // How many digits the value in hundredths has: 1234.5 has point 4, so 6 digits, 123450. The
    // buffer h takes 96 characters, so the point must not exceed 94. A negative count means less
    // than 0.001, which leaves n at 0 and prints as 0.00.
    const int keep = x.point + 2;
    if (keep >= x.n) {
        std::memcpy(h, x.d, static_cast<std::size_t>(x.n));
        std::memset(h + x.n, '0', static_cast<std::size_t>(keep - x.n));
        n = keep;
    } else if (keep >= 0) {
        std::memcpy(h, x.d, static_cast<std::size_t>(keep));
        n = keep;
        // The first dropped digit alone decides, and the sign is kept apart, so halves go away
        // from zero both ways. With 0.00567 nothing is kept, yet the 5 still rounds it up to 0.01.
        if (x.d[keep] >= '5') {
            int k = n;
            while (k > 0 && h[k - 1] == '9')
                h[--k] = '0';
            // All kept digits were nines, or none was kept, so the number grows by one digit:
            // 9.995 keeps 999, which turns to 000 and then 1000, printed as 10.00. n++ passes the
            // old length to memmove.
            if (k == 0) {
                std::memmove(h + 1, h, static_cast<std::size_t>(n++));
                h[0] = '1';
            } else {
                ++h[k - 1];
            }
        }
    }
    // Tested after rounding, so that -0.004 is printed as 0.00 and not -0.00.
    bool zero = true;
    for (int i = 0; i < n; ++i)
        zero = zero && h[i] == '0';
    // Two decimals and at least one whole digit are needed: 0.05 arrives as 5 and is padded to
    // 005. This also makes whole at least 1 below.
    if (n < 3) {
        std::memmove(h + (3 - n), h, static_cast<std::size_t>(n));
        std::memset(h, '0', static_cast<std::size_t>(3 - n));
        n = 3;
    }
    if (x.negative && !zero) out.push_back('-');
    const int whole = n - 2;
    // Only the first group may be short: seven whole digits split into 1, 3 and 3. In the loop
    // header i must advance by the old group before group becomes 3.
    int group = whole % 3 == 0 ? 3 : whole % 3;
    for (int i = 0; i < whole; i += group, group = 3) {
        if (i > 0) out.push_back(',');
        out.append(h + i, static_cast<std::size_t>(group));
    }
    out.push_back('.');
    out.append(h + whole, 2);
}

SqlOperator OperatorOf(ConditionKind kind) {
    // Must agree with the operators that WriteSelect and BaselineDelete spell out as text, or
    // builder and baseline would write different statements.
    switch (kind) {
        case ConditionKind::Text:
            return opEqual;
        case ConditionKind::Number:
            return opGreater;
        case ConditionKind::Like:
            return opLike;
    }
    return opEqual;
}

}  // namespace

// ---- SELECT ---------------------------------------------------------------

SelectInput MakeSelect(std::size_t columns, std::size_t conditions, std::size_t orders) {
    // Remainders of the index vary tables, aliases and the way a table is named.
    // RoundTripBench.cpp relies on the outcome of MakeSelect(5, 3, 2): its hand-written texts and
    // the rows of MakeData follow from it, so a changed rule here means changing those too.
    SelectInput in;
    // Two tables in this order: the i % 2 and (i + 1) % 2 below are indexes into this list.
    in.tables = {{"Customers", "c"}, {"Orders", "o"}};
    for (std::size_t i = 0; i < columns; ++i)
        in.columns.push_back(
            {Numbered("Field_", i), i % 4 == 1 ? Numbered("F", i) : "", i % 2, i % 3 == 2});
    for (std::size_t i = 0; i < conditions; ++i) {
        ConditionSpec c{
            {Numbered("Field_", i), i % 5 == 4 ? Numbered("C", i) : "", (i + 1) % 2, i % 2 == 1},
            static_cast<ConditionKind>(i % 3),
            {},
            0};
        switch (c.kind) {
            case ConditionKind::Text:
                // The kinds take turns by i % 3, so among the texts indexes 0, 12, 24 and so on
                // carry an apostrophe to be doubled, and the rest, such as Norway 3, have none.
                c.text = Numbered(i % 4 == 0 ? "O'Brien " : "Norway ", i);
                break;
            case ConditionKind::Number:
                // Index 1 gives 37 - 500 = -463. The values stay negative up to index 13 (-19) and
                // are positive from index 16 (92), so both signs occur once there are enough
                // conditions.
                c.number = static_cast<long long>(i) * 37 - 500;
                break;
            case ConditionKind::Like:
                c.text = Numbered("A", i).append("%");
                break;
        }
        in.conditions.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < orders; ++i)
        in.orders.push_back(
            {{Numbered("Field_", i), i % 3 == 1 ? Numbered("O", i) : "", i % 2, i % 2 == 0},
             i % 2 == 1 ? soDescending : soAscending});
    return in;
}

void Fill(clsSELECT& sql, const SelectInput& in) {
    // Of tableName and tableAlias one gives the table and the other an empty view, as byAlias
    // says, so that a builder is given tables both by name and by alias.
    const auto tableName = [&](const ColumnSpec& c) -> std::string_view {
        return c.byAlias ? std::string_view() : std::string_view(in.tables[c.table].name);
    };
    const auto tableAlias = [&](const ColumnSpec& c) -> std::string_view {
        return c.byAlias ? std::string_view(in.tables[c.table].alias) : std::string_view();
    };
    for (const TableSpec& t : in.tables)
        sql.AddTable(t.name, t.alias);
    for (const ColumnSpec& c : in.columns)
        sql.AddSelectColumn(c.name, tableName(c), c.alias, tableAlias(c));
    for (const ConditionSpec& c : in.conditions) {
        // Picks the value and its data type together; the two must match.
        const bool number = c.kind == ConditionKind::Number;
        sql.AddConditionColumn(c.column.name, OperatorOf(c.kind),
                               number ? SqlValue(c.number) : SqlValue(c.text),
                               number ? dtNumber : dtString, false, c.column.alias,
                               tableName(c.column), tableAlias(c.column));
    }
    for (const OrderSpec& o : in.orders)
        sql.AddOrderColumn(o.column.name, o.column.alias, tableName(o.column), tableAlias(o.column),
                           o.order);
}

namespace {

void AppendPlaceholder(std::string& out, std::vector<SqlParameter>& params, SqlParameter::Type type,
                       std::string text) {
    // Stored before it is numbered, so the first placeholder is $1 and $n stands for the n-th
    // element. This needs params to be empty when the statement begins.
    params.push_back({type, std::move(text)});
    out.push_back('$');
    AppendInteger(out, static_cast<long long>(params.size()));
}

// The hand-written SELECT; with `params` the condition values become "$n"
// placeholders and parameters, as PostgreSQL takes them.
std::string WriteSelect(const SelectInput& in, std::vector<SqlParameter>* params) {
    // An estimate on the high side, so that the text is allocated once: 409 characters for
    // MakeSelect(5, 3, 2). Too low a figure would cost a reallocation, not correctness. The fixed
    // amounts cover keywords, separators, table prefixes and numbers.
    std::size_t size = 64;
    for (const ColumnSpec& c : in.columns)
        size += c.name.size() + c.alias.size() + 16;
    for (const TableSpec& t : in.tables)
        size += t.name.size() + t.alias.size() + 5;
    for (const ConditionSpec& c : in.conditions)
        size += c.column.name.size() + c.column.alias.size() + c.text.size() + 40;
    for (const OrderSpec& o : in.orders)
        size += o.column.name.size() + o.column.alias.size() + 16;
    if (params) params->reserve(in.conditions.size());

    std::string out;
    out.reserve(size);
    out.append("SELECT ");
    for (std::size_t i = 0; i < in.columns.size(); ++i) {
        const ColumnSpec& c = in.columns[i];
        if (i > 0) out.append(", ");
        out.append(Prefix(in.tables[c.table])).push_back('.');
        out.append(c.name);
        if (!c.alias.empty()) out.append(" AS ").append(c.alias);
    }
    out.append(" FROM ");
    for (std::size_t i = 0; i < in.tables.size(); ++i) {
        const TableSpec& t = in.tables[i];
        // The two spaces here and around the table's alias are deliberate parts of the text: the
        // statements in RoundTripBench.cpp, which are compared with the builder's character by
        // character, have the same spacing.
        if (i > 0) out.append(",  ");
        out.append(t.name).push_back(' ');
        if (!t.alias.empty()) out.append(" ").append(t.alias);
    }
    if (!in.conditions.empty()) {
        out.append(" WHERE ");
        for (std::size_t i = 0; i < in.conditions.size(); ++i) {
            const ConditionSpec& c = in.conditions[i];
            if (i > 0) out.append(" AND ");
            out.append(Prefix(in.tables[c.column.table])).push_back('.');
            out.append(Reference(c.column));
            switch (c.kind) {
                case ConditionKind::Text:
                    out.append(" = ");
                    break;
                case ConditionKind::Number:
                    out.append(" > ");
                    break;
                case ConditionKind::Like:
                    out.append(" LIKE ");
                    break;
            }
            if (c.kind == ConditionKind::Number) {
                // A number is written bare in the text, but as a parameter it travels as text too,
                // marked by its type.
                if (params)
                    AppendPlaceholder(out, *params, SqlParameter::Type::Number,
                                      std::to_string(c.number));
                else
                    AppendInteger(out, c.number);
            } else if (params) {
                AppendPlaceholder(out, *params, SqlParameter::Type::Text, c.text);
            } else {
                AppendQuoted(out, c.text);
            }
        }
    }
    if (!in.orders.empty()) {
        out.append(" ORDER BY ");
        for (std::size_t i = 0; i < in.orders.size(); ++i) {
            const OrderSpec& o = in.orders[i];
            if (i > 0) out.append(", ");
            out.append(Prefix(in.tables[o.column.table])).push_back('.');
            out.append(Reference(o.column));
            out.append(o.order == soDescending ? " DESC" : " ASC");
        }
    }
    return out;
}

}  // namespace

std::string BaselineSelect(const SelectInput& in) {
    return WriteSelect(in, nullptr);
}

SqlStatement BaselineSelectParameters(const SelectInput& in) {
    SqlStatement st;
    // Parameter texts go in as they are: O'Brien 0 keeps its single apostrophe here, while
    // BaselineSelect writes 'O''Brien 0'.
    st.text = WriteSelect(in, &st.parameters);
    return st;
}

// ---- DELETE ---------------------------------------------------------------

DeleteInput MakeDelete(const SelectInput& in) {
    // All conditions move to the one table Orders; their table index and byAlias stay set, but
    // neither Fill nor BaselineDelete reads them. The column aliases go, since a DELETE has no
    // select list to define them.
    DeleteInput d{{"Orders", "o"}, in.conditions};
    for (ConditionSpec& c : d.conditions)
        c.column.alias.clear();
    return d;
}

void Fill(clsDELETE& sql, const DeleteInput& in) {
    sql.AddTable(in.table.name, in.table.alias);
    for (const ConditionSpec& c : in.conditions) {
        if (c.kind == ConditionKind::Number)
            sql.AddConditionColumn(c.column.name, OperatorOf(c.kind), c.number, dtNumber);
        else
            sql.AddConditionColumn(c.column.name, OperatorOf(c.kind), c.text);
    }
}

std::string BaselineDelete(const DeleteInput& in) {
    const std::string_view prefix = Prefix(in.table);
    std::size_t size = 32 + in.table.name.size() + in.table.alias.size();
    for (const ConditionSpec& c : in.conditions)
        size += prefix.size() + c.column.name.size() + c.text.size() + 40;
    std::string out;
    out.reserve(size);
    out.append("DELETE FROM ").append(in.table.name);
    if (!in.table.alias.empty()) out.append(" ").append(in.table.alias);
    for (std::size_t i = 0; i < in.conditions.size(); ++i) {
        const ConditionSpec& c = in.conditions[i];
        // Without conditions no WHERE is written, and the statement then covers all rows of the
        // table.
        out.append(i == 0 ? " WHERE " : " AND ");
        out.append(prefix).push_back('.');
        out.append(c.column.name);
        switch (c.kind) {
            case ConditionKind::Text:
                out.append(" = ");
                AppendQuoted(out, c.text);
                break;
            case ConditionKind::Number:
                out.append(" > ");
                AppendInteger(out, c.number);
                break;
            case ConditionKind::Like:
                out.append(" LIKE ");
                AppendQuoted(out, c.text);
                break;
        }
    }
    return out;
}

// ---- INSERT of texts ------------------------------------------------------

TextInsertInput MakeTextInsert(std::size_t values) {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-";
    TextInsertInput in{"Table_A", {}};
    in.values.reserve(values);
    for (std::size_t i = 0; i < values; ++i) {
        // The alphabet has 66 characters and shares no factor with the step of 13, so the 64
        // characters of a value all differ before an apostrophe is set.
        std::string v(64, ' ');
        for (std::size_t k = 0; k < v.size(); ++k)
            v[k] = kAlphabet[(i * 7 + k * 13) % kAlphabet.size()];
        // The alphabet has no apostrophe, so this is the only one: in each fourth value, one place
        // further on each time (value 0 at 0, value 4 at 1), wrapping after 64.
        if (i % 4 == 0) v[(i / 4) % v.size()] = '\'';
        in.values.push_back(std::move(v));
    }
    return in;
}

void Fill(clsINSERT& sql, const TextInsertInput& in) {
    sql.AddTable(in.table);
    for (const std::string& v : in.values)
        sql.AddValue(v);
}

std::string BaselineTextInsert(const TextInsertInput& in) {
    // Per value 6 more characters cover the separator, two quotes and the one doubled apostrophe
    // of MakeTextInsert.
    std::size_t size = 24 + in.table.size();
    for (const std::string& v : in.values)
        size += v.size() + 6;
    std::string out;
    out.reserve(size);
    out.append("INSERT INTO ").append(in.table);
    if (!in.values.empty()) {
        out.append(" VALUES(");
        for (std::size_t i = 0; i < in.values.size(); ++i) {
            if (i > 0) out.append(", ");
            AppendQuoted(out, in.values[i]);
        }
        out.push_back(')');
    }
    return out;
}

// ---- INSERT of numeric texts ----------------------------------------------

NumberInsertInput MakeNumberInsert(std::size_t values) {
    NumberInsertInput in{"Table_A", {}};
    in.values.reserve(values);
    for (std::size_t i = 0; i < values; ++i) {
        // The shapes below take the parts of a number from different bits of r, so that whole
        // part, fraction and exponent vary separately.
        const std::uint64_t r = Mix(i);
        std::string t;
        switch (i % 8) {
            case 0:  // 4711
                t = std::to_string(r % 10000000);
                break;
            case 1:  // 12,345,678.901
                t = Grouped(r % 100000000).append(".").append(Padded((r >> 32) % 1000, 3));
                break;
            case 2:  // 12.345e2
                t = std::to_string(r % 100)
                        .append(".")
                        .append(Padded((r >> 20) % 1000, 3))
                        .append("e")
                        .append(std::to_string((r >> 40) % 7));
                break;
            case 3:  // -123.05
                t = std::string("-")
                        .append(std::to_string(r % 1000))
                        .append(".")
                        .append(Padded((r >> 20) % 100, 2));
                break;
            case 4:  // +815.2500
                // The added 00 makes the text end in zeros, which ReadDigits has to trim.
                t = std::string("+")
                        .append(std::to_string(r % 100000))
                        .append(".")
                        .append(Padded((r >> 24) % 10000, 4))
                        .append("00");
                break;
            case 5:  // 31415E-4
                t = std::to_string(r % 100000).append("E-").append(std::to_string((r >> 30) % 6));
                break;
            case 6:  // -1,234,567.5
                t = std::string("-").append(Grouped(r % 10000000)).append(".5");
                break;
            case 7:  // 0.00123
                // Adding 1 rules out zero: the values run from 0.001 to 0.00999, so as dtStandard
                // their first nonzero digit decides between 0.00 and 0.01.
                t = std::string("0.00").append(std::to_string(r % 1000 + 1));
                break;
        }
        // i / 8 flips the choice from one round of shapes to the next: shape 0 is dtNumber at
        // index 0 and dtStandard at index 8. With i % 2 alone a shape would keep one type; so 16
        // values cover all pairs.
        in.values.push_back({std::move(t), (i + i / 8) % 2 == 0 ? dtNumber : dtStandard});
    }
    return in;
}

void Fill(clsINSERT& sql, const NumberInsertInput& in) {
    sql.AddTable(in.table);
    for (const NumberSpec& v : in.values)
        sql.AddValue(SqlValue(v.text), v.type);
}

std::string BaselineNumberInsert(const NumberInsertInput& in) {
    // The output can be longer than its text: 99.999e6 has 8 characters and becomes 99,999,000.00
    // with 13. The 12 spare ones cover that and the separator.
    std::size_t size = 24 + in.table.size();
    for (const NumberSpec& v : in.values)
        size += v.text.size() + 12;
    std::string out;
    out.reserve(size);
    out.append("INSERT INTO ").append(in.table);
    if (!in.values.empty()) {
        out.append(" VALUES(");
        for (std::size_t i = 0; i < in.values.size(); ++i) {
            if (i > 0) out.append(", ");
            const Digits x = ReadDigits(in.values[i].text);
            if (in.values[i].type == dtNumber)
                AppendGeneral(out, x);
            else
                AppendStandard(out, x);
        }
        out.push_back(')');
    }
    return out;
}

void BaselineNumberText(std::string& out, const NumberSpec& value) {
    // The result replaces what out held, so one string can serve many calls: 12.345e2 gives 1234.5
    // as dtNumber and 1,234.50 otherwise.
    out.clear();
    const Digits x = ReadDigits(value.text);
    if (value.type == dtNumber)
        AppendGeneral(out, x);
    else
        AppendStandard(out, x);
}

// ---- Table resolution -----------------------------------------------------

std::vector<TableSpec> MakeTables(std::size_t count) {
    std::vector<TableSpec> tables;
    tables.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        tables.push_back({Numbered("Table_", i), Numbered("t", i)});
    return tables;
}

std::vector<std::string> MakeColumnNames(std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(Numbered("Field_", i));
    return names;
}

// ---- Stored sizes ---------------------------------------------------------

StoredSize Stored(const SelectInput& in) {
    // Counts characters and number values only, not the string objects around them or flags and
    // operators. MakeSelect(5, 3, 2) comes to 111 bytes in 12 entries, with 8 bytes for its one
    // number.
    StoredSize s;
    for (const TableSpec& t : in.tables)
        s.bytes += t.name.size() + t.alias.size();
    for (const ColumnSpec& c : in.columns)
        s.bytes += c.name.size() + c.alias.size();
    for (const ConditionSpec& c : in.conditions)
        s.bytes += c.column.name.size() + c.column.alias.size() +
                   (c.kind == ConditionKind::Number ? sizeof c.number : c.text.size());
    for (const OrderSpec& o : in.orders)
        s.bytes += o.column.name.size() + o.column.alias.size();
    s.entries = in.tables.size() + in.columns.size() + in.conditions.size() + in.orders.size();
    return s;
}

StoredSize Stored(const TextInsertInput& in) {
    // The table adds the bytes of its name but no entry, unlike the tables of a SELECT: four
    // values of MakeTextInsert give 7 + 4 * 64 = 263 bytes in 4 entries.
    StoredSize s{in.table.size(), in.values.size()};
    for (const std::string& v : in.values)
        s.bytes += v.size();
    return s;
}

}  // namespace tolvane::bench
