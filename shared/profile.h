// TProfile names one value of one INI file by file, section and entry, and offers it as text,
// as a signed 32-bit number or as a truth value. Every read and write goes straight to the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shared {

class TProfile {
public:
    // Recording a name touches no file.
    void SetDefaultText(const std::string& text);
    void SetEntry(const std::string& text);
    void SetFileName(const std::string& text);
    void SetSection(const std::string& text);
    const std::string& DefaultText() const { return defaultText_; }
    const std::string& Entry() const { return entry_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Section() const { return section_; }

    // Empty section, entry or file name: reads give "" (Value 0, State false), writes do nothing.
    // Section, entry, default and written texts are cut to kProfileTextLimit bytes; the file name
    // is kept whole. A failed write is not reported: the file keeps its old contents.
    std::string Text() const;
    void SetText(const std::string& text);
    int32_t Value() const;
    void SetValue(int32_t value);
    bool State() const;
    void SetState(bool state);

    // SetEntry and SetText for each (entry, text) in turn, made as one rewrite of the file: the
    // file ends as those writes one by one would leave it. Entry stays as it was.
    void SetTexts(const std::vector<std::pair<std::string, std::string>>& entries);
    // The entries of the current section named entryBefore, a decimal number ("%d"), entryAfter:
    // each number with the text Text would read for that entry (no default). One read of the file.
    std::map<std::size_t, std::string> NumberedTexts(std::string_view entryBefore,
                                                     std::string_view entryAfter) const;

private:
    std::string defaultText_;
    std::string entry_;
    std::string fileName_ = "WIN.INI";
    std::string section_;
};

} // namespace shared
