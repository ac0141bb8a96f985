// The dialect builds and the builds with parameters of the four builders,
// filled step by step from the input. For every builder and every dialect:
//
//   - BuildX(SqlDialect::Standard) is BuildX(), character for character;
//   - the build with parameters has one placeholder per value that the literal
//     build writes as a non-empty literal ("?", or "$1", "$2", ... for
//     PostgreSQL), and putting in each one's place, left to right, what
//     RenderValue(value, type, false, dialect) writes gives the literal build;
//   - every parameter has the type and text that its value gives by the rules
//     of the parameters, worked out here from the value alone, and the literal
//     that RenderValue writes for it is the dialect's literal of that text;
//   - both builds fail for the same values, except for a NUL byte in a quoted
//     text under SQLite and PostgreSQL, which fails the literal build only.
//
//   - a DELETE without a condition builds nothing, in every way;
//   - a failed build says why: its reason is empty exactly when it has a text.
//
// Conditions of all kinds interleave in the order added: column
// comparisons, IN lists and condition texts. An IN list writes its values
// by its data type, none raw, leaving out at add time those whose text form
// is empty; an empty list writes no value, and a list with values fails both
// builds for a data type code outside 1 to 5 (and for a null, as every value
// does). A condition text writes each slot's value by the value's kind: a
// text as dtString, a number as dtNumber, a date or date-time as dtDate, a
// boolean as dtBoolean; an empty text as '' or a Text parameter "", a null
// as NULL in both builds and never a parameter, nothing fails both builds.
// A text fails both builds for a lone brace, when its slots and values
// differ in number, for a slot right against a name, a number or what its
// value would merge with (see SlotAgainstNeighbour), and, for a
// dialect, where a slot stands inside the text's own quoted texts, quoted
// names or comments as that dialect's engine reads them (see PlaceOfSlots).
//
// Names, custom conditions and raw texts never hold "?" or "$", so every one
// of those in a statement with parameters is a placeholder. Where they hold
// what opens a quote or a comment, or names a placeholder to SQLite, a build
// with parameters may refuse them (see Special).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"
#include "DialectSupport.h"
#include "FuzzSupport.h"

using namespace tolvane;
using namespace tolvane::fuzz;
using namespace tolvane::dialectcheck;
using namespace tolvane::testsupport;
using detail::StoredValue;

namespace {

// ---- Input --------------------------------------------------------------------

// Text that may stand in a statement with parameters beside the placeholders.
std::string WithoutPlaceholders(std::string s) {
    for (char& c : s)
        if (c == '?' || c == '$') c = '_';
    return s;
}

// Whether a raw text holds what an engine's parser may read as the start of
// a quoted text, a quoted name, a comment or a named placeholder. A build
// with parameters refuses a statement whose placeholders the engine would
// not find one for one (see the placeholder tests), so a builder that holds
// such a text may fail its builds with parameters; when they succeed, every
// invariant below still holds.
bool Special(std::string_view s) {
    return s.find_first_of("'\"`[#-/:@\\") != std::string_view::npos;
}

// The text, noting in `special` whether it is Special.
std::string Noted(bool& special, std::string s) {
    special = special || Special(s);
    return s;
}

std::string Name(FuzzInput& in) {
    static const char* const kPool[] = {"", "t", "u", "a", "T", " ", "t'", "Table_A"};
    const std::uint8_t b = in.Byte();
    if (b < 160) return kPool[b % 8];
    return WithoutPlaceholders(std::string(in.Bytes(b % 8)));
}

// A text in one of the date notations, with days, months and years on both
// sides of what is valid, and of the years 1 to 9999 that the engines take.
std::string DateText(FuzzInput& in) {
    long long y;
    switch (in.Byte() % 8) {
        case 0:
            y = 0;
            break;
        case 1:
            y = 1;
            break;
        case 2:
            y = 9999;
            break;
        case 3:
            y = 10000;
            break;
        case 4:
            y = -static_cast<long long>(in.Bits(2));
            break;
        case 5:
            y = static_cast<long long>(in.Bits(5));
            break;
        default:
            y = 1900 + in.Byte();
            break;
    }
    const unsigned m = in.Byte() % 14, d = in.Byte() % 33;
    static const char* const kTimes[] = {"", "", " 13:05", " 13:05:00", "T23:59:59", " 24:00:00"};
    const char* time = kTimes[in.Byte() % 6];
    char buf[96];
    if (in.Byte() % 2 == 0)
        std::snprintf(buf, sizeof buf, "%s%04lld-%02u-%02u%s", y < 0 ? "-" : "", y < 0 ? -y : y, m,
                      d, time);
    else
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld%s", m, d, y, time);
    return buf;
}

SqlValue AnyValue(FuzzInput& in) {
    static const std::string kPool[] = {
        "",        " ",      "O'Brien",   "1,234.50", "12.345e2",   "-1234.567",
        "0",       "-0",     "12abc",     "TRUE",     "false",      "yes",
        R"(a\'b)", "?",      "$1",        "'",        "03/01/2024", "2024-02-29 13:05:00",
        "1e308",   "1e-324", {"a\0b", 3}, {"\0", 1},  "0.005",      "999.995"};
    switch (in.Byte() % 4) {
        case 0:
            return DateText(in);
        case 1:
            return kPool[in.Byte() % std::size(kPool)];
        default:
            return in.Value();
    }
}

StoredValue AnyStoredValue(FuzzInput& in) {
    StoredValue v{AnyValue(in), in.DataType(), in.Byte() % 2 == 1};
    if (v.bDoNotTranslate && v.varVal.kind() == SqlValue::Kind::Text)
        v.varVal = WithoutPlaceholders(std::string(v.varVal.text()));
    return v;
}

// Whether a raw value's text is Special: a date-time's "13:05" is a named
// placeholder to SQLite, for one.
bool RawSpecial(const StoredValue& v) {
    return v.bDoNotTranslate && !v.varVal.IsNull() && Special(TextForm(v.varVal));
}

// The values of an IN list: nothing, nulls and empty texts among them.
std::vector<SqlValue> AnyValues(FuzzInput& in) {
    std::vector<SqlValue> values;
    for (std::size_t n = in.Byte() % 6; n > 0; --n)
        values.push_back(AnyValue(in));
    return values;
}

// A value for a slot of a condition text, the kinds with rules of their own
// (null, nothing, the empty text) more often than AnyValue gives them.
SqlValue AnySlotValue(FuzzInput& in) {
    switch (in.Byte() % 8) {
        case 0:
            return SqlValue::Null();
        case 1:
            return {};
        case 2:
            return "";
        default:
            return AnyValue(in);
    }
}

// The "{}" slots of a condition text, read left to right: "{{" and "}}" are
// braces, "{}" is a slot, and any other brace is a lone one (nullopt).
std::optional<std::size_t> Slots(std::string_view s) {
    std::size_t slots = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '{' && s[i] != '}') continue;
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (next == s[i]) {
            ++i;
        } else if (s[i] == '{' && next == '}') {
            ++slots;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return slots;
}

// A byte of a name or a number: letters, digits, "_" and the bytes of
// multi-byte characters.
bool NameByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u >= 0x80;
}

