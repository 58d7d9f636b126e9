// A source picture opened for a decoder's reading, with its size in bytes: the decoders bound
// their work by the file's size, so each needs both, and the file is closed however the decode
// ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace image {

class SourceFile {
public:
    explicit SourceFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        struct stat info {};
        if (file_ != nullptr && fstat(fileno(file_), &info) == 0)
            size_ = static_cast<uint64_t>(info.st_size);
    }
    ~SourceFile() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Null when the file could not be opened.
    std::FILE* File() const { return file_; }
    // 0 when the file's facts could not be read.
    uint64_t Size() const { return size_; }

private:
    std::FILE* file_;
    uint64_t size_ = 0;
};

} // namespace image
