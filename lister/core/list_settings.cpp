/*
 * Binds INI key names to the fields of two structs through tables, and loads, stores and defaults
 * both structs from those tables. Construction fills a struct with the table defaults, loading
 * then reads the keys through the profile, and storing writes the fields back. The profile carries
 * a current section that these calls share, so each function that reads or writes it selects
 * "Parameters" first. The run folder has a key outside the tables and is read and written on its
 * own.
 */
#include "lister/core/list_settings.h"

#include "shared/profile.h"

namespace lister {

namespace {

using ListKey = shared::SettingKey<ListSettings>;
using PlaceKey = shared::SettingKey<WindowPlace>;

// Each row ties a key and its default, as INI text, to a field by member pointer, so row order is
// free of the struct's order: MaxPixel comes before MaxColumn here but after it in the struct. The
// row order fixes the order of reading. A new field needs a row and a higher array count.
constexpr std::array<ListKey, 19> kListKeys = {{
    {"HTMLListName", "index.html", &ListSettings::HTMLListName},
    {"MaxPixel", "200", &ListSettings::MaxPixel},
    {"MaxColumn", "6", &ListSettings::MaxColumn},
    {"MakeSmallImage", "0", &ListSettings::MakeSmallImage},
    {"NextPrevIndex", "0", &ListSettings::NextPrevIndex},
    {"DisplayImageSize", "1", &ListSettings::DisplayImageSize},
    {"DisplayFileSize", "0", &ListSettings::DisplayFileSize},
    {"ZoomImage", "0", &ListSettings::ZoomImage},
    {"ContinueMaked", "0", &ListSettings::ContinueMaked},
    {"ImageSurelyCreate", "0", &ListSettings::ImageSurelyCreate},
    {"ImageInfo", "0", &ListSettings::ImageInfo},
    {"MakeSmallImageAndOrgImageList", "1", &ListSettings::MakeSmallImageAndOrgImageList},
    {"SubImageColmn", "2", &ListSettings::SubImageColmn},
    {"SubImageMaxSize", "640", &ListSettings::SubImageMaxSize},
    {"DisplayDateTime", "0", &ListSettings::DisplayDateTime},
    {"DisplayTime", "0", &ListSettings::DisplayTime},
    {"MoreImageTypes", "0", &ListSettings::MoreImageTypes},
    {"PageStyle", "0", &ListSettings::PageStyle},
    {"Jobs", "0", &ListSettings::Jobs},
}};

// The keys the creation settings dialog writes: every key but Jobs, in the table's order. The
// keys added last (MoreImageTypes, then PageStyle) are written last, so a file the dialog saved
// before they came keeps every line where it was and only gains them at the end.
constexpr std::array<const char*, 18> kDialogKeys = {
    "HTMLListName",   "MaxPixel",          "MaxColumn",       "MakeSmallImage",
    "NextPrevIndex",  "DisplayImageSize",  "DisplayFileSize", "ZoomImage",
    "ContinueMaked",  "ImageSurelyCreate", "ImageInfo",       "MakeSmallImageAndOrgImageList",
    "SubImageColmn",  "SubImageMaxSize",   "DisplayDateTime", "DisplayTime",
    "MoreImageTypes", "PageStyle",
};

constexpr std::array<PlaceKey, 5> kPlaceKeys = {{
    {"WindowLeft", "308", &WindowPlace::WindowLeft},
    {"WindowTop", "107", &WindowPlace::WindowTop},
    {"WindowHeight", "460", &WindowPlace::WindowHeight},
    {"WindowWidth", "630", &WindowPlace::WindowWidth},
    {"SplitterPosition", "140", &WindowPlace::SplitterPosition},
}};

} // namespace

const shared::SettingsTable<ListSettings> kListSettingKeys{kListKeys};
const shared::SettingsTable<WindowPlace> kWindowPlaceKeys{kPlaceKeys};

// The numeric and yes/no fields have no initialisers of their own, so a field without a table row
// would hold an indeterminate value after this.
ListSettings::ListSettings() {
    kListSettingKeys.SetDefaults(*this);
}

WindowPlace::WindowPlace() {
    kWindowPlaceKeys.SetDefaults(*this);
}

ListSettings LoadListSettings(shared::TProfile& profile,
                              const shared::SettingOverrides& overrides) {
    ListSettings settings;
    profile.SetSection(kParametersSection);
    // An override reaches the settings only through this reader; the profile is not written here.
    kListSettingKeys.Load(settings, shared::ProfileReader(profile, overrides));
    return settings;
}

std::vector<shared::ProfileEntry> NewSetupEntries() {
    // Differs from the table's "0" on purpose: a new INI holds this line and gives
    // ImageTypes::More, while an older INI without the key falls back to "0" and JpegAndGif.
    return {{"MoreImageTypes", "1"}};
}

void StoreListSettings(shared::TProfile& profile, const ListSettings& settings) {
    profile.SetSection(kParametersSection);
    // The key list, not the table, decides what is written, so a new table row stays out of the
    // file until it is named there too. Values go out as held, including one that an override set
    // at loading.
    kListSettingKeys.Store(settings, shared::ProfileWriter(profile), kDialogKeys);
}

void RecordRunDir(shared::TProfile& profile, const std::string& folder) {
    profile.SetSection(kParametersSection);
    // The entry must be selected before SetText, which takes only the value.
    profile.SetEntry(kRunDirKey);
    profile.SetText(folder);
}

std::string ReadRunDir(shared::TProfile& profile) {
    profile.SetSection(kParametersSection);
    profile.SetEntry(kRunDirKey);
    profile.SetDefaultText("");
    return profile.Text();
}

WindowPlace LoadWindowPlace(shared::TProfile& profile) {
    WindowPlace place;
    profile.SetSection(kParametersSection);
    // No overrides are passed, unlike for the list settings.
    kWindowPlaceKeys.Load(place, shared::ProfileReader(profile));
    return place;
}

void StoreWindowPlace(shared::TProfile& profile, const WindowPlace& place) {
    profile.SetSection(kParametersSection);
    kWindowPlaceKeys.Store(place, shared::ProfileWriter(profile));
}

} // namespace lister
