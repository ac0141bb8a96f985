// Text literals, written between apostrophes.
#pragma once

#include <string_view>

#include "Writer.h"

namespace tolvane::detail {

// 'text' with every inner apostrophe doubled; every other byte unchanged.
//   O'Brien  ->  'O''Brien'
void AppendQuoted(Writer& out, std::string_view text);

// A literal where a backslash escapes (MySQL and MariaDB under a sql_mode
// without NO_BACKSLASH_ESCAPES): apostrophes and backslashes doubled, a NUL
// byte written as \0.
//   a\'b  ->  'a\\''b'
void AppendQuotedBackslash(Writer& out, std::string_view text);

}  // namespace tolvane::detail
