#include <tolvane/SqlRender.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "BuildSupport.h"
#include "Dates.h"
#include "Numbers.h"
#include "Placeholders.h"
#include "Quoting.h"
#include "Rendering.h"

namespace tolvane {
namespace detail {
namespace {

// Appends a parameter and writes its placeholder. Gives the parameter's
// text, to be filled by the caller.
std::string& AppendParameter(Writer& out, const Rendering& r, SqlParameter::Type type) {
    // Callers test r.parameters first; it is dereferenced here without a check. The returned
    // reference points into the vector, so it must be filled before the next parameter is added,
    // which may move the elements.
    std::vector<SqlParameter>& params = *r.parameters;
    // Made in place, its text empty until the caller writes it.
    SqlParameter& param = params.emplace_back();
    param.type = type;
    // Taken before the placeholder's first byte is written, because PlaceholdersAt compares it
    // with the offset at which its scan finds the "?" or "$".
    if (r.placeholderOffsets) r.placeholderOffsets->push_back(out.Offset());
    // The parameter is already in the vector, so its size is the number to write: the first one
    // gives $1. Twenty digits hold the largest 64-bit size, so the result of to_chars needs no
    // error check.
    if (r.rules->placeholder == DialectRules::Placeholder::Numbered) {
        // Written in place: digits put into a buffer of their own and then
        // read back as one word stall on the store forwarding.
        out.Room(1 + 20);
        char* p = out.Cursor();
        *p++ = '$';
        out.SetCursor(std::to_chars(p, p + 20, params.size()).ptr);
    } else {
        out.push_back('?');
    }
    return param.text;
}

// A text value: a literal of the dialect, or a Text parameter.
void AppendText(Writer& out, std::string_view text, const Rendering& r) {
    if (r.parameters)
        AppendParameter(out, r, SqlParameter::Type::Text).assign(text);
    else
        AppendTextLiteral(out, text, *r.rules);
}

// The engines' date types end at year 9999 and start at year 1.
void CheckYears(const CivilDate& date, const Rendering& r) {
    if (!r.rules->isoDates || (date.year >= 1 && date.year <= 9999)) return;
    char shown[40];  // a year of up to 20 digits and a sign, as PutIsoDate writes it
    const char* const end = PutIsoDate(shown, date);
    throw RenderFailure("date outside years 1 to 9999",
                        "the date " + std::string(static_cast<const char*>(shown), end) +
                            " lies outside years 1 to 9999");
}

// yyyy-mm-dd, or the mm/dd/yyyy of Standard.
char* PutDay(char* p, const CivilDate& date, bool iso) {
    if (iso) return PutIsoDate(p, date);
    p = PutDigits2(p, date.month);
    *p++ = '/';
    p = PutDigits2(p, date.day);
    *p++ = '/';
    return PutYear(p, date.year);
}

void AppendDate(Writer& out, const ValueView& v, std::string_view text, const Rendering& r) {
    CivilDate date{};
    bool isDate;
    if (const auto* ymd = v.date()) {
        date = FromYmd(*ymd);
        isDate = IsValidDate(date);
    } else if (const auto* dateTime = v.dateTime()) {
        long long unused;
        date = SplitDateTime(*dateTime, unused);
        isDate = true;
    } else {
        isDate = v.kind() == SqlValue::Kind::Text && ReadDate(text, date);
    }
    if (!isDate) {
        AppendText(out, text, r);
        return;
    }
    const bool iso = r.rules->isoDates;
    CheckYears(date, r);
    char buf[40];
    char* p = buf;
    if (r.parameters) {
        p = PutIsoDate(p, date);
        AppendParameter(out, r, SqlParameter::Type::Date)
            .assign(buf, static_cast<std::size_t>(p - buf));
        return;
    }
    *p++ = '\'';
    p = PutDay(p, date, iso);
    *p++ = '\'';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// A date-time written by its kind keeps its time of day, to the second:
// 'yyyy-mm-dd hh:mm:ss' for the engines (a DateTime parameter of the same
// text), 'mm/dd/yyyy hh:mm:ss' for Standard, whose dates are month first.
void AppendDateTime(Writer& out, std::chrono::local_seconds dateTime, const Rendering& r) {
    long long second = 0;
    const CivilDate date = SplitDateTime(dateTime, second);
    const bool iso = r.rules->isoDates || r.parameters;
    CheckYears(date, r);
    if (!r.parameters && r.rules->typedDateTime) out.append("TIMESTAMP ");
    char buf[64];
    char* p = buf;
    if (!r.parameters) *p++ = '\'';
    p = PutDay(p, date, iso);
    *p++ = ' ';
    p = PutDigits2(p, static_cast<unsigned>(second / 3600));
    *p++ = ':';
    p = PutDigits2(p, static_cast<unsigned>(second / 60 % 60));
    *p++ = ':';
    p = PutDigits2(p, static_cast<unsigned>(second % 60));
    if (r.parameters) {
        AppendParameter(out, r, SqlParameter::Type::DateTime)
            .assign(buf, static_cast<std::size_t>(p - buf));
        return;
    }
    *p++ = '\'';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// `lowerWord` must already be in lower case, as only `s` is folded. Folding covers A to Z alone
// and so does not depend on the locale.
bool EqualsIgnoringCase(std::string_view s, std::string_view lowerWord) {
    if (s.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// A boolean is itself, a number is true unless zero, a text is the word
// True or False in any case or else the number it reads as.
bool ReadBoolean(const ValueView& v, std::string_view text, bool& result) {
    switch (v.kind()) {
        case SqlValue::Kind::Boolean:
            result = *v.boolean();
            return true;
        case SqlValue::Kind::Integer:
            result = v.whole()->magnitude != 0;
            return true;
        case SqlValue::Kind::Real:
            // NaN has no truth value.
            if (std::isnan(*v.real())) return false;
            // Negative zero compares equal to 0 and so counts as false.
            result = *v.real() != 0;
            return true;
        case SqlValue::Kind::Text: {
            if (EqualsIgnoringCase(text, "true")) {
                result = true;
                return true;
            }
            if (EqualsIgnoringCase(text, "false")) {
                result = false;
                return true;
            }
            // Declared before the Decimal because its digits are a view into this store.
            DigitStore store;
            Decimal d;
            if (!ReadNumber(text, d, store)) return false;
            // A zero has no digits, however it is written: "0.00" is false and "0.5" is true.
            result = !d.digits.empty();
            return true;
        }
        // Dates, date-times, nulls and nothing have no truth value.
        default:
            return false;
    }
}

// A value as a reason names it: a text as ShownText shows it, any other by
// its text form.
std::string Shown(const ValueView& v, std::string_view text) {
    if (v.kind() == SqlValue::Kind::Text) return "the text " + ShownText(text);
    return "the value " + std::string(text);
}

// Every value but a text written as a text literal.
void AppendTranslated(Writer& out, const ValueView& varVal, SqlDataType eValDataType,
                      bool bDoNotTranslate, const Rendering& r) {
    // `text` may be a view of this buffer, so the buffer has to live until the value is written.
    Scratch scratch;
    const std::string_view text = TextView(varVal, scratch);
    // An untranslated value goes into the statement as it stands, unquoted, and even a build with
    // parameters adds none for it.
    if (bDoNotTranslate) {
        out.append(text);
        return;
    }
    // An empty text form writes nothing and adds no parameter, under each data type.
    // AppendValueByKind therefore deals with an empty text before it gets this far.
    if (text.empty()) return;
    switch (eValDataType) {
        case dtString:
            AppendText(out, text, r);
            return;
        case dtNumber:
        // The two differ in form: 1234.5 is 1234.5 under dtNumber and 1,234.50 under dtStandard.
        // Both fail for a value that does not read as a number.
        case dtStandard: {
            // A whole number's text form already is its General form.
            if (eValDataType == dtNumber && varVal.kind() == SqlValue::Kind::Integer) {
                if (r.parameters)
                    AppendParameter(out, r, SqlParameter::Type::Number).assign(text);
                else
                    out.append(text);
                return;
            }
            DigitStore store;
            Decimal d;
            if (!ReadNumber(text, d, store))
                throw RenderFailure("value is not a number", Shown(varVal, text) + " is no number");
            // The number is written straight into the parameter's own string. The Standard form is
            // bound as Text because its grouping marks make it no plain number.
            if (r.parameters) {
                const bool general = eValDataType == dtNumber;
                Writer param(
                    AppendParameter(
                        out, r, general ? SqlParameter::Type::Number : SqlParameter::Type::Text),
                    0);
                if (general)
                    AppendGeneral(param, d);
                else
                    AppendStandard(param, d);
                param.Finish();
            } else if (eValDataType == dtNumber) {
                AppendGeneral(out, d);
            } else if (r.rules->quotedStandardNumber) {
                // Quoted, the grouping comma stays inside one value: '1,234.50'. Bare, it would
                // read as a separator.
                out.push_back('\'');
                AppendStandard(out, d);
                out.push_back('\'');
            } else {
                AppendStandard(out, d);
            }
            return;
        }
        case dtDate:
            AppendDate(out, varVal, text, r);
            return;
        case dtBoolean: {
            bool b;
            if (!ReadBoolean(varVal, text, b))
                throw RenderFailure("value is not a boolean",
                                    Shown(varVal, text) + " is no boolean");
            // A boolean parameter is "1" or "0" in each dialect; the dialect's own words serve
            // literals only.
            if (r.parameters)
                AppendParameter(out, r, SqlParameter::Type::Boolean).assign(1, b ? '1' : '0');
            else
                out.append(b ? r.rules->trueWord : r.rules->falseWord);
            return;
        }
    }
    // Any other code renders as nothing.
}

}  // namespace

// A list of exactly kMaxListEntries still passes.
void CheckListLength(std::size_t entries, const char* list) {
    if (entries <= kMaxListEntries) return;
    throw RenderFailure("list too long to build",
                        std::string("the ") + list + " holds " + std::to_string(entries) +
                            " entries; a build takes at most " + std::to_string(kMaxListEntries));
}

// RenderFailure is looked for first, as its what() holds only the short message. std::bad_alloc
// gets fixed words because its what() differs between standard libraries.
std::string ReasonOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const RenderFailure*>(&e)) return failure->reason();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "out of memory";
    return e.what();
}

// The cut counts bytes of the source, not of the result: 40 bytes that all need \xNN take 160
// characters. Quotes and backslashes are escaped too, so that the closing quote and a real \x in
// the text cannot be misread.
std::string ShownText(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    for (const unsigned char c : text.substr(0, kShown)) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out.push_back(static_cast<char>(c));
        } else if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out.append("\\x").push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    out.push_back('"');
    // Only a cut text shows its full length: one of 100 bytes ends in (100 bytes).
    if (text.size() > kShown)
        out.append(" (").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

// The common case, quoted text, needs no text form of its own, nor the
// frame of the general case.
void AppendValue(Writer& out, const ValueView& varVal, SqlDataType eValDataType,
                 bool bDoNotTranslate, const Rendering& r) {
    // Must give the same result as the general path for such a text, including writing nothing
    // when it is empty.
    if (eValDataType == dtString && !bDoNotTranslate && varVal.kind() == SqlValue::Kind::Text) {
        const std::string_view text = varVal.text();
        if (!text.empty()) AppendText(out, text, r);
        return;
    }
    AppendTranslated(out, varVal, eValDataType, bDoNotTranslate, r);
}

// An operator code outside 1 to 9 has no symbol, and then the value is written alone, without the
// blanks around an operator. AppendComparisonByKind fails for such a code instead.
void AppendComparison(Writer& out, SqlOperator eOperator, const SqlValue& varVal,
                      SqlDataType eValDataType, bool bDoNotTranslate, const Rendering& r) {
    const std::string_view symbol = OperatorSymbol(eOperator);
    if (!symbol.empty()) out.append(1, ' ').append(symbol).push_back(' ');
    AppendValue(out, varVal, eValDataType, bDoNotTranslate, r);
}

void AppendValueByKind(Writer& out, const ValueView& v, const Rendering& r) {
    switch (v.kind()) {
        case SqlValue::Kind::Nothing:
            throw RenderFailure("value is nothing", "the value is nothing");
        case SqlValue::Kind::Null:
            out.append("NULL");  // never a parameter: it is no value to bind
            return;
        case SqlValue::Kind::Text:
            // The caller put an empty text in the slot on purpose.
            if (v.text().empty()) {
                if (r.parameters)
                    AppendParameter(out, r, SqlParameter::Type::Text);
                else
                    out.append("''");
                return;
            }
            AppendValue(out, v, dtString, false, r);
            return;
        case SqlValue::Kind::Integer:
        case SqlValue::Kind::Real:
            AppendValue(out, v, dtNumber, false, r);
            return;
        case SqlValue::Kind::Date:
            AppendValue(out, v, dtDate, false, r);
            return;
        case SqlValue::Kind::DateTime:
            AppendDateTime(out, *v.dateTime(), r);
            return;
        case SqlValue::Kind::Boolean:
            AppendValue(out, v, dtBoolean, false, r);
            return;
    }
}

// The operator and the null rules are checked before the first append, so a failure among them
// leaves the Writer as it was. The value itself can still fail after the operator is written.
void AppendComparisonByKind(Writer& out, SqlOperator eOperator, const SqlValue& v,
                            const Rendering& r) {
    // These two codes do have a symbol, so the test for an empty symbol below would let them
    // through.
    if (eOperator == opIsNull || eOperator == opIsNotNull)
        throw RenderFailure("operator without a value",
                            std::string(OperatorSymbol(eOperator)) +
                                " takes no value: compare with opEqual or opNotEqual and "
                                "SqlValue::Null()");
    const std::string_view symbol = OperatorSymbol(eOperator);
    if (symbol.empty())
        throw RenderFailure(
            "unknown operator code",
            "the operator code " + std::to_string(eOperator) + " is none of 1 to 9");
    // In SQL "= NULL" is true for no row, so the null turns into part of the operator. No
    // parameter is added for it.
    if (v.IsNull()) {
        if (eOperator != opEqual && eOperator != opNotEqual)
            throw RenderFailure("null compared by an operator other than = and <>",
                                "a null compared with " + std::string(symbol) +
                                    ", which no row passes (only = and <> take a null: IS NULL "
                                    "and IS NOT NULL)");
        out.append(eOperator == opEqual ? " IS NULL" : " IS NOT NULL");
        return;
    }
    if (v.IsNothing()) throw RenderFailure("value is nothing", "the value is nothing");
    out.append(1, ' ').append(symbol).push_back(' ');
    AppendValueByKind(out, v, r);
}

namespace {

// Letters, digits, "_", "$" and the bytes of multi-byte characters, which
// would run on into a value written against them.
bool IsNameByte(char c) {
    // A plain char may be signed, and then the bytes of multi-byte characters would be negative
    // and fail the test against 0x80.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$' || u >= 0x80;
}

// The "{}" slots of a condition text; "{{" and "}}" are braces. Fails for a
// lone brace, and for a slot right against a name or a number: the value
// would run on into it ("a = {}1" makes 5 into 51, or the placeholder $1
// into $11; "a{}" makes $1 part of the name a$1).
std::size_t CountSlots(std::string_view text) {
    // Success guarantees that each brace is the first of a pair, "{{", "}}" or "{}".
    // AppendConditionText relies on this when it reads the byte after a brace without a bounds
    // check.
    std::size_t slots = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '{' && c != '}') continue;
        // Doubled braces are tried before a slot, from left to right: "{{}}" is two braces and no
        // slot, while "{{}" is a brace and then a lone "}", which fails.
        if (i + 1 < text.size() && text[i + 1] == c) {
            ++i;
        } else if (c == '{' && i + 1 < text.size() && text[i + 1] == '}') {
            ++slots;
            // The slot takes bytes i and i + 1, so its neighbours are i - 1 and i + 2; a slot at
            // either end of the text has none there. Positions in the messages count from 1.
            if ((i > 0 && IsNameByte(text[i - 1])) ||
                (i + 2 < text.size() && IsNameByte(text[i + 2])))
                throw RenderFailure("slot against a name in a condition text",
                                    "slot " + std::to_string(slots) + " at byte " +
                                        std::to_string(i + 1) +
                                        " stands right against a name or a number, which its "
                                        "value would run into (put a blank between them)");
            ++i;
        } else {
            throw RenderFailure("lone brace in a condition text",
                                std::string("the text has a lone ") + c + " at byte " +
                                    std::to_string(i + 1) + " (write " + c + c +
                                    " for a brace, {} for a value)");
        }
    }
    return slots;
}

// Fails for a slot that its value would merge with a neighbour: a quote
// would join a text literal to the quoted text beside it ("'a'{}" makes
// 'a''b', one text), a "." a number to another ("1.{}" makes 1.5), ":" and
// "@" a number to a parameter name (":{}" makes :5), and two slots their two
// values. Read after the slots inside quotes have failed.
void CheckSlotNeighbours(std::string_view text) {
    std::size_t slots = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c != '{' && c != '}') continue;
        if (text[i + 1] == c) {
            ++i;
            continue;
        }
        ++slots;
        const auto merges = [](char b) { return b == '\'' || b == '"' || b == '`' || b == '.'; };
        const bool before = i > 0 && (merges(text[i - 1]) || text[i - 1] == ':' ||
                                      text[i - 1] == '@' || text[i - 1] == '?');
        const bool after =
            i + 2 < text.size() && (merges(text[i + 2]) || text.substr(i + 2, 2) == "{}");
        if (before || after)
            throw RenderFailure(
                "slot against a quote, a point or a slot in a condition text",
                "slot " + std::to_string(slots) + " at byte " + std::to_string(i + 1) +
                    " stands right against " +
                    (after && text[i + 2] == '{'
                         ? std::string("another slot")
                         : "a " + std::string(1, before ? text[i - 1] : text[i + 2])) +
                    ", which its value would merge with (put a blank "
                    "between them)");
        ++i;
    }
}

// Whether a minus written at the end of `before` joins what stands there:
// a sign ("15 -" and -5 make "--", a comment), or an operator of an engine
// whose run of operator characters is one operator ("!=" and -3 make the
// operator "!=-").
bool MergesWithMinus(std::string_view before, const DialectRules& rules) {
    const char last = before.back();
    if (last == '-' || last == '+') return true;
    if (!rules.lexis.operatorRuns) return false;
    constexpr std::string_view kOperator = "+-*/<>=~!@#%^&|`?";
    constexpr std::string_view kEndsInMinus = "~!@#%^&|`?";
    for (std::size_t i = before.size(); i > 0 && kOperator.find(before[i - 1]) != kOperator.npos;
         --i)
        if (kEndsInMinus.find(before[i - 1]) != kEndsInMinus.npos) return true;
    return false;
}

// Whether a value written by its kind is a number with a minus sign.
bool IsNegativeNumber(const SqlValue& v) {
    if (v.kind() != SqlValue::Kind::Integer && v.kind() != SqlValue::Kind::Real) return false;
    Scratch scratch;
    const std::string_view text = TextView(v, scratch);
    return !text.empty() && text.front() == '-';
}

const char* ValueWord(std::size_t n) {
    return n == 1 ? " value" : " values";
}

// For a filled list the output starts with a blank and " IN (" needs a name before it. For an
// empty list it is a whole condition by itself, so no name may stand before it.
void AppendInList(Writer& out, const ListCondition& c, const Rendering& r) {
    const bool in = c.kind == ListCondition::Kind::In;
    // IN () is no SQL: an empty list holds no row, or every row.
    if (c.values.empty()) {
        out.append(in ? "1 = 0" : "1 = 1");
        return;
    }
    // AppendValue writes nothing for an unknown code, which would leave a list such as "(, )".
    // By-kind values do not use the code, so it is not checked for them.
    const auto code = static_cast<std::int32_t>(c.eValDataType);
    if (!c.byKind && (code < dtString || code > dtBoolean))
        throw RenderFailure("unknown data type code",
                            "the data type code " + std::to_string(code) + " writes no value");
    out.append(in ? " IN (" : " NOT IN (");
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        if (i != 0) out.append(", ");
        try {
            // With a null in the list, NOT IN is true for no row, and IN never finds the null
            // ones. AppendValueByKind would write NULL without complaint, so the test has to come
            // first.
            if (c.values[i].IsNull())
                throw RenderFailure("null value in an IN list",
                                    "a null, which an IN list cannot hold (write IS NULL)");
            if (c.byKind)
                AppendValueByKind(out, c.values[i], r);
            else
                AppendValue(out, c.values[i], c.eValDataType, false, r);
        } catch (const SqlRenderError& e) {
            // The position is put before the inner reason, as in "value 3: the text "abc" is no
            // number", and the short message is kept. Running out of memory is no SqlRenderError
            // and passes through unchanged.
            throw RenderFailure(e.what(), "value " + std::to_string(i + 1) + ": " + ReasonOf(e));
        }
    }
    out.push_back(')');
}

}  // namespace

