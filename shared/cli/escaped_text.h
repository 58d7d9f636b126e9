// Text from the file system (paths, names, texts read from files) made safe to print as one
// field of a line: a name holding a line break must not add lines to the output, and a name
// holding terminal escape sequences must not reach the terminal as commands.
#pragma once

#include <string>
#include <string_view>

namespace shared::cli {

// The bytes as they are, but the control bytes (00-1F and 7F) and the backslash written as
// \xNN with two upper-case hexadecimal digits, so that the text stays on its line and the
// escaping can be told apart from a name that holds "\x" itself. Bytes from 80 on are left as
// they are: they belong to the multi-byte characters of names.
std::string EscapeControlBytes(std::string_view text);

} // namespace shared::cli