// Whether a slot of a well-formed text stands right against what its value
// would run into or merge with: a name or a number ("{}1" makes $1 into
// $11, "a{}" makes it part of the name a$1), a quote ("'a'{}" makes one
// text of two), a "." ("1.{}" makes 1.5), a ":" or "@" before it (":{}"
// makes a parameter's name), or another slot after it; each fails the
// build. So does a negative number right after "-" or "+" (`signs` holds
// the slots, from 0, that stand right after one).
bool SlotAgainstNeighbour(std::string_view s, std::vector<std::size_t>& signs) {
    const auto merges = [](char c) { return c == '\'' || c == '"' || c == '`' || c == '.'; };
    std::size_t slot = 0;
    bool against = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '{' && s[i] != '}') continue;
        if (s[i] == '{' && s[i + 1] == '}') {
            const char before = i > 0 ? s[i - 1] : ' ';
            const char after = i + 2 < s.size() ? s[i + 2] : ' ';
            if (NameByte(before) || NameByte(after) || merges(before) || merges(after) ||
                before == ':' || before == '@' || before == '?' || s.substr(i + 2, 2) == "{}")
                against = true;
            if (before == '-' || before == '+') signs.push_back(slot);
            ++slot;
        }
        ++i;  // past a slot or a doubled brace
    }
    return against;
}

// For each slot, whether the operator characters right before it hold one
// of ~ ! @ # % ^ & | ` ?, so that PostgreSQL would read a minus written
// there as the end of that operator.
std::vector<bool> SlotsAfterOperatorRuns(std::string_view s) {
    constexpr std::string_view kOperator = "+-*/<>=~!@#%^&|`?";
    constexpr std::string_view kEndsInMinus = "~!@#%^&|`?";
    std::vector<bool> after;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '{' && s[i] != '}') continue;
        if (s[i] == '{' && s[i + 1] == '}') {
            bool special = false;
            for (std::size_t k = i; k > 0 && kOperator.find(s[k - 1]) != kOperator.npos; --k)
                special = special || kEndsInMinus.find(s[k - 1]) != kEndsInMinus.npos;
            after.push_back(special);
        }
        ++i;
    }
    return after;
}

// Whether a slot's value is a number written with a minus sign.
bool NegativeNumber(const SqlValue& v) {
    if (v.kind() != SqlValue::Kind::Integer && v.kind() != SqlValue::Kind::Real) return false;
    const std::string form = TextForm(v);
    return !form.empty() && form.front() == '-';
}

