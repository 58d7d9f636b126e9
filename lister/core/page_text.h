// How names reach the page. The page declares Shift_JIS; names are the file system's UTF-8
// bytes. Text is converted to Shift_JIS (CP932) with numeric character references for what a
// browser would not read back as the same character, and & < > " escaped; link targets are
// percent-encoded from the name's own bytes so that every name, valid UTF-8 or not, resolves to its
// file in a browser.
#pragma once

#include <string>
#include <string_view>

namespace lister {

// Page text for a name: Shift_JIS bytes, "&amp;" "&lt;" "&gt;" "&quot;" for & < > ", "&#N;" for a
// character Shift_JIS lacks or whose bytes a browser shows as another (¥ ‾ 〜 − ‖ ¢ £ ¬ —), and
// "&#65533;" for each byte that is not part of valid UTF-8. Control characters become references
// too, so a name never breaks a line of the page; other ASCII passes unchanged.
std::string PageText(std::string_view utf8Name);

// A relative URL component for a name: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX
// (upper-case hex). Never produces "/", so a name cannot reach outside its folder.
std::string PercentEncoded(std::string_view name);

} // namespace lister
