/*
 * Ties each INI key to a CopySettings field and its default text in one table, which the
 * constructor, the start-up load and both store functions work through. Loading and storing first
 * point the profile at the copier's section, while the two extension list functions work in
 * whatever section is current. The two order arrays decide which keys a store writes, so a key
 * named in neither is read here but not written back.
 */
#include "copier/core/copy_settings.h"

#include "shared/profile.h"

namespace copier {

namespace {

using CopyKey = shared::SettingKey<CopySettings>;

// Serves both as the fallback in the NoCollectionExtension%d row below and as the source of
// BuiltInNoCollectionExtensions, so the two cannot drift apart.
constexpr std::array<const char*, 17> kBuiltInNoCollectionExtensions = {
    "cgi", "htm", "html", "shtml", "asp", "zip", "lzh", "avi",    "mdi",
    "mpg", "wav", "mp3",  "exe",   "dll", "bmp", "wd3", "primary"};

constexpr std::array<CopyKey, 24> kKeys = {{
    {"ImageCopy", "1", &CopySettings::ImageCopy},
    {"SmallImageCopy", "0", &CopySettings::SmallImageCopy},
    {"CopyImageSize", "200", &CopySettings::CopyImageSize},
    {"DestFolderNumber", "0", &CopySettings::DestFolderNumber},
    {"CopyFilesInFolder", "100", &CopySettings::CopyFilesInFolder},
    {"UnderMakedFolder", "0", &CopySettings::UnderMakedFolder},
    {"NoExtensionNoCopy", "1", &CopySettings::NoExtensionNoCopy},
    {"FlagRenameNumber", "1", &CopySettings::FlagRenameNumber},
    {"RenameNumber", "0", &CopySettings::RenameNumber},
    {"RenumberDigit", "8", &CopySettings::RenumberDigit},
    {"ErrorSizeX", "2500", &CopySettings::ErrorSizeX},
    {"ErrorSizeY", "2500", &CopySettings::ErrorSizeY},
    {"MoreImageTypes", "0", &CopySettings::MoreImageTypes},
    {"CopyFromDir", "", &CopySettings::CopyFromDir},
    {"CopyToDir", "", &CopySettings::CopyToDir},
    {"NoCollectionExtension%d", "", &CopySettings::NoCollectionExtensions,
     kBuiltInNoCollectionExtensions},
    {"SearchExtension%d", "", &CopySettings::SearchExtensions},
    {"FollowLinksOut", "0", &CopySettings::FollowLinksOut},
    {"SourceHints", "0", &CopySettings::SourceHints},
    {"VerifyCopies", "0", &CopySettings::VerifyCopies},
    {"SkipHiddenFolders", "0", &CopySettings::SkipHiddenFolders},
    {"LookAlikes", "0", &CopySettings::LookAlikes},
    {"LookAlikeDistance", "8", &CopySettings::LookAlikeDistance},
    {"LookAlikeSkip", "0", &CopySettings::LookAlikeSkip},
}};

// Turns a bare prefix into the table's form of a list key: "SearchExtension" gives
// "SearchExtension%d". Callers must leave the %d off.
std::string ListPattern(std::string_view keyPrefix) {
    return std::string(keyPrefix) + "%d";
}

} // namespace

const shared::SettingsTable<CopySettings> kCopySettingKeys{kKeys};

// MoreImageTypes, the key added last, is written last: a file stored before it came keeps every
// line where it was and only gains that one at the end.
const std::array<const char*, 15> kDialogStoreOrder = {
    "SmallImageCopy",
    "CopyImageSize",
    "DestFolderNumber",
    "CopyFilesInFolder",
    "UnderMakedFolder",
    "NoExtensionNoCopy",
    "ImageCopy",
    "FlagRenameNumber",
    "RenameNumber",
    "RenumberDigit",
    "ErrorSizeX",
    "ErrorSizeY",
    "NoCollectionExtension%d",
    "SearchExtension%d",
    "MoreImageTypes",
};

const std::array<const char*, 4> kJobEndStoreOrder = {"DestFolderNumber", "RenameNumber",
                                                      "CopyFromDir", "CopyToDir"};

// The scalar fields have no initialisers of their own, so without this call they would start with
// indeterminate values.
CopySettings::CopySettings() {
    kCopySettingKeys.SetDefaults(*this);
}

const std::vector<std::string>& BuiltInNoCollectionExtensions() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> extensions(kBuiltInNoCollectionExtensions.begin(),
                                                     kBuiltInNoCollectionExtensions.end());
    return extensions;
}

std::vector<shared::ProfileEntry> NewSetupEntries() {
    // 65535 is the largest side a JPEG frame can state: no picture is of error size.
    return {{"ErrorSizeX", "65535"}, {"ErrorSizeY", "65535"}, {"MoreImageTypes", "1"},
            {"VerifyCopies", "1"},   {"SourceHints", "1"},    {"SkipHiddenFolders", "1"}};
}

void LoadCopySettings(CopySettings& settings, shared::TProfile& profile,
                      const shared::SettingOverrides& overrides) {
    profile.SetSection(kCopierSection);
    kCopySettingKeys.Load(settings, shared::ProfileReader(profile, overrides));
}

std::vector<std::string> ReadExtensionList(shared::TProfile& profile, std::string_view keyPrefix) {
    // No overrides are handed to this reader, unlike the one in LoadCopySettings.
    return shared::ProfileReader(profile).List(ListPattern(keyPrefix));
}

void WriteExtensionList(shared::TProfile& profile, std::string_view keyPrefix,
                        const std::vector<std::string>& entries) {
    shared::WriteList(shared::ProfileWriter(profile), ListPattern(keyPrefix), entries);
}

void StoreSettings(const CopySettings& settings, shared::TProfile& profile, EditedNumbers edited) {
    profile.SetSection(kCopierSection);
    // With the default text set to empty, a missing key reads as empty, and so does a key stored
    // without a value; both count as not held. The profile is left on the key asked for last.
    const auto heldInIni = [&profile](const char* key) {
        profile.SetEntry(key);
        profile.SetDefaultText("");
        return !profile.Text().empty();
    };
    // If the dialog showed folder 12, the user left it alone and a job has since stored 15, the
    // key is skipped and 15 stays. An edited number is written without looking at the INI.
    const bool skipFolder = !edited.destFolderNumber && heldInIni("DestFolderNumber");
    const bool skipRename = !edited.renameNumber && heldInIni("RenameNumber");
    std::vector<const char*> order;
    for (const char* key : kDialogStoreOrder) {
        // Viewed as text so that == compares characters; two const char* would compare addresses.
        const std::string_view name = key;
        if ((skipFolder && name == "DestFolderNumber") || (skipRename && name == "RenameNumber"))
            continue;
        order.push_back(key);
    }
    kCopySettingKeys.Store(settings, shared::ProfileWriter(profile), order);
}

void SaveJobSettings(const CopySettings& settings, const std::string& sourceFolder,
                     const std::string& destFolder, shared::TProfile& profile) {
    // The folders are put into a copy, so the caller's record keeps its own. Other fields changed
    // during the job are not saved, since the order names four keys.
    CopySettings written = settings;
    written.CopyFromDir = sourceFolder;
    written.CopyToDir = destFolder;
    profile.SetSection(kCopierSection);
    kCopySettingKeys.Store(written, shared::ProfileWriter(profile), kJobEndStoreOrder);
}

} // namespace copier
