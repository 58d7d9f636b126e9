// Reads and writes one keyed value of an INI file by the rules of the classic private-profile
// functions: sections in brackets, "key=value" lines, letter case ignored for A-Z, blanks around
// names and values dropped, one pair of enclosing quotes dropped from a value.
//
// Details of the file format as this reader sees it:
// - A line ends at CR, LF or CR LF; the last line may have no end. A UTF-8 byte order mark at the
//   start of the file is not part of the first line.
// - Blanks are spaces and tabs. A line whose first non-blank byte is "[" and that holds a "]"
//   opens a section; the name is what lies between "[" and the first "]", without blanks at
//   either end. Anything after that "]" is ignored.
// - A line whose first non-blank byte is ";" is a comment: kept on writes, never matched.
// - Any other line holding "=" is an entry: the name is the text before the first "=", the value
//   the text after it. A line without "=" is kept on writes and never matched.
// - Lines before the first section belong to no section and are never matched.
// - When a section or an entry appears twice, the first one counts, for reads and writes alike.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// The longest text a value read, a name or a default can hold. Longer texts are cut to this many
// bytes, so an INI file reads the same in every version of the programs.
inline constexpr std::size_t kProfileTextLimit = 255;

// The value of `key` in `section` of the file, or `defaultText` with its trailing blanks removed
// when the file, the section or the key does not exist. Never more than kProfileTextLimit bytes.
// The names are matched without their surrounding blanks; an empty name matches nothing.
std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultText);

// Writes `key=value` into `section`: replaces an existing entry in place, adds a missing entry
// after the last entry of its section, adds a missing section at the end, creates a missing file.
// Every other line keeps its bytes. New lines end like the file's first line (CR LF in a new
// file or one without line ends). The file is replaced atomically and reaches the disk before
// the call returns; a symbolic link to the file stays a link. False, with the file left as it
// was, when it could not be read or written, when it is read-only, when it is in an encoding
// this writer does not write (UnsupportedIniEncoding), or when the texts cannot be stored as one
// line (see ProfileContentsWithEntry).
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

// The name of a text encoding INI files are never read or written in ("UTF-16LE", "UTF-16BE"),
// told by a byte order mark or by NUL bytes among the first bytes, or "" for contents this reader
// takes. Such a file reads as holding no keys, and WriteProfileString never writes into it (it
// would add single-byte lines to UTF-16 text); a program should tell the user instead.
std::string UnsupportedIniEncoding(std::string_view contents);
// The same for the file `fileName` ("" when there is no such file).
std::string UnsupportedIniEncodingOf(const std::string& fileName);

// One entry to write: the key and its value.
struct ProfileEntry {
    std::string key;
    std::string value;
};

// WriteProfileString for each entry in turn, in one rewrite of the file: the file ends as the
// writes one by one would leave it, with one replace and one sync instead of one per entry. An
// entry that cannot be stored (see ProfileContentsWithEntry) is passed over. False when the file
// could not be read or written (nothing written), or when an entry was passed over.
bool WriteProfileStrings(const std::string& fileName, const std::string& section,
                         const std::vector<ProfileEntry>& entries);

// The entries of `section` whose names are keyBefore, a number, then keyAfter: the number (in
// decimal with no sign and no leading zero, as "%d" writes it) and the value ReadProfileString
// would give for that key. Read in one pass over the file; no default applies (a key that is not
// in the map is not in the file). A numbered list of n entries thus costs one read, not n.
std::map<std::size_t, std::string> ReadNumberedProfileStrings(const std::string& fileName,
                                                              const std::string& section,
                                                              std::string_view keyBefore,
                                                              std::string_view keyAfter);

// ReadProfileString on INI contents already in memory.
std::string LookUpProfileString(std::string_view contents, std::string_view section,
                                std::string_view key, std::string_view defaultText);

// WriteProfileString on INI contents already in memory: the new contents. Empty when the texts
// cannot be stored so that they read back: an empty section or key name (after removing blanks),
// a CR or LF in any of them, a "]" in the section name, an "=" in the key, or a key that starts
// with ";" or "[".
std::optional<std::string> ProfileContentsWithEntry(std::string_view contents,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view value);

// WriteProfileStrings on INI contents already in memory: the new contents, the same as
// ProfileContentsWithEntry applied to each entry in turn (passing over those it refuses). Empty
// when the section name cannot be stored. `refused`, when given, is set to the number of entries
// passed over.
std::optional<std::string> ProfileContentsWithEntries(std::string_view contents,
                                                      std::string_view section,
                                                      const std::vector<ProfileEntry>& entries,
                                                      std::size_t* refused = nullptr);

// ReadNumberedProfileStrings on INI contents already in memory.
std::map<std::size_t, std::string> LookUpNumberedProfileStrings(std::string_view contents,
                                                                std::string_view section,
                                                                std::string_view keyBefore,
                                                                std::string_view keyAfter);

// The integer rule of a profile value: optional leading spaces, then a signed decimal in the
// 32-bit range, or an unsigned hexadecimal with prefix $, x, X, 0x or 0X (at most 8 significant
// digits, two's complement). Nothing may follow. Empty when the text is not such a number.
std::optional<int32_t> ParseProfileInteger(std::string_view text);

// "TRUE" or "YES" with a-z folded to capitals, or exactly "1".
bool IsProfileTrueWord(std::string_view text);

// ParseProfileInteger, falling back to 1 for a true word and 0 otherwise.
int32_t ProfileValueFromText(std::string_view text);

} // namespace shared