void AppendSlotText(Writer& out, std::string_view text, const std::vector<SqlValue>& values,
                    const Rendering& r) {
    const std::size_t slots = CountSlots(text);
    if (slots != values.size())
        throw RenderFailure("slots and values differ", "the text has " + std::to_string(slots) +
                                                           " slot" + (slots == 1 ? "" : "s") +
                                                           " for " + std::to_string(values.size()) +
                                                           ValueWord(values.size()));
    // A slot inside the text's own quotes or comments would put its value
    // there, where the value's quoting no longer keeps it one value.
    if (CountSlotsOutsideQuotes(text, *r.rules) != slots)
        throw RenderFailure("slot inside quotes in a condition text",
                            "a slot stands inside a quoted text, a quoted name or a comment of the "
                            "text, where its value would not stay one value (write {} outside "
                            "quotes: LIKE {} with the pattern as the value)");
    CheckSlotNeighbours(text);
    std::size_t value = 0;
    std::size_t run = 0;  // start of the text not written yet
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '{' && ch != '}') continue;
        out.append(text.substr(run, i - run));
        if (text[i + 1] == ch) {
            out.push_back(ch);  // "{{" or "}}"
        } else {
            try {
                // "15 -{}" with -5 would write "15 --5", a comment: a negative
                // number after a sign fails, with parameters too, so that
                // both builds mean the same.
                if (i > 0 && MergesWithMinus(text.substr(0, i), *r.rules) &&
                    IsNegativeNumber(values[value]))
                    throw RenderFailure(
                        "negative number after a sign",
                        std::string("the negative number after ") + text[i - 1] +
                            " would read as " +
                            (text[i - 1] == '-'   ? "the start of a comment"
                             : text[i - 1] == '+' ? "a second sign"
                                                  : "part of the operator before it") +
                            " (put a blank or parentheses around the slot)");
                AppendValueByKind(out, values[value], r);
            } catch (const SqlRenderError& e) {
                throw RenderFailure(e.what(),
                                    "slot " + std::to_string(value + 1) + ": " + ReasonOf(e));
            }
            ++value;
        }
        ++i;
        run = i + 1;
    }
    out.append(text.substr(run));
}