// Where the slots of a well-formed text stand as the dialect's engine reads
// the text alone: all outside its quoted texts, quoted names and comments,
// one at least inside one, or not sure, where the readings of the engines
// part in ways not followed here: a backslash in a quoted text or name of
// MySQL or PostgreSQL (an escape, or in E'...' one), a comment opened
// inside a comment, MySQL's /*! ... */. The texts hold no "$", so no
// dollar quote.
//   quoted texts   '...', and "..." for MySQL       '' and "" stay inside
//   quoted names   "...", `...` for SQLite and MySQL, [...] for SQLite
//   comments       -- to the line's end (for MySQL only before a blank or a
//                  control character), # for MySQL, /* ... */
// An unclosed one runs to the end of the text.
enum class SlotPlace { Outside, Inside, Unsure };
SlotPlace PlaceOfSlots(std::string_view s, SqlDialect d) {
    const bool mysql = d == SqlDialect::MySQL, sqlite = d == SqlDialect::SQLite;
    const bool backslashes = mysql || d == SqlDialect::PostgreSQL;
    std::vector<bool> inside(s.size(), false);
    bool unsure = false;
    const auto mark = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < s.size(); ++k)
            inside[k] = true;
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        char close = 0;
        if (c == '\'' || c == '"' || (c == '`' && (sqlite || mysql)))
            close = c;
        else if (c == '[' && sqlite)
            close = ']';
        if (close != 0) {
            std::size_t j = i + 1;
            for (; j < s.size(); ++j) {
                if (s[j] == '\\' && backslashes && close != ']' && close != '`') unsure = true;
                if (s[j] != close) continue;
                if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                    ++j;
                    continue;
                }
                break;
            }
            mark(i + 1, j);
            i = j + 1;
            continue;
        }
        const bool dashes =
            c == '-' && next == '-' &&
            (!mysql || i + 2 >= s.size() || static_cast<unsigned char>(s[i + 2]) <= ' ');
        if (dashes || (c == '#' && mysql)) {
            const std::size_t end = s.find('\n', i);
            mark(i + 1, end);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        if (c == '/' && next == '*') {
            if (mysql && i + 2 < s.size() && (s[i + 2] == '!' || s[i + 2] == 'M')) unsure = true;
            const std::size_t end = s.find("*/", i + 2);
            const std::size_t inner = s.find("/*", i + 2);
            if (inner < end) unsure = true;
            mark(i + 1, end);
            if (end == std::string_view::npos) break;
            i = end + 2;
            continue;
        }
        ++i;
    }
    if (unsure) return SlotPlace::Unsure;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '{' && s[i] != '}') continue;
        if (s[i] == '{' && s[i + 1] == '}' && inside[i]) return SlotPlace::Inside;
        ++i;
    }
    return SlotPlace::Outside;
}

// The text with a blank between every slot and a name or number byte right
// before or after it, so that most texts build.
std::string SlotsApart(std::string_view s) {
    std::string out;
    bool afterSlot = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (s[i] == '{' && next == '}') {
            if (!out.empty() && NameByte(out.back())) out += ' ';
            out += "{}";
            ++i;
            afterSlot = true;
            continue;
        }
        if (afterSlot && NameByte(s[i])) out += ' ';
        afterSlot = false;
        out += s[i];
        if ((s[i] == '{' || s[i] == '}') && next == s[i]) out += s[++i];
    }
    return out;
}

// A condition text put together from pieces: slots, braces, lone braces,
// quotes, comment starts and line ends, and raw bytes; mostly with its
// slots kept apart from names and numbers. Never holds "?" or "$".
std::string ConditionText(FuzzInput& in) {
    // New pieces go at the end, so that the seeds keep theirs.
    static const char* const kPieces[] = {
        "{}",     "{}",   "{}",  " = ", " OR ",   "x",   "a.b", "{{",           "}}",
        "{",      "}",    "'",   "--",  "'{}'",   "(",   ")",   " IN ({}, {})", "1",
        " LIKE ", "{{}}", "\"",  "`",   "[",      "]",   "#",   "/*",           "*/",
        "\n",     "\\",   "-- ", "E'",  "'%{}%'", "c{}", "{}1",
    };
    const std::uint8_t head = in.Byte();
    std::string text;
    for (std::size_t n = head % 8; n > 0; --n) {
        const std::uint8_t b = in.Byte();
        if (b < 224)
            text += kPieces[b % std::size(kPieces)];
        else
            text += WithoutPlaceholders(std::string(in.Bytes(b % 8)));
    }
    return head < 128 ? SlotsApart(text) : text;
}

// The values for a text: one per slot, now and then one more or one less,
// and for a text with a lone brace a few.
std::vector<SqlValue> SlotValues(FuzzInput& in, std::string_view text) {
    const std::optional<std::size_t> slots = Slots(text);
    std::size_t count = slots ? *slots : in.Byte() % 3;
    switch (in.Byte() % 8) {
        case 6:
            ++count;
            break;
        case 7:
            count = count == 0 ? 1 : count - 1;
            break;
        default:
            break;
    }
    std::vector<SqlValue> values;
    for (; count > 0; --count)
        values.push_back(AnySlotValue(in));
    return values;
}

// ---- What the rules give --------------------------------------------------------

// What one value becomes in a build for a dialect.
struct Outcome {
    bool fails = false;                     // both builds fail
    bool nulByte = false;                   // only the literal build fails: a NUL in a quoted text
    bool slotsUnsure = false;               // a condition text's slots may stand in its quotes
    std::optional<SqlParameter> parameter;  // else the value is written as is
};

