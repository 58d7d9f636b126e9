// How names reach the modern page, which is UTF-8: the name's own characters, with & < > " '
// escaped so a name never breaks the markup, and a replacement character for each byte that is
// not part of valid UTF-8 (the page must stay valid UTF-8 whatever the file system holds).
#pragma once

#include <string>
#include <string_view>

namespace lister {

// UTF-8 page text for a name: "&amp;" "&lt;" "&gt;" "&quot;" "&#39;" for & < > " ', "&#N;" for
// a control character (so a name never breaks a line), U+FFFD for each byte that is not part of
// a valid UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF count as invalid);
// every other character passes as its own bytes.
std::string HtmlText(std::string_view utf8Name);

} // namespace lister