namespace {

// " LIKE '%100!%%' ESCAPE '!'": the text matched literally, its wildcards
// and escape character escaped, the code's wildcards around it; with
// parameters the pattern is one Text parameter.
void AppendLike(Writer& out, const ListCondition& c, const Rendering& r) {
    constexpr char kEscape = '!';
    const auto code = static_cast<std::int32_t>(c.eMatch);
    if (code < lkContains || code > lkEquals)
        throw RenderFailure("unknown LIKE code",
                            "the LIKE code " + std::to_string(code) + " is none of 1 to 4");
    std::string pattern;
    pattern.reserve(c.text.size() + c.text.size() / 8 + 2);
    if (c.eMatch == lkContains || c.eMatch == lkEndsWith) pattern.push_back('%');
    pattern.append(EscapeLike(c.text, kEscape));
    if (c.eMatch == lkContains || c.eMatch == lkStartsWith) pattern.push_back('%');
    out.append(c.kind == ListCondition::Kind::Like ? " LIKE " : " NOT LIKE ");
    AppendValueByKind(out, SqlValue(std::move(pattern)), r);
    out.append(" ESCAPE '!'");
}

}  // namespace

void AppendListCondition(Writer& out, const ListCondition& c, const Rendering& r) {
    switch (c.kind) {
        case ListCondition::Kind::In:
        case ListCondition::Kind::NotIn:
            AppendInList(out, c, r);
            return;
        case ListCondition::Kind::Text:
            out.push_back('(');
            AppendSlotText(out, c.text, c.values, r);
            out.push_back(')');
            return;
        case ListCondition::Kind::Like:
        case ListCondition::Kind::NotLike:
            AppendLike(out, c, r);
            return;
        case ListCondition::Kind::InSubquery:
            out.append(" IN ");
            break;
        case ListCondition::Kind::NotInSubquery:
            out.append(" NOT IN ");
            break;
        case ListCondition::Kind::Exists:
            out.append("EXISTS ");
            break;
        case ListCondition::Kind::NotExists:
            out.append("NOT EXISTS ");
            break;
    }
    SubqueryAccess::Append(out, *c.subquery, r);
}

