// TProfile names one value of one INI file by file, section and entry, and offers it as text,
// as a signed 32-bit number or as a truth value. Every read and write goes straight to the file.
#pragma once

#include <cstdint>
#include <string>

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

private:
    std::string defaultText_;
    std::string entry_;
    std::string fileName_ = "WIN.INI";
    std::string section_;
};

} // namespace shared
