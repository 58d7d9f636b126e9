/*
 * Escapes a path byte by byte into one-line text, reverses that, and writes bytes to a descriptor
 * until none are left.
 */
#include "copier/core/line_file_text.h"

#include <cerrno>
#include <unistd.h>

namespace copier {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void AppendEscapedPath(std::string& out, std::string_view path) {
    for (const char c : path) {
        // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and count as
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
}

bool UnescapePath(std::string_view text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, leaving
        // `path` partly filled.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also fails, since retrying could loop forever; earlier rounds may
        // have written part already.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace copier