std::size_t ListConditionSize(const ListCondition& c) noexcept {
    std::size_t size = c.kind == ListCondition::Kind::Text ? c.text.size() + 2 : 12;
    if (c.kind == ListCondition::Kind::Like || c.kind == ListCondition::Kind::NotLike)
        size += c.text.size() + c.text.size() / 8 + 24;
    if (c.subquery) size += SubqueryAccess::Size(*c.subquery);
    for (const SqlValue& v : c.values)
        size += EstimateValueSize(v) + 2;
    return size;
}

bool MayHoldPlaceholders(const ListCondition& c) noexcept {
    return MayHoldPlaceholders(std::string_view(c.text)) ||
           (c.subquery && SubqueryAccess::MayHoldPlaceholders(*c.subquery));
}

void AppendReturning(Writer& out, const std::vector<std::string>& columns,
                     ReturningStatement statement, const DialectRules& rules) {
    // Tested before the dialect, so a statement that asks for no columns never fails for lack of
    // RETURNING.
    if (columns.empty()) return;
    if (rules.returning == DialectRules::Returning::InsertAndPlainDelete &&
        statement != ReturningStatement::Insert && statement != ReturningStatement::Delete)
        throw RenderFailure("no RETURNING",
                            std::string(rules.name) +
                                (statement == ReturningStatement::Update
                                     ? " has no RETURNING on UPDATE (MariaDB takes it on INSERT "
                                       "and on a DELETE of one table)"
                                     : " takes RETURNING on a DELETE only without a table alias "
                                       "(the form with one is a multi-table DELETE)"));
    out.append(kReturning);
    // The columns are written as they were given, without quoting.
    AppendList(out, columns, ", ", "returning list",
               [](Writer& o, const std::string& c) { o.append(c); });
}

}  // namespace detail

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    return RenderValue(varVal, eValDataType, bDoNotTranslate, detail::kStandardDialect);
}

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                        SqlDialect dialect) {
    if (!detail::IsKnownDialect(dialect)) throw SqlRenderError("unknown dialect");
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendValue(out, varVal, eValDataType, bDoNotTranslate,
                        detail::Rendering{&detail::RulesOf(dialect), nullptr});
    out.Finish();
    return text;
}

