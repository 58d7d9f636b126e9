#include "lister/core/list_settings.h"

#include <cstring>

#include "shared/ini_file.h"
#include "shared/profile.h"

namespace lister {

namespace {

constexpr ListSettingKey Text(const char* key, const char* def, std::string ListSettings::*f) {
    return {key, def, SettingKind::Text, f, nullptr, nullptr};
}
constexpr ListSettingKey Number(const char* key, const char* def, int32_t ListSettings::*f) {
    return {key, def, SettingKind::Number, nullptr, f, nullptr};
}
constexpr ListSettingKey YesNo(const char* key, const char* def, bool ListSettings::*f) {
    return {key, def, SettingKind::YesNo, nullptr, nullptr, f};
}

} // namespace

const std::array<ListSettingKey, 16> kListSettingKeys = {{
    Text("HTMLListName", "index.html", &ListSettings::HTMLListName),
    Number("MaxColumn", "6", &ListSettings::MaxColumn),
    YesNo("MakeSmallImage", "0", &ListSettings::MakeSmallImage),
    Number("MaxPixel", "200", &ListSettings::MaxPixel),
    YesNo("NextPrevIndex", "0", &ListSettings::NextPrevIndex),
    YesNo("DisplayImageSize", "1", &ListSettings::DisplayImageSize),
    YesNo("DisplayFileSize", "0", &ListSettings::DisplayFileSize),
    YesNo("ZoomImage", "0", &ListSettings::ZoomImage),
    YesNo("ContinueMaked", "0", &ListSettings::ContinueMaked),
    YesNo("ImageSurelyCreate", "0", &ListSettings::ImageSurelyCreate),
    YesNo("ImageInfo", "0", &ListSettings::ImageInfo),
    YesNo("MakeSmallImageAndOrgImageList", "1", &ListSettings::MakeSmallImageAndOrgImageList),
    YesNo("DisplayDateTime", "0", &ListSettings::DisplayDateTime),
    YesNo("DisplayTime", "0", &ListSettings::DisplayTime),
    Number("SubImageColmn", "2", &ListSettings::SubImageColmn),
    Number("SubImageMaxSize", "640", &ListSettings::SubImageMaxSize),
}};

const std::array<const char*, 16> kListSettingLoadOrder = {
    "HTMLListName",  "MaxPixel",          "MaxColumn",       "MakeSmallImage",
    "NextPrevIndex", "DisplayImageSize",  "DisplayFileSize", "ZoomImage",
    "ContinueMaked", "ImageSurelyCreate", "ImageInfo",       "MakeSmallImageAndOrgImageList",
    "SubImageColmn", "SubImageMaxSize",   "DisplayDateTime", "DisplayTime",
};

const std::array<const char*, 16> kListSettingSaveOrder = {
    "HTMLListName",  "MaxPixel",          "MaxColumn",       "MakeSmallImage",
    "NextPrevIndex", "DisplayImageSize",  "DisplayFileSize", "ZoomImage",
    "ContinueMaked", "ImageSurelyCreate", "ImageInfo",       "MakeSmallImageAndOrgImageList",
    "SubImageColmn", "SubImageMaxSize",   "DisplayDateTime", "DisplayTime",
};

const ListSettingKey* FindListSettingKey(std::string_view key) {
    for (const ListSettingKey& row : kListSettingKeys)
        if (key == row.key)
            return &row;
    return nullptr;
}

ListSettings LoadListSettings(shared::TProfile& profile) {
    ListSettings settings;
    profile.SetSection(kParametersSection);
    for (const char* name : kListSettingLoadOrder) {
        const ListSettingKey& row = *FindListSettingKey(name);
        profile.SetEntry(row.key);
        profile.SetDefaultText(row.defaultText);
        switch (row.kind) {
        case SettingKind::Text:
            settings.*row.text = profile.Text();
            break;
        case SettingKind::Number:
            settings.*row.number = profile.Value();
            break;
        case SettingKind::YesNo:
            settings.*row.yesNo = profile.Value() != 0;
            break;
        }
    }
    return settings;
}

void StoreListSettings(shared::TProfile& profile, const ListSettings& settings) {
    profile.SetSection(kParametersSection);
    for (const char* name : kListSettingSaveOrder) {
        const ListSettingKey& row = *FindListSettingKey(name);
        profile.SetEntry(row.key);
        switch (row.kind) {
        case SettingKind::Text:
            profile.SetText(settings.*row.text);
            break;
        case SettingKind::Number:
            profile.SetValue(settings.*row.number);
            break;
        case SettingKind::YesNo:
            profile.SetValue(settings.*row.yesNo ? 1 : 0);
            break;
        }
    }
}

bool SetListSetting(ListSettings& settings, std::string_view key, const std::string& text) {
    const ListSettingKey* row = FindListSettingKey(key);
    if (row == nullptr)
        return false;
    switch (row->kind) {
    case SettingKind::Text:
        settings.*row->text = text;
        break;
    case SettingKind::Number:
        settings.*row->number = shared::ProfileValueFromText(text);
        break;
    case SettingKind::YesNo:
        settings.*row->yesNo = shared::ProfileValueFromText(text) != 0;
        break;
    }
    return true;
}

std::string ListSettingText(const ListSettings& settings, const ListSettingKey& key) {
    switch (key.kind) {
    case SettingKind::Text:
        return settings.*key.text;
    case SettingKind::Number:
        return std::to_string(settings.*key.number);
    case SettingKind::YesNo:
        return settings.*key.yesNo ? "1" : "0";
    }
    return {};
}

void RecordRunDir(shared::TProfile& profile, const std::string& folder) {
    profile.SetSection(kParametersSection);
    profile.SetEntry(kRunDirKey);
    profile.SetText(folder);
}

std::string ReadRunDir(shared::TProfile& profile) {
    profile.SetSection(kParametersSection);
    profile.SetEntry(kRunDirKey);
    profile.SetDefaultText("");
    return profile.Text();
}

} // namespace lister