// The day a dtDate value names, if it names one. A year_month_day is one when
// its month and day are valid for its year, year -32768 included, which
// chrono's year holds but calls not ok; a date-time always names one.
std::optional<CivilDate> DayOf(const SqlValue& v, const std::string& text) {
    if (const auto* ymd = v.date()) {
        const CivilDate d{static_cast<int>(ymd->year()), static_cast<unsigned>(ymd->month()),
                          static_cast<unsigned>(ymd->day())};
        if (ValidDay(d.year, d.month, d.day)) return d;
        return std::nullopt;
    }
    if (const auto* t = v.dateTime()) return CivilOf(*t);
    if (v.kind() == SqlValue::Kind::Text) return ReferenceDate(text, true);
    return std::nullopt;
}

// A boolean is itself, a number true unless zero (NaN is none), a text the
// word True or False in any case or else the number it reads as.
std::optional<bool> BooleanOf(const SqlValue& v, const std::string& text) {
    if (const bool* b = v.boolean()) return *b;
    if (const auto* w = v.whole()) return w->magnitude != 0;
    if (const double* x = v.real()) {
        if (std::isnan(*x)) return std::nullopt;
        return *x != 0;
    }
    if (v.kind() == SqlValue::Kind::Text) {
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower == "true" || lower == "false") return lower == "true";
        if (const auto general = ReferenceGeneral(text)) return *general != "0";
        return std::nullopt;
    }
    // How a date reads as a boolean is the library's own choice.
    const std::optional<std::string> out = TryRender(v, dtBoolean, false);
    if (!out) return std::nullopt;
    return *out == "1";
}

Outcome Expect(const StoredValue& v, SqlDialect d) {
    Outcome o;
    if (v.varVal.IsNull()) {
        o.fails = true;
        return o;
    }
    const std::string text = TextForm(v.varVal);
    if (v.bDoNotTranslate || text.empty()) return o;
    const auto param = [&o](SqlParameter::Type type, std::string s) {
        o.parameter = SqlParameter{type, std::move(s)};
        return o;
    };
    const auto textParam = [&] {
        o.nulByte = (d == SqlDialect::SQLite || d == SqlDialect::PostgreSQL) &&
                    text.find('\0') != std::string::npos;
        return param(SqlParameter::Type::Text, text);
    };
    switch (v.eValDataType) {
        case dtString:
            return textParam();
        case dtNumber:
        case dtStandard: {
            const std::optional<std::string> general = ReferenceGeneral(text);
            if (!general) break;
            if (v.eValDataType == dtNumber) return param(SqlParameter::Type::Number, *general);
            return param(SqlParameter::Type::Text, StandardOf(*general));
        }
        case dtDate: {
            const std::optional<CivilDate> day = DayOf(v.varVal, text);
            if (!day) return textParam();
            if (d != SqlDialect::Standard && (day->year < 1 || day->year > 9999)) break;
            return param(SqlParameter::Type::Date, Iso(*day));
        }
        case dtBoolean: {
            const std::optional<bool> b = BooleanOf(v.varVal, text);
            if (!b) break;
            return param(SqlParameter::Type::Boolean, *b ? "1" : "0");
        }
        default:
            return o;  // an unknown code writes nothing
    }
    o.fails = true;
    return o;
}

// One thing a build writes where a value may go, in written order: a value
// written by its data type (a column comparison's, a SET item's, an INSERT
// value, a value of an IN list), a condition text's slot value, written by
// its kind, a condition that fails whatever its values hold, or a condition
// text, before its values, which fails where a slot stands in its quotes.
struct Item {
    Item(StoredValue v) : value(std::move(v)) {}  // written by its data type

    static Item Failing() {
        Item it(StoredValue{SqlValue(), dtString, false});
        it.fails = true;
        return it;
    }
    // A slot's value: the data type its kind gives, which a null and
    // nothing do not use.
    static Item Slot(const SqlValue& v) {
        SqlDataType type = dtString;
        switch (v.kind()) {
            case SqlValue::Kind::Integer:
            case SqlValue::Kind::Real:
                type = dtNumber;
                break;
            case SqlValue::Kind::Date:
            case SqlValue::Kind::DateTime:
                type = dtDate;
                break;
            case SqlValue::Kind::Boolean:
                type = dtBoolean;
                break;
            default:
                break;
        }
        Item it(StoredValue{SqlValue(v), type, false});
        it.slot = true;
        return it;
    }

    static Item Text(std::string_view text) {
        Item it(StoredValue{SqlValue(), dtString, false});
        it.text = text;
        it.textHead = true;
        return it;
    }

    StoredValue value;
    bool slot = false;
    // A negative number in a slot after a run of operator characters that
    // PostgreSQL reads as one operator ending in its minus ("!=-3").
    bool failsOnPostgresql = false;
    bool fails = false;
    bool textHead = false;
    std::string text;  // of a text head
};

