// The copier's settings record and how it is stored in the INI file (section "Parameters").
//
// The scalar keys live in one table (name, default text, field) read in the table's order at
// start-up; the two extension lists are numbered keys ending at the first empty value. Writes
// happen in three places only: the settings dialog's store step (StoreSettings), the end of every
// job (SaveJobSettings), and nothing at exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shared {
class TProfile;
}

namespace copier {

inline constexpr const char* kCopierSection = "Parameters";
inline constexpr const char* kNoCollectionExtensionKey = "NoCollectionExtension"; // + 0, 1, 2...
inline constexpr const char* kSearchExtensionKey = "SearchExtension";             // + 0, 1, 2...

struct CopySettings {
    bool ImageCopy = true;        // copy command: image job (set) or other-files job (clear)
    bool SmallImageCopy = false;  // set: collect the images below CopyImageSize instead
    int32_t CopyImageSize = 200;  // pixels, threshold of the size rule
    int32_t DestFolderNumber = 0; // current numbered destination folder
    int32_t CopyFilesInFolder = 100;
    bool UnderMakedFolder = false; // with ImageCopy: nested layout root/N/N
    bool NoExtensionNoCopy = true; // image job: names without "." are not collected
    bool FlagRenameNumber = true;  // with ImageCopy: copies get numeric names
    int32_t RenameNumber = 0;      // next numeric name
    int32_t RenumberDigit = 8;     // width of numeric names
    int32_t ErrorSizeX = 2500;     // width from which an image is of error size
    int32_t ErrorSizeY = 2500;     // height from which an image is of error size
    std::string CopyFromDir;       // the stored source folder
    std::string CopyToDir;         // the stored destination root
    std::vector<std::string> NoCollectionExtensions; // image job never collects these
    std::vector<std::string> SearchExtensions;       // other-files job collects only these
};

// The excluded extensions in force when the INI holds none (17 entries, in this order).
const std::vector<std::string>& BuiltInNoCollectionExtensions();

// One scalar key of the record: its INI name, its default text and where it lives. Exactly one
// of the two member pointers is set. Listed in the order the keys are read at start-up.
struct ScalarSettingKey {
    const char* key;
    const char* defaultText;
    bool CopySettings::*flag;
    int32_t CopySettings::*number;
};
const std::vector<ScalarSettingKey>& ScalarSettingKeys();

// Start-up load: the scalar keys in table order, then "CopyFromDir" and "CopyToDir" as text,
// then the two extension lists (the built-in excluded list when key 0 is empty). Points the
// profile at section "Parameters"; its file name must already be set.
void LoadCopySettings(CopySettings& settings, shared::TProfile& profile);

// Reads "<prefix>0", "<prefix>1", ... as text up to the first empty value.
std::vector<std::string> ReadExtensionList(shared::TProfile& profile, std::string_view keyPrefix);

// Writes every entry as "<prefix>i" in order, then "<prefix>count" with an empty text, which ends
// the list for the next reading; keys beyond it from a longer earlier list stay unread.
void WriteExtensionList(shared::TProfile& profile, std::string_view keyPrefix,
                        const std::vector<std::string>& entries);

// The settings dialog's store step: writes, in this order, SmallImageCopy, CopyImageSize,
// DestFolderNumber, CopyFilesInFolder, UnderMakedFolder, NoExtensionNoCopy, ImageCopy,
// FlagRenameNumber, RenameNumber, RenumberDigit, ErrorSizeX, ErrorSizeY, then both extension
// lists. The caller has already put the dialog's values into `settings`.
void StoreSettings(const CopySettings& settings, shared::TProfile& profile);

// End of every job: DestFolderNumber, RenameNumber, then CopyFromDir and CopyToDir as the two
// folder lists show them (not as the record holds them).
void SaveJobSettings(const CopySettings& settings, const std::string& sourceFolder,
                     const std::string& destFolder, shared::TProfile& profile);

// Sets one setting from KEY=VALUE text the way the INI would hold it: numbers and truth values by
// the profile's integer rule, CopyFromDir/CopyToDir as text, "<list prefix>N" as list entry N
// (an empty value ends the list there). False for an unknown key.
bool ApplySettingText(CopySettings& settings, std::string_view key, std::string_view value);

} // namespace copier
