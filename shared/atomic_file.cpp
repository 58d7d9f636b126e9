#include "shared/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "shared/file_system.h"

namespace shared {

namespace {

// As many links as the kernel follows in one path lookup before it reports a loop.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a write replaces: the last link of a chain of symbolic links names the file to write,
// whether or not that file exists yet (as opening the link for writing would create it). No
// value for a chain that does not end.
std::optional<std::string> FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string pointee(static_cast<std::size_t>(info.st_size > 0 ? info.st_size + 1 : 256),
                            '\0');
        for (;;) {
            const ssize_t got = readlink(current.c_str(), pointee.data(), pointee.size());
            if (got < 0)
                return current; // gone meanwhile: write the name as given
            if (static_cast<std::size_t>(got) < pointee.size()) {
                pointee.resize(static_cast<std::size_t>(got));
                break;
            }
            pointee.resize(pointee.size() * 2);
        }
        if (pointee.empty())
            return current;
        // A relative link is relative to the folder holding the link.
        if (pointee.front() != '/' && current.find('/') != std::string::npos) {
            const std::string folder = FolderOf(current);
            pointee = folder + (folder == "/" ? "" : "/") + pointee;
        }
        current = std::move(pointee);
    }
    errno = ELOOP;
    return std::nullopt;
}

// See IsReadOnlyFile; `name` relative to the folder `folder` (or AT_FDCWD).
bool IsReadOnlyAt(int folder, const std::string& name) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, 0) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0;
}

constexpr char kTemporaryPrefix[] = ".tmp-";
constexpr std::size_t kTemporaryRandomLetters = 6;

// True for a name RandomTemporaryName may give.
bool IsTemporaryName(const char* name) {
    const std::string_view text = name;
    const std::string_view prefix = kTemporaryPrefix;
    if (text.size() != prefix.size() + kTemporaryRandomLetters || !text.starts_with(prefix))
        return false;
    for (const char c : text.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A hidden name of fixed length, so the temporary fits wherever its target does and folder
// listings never show it as a file of their own.
std::string RandomTemporaryName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = std::string(kTemporaryPrefix) + std::string(kTemporaryRandomLetters, 'X');
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open(const std::string& targetPath, TargetRule rule) {
    Discard();
    failed_ = false;
    rule_ = std::move(rule);
    refusal_ = TargetRefusal::None;
    const std::optional<std::string> target =
        rule_.followLinks ? FollowLinks(targetPath) : std::optional<std::string>(targetPath);
    if (!target)
        return false;
    name_ = NameOf(*target);
    if (name_.empty() || name_ == "." || name_ == "..")
        return false;
    // The temporary goes in the target's own folder, so the rename stays on one file system.
    // Names are then taken relative to the folder, so a path of any length the target can have
    // also serves the temporary.
    folder_ = open(FolderOf(*target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return false;
    if (TargetIsReadOnly()) {
        CloseFolder();
        return false;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = RandomTemporaryName();
        // 0666 as for any new file: the umask (or the folder's default ACL) takes its share.
        fd = openat(folder_, temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        temporary_.clear();
        CloseFolder();
        return false;
    }
    // Held while this writer lives (the kernel drops it if the process dies), so that
    // RemoveStaleTemporaries never takes a temporary that is being written.
    (void)fs::TryLockExclusive(fd);
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (file_ == nullptr || failed_)
        return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size)
        failed_ = true;
    return !failed_;
}

bool AtomicFileWriter::Commit(Durability durability) {
    if (file_ == nullptr)
        return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    const int fd = fileno(file_);
    // What stands at the target's name is judged now, so that a link or a file put there while
    // the data was written is seen.
    ok = ok && TargetAccepted();
    // Asked again at the last moment: the target may have been made read-only meanwhile.
    ok = ok && !TargetIsReadOnly();
    struct stat existing {};
    if (ok && fstatat(folder_, name_.c_str(), &existing,
                      rule_.followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
        ok = fs::SetMode(fd, existing.st_mode & 07777).Ok();
    if (ok && durability == Durability::Sync)
        ok = fs::SyncFile(fd).Ok();
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok)
        ok = renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    temporary_.clear();
    if (durability == Durability::Sync) {
        // Make the rename itself durable.
        const int dirFd = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            (void)fs::SyncFile(dirFd);
            close(dirFd);
        }
    }
    CloseFolder();
    return true;
}

void AtomicFileWriter::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
    }
    CloseFolder();
}

bool AtomicFileWriter::TargetIsReadOnly() const {
    if (!rule_.followLinks) {
        // A link is judged by TargetAccepted, never by the file it leads to.
        struct stat info {};
        if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode))
            return false;
    }
    return IsReadOnlyAt(folder_, name_);
}

bool AtomicFileWriter::TargetAccepted() {
    if (rule_.followLinks && !rule_.mayReplace)
        return true;
    struct stat info {};
    if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT; // nothing there: the file is new
    if (!rule_.followLinks && S_ISLNK(info.st_mode)) {
        refusal_ = TargetRefusal::Link;
        return false;
    }
    if (!rule_.mayReplace || S_ISDIR(info.st_mode))
        return true;
    // Never blocks on a FIFO; never goes through a link planted since the look above.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (rule_.followLinks ? 0 : O_NOFOLLOW);
    const int fd = openat(folder_, name_.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP && !rule_.followLinks)
            refusal_ = TargetRefusal::Link;
        else if (error != ENOENT)
            refusal_ = TargetRefusal::NotReplaceable;
        return error == ENOENT;
    }
    struct stat opened {};
    bool accepted = fstat(fd, &opened) == 0;
    if (accepted && S_ISDIR(opened.st_mode)) {
        close(fd);
        return true;
    }
    accepted = accepted && rule_.mayReplace(fd);
    close(fd);
    if (!accepted)
        refusal_ = TargetRefusal::NotReplaceable;
    return accepted;
}

void AtomicFileWriter::CloseFolder() {
    if (folder_ >= 0) {
        close(folder_);
        folder_ = -1;
    }
}

void RemoveStaleTemporaries(const std::string& targetPath) {
    const std::optional<std::string> target = FollowLinks(targetPath);
    if (!target)
        return;
    DIR* folder = opendir(FolderOf(*target).c_str());
    if (folder == nullptr)
        return;
    const int folderFd = dirfd(folder);
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        struct stat info {};
        // A minute without a write: a writer that has just made its temporary and not yet
        // locked it is never taken for a dead one.
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || now - info.st_mtime < 60)
            continue;
        const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (fs::TryLockExclusive(fd) == fs::LockOutcome::Locked)
            unlinkat(folderFd, entry->d_name, 0);
        close(fd);
    }
    closedir(folder);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, Durability durability) {
    AtomicFileWriter writer;
    return writer.Open(path) && writer.Write(bytes) && writer.Commit(durability);
}

bool IsReadOnlyFile(const std::string& path) {
    return IsReadOnlyAt(AT_FDCWD, path);
}

} // namespace shared
