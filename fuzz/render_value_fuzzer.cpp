// RenderValue and RenderComparison for values of every kind, every data type
// code and both settings of the flag. Each result is checked against the
// shape its data type promises and against the value's text form.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

using namespace tolvane;
using namespace tolvane::fuzz;

namespace {

// Renders once, then settles what does not depend on the type: null, the flag and an empty text
// each return early. The switch can therefore assume a value that is not null, a text that is not
// empty and a flag that is off.
void CheckRendering(const SqlValue& v, SqlDataType type, bool flag) {
    const std::optional<std::string> out = TryRender(v, type, flag);
    if (v.IsNull()) {
        Check(!out, "a null renders");
        return;
    }
    const std::string text = TextForm(v);
    // The type plays no part here: even an unknown code must give the text unchanged and unquoted.
    if (flag) {
        Check(out && *out == text, "DoNotTranslate changes the text form", text);
        return;
    }
    // This holds for dtString too, so an empty text gives no characters at all, not a pair of
    // quotes.
    if (text.empty()) {
        Check(out && out->empty(), "an empty text form renders as something");
        return;
    }
    switch (type) {
        case dtString: {
            Check(out.has_value(), "dtString fails", text);
            // Two quotes go around the text and each apostrophe is doubled: O'Brien has 7 bytes
            // and 1 apostrophe, so 7 + 1 + 2 = 10.
            Check(out->size() == text.size() + CountApostrophes(text) + 2,
                  "dtString length is not text + apostrophes + 2", text);
            const std::optional<std::string> inner = Unquote(*out);
            Check(inner && *inner == text, "dtString does not unquote to the text form", *out);
            break;
        }
        case dtNumber:
        case dtStandard: {
            // Both forms are rendered afresh whichever of the two codes was drawn, so every input
            // that gets here compares the pair.
            const std::optional<std::string> general = TryRender(v, dtNumber, false);
            const std::optional<std::string> standard = TryRender(v, dtStandard, false);
            Check(general.has_value() == standard.has_value(),
                  "dtNumber and dtStandard disagree on what is a number", text);
            // Failing is a valid outcome for a value that is no number. Past this line both
            // optionals hold a value, since the check above made them agree.
            if (!general) break;
            Check(IsGeneralNumber(*general), "dtNumber is no plain decimal", *general);
            Check(general->size() <= text.size() + 330, "dtNumber grows beyond its bound", text);
            Check(IsStandardNumber(*standard), "dtStandard has the wrong shape", *standard);
            Check(*standard == StandardOf(*general), "dtStandard is not dtNumber rounded",
                  *standard);
            Check(standard->size() <= 420, "dtStandard grows beyond its bound", text);
            // The General form reads back as itself.
            Check(TryRender(SqlValue(*general), dtNumber, false) == general,
                  "dtNumber output does not read back", *general);
            // A text reads by the notation's rules; a double by its shortest
            // text, which is exact.
            if (v.kind() == SqlValue::Kind::Text) {
                Check(ReferenceGeneral(text) == general, "dtNumber reads the text differently",
                      text);
            } else if (const double* x = v.real()) {
                // The comparison is exact, with no tolerance, though 0 and -0 count as equal.
                Check(std::strtod(general->c_str(), nullptr) == *x,
                      "dtNumber of a double does not read back as it", *general);
            }
            break;
        }
        case dtDate: {
            Check(out.has_value(), "dtDate fails", text);
            const std::optional<std::string> inner = Unquote(*out);
            Check(inner.has_value(), "dtDate is no quoted text", *out);
            // A value not read as a date must come back as its own text. Otherwise slashes are
            // required at positions 2 and 5, as in 03/01/2024; the size test comes first so that
            // both indexes exist.
            if (*inner != text)
                Check(inner->size() >= 10 && (*inner)[2] == '/' && (*inner)[5] == '/',
                      "dtDate writes neither a date nor the text", *out);
            Check(out->size() <= text.size() + CountApostrophes(text) + 16,
                  "dtDate grows beyond its bound", text);
            break;
        }
        case dtBoolean: {
            if (out) Check(*out == "0" || *out == "1", "dtBoolean is neither 0 nor 1", *out);
            // A boolean is itself, a number true unless zero (NaN is none), a text the word
            // True or False in any case or else the number it reads as.
            std::optional<bool> expected;
            if (const bool* b = v.boolean()) {
                expected = *b;
            } else if (const double* x = v.real(); x && std::isnan(*x)) {
                // NaN needs its own branch ahead of the numeric one: NaN != 0 is true, so it would
                // otherwise be expected to render as 1.
                Check(!out, "NaN reads as a boolean", text);  // it has no truth value
                break;
            } else if (v.whole() || v.real()) {
                expected = v.whole() ? v.whole()->magnitude != 0 : *v.real() != 0;
            } else if (v.kind() == SqlValue::Kind::Text) {
                std::string lower = text;
                // Folds ASCII letters only, whatever the locale, so TrUe matches and bytes above
                // 0x7F stay as they are.
                for (char& c : lower)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                if (lower == "true" || lower == "false") {
                    expected = lower == "true";
                } else if (const auto general = ReferenceGeneral(text)) {
                    // Comparing with "0" relies on zeros in other spellings, such as 0.00, being
                    // reduced to exactly that by ReferenceGeneral.
                    expected = *general != "0";
                }
                Check(out.has_value() == expected.has_value(),
                      "dtBoolean fails or succeeds for the wrong texts", text);
            } else {
                break;  // how a date reads as a boolean is the implementation's choice
            }
            // An empty out never equals a string, so this also catches a boolean or number that
            // failed to render.
            if (expected) Check(out == std::string(*expected ? "1" : "0"), "dtBoolean value", text);
            break;
        }
        default:
            Check(out && out->empty(), "an unknown data type code renders as something",
                  out.value_or(""));
            break;
    }
}

// The value rendered alone serves as the reference: the comparison must fail exactly when it does,
// and otherwise differ only by the operator in front.
void CheckComparison(SqlOperator op, const SqlValue& v, SqlDataType type, bool flag) {
    const std::optional<std::string> value = TryRender(v, type, flag);
    std::optional<std::string> tail;
    try {
        tail = RenderComparison(op, v, type, flag);
    } catch (const SqlRenderError&) {
    }
    Check(tail.has_value() == value.has_value(), "RenderComparison fails unlike RenderValue");
    if (!tail) return;
    const std::string symbol = OperatorText(op);
    const auto code = static_cast<std::int32_t>(op);
    // Codes 1 to 9 must have a symbol and all others, such as 0 or 10, none.
    Check(symbol.empty() == (code < 1 || code > 9), "operator text for the wrong codes");
    // For opEqual and the number 42 the tail is " = 42"; without a symbol it is the bare value,
    // with no blanks added.
    Check(*tail == (symbol.empty() ? *value : " " + symbol + " " + *value),
          "comparison is not operator and value", *tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const SqlDataType type = in.DataType();
    const SqlOperator op = in.Operator();
    const bool flag = in.Byte() % 2 == 1;
    // One selector byte in four lets the input choose the kind of value; the rest take all
    // remaining bytes as a text. The order of these reads fixes what a saved input means, so
    // changing it reinterprets an existing corpus.
    const SqlValue value = in.Byte() % 4 == 0 ? in.Value() : SqlValue(std::string(in.Rest()));
    CheckRendering(value, type, flag);
    CheckComparison(op, value, type, flag);
    return 0;
}
