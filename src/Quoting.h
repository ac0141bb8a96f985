// Text literals, written between apostrophes.
#pragma once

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

}  // namespace tolvane::detail
