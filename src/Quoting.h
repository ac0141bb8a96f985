// Text literals, written between apostrophes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "Dialect.h"
#include "Writer.h"

namespace tolvane::detail {

// A text literal of the dialect, by its Quote and Nul rules:
//   Quote::Doubled    'text' with every inner apostrophe doubled, every
//                     other byte unchanged:  O'Brien  ->  'O''Brien'
//   Quote::Backslash  apostrophes and backslashes doubled, a NUL byte
//                     written as \0 (MySQL and MariaDB under a sql_mode
//                     without NO_BACKSLASH_ESCAPES):  a\'b  ->  'a\\''b'
//   Quote::EscapeString  as Doubled, but a text with a backslash as an
//                     escape string with backslashes doubled as well:
//                     C:\temp  ->  E'C:\\temp'
// Throws SqlRenderError for a NUL byte under Nul::Fail.
void AppendTextLiteral(Writer& out, std::string_view text, const DialectRules& rules);

// Whether the text holds no apostrophe, no backslash and no NUL byte: then
// every dialect's literal is the text as it is between two apostrophes, and
// a builder that learns it once, when the text is added, writes the literal
// without looking at its bytes again.
bool QuotesAsIs(std::string_view text) noexcept;

// The literal of a text for which QuotesAsIs holds, in any dialect.
// A text of up to 64 bytes is copied as overlapping blocks of 16, without a
// call to memcpy.
inline void AppendQuotedAsIs(Writer& out, std::string_view text) {
    const std::size_t n = text.size();
    out.Room(n + 2);
    out.Put('\'');
    if (n > 16 && n <= 64) {
        char* to = out.Cursor();
        const char* from = text.data();
        std::memcpy(to, from, 16);
        if (n > 32) {
            std::memcpy(to + 16, from + 16, 16);
            std::memcpy(to + n - 32, from + n - 32, 16);
        }
        std::memcpy(to + n - 16, from + n - 16, 16);
        out.SetCursor(to + n);
    } else {
        out.Put(text);
    }
    out.Put('\'');
}

}  // namespace tolvane::detail