// What an IN list writes: nothing when no value is left once those whose
// text form is empty are out, else a failure for an unknown data type
// code, else each value by the list's data type.
void AddInItems(std::vector<Item>& items, const std::vector<SqlValue>& values, SqlDataType type) {
    std::vector<Item> kept;
    for (const SqlValue& v : values)
        if (v.IsNull() || !TextForm(v).empty())
            kept.push_back(StoredValue{SqlValue(v), type, false});
    if (kept.empty()) return;
    if (type < dtString || type > dtBoolean) {
        items.push_back(Item::Failing());
        return;
    }
    items.insert(items.end(), kept.begin(), kept.end());
}

// What a condition text writes: a failure for a lone brace, for slots and
// values that differ in number and for a slot against a name or a number,
// else the text (for where its slots stand) and each value in its slot.
void AddTextItems(std::vector<Item>& items, std::string_view text,
                  const std::vector<SqlValue>& values) {
    const std::optional<std::size_t> slots = Slots(text);
    std::vector<std::size_t> signs;
    bool fails = !slots || *slots != values.size() || SlotAgainstNeighbour(text, signs);
    for (const std::size_t slot : signs)
        fails = fails || (slot < values.size() && NegativeNumber(values[slot]));
    if (fails) {
        items.push_back(Item::Failing());
        return;
    }
    items.push_back(Item::Text(text));
    const std::vector<bool> afterOperator = SlotsAfterOperatorRuns(text);
    for (std::size_t k = 0; k < values.size(); ++k) {
        Item it = Item::Slot(values[k]);
        it.failsOnPostgresql =
            k < afterOperator.size() && afterOperator[k] && NegativeNumber(values[k]);
        items.push_back(std::move(it));
    }
}

// What one item becomes. A slot's value has the rules of its data type but
// for three kinds: nothing fails, a null is NULL in both builds and no
// parameter, and the empty text is a Text parameter "" whose literal is ''.
Outcome ExpectItem(const Item& it, SqlDialect d, std::optional<std::string>& literal) {
    literal.reset();
    Outcome o;
    if (it.fails) {
        o.fails = true;
        return o;
    }
    if (it.textHead) {
        const SlotPlace place = PlaceOfSlots(it.text, d);
        o.fails = place == SlotPlace::Inside;
        o.slotsUnsure = place == SlotPlace::Unsure;
        return o;
    }
    const SqlValue& v = it.value.varVal;
    if (it.slot && v.IsNothing()) {
        o.fails = true;
        return o;
    }
    if (it.failsOnPostgresql && d == SqlDialect::PostgreSQL) {
        o.fails = true;
        return o;
    }
    if (it.slot && v.IsNull()) return o;
    if (it.slot && v.kind() == SqlValue::Kind::Text && v.text().empty()) {
        o.parameter = SqlParameter{SqlParameter::Type::Text, ""};
        literal = "''";
        return o;
    }
    // A date-time by its kind keeps its time of day, to the second.
    if (const auto* t = v.dateTime(); it.slot && t) {
        const CivilDate day = CivilOf(*t);
        if (d != SqlDialect::Standard && (day.year < 1 || day.year > 9999)) {
            o.fails = true;
            return o;
        }
        const long long second = (t->time_since_epoch().count() % 86400 + 86400) % 86400;
        const auto two = [](long long n) {
            return std::string(1, static_cast<char>('0' + n / 10)) +
                   static_cast<char>('0' + n % 10);
        };
        const std::string time =
            two(second / 3600) + ":" + two(second / 60 % 60) + ":" + two(second % 60);
        o.parameter = SqlParameter{SqlParameter::Type::DateTime, Iso(day) + " " + time};
        // Not RenderValue's dtDate, which writes the day alone.
        const std::string iso = Iso(day);
        const std::size_t dash = iso.find('-', 1);
        literal =
            std::string(d == SqlDialect::PostgreSQL ? "TIMESTAMP " : "") + "'" +
            (d == SqlDialect::Standard ? iso.substr(dash + 1, 2) + "/" + iso.substr(dash + 4, 2) +
                                             "/" + iso.substr(0, dash)
                                       : iso) +
            " " + time + "'";
        return o;
    }
    return Expect(it.value, d);
}

