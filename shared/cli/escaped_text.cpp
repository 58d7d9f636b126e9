/*
 * Escapes text byte by byte for one-line output.
 */
#include "shared/cli/escaped_text.h"

namespace shared::cli {

std::string EscapeControlBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 80 on would be negative and pass the test below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '\\') {
            escaped += "\\x";
            // 0x1B gives "1", then "B".
            escaped += kHex[b >> 4];
            escaped += kHex[b & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace shared::cli
