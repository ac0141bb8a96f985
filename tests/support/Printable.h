// Bytes shown in a failure message so that every one of them can be seen.
// Free of any test framework.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tolvane::testsupport {

// Bytes as C-style escapes, so that blanks, quotes and invalid UTF-8 show.
inline std::string Printable(std::string_view bytes) {
    std::string out = "\"";
    for (const unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace tolvane::testsupport