// The dialect's literal of a parameter of a value of type `type`.
std::string ExpectedLiteral(const SqlParameter& p, SqlDataType type, SqlDialect d) {
    const auto quoted = [](std::string_view s) {
        std::string out = "'";
        for (const char c : s)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    };
    switch (p.type) {
        case SqlParameter::Type::Number:
            return p.text;
        case SqlParameter::Type::Boolean:
            if (d == SqlDialect::PostgreSQL) return p.text == "1" ? "TRUE" : "FALSE";
            return p.text;
        case SqlParameter::Type::Date: {
            if (d != SqlDialect::Standard) return quoted(p.text);
            const std::size_t dash = p.text.find('-', 1);  // past a minus sign
            return quoted(p.text.substr(dash + 1, 2) + "/" + p.text.substr(dash + 4, 2) + "/" +
                          p.text.substr(0, dash));
        }
        case SqlParameter::Type::DateTime: {
            if (d == SqlDialect::PostgreSQL) return "TIMESTAMP " + quoted(p.text);
            if (d != SqlDialect::Standard) return quoted(p.text);
            const std::size_t dash = p.text.find('-', 1);
            const std::size_t blank = p.text.find(' ');
            return quoted(p.text.substr(dash + 1, 2) + "/" + p.text.substr(dash + 4, 2) + "/" +
                          p.text.substr(0, dash) + p.text.substr(blank));
        }
        case SqlParameter::Type::Text:
            break;
    }
    if (type == dtStandard) return d == SqlDialect::Standard ? p.text : quoted(p.text);
    const bool escapeString = d == SqlDialect::PostgreSQL && p.text.find('\\') != std::string::npos;
    if (d != SqlDialect::MySQL && !escapeString) return quoted(p.text);
    // MySQL's literal, and PostgreSQL's escape string for a text with a
    // backslash (which holds no NUL: that fails the literal build).
    std::string out = escapeString ? "E'" : "'";
    for (const char c : p.text) {
        if (c == '\'' || c == '\\')
            out.append(2, c);
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out + "'";
}

// ---- Checks --------------------------------------------------------------------

std::string Describe(SqlDialect d, const std::string& literal, const SqlStatement& st) {
    std::string s = std::string(DialectName(d)) + "\n  literal: <" + literal + ">\n  text:    <" +
                    st.text + ">";
    for (const SqlParameter& p : st.parameters)
        s += "\n  parameter " + std::to_string(static_cast<int>(p.type)) + " <" + p.text + ">";
    return s;
}

// `written` are the items a build writes, in the order it writes them.
// `noCondition`: a DELETE without a condition, which builds nothing.
// `special`: the builder holds a Special raw text (see Special).
void CheckDialect(SqlDialect d, const std::vector<Item>& written, const SqlStatement& literalBuild,
                  const SqlStatement& st, bool noCondition, bool special) {
    const std::string& literal = literalBuild.text;
    bool fails = noCondition, nulByte = false, slotsUnsure = false;
    std::vector<SqlParameter> expected;
    std::vector<const Item*> sources;                     // the item of each parameter
    std::vector<std::optional<std::string>> ownLiterals;  // where it is not RenderValue's
    for (const Item& it : written) {
        std::optional<std::string> own;
        const Outcome o = ExpectItem(it, d, own);
        fails = fails || o.fails;
        nulByte = nulByte || o.nulByte;
        slotsUnsure = slotsUnsure || o.slotsUnsure;
        if (o.parameter) {
            expected.push_back(*o.parameter);
            sources.push_back(&it);
            ownLiterals.push_back(std::move(own));
        }
    }
    const auto check = [&](bool ok, const char* what) {
        if (!ok) Fail(what, Describe(d, literal, st));
    };
    check(literalBuild.error.empty() != literal.empty(),
          "a literal build's reason does not match its outcome");
    // Where the model cannot tell whether a slot stands in a text's quotes,
    // both builds may fail, but only together.
    if (slotsUnsure && !fails && literal.empty() && Failed(st)) return;
    check(literal.empty() == (fails || nulByte), "the literal build fails for the wrong values");
    if (special && !fails && Failed(st)) return;
    check(st.text.empty() == fails, "the build with parameters fails for the wrong values");
    check(st.error.empty() != st.text.empty(), "a build's reason does not match its outcome");
    if (fails) {
        check(st.parameters.empty(), "a failed build has parameters");
        return;
    }
    check(st.parameters == expected, "parameters differ from what their values give");

    // With a NUL byte there is no literal build to compare with: the
    // placeholders go back into their own places, which still checks their
    // count and numbering.
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const StoredValue& v = sources[i]->value;
        if (nulByte) {
            literals.push_back(Placeholder(d, i));
            continue;
        }
        literals.push_back(ownLiterals[i] ? *ownLiterals[i]
                                          : RenderValue(v.varVal, v.eValDataType, false, d));
        check(literals.back() == ExpectedLiteral(expected[i], v.eValDataType, d),
              "a value's literal is not the dialect's literal of its parameter");
    }
    const std::optional<std::string> substituted = Substitute(st.text, d, literals);
    check(substituted.has_value(), "placeholders are not one per parameter, in order");
    check(*substituted == (nulByte ? st.text : literal),
          "placeholders replaced by their literals do not give the literal build");
}

// Checks one builder over every dialect: its literal builds, its builds with
// parameters, and the build without a dialect (Builds.h).
template <class Builder>
void CheckBuilder(const Builder& b, const std::vector<Item>& written, bool special,
                  bool noCondition = false) {
    const std::string plain = PlainBuild(b);
    const std::string standard = Built(b, SqlDialect::Standard, Way::Literal).text;
    if (standard != plain)
        Fail("the Standard dialect differs from the build without a dialect",
             "<" + plain + ">\n  Standard: <" + standard + ">");
    for (const SqlDialect d : kDialects)
        CheckDialect(d, written, Built(b, d, Way::Literal), Built(b, d, Way::Parameters),
                     noCondition, special);
}

