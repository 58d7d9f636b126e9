#include "lister/core/page_text.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <optional>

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

bool Failed(iconv_t cd) {
    return cd == reinterpret_cast<iconv_t>(-1);
}

// Converts all of `in` with `cd` into `buffer`; the number of bytes written, or none when `in`
// has something the target encoding lacks.
std::optional<std::size_t> Convert(iconv_t cd, std::string_view in, char* buffer,
                                   std::size_t bufferSize) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer;
    std::size_t outLeft = bufferSize;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0)
        return std::nullopt;
    // Flush any shift state (CP932 has none, but a converter may buffer).
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    return static_cast<std::size_t>(outPtr - buffer);
}

// UTF-8 to CP932 and back, one pair of iconv descriptors for the life of the program's thread.
class ShiftJisConverter {
public:
    ShiftJisConverter()
        : encoder_(iconv_open("CP932", "UTF-8")), decoder_(iconv_open("UTF-8", "CP932")) {}
    ~ShiftJisConverter() {
        if (!Failed(encoder_))
            iconv_close(encoder_);
        if (!Failed(decoder_))
            iconv_close(decoder_);
    }
    ShiftJisConverter(const ShiftJisConverter&) = delete;
    ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

    // Appends the Shift_JIS bytes of one character; false when there are none that a browser
    // reads back as this same character.
    bool Append(std::string_view character, std::string& out) {
        if (Failed(encoder_))
            return false;
        char bytes[16];
        const std::optional<std::size_t> written =
            Convert(encoder_, character, bytes, sizeof bytes);
        if (!written || *written == 0 || !BrowserReads({bytes, *written}, character))
            return false;
        out.append(bytes, *written);
        return true;
    }

private:
    // Whether a browser shows `bytes` as `character` (UTF-8). CP932 also writes some characters
    // as the bytes of look-alikes (a yen sign as 0x5C, a wave dash as the full-width tilde's
    // pair), which a browser then shows as those others. Browsers decode Shift_JIS by the WHATWG
    // Encoding Standard: a single byte is ASCII as it stands (0x5C a backslash, 0x7E a tilde),
    // 0x80 itself, or a half-width katakana; a pair is read by the Windows table, which is what
    // CP932 decodes.
    bool BrowserReads(std::string_view bytes, std::string_view character) {
        if (bytes.size() == 1) {
            const auto b = static_cast<unsigned char>(bytes[0]);
            uint32_t shown = 0;
            if (b <= 0x80)
                shown = b;
            else if (b >= 0xA1 && b <= 0xDF)
                shown = 0xFF61 + (b - 0xA1);
            else
                return false;
            uint32_t codePoint = 0;
            return DecodeUtf8(character, 0, codePoint) == character.size() && codePoint == shown;
        }
        if (Failed(decoder_))
            return false;
        char shown[16];
        const std::optional<std::size_t> length = Convert(decoder_, bytes, shown, sizeof shown);
        return length && std::string_view(shown, *length) == character;
    }

    iconv_t encoder_;
    iconv_t decoder_;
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
