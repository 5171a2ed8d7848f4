// Text from a file or a command line as a message shows it: between quotes,
// with every byte that is not printable ASCII (control characters, so an
// escape sequence cannot drive the terminal), the quote and the backslash
// written as \xNN, and long text cut.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

constexpr size_t kQuotedTextBytes = 40;

inline std::string QuotedText(std::string_view text, char quote) {
    std::string shown(1, quote);
    for (size_t i = 0; i < text.size() && i < kQuotedTextBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f || c == static_cast<unsigned char>(quote) || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += char(c);
        }
    }
    if (text.size() > kQuotedTextBytes) shown += "...";
    return shown + quote;
}
