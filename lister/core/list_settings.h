// The settings that steer a list job, and the main window's place, each kept as one table of INI
// keys with their defaults, so that loading at start-up, saving from the creation settings dialog,
// the window's close and the command line's --set all name the same keys and defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/probe/image_probe.h"
#include "shared/ini_file.h"
#include "shared/setting_overrides.h"
#include "shared/settings_table.h"

namespace shared {
class TProfile;
}

namespace lister {

// The INI section every key of the list maker lives in.
inline constexpr char kParametersSection[] = "Parameters";
// The last numbered folder a continuous run took up; the window opens its folder list there.
inline constexpr char kRunDirKey[] = "RunDir";

struct ListSettings {
    // Every field at its table default.
    ListSettings();

    std::string HTMLListName;
    int32_t MaxColumn;
    bool MakeSmallImage;
    int32_t MaxPixel;
    bool NextPrevIndex;
    bool DisplayImageSize;
    bool DisplayFileSize;
    bool ZoomImage;
    bool ContinueMaked;
    bool ImageSurelyCreate;
    bool ImageInfo;
    bool MakeSmallImageAndOrgImageList;
    bool DisplayDateTime;
    bool DisplayTime;
    int32_t SubImageColmn;
    int32_t SubImageMaxSize;
    // Also list PNG, WebP, HEIC and AVIF images (recognised by their content, like JPEG and GIF).
    // Off, the job sees only JPEG and GIF files, as it always has.
    bool MoreImageTypes;
    // The look of the list pages: 0 the classic table page (every byte as it has always been),
    // 1 the modern page (HTML5 in UTF-8, a responsive grid and a picture viewer).
    int32_t PageStyle;
    // Worker threads for the reduced images; 0 (or below): one per core. Read from the INI and
    // --set, never written by the settings dialog.
    int32_t Jobs;
};

// The kinds the probe is to recognise under these settings.
inline image::ImageTypes ImageTypesOf(const ListSettings& settings) {
    return settings.MoreImageTypes ? image::ImageTypes::More : image::ImageTypes::JpegAndGif;
}

// Every setting with its key and default, in the order they are read at start-up, which is also
// the order the creation settings dialog writes them.
extern const shared::SettingsTable<ListSettings> kListSettingKeys;

// Reads every setting from section "Parameters" of the profile's file in the table's order: the
// name as text (an empty text gives an empty name), the others as values; a yes/no is true unless
// 0. A key named in `overrides` reads as that INI line would instead. Leaves the profile's section
// set to "Parameters".
ListSettings LoadListSettings(shared::TProfile& profile,
                              const shared::SettingOverrides& overrides = {});

// The lines a new setup's INI starts with, in section "Parameters": every image kind is listed.
// Written only into an INI that does not exist yet: an existing INI, and every key it lacks,
// keeps the table's default.
std::vector<shared::ProfileEntry> NewSetupEntries();

// Writes every setting the creation settings dialog shows, in the table's order: the name through
// Text exactly as held, numbers through Value, yes/no as 1 or 0 through Value. Jobs is not
// written: it is set by hand in the INI (or by --jobs), and a file the dialog saved keeps the
// keys it always had.
void StoreListSettings(shared::TProfile& profile, const ListSettings& settings);

// Writes "RunDir" through the profile's Text, in section "Parameters".
void RecordRunDir(shared::TProfile& profile, const std::string& folder);
// The stored "RunDir" text ("" when there is none).
std::string ReadRunDir(shared::TProfile& profile);

// The main window's place and the folder pane's width, outer edges in pixels. The defaults are the
// window's design place.
struct WindowPlace {
    WindowPlace();

    int32_t WindowLeft;
    int32_t WindowTop;
    int32_t WindowHeight;
    int32_t WindowWidth;
    int32_t SplitterPosition;
};

// The window's keys, read at start-up and written at close in this order.
extern const shared::SettingsTable<WindowPlace> kWindowPlaceKeys;

WindowPlace LoadWindowPlace(shared::TProfile& profile);
void StoreWindowPlace(shared::TProfile& profile, const WindowPlace& place);

} // namespace lister