std::string OperatorText(SqlOperator eOperator) {
    return std::string(detail::OperatorSymbol(eOperator));
}

// The default Rendering applies: literals of the standard dialect.
std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                             SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendComparison(out, eOperator, varVal, eValDataType, bDoNotTranslate);
    out.Finish();
    return text;
}

// The result is a pattern and not yet a literal; it still has to be quoted, and the LIKE must use
// the same escape character. With a backslash, 50%_a becomes 50\%\_a.
std::string EscapeLike(std::string_view text, char escape) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 1);
    for (const char c : text) {
        // The escape character is escaped too, otherwise one in the text would take the next byte
        // with it.
        if (c == '%' || c == '_' || c == escape) out.push_back(escape);
        out.push_back(c);
    }
    return out;
}

std::string QuoteIdentifier(std::string_view name, SqlDialect dialect) {
    if (!detail::IsKnownDialect(dialect)) throw SqlRenderError("unknown dialect");
    if (name.empty()) throw SqlRenderError("empty name");
    if (name.find('\0') != std::string_view::npos) throw SqlRenderError("name holds a NUL byte");
    const detail::DialectRules& rules = detail::RulesOf(dialect);
    if (rules.identifierLimit != 0) {
        // A UTF-8 character is one byte that is no continuation byte.
        const std::size_t length =
            rules.identifierLimitInCharacters
                ? static_cast<std::size_t>(std::count_if(
                      name.begin(), name.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }))
                : name.size();
        if (length > rules.identifierLimit) throw SqlRenderError("name too long");
    }
    const char quote = rules.identifierQuote;
    std::string out;
    out.reserve(name.size() + 2);
    out.push_back(quote);
    for (const char c : name) {
        if (c == quote) out.push_back(c);
        out.push_back(c);
    }
    out.push_back(quote);
    return out;
}

}  // namespace tolvane
