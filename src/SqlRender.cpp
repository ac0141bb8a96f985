#include <tolvane/SqlRender.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "Dates.h"
#include "Numbers.h"
#include "Quoting.h"
#include "Rendering.h"

namespace tolvane {
namespace detail {
namespace {

// Appends a parameter and writes its placeholder. Gives the parameter's
// text, to be filled by the caller.
std::string& AppendParameter(Writer& out, const Rendering& r, SqlParameter::Type type) {
    std::vector<SqlParameter>& params = *r.parameters;
    params.push_back(SqlParameter{type, {}});
    if (r.rules->placeholder == DialectRules::Placeholder::Numbered) {
        char buf[24];
        buf[0] = '$';
        const char* end = std::to_chars(buf + 1, buf + sizeof buf, params.size()).ptr;
        out.append(buf, static_cast<std::size_t>(end - buf));
    } else {
        out.push_back('?');
    }
    return params.back().text;
}

// A text value: a literal of the dialect, or a Text parameter.
void AppendText(Writer& out, std::string_view text, const Rendering& r) {
    if (r.parameters)
        AppendParameter(out, r, SqlParameter::Type::Text).assign(text);
    else
        AppendTextLiteral(out, text, *r.rules);
}

void AppendDate(Writer& out, const SqlValue& v, std::string_view text, const Rendering& r) {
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
    // The engines' date types end at year 9999 and start at year 1.
    if (iso && (date.year < 1 || date.year > 9999))
        throw SqlRenderError("date outside years 1 to 9999");
    char buf[40];
    char* p = buf;
    if (r.parameters) {
        p = PutIsoDate(p, date);
        AppendParameter(out, r, SqlParameter::Type::Date)
            .assign(buf, static_cast<std::size_t>(p - buf));
        return;
    }
    *p++ = '\'';
    if (iso) {
        p = PutIsoDate(p, date);
    } else {
        p = PutDigits2(p, date.month);
        *p++ = '/';
        p = PutDigits2(p, date.day);
        *p++ = '/';
        p = PutYear(p, date.year);
    }
    *p++ = '\'';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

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
bool ReadBoolean(const SqlValue& v, std::string_view text, bool& result) {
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
            DigitStore store;
            Decimal d;
            if (!ReadNumber(text, d, store)) return false;
            result = !d.digits.empty();
            return true;
        }
        default:
            return false;
    }
}

// Every value but a text written as a text literal.
void AppendTranslated(Writer& out, const SqlValue& varVal, SqlDataType eValDataType,
                      bool bDoNotTranslate, const Rendering& r) {
    Scratch scratch;
    const std::string_view text = TextView(varVal, scratch);
    if (bDoNotTranslate) {
        out.append(text);
        return;
    }
    if (text.empty()) return;
    switch (eValDataType) {
        case dtString:
            AppendText(out, text, r);
            return;
        case dtNumber:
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
            if (!ReadNumber(text, d, store)) throw SqlRenderError("value is not a number");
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
            if (!ReadBoolean(varVal, text, b)) throw SqlRenderError("value is not a boolean");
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

void CheckListLength(std::size_t entries) {
    if (entries > kMaxListEntries) throw SqlRenderError("list too long to build");
}

// The common case, quoted text, needs no text form of its own, nor the
// frame of the general case.
void AppendValue(Writer& out, const SqlValue& varVal, SqlDataType eValDataType,
                 bool bDoNotTranslate, const Rendering& r) {
    if (eValDataType == dtString && !bDoNotTranslate && varVal.kind() == SqlValue::Kind::Text) {
        const std::string_view text = varVal.text();
        if (!text.empty()) AppendText(out, text, r);
        return;
    }
    AppendTranslated(out, varVal, eValDataType, bDoNotTranslate, r);
}

void AppendComparison(Writer& out, SqlOperator eOperator, const SqlValue& varVal,
                      SqlDataType eValDataType, bool bDoNotTranslate, const Rendering& r) {
    const std::string_view symbol = OperatorSymbol(eOperator);
    if (!symbol.empty()) out.append(1, ' ').append(symbol).push_back(' ');
    AppendValue(out, varVal, eValDataType, bDoNotTranslate, r);
}

}  // namespace detail

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    return RenderValue(varVal, eValDataType, bDoNotTranslate, detail::kStandardDialect);
}

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                        SqlDialect dialect) {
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

std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                             SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendComparison(out, eOperator, varVal, eValDataType, bDoNotTranslate);
    out.Finish();
    return text;
}

}  // namespace tolvane
