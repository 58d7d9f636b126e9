// The copier's settings record and how it is stored in the INI file (section "Parameters").
//
// Every key lives once in one table (key, default text, field), in the order the keys are read at
// start-up: the scalar keys, the two folders, the two extension lists (numbered keys ending at
// the first empty value), then FollowLinksOut, SourceHints, VerifyCopies and SkipHiddenFolders,
// the keys added last. A program that starts without any INI writes one first (NewSetupEntries);
// into an INI that exists, writes happen in two places only, each naming its keys in its own
// order: the settings dialog's store step (StoreSettings) and the end of every job
// (SaveJobSettings). Nothing is written at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/ini_file.h"
#include "shared/setting_overrides.h"
#include "shared/settings_table.h"

namespace shared {
class TProfile;
}

namespace copier {

inline constexpr const char* kCopierSection = "Parameters";

struct CopySettings {
    // Every field at its table default; both extension lists empty.
    CopySettings();

    bool ImageCopy;           // copy command: image job (set) or other-files job (clear)
    bool SmallImageCopy;      // set: collect the images below CopyImageSize instead
    int32_t CopyImageSize;    // pixels, threshold of the size rule
    int32_t DestFolderNumber; // current numbered destination folder
    int32_t CopyFilesInFolder;
    bool UnderMakedFolder;   // with ImageCopy: nested layout root/N/N
    bool NoExtensionNoCopy;  // image job: names without "." are not collected
    bool FlagRenameNumber;   // with ImageCopy: copies get numeric names
    int32_t RenameNumber;    // next numeric name
    int32_t RenumberDigit;   // width of numeric names
    int32_t ErrorSizeX;      // width from which an image is of error size
    int32_t ErrorSizeY;      // height from which an image is of error size
    bool MoreImageTypes;     // image job: PNG, WebP, HEIC and AVIF are images too
    bool FollowLinksOut;     // follow links that lead out of the source folder (off: named)
    bool SourceHints;        // keep a hint file so that re-runs read only changed files
    bool VerifyCopies;       // each copy is flushed, read back from the disk and compared
    bool SkipHiddenFolders;  // source folders whose names start with "." are not walked
    bool LookAlikes;           // image job: fingerprint pictures and report look-alikes
    int32_t LookAlikeDistance; // the most bits two look-alikes' fingerprints differ in
    bool LookAlikeSkip;        // a look-alike is not copied but counted as a known file
    std::string CopyFromDir; // the stored source folder
    std::string CopyToDir;   // the stored destination root
    std::vector<std::string> NoCollectionExtensions; // image job never collects these
    std::vector<std::string> SearchExtensions;       // other-files job collects only these
};

// Every key with its default, in the order they are read at start-up. FollowLinksOut,
// SourceHints, VerifyCopies and SkipHiddenFolders are set by hand (or --set, or a new setup)
// only: no dialog writes them, so a file without them keeps every line it has. The
// lists' keys are the patterns "NoCollectionExtension%d" and "SearchExtension%d".
extern const shared::SettingsTable<CopySettings> kCopySettingKeys;
// The keys the settings dialog writes, in the order it writes them.
extern const std::array<const char*, 15> kDialogStoreOrder;
// The keys written at the end of every job, in that order.
extern const std::array<const char*, 4> kJobEndStoreOrder;

// The excluded extensions in force when the INI holds none (17 entries, in this order).
const std::vector<std::string>& BuiltInNoCollectionExtensions();

// Start-up load: every key in table order (the built-in excluded list when its key 0 is empty).
// A key named in `overrides` reads as that INI line would instead. Points the profile at section
// "Parameters"; its file name must already be set.
void LoadCopySettings(CopySettings& settings, shared::TProfile& profile,
                      const shared::SettingOverrides& overrides = {});

// Reads "<prefix>0", "<prefix>1", ... as text up to the first empty value, in the profile's
// current section.
std::vector<std::string> ReadExtensionList(shared::TProfile& profile, std::string_view keyPrefix);

// Writes every entry as "<prefix>i" in order, then "<prefix>count" with an empty text, which ends
// the list for the next reading; keys beyond it from a longer earlier list stay unread.
void WriteExtensionList(shared::TProfile& profile, std::string_view keyPrefix,
                        const std::vector<std::string>& entries);

// The lines a new setup's INI starts with, in section "Parameters": values that suit today's
// cards and phones (no error-size limit, every image kind, verified copies, re-runs that read only
// what changed, hidden folders left alone). Written only into an INI that does not exist yet: an
// existing INI, and every key it lacks, keeps the table's default.
std::vector<shared::ProfileEntry> NewSetupEntries();

// Which moving numbers the user changed in the settings dialog (both, for a caller that does
// not know).
struct EditedNumbers {
    bool destFolderNumber = true;
    bool renameNumber = true;
};

// The settings dialog's store step: writes the keys of kDialogStoreOrder (the scalar keys, both
// extension lists, then MoreImageTypes). The caller has already put the dialog's values into
// `settings`. A moving number the user left as the dialog showed it is not written over one the
// INI holds: another job may have moved it on since this window read it, and the next job here
// takes up what the INI then holds; it is written only where the INI has none yet.
void StoreSettings(const CopySettings& settings, shared::TProfile& profile,
                   EditedNumbers edited = {});

// End of every job: DestFolderNumber, RenameNumber, then CopyFromDir and CopyToDir as the two
// folder lists show them (not as the record holds them).
void SaveJobSettings(const CopySettings& settings, const std::string& sourceFolder,
                     const std::string& destFolder, shared::TProfile& profile);

} // namespace copier
