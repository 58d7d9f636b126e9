#include "copier/core/copy_settings.h"

#include "shared/ini_file.h"
#include "shared/profile.h"

namespace copier {

const std::vector<std::string>& BuiltInNoCollectionExtensions() {
    static const std::vector<std::string> extensions = {
        "cgi", "htm", "html", "shtml", "asp", "zip", "lzh", "avi",    "mdi",
        "mpg", "wav", "mp3",  "exe",   "dll", "bmp", "wd3", "primary"};
    return extensions;
}

const std::vector<ScalarSettingKey>& ScalarSettingKeys() {
    static const std::vector<ScalarSettingKey> keys = {
        {"ImageCopy", "1", &CopySettings::ImageCopy, nullptr},
        {"SmallImageCopy", "0", &CopySettings::SmallImageCopy, nullptr},
        {"CopyImageSize", "200", nullptr, &CopySettings::CopyImageSize},
        {"DestFolderNumber", "0", nullptr, &CopySettings::DestFolderNumber},
        {"CopyFilesInFolder", "100", nullptr, &CopySettings::CopyFilesInFolder},
        {"UnderMakedFolder", "0", &CopySettings::UnderMakedFolder, nullptr},
        {"NoExtensionNoCopy", "1", &CopySettings::NoExtensionNoCopy, nullptr},
        {"FlagRenameNumber", "1", &CopySettings::FlagRenameNumber, nullptr},
        {"RenameNumber", "0", nullptr, &CopySettings::RenameNumber},
        {"RenumberDigit", "8", nullptr, &CopySettings::RenumberDigit},
        {"ErrorSizeX", "2500", nullptr, &CopySettings::ErrorSizeX},
        {"ErrorSizeY", "2500", nullptr, &CopySettings::ErrorSizeY},
    };
    return keys;
}

namespace {

const ScalarSettingKey* FindScalarKey(std::string_view key) {
    for (const ScalarSettingKey& k : ScalarSettingKeys())
        if (key == k.key)
            return &k;
    return nullptr;
}

void WriteScalar(const CopySettings& settings, shared::TProfile& profile, const char* key) {
    const ScalarSettingKey* k = FindScalarKey(key);
    profile.SetEntry(k->key);
    profile.SetValue(k->flag ? (settings.*(k->flag) ? 1 : 0) : settings.*(k->number));
}

// A numbered list key "<prefix><index>" with its number; false when `key` is not one.
bool ListKeyIndex(std::string_view key, std::string_view prefix, std::size_t& index) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return false;
    index = 0;
    for (char c : key.substr(prefix.size())) {
        if (c < '0' || c > '9' || index > 100000)
            return false;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

void SetListEntry(std::vector<std::string>& list, std::size_t index, std::string_view value) {
    if (value.empty()) { // an empty key ends the list there, as reading the INI would
        if (index < list.size())
            list.resize(index);
        return;
    }
    if (index > list.size())
        list.resize(index); // keys below it not given: empty, which would end the list anyway
    if (index == list.size())
        list.emplace_back(value);
    else
        list[index] = std::string(value);
}

} // namespace

std::vector<std::string> ReadExtensionList(shared::TProfile& profile, std::string_view keyPrefix) {
    std::vector<std::string> entries;
    profile.SetDefaultText("");
    for (std::size_t i = 0;; ++i) {
        profile.SetEntry(std::string(keyPrefix) + std::to_string(i));
        std::string value = profile.Text();
        if (value.empty())
            break;
        entries.push_back(std::move(value));
    }
    return entries;
}

void LoadCopySettings(CopySettings& settings, shared::TProfile& profile) {
    profile.SetSection(kCopierSection);
    for (const ScalarSettingKey& k : ScalarSettingKeys()) {
        profile.SetEntry(k.key);
        profile.SetDefaultText(k.defaultText);
        const int32_t value = profile.Value();
        if (k.flag)
            settings.*(k.flag) = value != 0;
        else
            settings.*(k.number) = value;
    }
    profile.SetDefaultText("");
    profile.SetEntry("CopyFromDir");
    settings.CopyFromDir = profile.Text();
    profile.SetEntry("CopyToDir");
    settings.CopyToDir = profile.Text();

    settings.NoCollectionExtensions = ReadExtensionList(profile, kNoCollectionExtensionKey);
    if (settings.NoCollectionExtensions.empty())
        settings.NoCollectionExtensions = BuiltInNoCollectionExtensions();
    settings.SearchExtensions = ReadExtensionList(profile, kSearchExtensionKey);
}

void WriteExtensionList(shared::TProfile& profile, std::string_view keyPrefix,
                        const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        profile.SetEntry(std::string(keyPrefix) + std::to_string(i));
        profile.SetText(entries[i]);
    }
    profile.SetEntry(std::string(keyPrefix) + std::to_string(entries.size()));
    profile.SetText("");
}

void StoreSettings(const CopySettings& settings, shared::TProfile& profile) {
    profile.SetSection(kCopierSection);
    for (const char* key :
         {"SmallImageCopy", "CopyImageSize", "DestFolderNumber", "CopyFilesInFolder",
          "UnderMakedFolder", "NoExtensionNoCopy", "ImageCopy", "FlagRenameNumber", "RenameNumber",
          "RenumberDigit", "ErrorSizeX", "ErrorSizeY"})
        WriteScalar(settings, profile, key);
    WriteExtensionList(profile, kNoCollectionExtensionKey, settings.NoCollectionExtensions);
    WriteExtensionList(profile, kSearchExtensionKey, settings.SearchExtensions);
}

void SaveJobSettings(const CopySettings& settings, const std::string& sourceFolder,
                     const std::string& destFolder, shared::TProfile& profile) {
    profile.SetSection(kCopierSection);
    WriteScalar(settings, profile, "DestFolderNumber");
    WriteScalar(settings, profile, "RenameNumber");
    profile.SetEntry("CopyFromDir");
    profile.SetText(sourceFolder);
    profile.SetEntry("CopyToDir");
    profile.SetText(destFolder);
}

bool ApplySettingText(CopySettings& settings, std::string_view key, std::string_view value) {
    if (const ScalarSettingKey* k = FindScalarKey(key)) {
        const int32_t number = shared::ProfileValueFromText(std::string(value));
        if (k->flag)
            settings.*(k->flag) = number != 0;
        else
            settings.*(k->number) = number;
        return true;
    }
    if (key == "CopyFromDir") {
        settings.CopyFromDir = std::string(value);
        return true;
    }
    if (key == "CopyToDir") {
        settings.CopyToDir = std::string(value);
        return true;
    }
    std::size_t index = 0;
    if (ListKeyIndex(key, kNoCollectionExtensionKey, index)) {
        SetListEntry(settings.NoCollectionExtensions, index, value);
        return true;
    }
    if (ListKeyIndex(key, kSearchExtensionKey, index)) {
        SetListEntry(settings.SearchExtensions, index, value);
        return true;
    }
    return false;
}

} // namespace copier
