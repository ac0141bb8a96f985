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
//   - a DELETE without a condition builds nothing, in every way.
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

// ---- What the rules give --------------------------------------------------------

// What one value becomes in a build for a dialect.
struct Outcome {
    bool fails = false;                     // both builds fail
    bool nulByte = false;                   // only the literal build fails: a NUL in a quoted text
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

// `written` are the values a build writes, in the order it writes them.
// `noCondition`: a DELETE without a condition, which builds nothing.
// `special`: the builder holds a Special raw text (see Special).
void CheckDialect(SqlDialect d, const std::vector<StoredValue>& written, const std::string& literal,
                  const SqlStatement& st, bool noCondition, bool special) {
    bool fails = noCondition, nulByte = false;
    std::vector<SqlParameter> expected;
    std::vector<const StoredValue*> sources;  // the value of each parameter
    for (const StoredValue& v : written) {
        const Outcome o = Expect(v, d);
        fails = fails || o.fails;
        nulByte = nulByte || o.nulByte;
        if (o.parameter) {
            expected.push_back(*o.parameter);
            sources.push_back(&v);
        }
    }
    const auto check = [&](bool ok, const char* what) {
        if (!ok) Fail(what, Describe(d, literal, st));
    };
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
        const StoredValue& v = *sources[i];
        if (nulByte) {
            literals.push_back(Placeholder(d, i));
            continue;
        }
        literals.push_back(RenderValue(v.varVal, v.eValDataType, false, d));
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
void CheckBuilder(const Builder& b, const std::vector<StoredValue>& written, bool special,
                  bool noCondition = false) {
    const std::string plain = PlainBuild(b);
    const std::string standard = Built(b, SqlDialect::Standard, Way::Literal).text;
    if (standard != plain)
        Fail("the Standard dialect differs from the build without a dialect",
             "<" + plain + ">\n  Standard: <" + standard + ">");
    for (const SqlDialect d : kDialects)
        CheckDialect(d, written, Built(b, d, Way::Literal).text, Built(b, d, Way::Parameters),
                     noCondition, special);
}

// The values each builder writes, in the order it writes them: INSERT its
// values; UPDATE its SET values, then its conditions' values unless a custom
// condition hides them; SELECT and DELETE their conditions' values unless
// the same.
struct Written {
    std::vector<StoredValue> insertValues, updateSets, updateConditions, selectConditions,
        deleteConditions;
    bool updateCustom = false, selectCustom = false, deleteCustom = false;
    bool insertSpecial = false, updateSpecial = false, selectSpecial = false, deleteSpecial = false;

    std::vector<StoredValue> Update() const {
        std::vector<StoredValue> out = updateSets;
        if (!updateCustom) out.insert(out.end(), updateConditions.begin(), updateConditions.end());
        return out;
    }
    std::vector<StoredValue> Select() const {
        return selectCustom ? std::vector<StoredValue>{} : selectConditions;
    }
    std::vector<StoredValue> Delete() const {
        return deleteCustom ? std::vector<StoredValue>{} : deleteConditions;
    }
};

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
                     !w.deleteCustom && w.deleteConditions.empty());
    };

    for (int step = 0; step < 128 && !in.empty(); ++step) {
        switch (in.Byte() % 15) {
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
                    w.insertValues.push_back(std::move(v));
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
                if (!c.empty()) w.updateSets.push_back(std::move(v));
                break;
            }
            case 5: {
                const std::string c = Noted(w.updateSpecial, Name(in));
                const SqlOperator op = in.Operator();
                StoredValue v = AnyStoredValue(in);
                w.updateSpecial = w.updateSpecial || RawSpecial(v);
                upd.AddConditionColumn(c, op, v.varVal, v.eValDataType, v.bDoNotTranslate);
                if (!c.empty()) w.updateConditions.push_back(std::move(v));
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
                if (!c.empty()) w.selectConditions.push_back(std::move(v));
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
                        if (!c.empty()) w.deleteConditions.push_back(std::move(v));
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
