// The settings that steer a list job, with their INI keys and defaults in one table, so that
// loading at start-up, saving from the creation settings dialog and the command line's --set
// overrides all name the same keys and defaults.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shared {
class TProfile;
}

namespace lister {

// The INI section every key of the list maker lives in.
inline constexpr char kParametersSection[] = "Parameters";
// The last numbered folder a continuous run took up; the window opens its folder list there.
inline constexpr char kRunDirKey[] = "RunDir";

struct ListSettings {
    std::string HTMLListName = "index.html";
    int32_t MaxColumn = 6;
    bool MakeSmallImage = false;
    int32_t MaxPixel = 200;
    bool NextPrevIndex = false;
    bool DisplayImageSize = true;
    bool DisplayFileSize = false;
    bool ZoomImage = false;
    bool ContinueMaked = false;
    bool ImageSurelyCreate = false;
    bool ImageInfo = false;
    bool MakeSmallImageAndOrgImageList = true;
    bool DisplayDateTime = false;
    bool DisplayTime = false;
    int32_t SubImageColmn = 2;
    int32_t SubImageMaxSize = 640;
};

enum class SettingKind { Text, Number, YesNo };

// One row of the settings table: the INI key (also the field's name), its default text and the
// field it fills. Exactly one of the three member pointers is set, matching `kind`.
struct ListSettingKey {
    const char* key;
    const char* defaultText;
    SettingKind kind;
    std::string ListSettings::*text;
    int32_t ListSettings::*number;
    bool ListSettings::*yesNo;
};

// Every setting, in the order the fields are declared.
extern const std::array<ListSettingKey, 16> kListSettingKeys;
// The keys in the order they are read at start-up.
extern const std::array<const char*, 16> kListSettingLoadOrder;
// The keys in the order the creation settings dialog writes them.
extern const std::array<const char*, 16> kListSettingSaveOrder;

// The table row of a key (exact spelling), or null when there is none.
const ListSettingKey* FindListSettingKey(std::string_view key);

// Reads every setting from section "Parameters" of the profile's file in the load order: the name
// as text (an empty text gives an empty name), the others as values; a yes/no is true unless 0.
// Leaves the profile's section set to "Parameters".
ListSettings LoadListSettings(shared::TProfile& profile);

// Writes every setting in the dialog's order: the name through Text exactly as held, numbers
// through Value, yes/no as 1 or 0 through Value.
void StoreListSettings(shared::TProfile& profile, const ListSettings& settings);

// Sets one field from a text the way the INI would give it: the name as it is, numbers and
// yes/no by the profile's number rule. False when the key names no setting.
bool SetListSetting(ListSettings& settings, std::string_view key, const std::string& text);

// The field's value as the INI would hold it ("1"/"0" for yes/no, decimal for numbers).
std::string ListSettingText(const ListSettings& settings, const ListSettingKey& key);

// Writes "RunDir" through the profile's Text, in section "Parameters".
void RecordRunDir(shared::TProfile& profile, const std::string& folder);
// The stored "RunDir" text ("" when there is none).
std::string ReadRunDir(shared::TProfile& profile);

} // namespace lister
