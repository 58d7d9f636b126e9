// Files a job met but could not place or digest, and source folders it could not read. Such a
// file is neither counted as copied nor entered in the copy list, so a later job tries it again;
// the job goes on with the next file or folder and reports the failures when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace copier {

enum class FailureStep {
    Digest,     // the file could not be read (for the probe or its CRC), or its entry was gone
    Copy,       // the copy into the destination failed (full disk, no permission, source gone...)
    Changed,    // the file changed between its checks and its copy; the copy was removed
    ReadFolder, // a source folder could not be listed (no permission, path too long...)
    LinkOut,    // a link leading out of the source folder, not followed (the reason names where)
    Verify,     // the copy read back from the disk was not what the source gave; it was removed
};

struct CopyFailure {
    std::string path; // the source file (the folder for ReadFolder)
    FailureStep step = FailureStep::Copy;
    std::string reason; // the system's error text
};

class CopyFailureList {
public:
    // How many failures keep their path and reason; the rest are only counted.
    static constexpr std::size_t kNamedLimit = 10;

    void Add(CopyFailure failure);
    int64_t Count() const { return count_; }
    // How many of them were links out of the source folder, left alone on purpose.
    int64_t LinksOutCount() const { return linksOut_; }
    bool Empty() const { return count_ == 0; }
    // The first kNamedLimit failures in the order they happened.
    const std::vector<CopyFailure>& Named() const { return named_; }
    void Clear();

private:
    int64_t count_ = 0;
    int64_t linksOut_ = 0;
    std::vector<CopyFailure> named_;
};

} // namespace copier
