// The style sheet and the script of the modern page. Each page folder gets its own copy beside
// the page (the same bytes for every page of a run), so a folder can be published or moved on
// its own and the page fetches nothing from anywhere else.
#pragma once

#include <string>
#include <string_view>

namespace lister {

inline constexpr char kModernStyleName[] = "ondrel-page.css";
inline constexpr char kModernScriptName[] = "ondrel-page.js";

// The bytes of each file. Both begin with a comment naming Ondrel as their maker, which is how a
// later run knows the file is its own to rewrite.
std::string_view ModernStyleText();
std::string_view ModernScriptText();

enum class AssetWrite {
    Written,  // made, replaced, or already held these bytes
    NotOurs,  // a file of that name lies there that Ondrel did not make: left as it is
    NotSaved, // could not be written
};

// True when `path` is a plain file (not a link) holding exactly `bytes`.
bool HoldsBytes(const std::string& path, std::string_view bytes);

// Puts `bytes` in `path` unless a file there is not one of ours (it does not begin with the
// maker comment, or it is not a regular file). A file that already holds the bytes is left
// untouched, so a rerun does not change its time.
AssetWrite WriteModernAsset(const std::string& path, std::string_view bytes);

} // namespace lister
