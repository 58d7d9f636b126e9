// Replacing a file so that readers only ever see the old contents or the new ones: the data goes
// to a temporary file beside the target, which is renamed over the target once it is complete.
// A crash, a full disk or a failed write leaves the old file as it was; a failure the program
// sees also leaves no stray temporary.
//
// The temporary's name is short and of fixed length, so any name the file system takes can be
// written. A target that is a symbolic link is written where the link points, so the link
// survives, unless the writer's TargetRule says links are not followed. An existing target that
// counts as read-only (IsReadOnlyFile) is never replaced.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace shared {

// How a writer treats what stands at its target's name. The default follows links: a file the
// user chose by its path (a settings file, a copy list) is saved where its link leads.
struct TargetRule {
    // False: a symbolic link at the target's name, dangling or not, is never written nor
    // written through; the commit leaves it and says so (TargetRefusal::Link). Files a program
    // makes by itself in a folder it was handed (pages, reduced images) are written this way, so
    // a link placed there cannot turn the write onto a file elsewhere.
    bool followLinks = true;
    // When set, an existing file at the target's name is replaced only when this accepts it. It
    // is asked at the commit, just before the rename, with that file open for reading (never
    // through a link when links are not followed); a folder in the way is not asked about (the
    // rename fails on it). False leaves the file (TargetRefusal::NotReplaceable).
    std::function<bool(int fd)> mayReplace;
};

// Why a commit left what stood at the target's name.
enum class TargetRefusal {
    None,
    Link,           // a symbolic link, under a rule that does not follow links
    NotReplaceable, // an existing file the rule's mayReplace did not accept
};

enum class Durability {
    Flush, // data handed to the kernel before the rename (pages, reduced images)
    Sync,  // data on disk before the rename (settings and copy lists the user cannot remake)
};

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // discards an uncommitted temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file in the target's folder. False when the folder cannot take it,
    // when the target is read-only, or when symbolic links lead nowhere (a loop). What stands at
    // the target's name is judged by `rule` at the commit, the moment of writing, relative to
    // the folder held open since here.
    bool Open(const std::string& targetPath, TargetRule rule = {});
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // The open stream, for writers such as libjpeg that want a FILE*. Null when not open.
    std::FILE* Stream() const { return file_; }
    // Completes the file and renames it over the target; the target keeps its permission bits
    // (a new file gets the usual 0666 less the umask). False, with the target untouched, when
    // any write failed, the target has become read-only, or the rename failed.
    bool Commit(Durability durability = Durability::Flush);
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // Why the last commit left the target, if the rule refused it (None otherwise, also when it
    // failed for another reason).
    TargetRefusal Refusal() const { return refusal_; }

private:
    bool TargetIsReadOnly() const;
    // The rule's judgement of what stands at the target's name now; sets refusal_.
    bool TargetAccepted();
    void CloseFolder();

    int folder_ = -1;       // the folder that holds the target (and the temporary)
    std::string name_;      // the target's name in folder_, after following links
    std::string temporary_; // the temporary's name in folder_
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    TargetRule rule_;
    TargetRefusal refusal_ = TargetRefusal::None;
};

// Removes the temporaries that writers killed part-way left beside `targetPath` (where its links
// lead): hidden files named as this writer names its temporaries, not written to for a minute and
// held open by no writer (a writer holds a lock on its temporary while it lives). Large files,
// such as copy lists, would otherwise pile up after every killed save.
void RemoveStaleTemporaries(const std::string& targetPath);

// Writes the whole of `bytes` to `path` through an AtomicFileWriter.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           Durability durability = Durability::Flush);

// A file nobody has a write permission bit on counts as read-only even for a user the system
// would let through (such as root), as the read-only attribute of the original platform does; so
// does a file this user may not write. False when there is no such file.
bool IsReadOnlyFile(const std::string& path);

} // namespace shared