// The items each builder writes, in the order it writes them: INSERT its
// values; UPDATE its SET values, then its conditions' items unless a custom
// condition hides them; SELECT and DELETE their conditions' items unless
// the same. The conditions of every kind are in the order added.
struct Written {
    std::vector<Item> insertValues, updateSets, updateConditions, selectConditions,
        deleteConditions;
    std::size_t deleteConditionCount = 0;  // an IN list or text may write no item
    bool updateCustom = false, selectCustom = false, deleteCustom = false;
    bool insertSpecial = false, updateSpecial = false, selectSpecial = false, deleteSpecial = false;

    [[nodiscard]] std::vector<Item> Update() const {
        std::vector<Item> out = updateSets;
        if (!updateCustom) out.insert(out.end(), updateConditions.begin(), updateConditions.end());
        return out;
    }
    [[nodiscard]] std::vector<Item> Select() const {
        return selectCustom ? std::vector<Item>{} : selectConditions;
    }
    [[nodiscard]] std::vector<Item> Delete() const {
        return deleteCustom ? std::vector<Item>{} : deleteConditions;
    }
};

// An IN list's arguments but the names of a SELECT, read from the input.
struct InStep {
    std::string column;
    std::vector<SqlValue> values;
    SqlDataType type;
    bool bNot;
};
InStep ReadIn(FuzzInput& in, bool& special) {
    // A braced list is read left to right.
    return {Noted(special, Name(in)), AnyValues(in), in.DataType(), in.Byte() % 2 == 1};
}

// A condition text and its values, read from the input.
struct TextStep {
    std::string text;
    std::vector<SqlValue> values;
};
TextStep ReadText(FuzzInput& in, bool& special) {
    TextStep s{Noted(special, ConditionText(in)), {}};
    s.values = SlotValues(in, s.text);
    return s;
}

