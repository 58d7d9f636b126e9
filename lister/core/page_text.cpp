#include "lister/core/page_text.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace lister {

namespace {

// Length of the valid UTF-8 sequence starting at text[i] (1-4) and its code point, or 0 when
// the bytes there are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, uint32_t& codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// One iconv descriptor from UTF-8 to CP932 for the life of the program's thread.
class ShiftJisConverter {
public:
    ShiftJisConverter() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~ShiftJisConverter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    ShiftJisConverter(const ShiftJisConverter&) = delete;
    ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

    // Appends the CP932 bytes of one character; false when CP932 has no such character.
    bool Append(std::string_view character, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0)
            return false;
        // Flush any shift state (CP932 has none, but a converter may buffer).
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        const auto written = static_cast<std::size_t>(outPtr - buffer);
        if (written == 0)
            return false;
        out.append(buffer, written);
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

std::string PageText(std::string_view utf8Name) {
    thread_local ShiftJisConverter converter;
    std::string out;
    out.reserve(utf8Name.size() + 8);
    std::size_t i = 0;
    while (i < utf8Name.size()) {
        uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(utf8Name, i, codePoint);
        if (length == 0) {
            out += "&#65533;"; // a byte that is no character: the replacement character
            ++i;
            continue;
        }
        switch (codePoint) {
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
        default:
            if (codePoint < 0x20 || codePoint == 0x7F) // keeps line breaks out of the page
                out += "&#" + std::to_string(codePoint) + ";";
            else if (codePoint < 0x80)
                out += static_cast<char>(codePoint);
            else if (!converter.Append(utf8Name.substr(i, length), out))
                out += "&#" + std::to_string(codePoint) + ";";
            break;
        }
        i += length;
    }
    return out;
}

std::string PercentEncoded(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

} // namespace lister
