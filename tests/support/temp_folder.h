// A fresh folder for one test, removed with everything in it when the test ends, and small
// helpers to put files into it and read them back. Tests never touch the user's own files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + relative.
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Writes the bytes, making missing parent folders first.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
// Sets a file's last-write time (seconds since the Unix epoch).
void SetModifiedTime(const std::string& path, int64_t unixSeconds);
bool Exists(const std::string& path);

// The corpus of real-world images, or "" when it is not there (tests then skip).
std::string CorpusFolder();

} // namespace testsupport