// Where the step codes of the IN lists and condition texts start; the codes
// below keep the steps they had before those came.
constexpr std::uint8_t kListSteps = 225;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    clsINSERT ins;
    clsUPDATE upd;
    clsSELECT sel;
    clsDELETE del;
    Written w;

    const auto checkAll = [&] {
        CheckBuilder(ins, w.insertValues, w.insertSpecial);
        CheckBuilder(upd, w.Update(), w.updateSpecial);
        CheckBuilder(sel, w.Select(), w.selectSpecial);
        CheckBuilder(del, w.Delete(), w.deleteSpecial,
                     !w.deleteCustom && w.deleteConditionCount == 0);
    };

    for (int step = 0; step < 128 && !in.empty(); ++step) {
        const std::uint8_t code = in.Byte();
        if (code >= kListSteps) {
            switch ((code - kListSteps) % 6) {
                case 0: {
                    InStep s = ReadIn(in, w.selectSpecial);
                    const std::string ca = Noted(w.selectSpecial, Name(in)),
                                      t = Noted(w.selectSpecial, Name(in)),
                                      ta = Noted(w.selectSpecial, Name(in));
                    if (!s.column.empty()) AddInItems(w.selectConditions, s.values, s.type);
                    sel.AddConditionIn(s.column, std::move(s.values), s.type, s.bNot, ca, t, ta);
                    break;
                }
                case 1: {
                    InStep s = ReadIn(in, w.updateSpecial);
                    if (!s.column.empty()) AddInItems(w.updateConditions, s.values, s.type);
                    upd.AddConditionIn(s.column, std::move(s.values), s.type, s.bNot);
                    break;
                }
                case 2: {
                    InStep s = ReadIn(in, w.deleteSpecial);
                    if (!s.column.empty()) {
                        AddInItems(w.deleteConditions, s.values, s.type);
                        ++w.deleteConditionCount;
                    }
                    del.AddConditionIn(s.column, std::move(s.values), s.type, s.bNot);
                    break;
                }
                case 3: {
                    TextStep s = ReadText(in, w.selectSpecial);
                    if (!s.text.empty()) AddTextItems(w.selectConditions, s.text, s.values);
                    sel.AddConditionText(s.text, std::move(s.values));
                    break;
                }
                case 4: {
                    TextStep s = ReadText(in, w.updateSpecial);
                    if (!s.text.empty()) AddTextItems(w.updateConditions, s.text, s.values);
                    upd.AddConditionText(s.text, std::move(s.values));
                    break;
                }
                default: {
                    TextStep s = ReadText(in, w.deleteSpecial);
                    if (!s.text.empty()) {
                        AddTextItems(w.deleteConditions, s.text, s.values);
                        ++w.deleteConditionCount;
                    }
                    del.AddConditionText(s.text, std::move(s.values));
                    break;
                }
            }
            continue;
        }
        switch (code % 15) {
            case 0:
                ins.AddTable(Noted(w.insertSpecial, Name(in)));
                break;
            case 1:
                ins.AddColumn(Noted(w.insertSpecial, Name(in)));
                break;
            case 2: {
                StoredValue v = AnyStoredValue(in);
                w.insertSpecial = w.insertSpecial || RawSpecial(v);
                try {
                    ins.AddValue(v.varVal, v.eValDataType, v.bDoNotTranslate);
                    w.insertValues.emplace_back(std::move(v));
                } catch (const SqlRenderError&) {
                    Check(v.varVal.IsNull(), "AddValue fails other than for a null");
                }
                break;
            }
            case 3: {
                const std::string t = Noted(w.updateSpecial, Name(in)),
                                  a = Noted(w.updateSpecial, Name(in));
                upd.AddTable(t, a);
                break;
            }
            case 4: {
                const std::string c = Noted(w.updateSpecial, Name(in));
                StoredValue v = AnyStoredValue(in);
                w.updateSpecial = w.updateSpecial || RawSpecial(v);
                upd.AddUpdateColumn(c, v.varVal, v.eValDataType, v.bDoNotTranslate);
                if (!c.empty()) w.updateSets.emplace_back(std::move(v));
                break;
            }
            case 5: {
                const std::string c = Noted(w.updateSpecial, Name(in));
                const SqlOperator op = in.Operator();
                StoredValue v = AnyStoredValue(in);
                w.updateSpecial = w.updateSpecial || RawSpecial(v);
                upd.AddConditionColumn(c, op, v.varVal, v.eValDataType, v.bDoNotTranslate);
                if (!c.empty()) w.updateConditions.emplace_back(std::move(v));
                break;
            }
            case 6: {
                const std::string s =
                    Noted(w.updateSpecial, WithoutPlaceholders(std::string(in.Text())));
                upd.AddCustomCondition(s);
                w.updateCustom = w.updateCustom || !s.empty();
                break;
            }
            case 7: {
                const std::string t = Noted(w.selectSpecial, Name(in)),
                                  a = Noted(w.selectSpecial, Name(in));
                sel.AddTable(t, a);
                break;
            }
            case 8: {
                const std::string c = Noted(w.selectSpecial, Name(in)),
                                  t = Noted(w.selectSpecial, Name(in)),
                                  ca = Noted(w.selectSpecial, Name(in)),
                                  ta = Noted(w.selectSpecial, Name(in));
                sel.AddSelectColumn(c, t, ca, ta);
                break;
            }
            case 9: {
                const std::string c = Noted(w.selectSpecial, Name(in)),
                                  ca = Noted(w.selectSpecial, Name(in)),
                                  t = Noted(w.selectSpecial, Name(in)),
                                  ta = Noted(w.selectSpecial, Name(in));
                sel.AddOrderColumn(c, ca, t, ta, static_cast<SqlOrder>(in.Byte() % 4));
                break;
            }
            case 10: {
                const std::string c = Noted(w.selectSpecial, Name(in));
                const SqlOperator op = in.Operator();
                StoredValue v = AnyStoredValue(in);
                w.selectSpecial = w.selectSpecial || RawSpecial(v);
                const std::string ca = Noted(w.selectSpecial, Name(in)),
                                  t = Noted(w.selectSpecial, Name(in)),
                                  ta = Noted(w.selectSpecial, Name(in));
                sel.AddConditionColumn(c, op, v.varVal, v.eValDataType, v.bDoNotTranslate, ca, t,
                                       ta);
                if (!c.empty()) w.selectConditions.emplace_back(std::move(v));
                break;
            }
            case 11: {
                const std::string s =
                    Noted(w.selectSpecial, WithoutPlaceholders(std::string(in.Text())));
                sel.AddCustomCondition(s);
                w.selectCustom = w.selectCustom || !s.empty();
                break;
            }
            case 12:
                switch (in.Byte() % 3) {
                    case 0:
                        ins.ClearSQL();
                        w.insertValues.clear();
                        break;
                    case 1:
                        upd.ClearSQL();
                        w.updateSets.clear();
                        w.updateConditions.clear();
                        break;
                    default:
                        sel.ClearSQL();
                        w.selectConditions.clear();
                        break;
                }
                break;
            case 13:  // DELETE
                switch (in.Byte() % 4) {
                    case 0: {
                        const std::string t = Noted(w.deleteSpecial, Name(in)),
                                          a = Noted(w.deleteSpecial, Name(in));
                        del.AddTable(t, a);
                        break;
                    }
                    case 1: {
                        const std::string c = Noted(w.deleteSpecial, Name(in));
                        const SqlOperator op = in.Operator();
                        StoredValue v = AnyStoredValue(in);
                        w.deleteSpecial = w.deleteSpecial || RawSpecial(v);
                        del.AddConditionColumn(c, op, v.varVal, v.eValDataType, v.bDoNotTranslate);
                        if (!c.empty()) {
                            w.deleteConditions.emplace_back(std::move(v));
                            ++w.deleteConditionCount;
                        }
                        break;
                    }
                    case 2: {
                        const std::string s =
                            Noted(w.deleteSpecial, WithoutPlaceholders(std::string(in.Text())));
                        del.AddCustomCondition(s);
                        w.deleteCustom = w.deleteCustom || !s.empty();
                        break;
                    }
                    default:
                        del.ClearSQL();
                        w.deleteConditions.clear();
                        w.deleteConditionCount = 0;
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
