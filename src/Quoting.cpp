#include "Quoting.h"

#include <bit>
#include <cstring>

#include <tolvane/SqlValue.h>

#include "Rendering.h"

#if defined(__SSE2__) && !defined(TOLVANE_PORTABLE_QUOTING)
#define TOLVANE_QUOTE_SSE2 1
#include <emmintrin.h>
#else
#define TOLVANE_QUOTE_SSE2 0
#endif

namespace tolvane::detail {
namespace {

// Room for the text and its quotes is made once, then one byte more per
// apostrophe.
//
// With SSE2 (every x86-64) the text is copied and searched in one pass, 16
// bytes at a time: each block is stored whole, and only when it holds an
// apostrophe does the cursor stop after the first one, double it and go on
// from there. A block is stored only while at least 16 bytes of text are
// left, which the room made for the rest of the text covers. Elsewhere, and
// for the last bytes, the text goes run by run. TOLVANE_PORTABLE_QUOTING
// builds the portable path on SSE2 machines too, so that it is tested there.
void AppendQuoted(Writer& out, std::string_view text) {
    out.Room(text.size() + 2);
    out.Put('\'');
#if TOLVANE_QUOTE_SSE2
    // The cursor is kept in a local: a store through a char pointer could
    // alias the Writer's own, which would be reloaded after every store.
    const __m128i apostrophe = _mm_set1_epi8('\'');
    char* p = out.Cursor();
    while (text.size() >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
        const auto hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, apostrophe)));
        if (hits == 0) {
            p += 16;
            text.remove_prefix(16);
            continue;
        }
        const auto run = static_cast<std::size_t>(std::countr_zero(hits)) + 1;
        text.remove_prefix(run);
        out.SetCursor(p + run);
        out.Room(text.size() + 2);
        p = out.Cursor();
        *p++ = '\'';
    }
    // The last bytes one at a time, room made for each to be doubled: no
    // call for the up to 15 bytes most texts end with.
    out.SetCursor(p);
    out.Room(2 * text.size() + 1);
    p = out.Cursor();
    for (const char c : text) {
        *p++ = c;
        if (c == '\'') *p++ = c;
    }
    *p++ = '\'';
    out.SetCursor(p);
#else
    for (;;) {
        const void* hit = std::memchr(text.data(), '\'', text.size());
        if (!hit) break;
        const auto run = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1;
        out.Put(text.substr(0, run));
        text.remove_prefix(run);
        out.Room(text.size() + 2);
        out.Put('\'');
    }
    out.Put(text);
    out.Put('\'');
#endif
}

void AppendQuotedBackslash(Writer& out, std::string_view text) {
    out.Room(text.size() + 2);
    out.Put('\'');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\'' && c != '\\' && c != '\0') continue;
        out.Put(text.substr(run, i - run));
        // Two bytes for this one, the rest and the closing quote.
        out.Room(text.size() - i + 2);
        if (c == '\0') {
            out.Put("\\0");
        } else {
            out.Put(c);
            out.Put(c);
        }
        run = i + 1;
    }
    out.Put(text.substr(run));
    out.Put('\'');
}

}  // namespace

bool QuotesAsIs(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t n = text.size();
#if TOLVANE_QUOTE_SSE2
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nul = _mm_setzero_si128();
    while (n >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, apostrophe), _mm_cmpeq_epi8(b, backslash)),
                         _mm_cmpeq_epi8(b, nul));
        if (_mm_movemask_epi8(hits) != 0) return false;
        p += 16;
        n -= 16;
    }
#endif
    for (; n != 0; ++p, --n)
        if (*p == '\'' || *p == '\\' || *p == '\0') return false;
    return true;
}

// Both quotings sit in this unit with their one caller, so that the hot one
// is inlined into it.
void AppendTextLiteral(Writer& out, std::string_view text, const DialectRules& rules) {
    if (rules.quote == DialectRules::Quote::Backslash) {
        AppendQuotedBackslash(out, text);
        return;
    }
    if (rules.nul == DialectRules::Nul::Fail && std::memchr(text.data(), '\0', text.size()))
        throw RenderFailure("text holds a NUL byte",
                            "the text holds a NUL byte, which a text literal of " +
                                std::string(rules.name) + " cannot hold");
    if (rules.quote == DialectRules::Quote::EscapeString &&
        std::memchr(text.data(), '\\', text.size())) {
        // No NUL gets here, so the \0 of the backslash quoting never does.
        out.push_back('E');
        AppendQuotedBackslash(out, text);
        return;
    }
    AppendQuoted(out, text);
}

}  // namespace tolvane::detail
