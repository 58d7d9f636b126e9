/*
 * Turns a name of arbitrary bytes into page text in one pass. Each position is first tested for a
 * valid UTF-8 sequence; bad bytes are replaced, longer sequences copied whole, and single bytes
 * escaped where needed.
 */
#include "lister/core/html_text.h"

#include <cstdint>

namespace lister {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there does not start one.
std::size_t ValidSequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong two-byte forms, so they are left out here and the
    // overlong test below needs just lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Tested before the loop reads on, so a name cut off inside a sequence is not read past its
    // end.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string HtmlText(std::string_view utf8Name) {
    std::string out;
    out.reserve(utf8Name.size());
    for (std::size_t i = 0; i < utf8Name.size();) {
        const std::size_t length = ValidSequenceLength(utf8Name, i);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a truncated E2 82 gives two replacement characters and
            // a valid character after a bad lead byte is kept.
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(utf8Name.substr(i, length));
            i += length;
            continue;
        }
        const char c = utf8Name[i++];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Only ASCII gets here, so the number is never negative: a line feed gives 10.
            if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            else
                out += c;
        }
    }
    return out;
}

} // namespace lister
