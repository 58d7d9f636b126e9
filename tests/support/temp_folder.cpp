/*
 * Gives a test its own folder under the system's temporary path, with helpers for the files in it.
 * TempFolder creates the folder when constructed and deletes the tree when destroyed, so paths
 * built with its operator/ are good only during its lifetime. The helpers report failure by
 * throwing, while the destructor ignores errors and goes on.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "imgtools-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests make folders read-only to provoke failures; give the permissions back first.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are left out because setting permissions would follow them to a folder outside the
        // tree. The change comes before the iterator steps into the folder, which it could not
        // read otherwise.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

void MakeFolders(const std::string& path) {
    fs::create_directories(path);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const fs::path p(path);
    // A bare file name has no parent folder to make.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // An empty file gives "": inserting nothing sets only the buffer's fail bit, which str() does
    // not look at.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void SetModifiedTime(const std::string& path, int64_t unixSeconds) {
    utimbuf times{};
    times.actime = static_cast<time_t>(unixSeconds);
    times.modtime = static_cast<time_t>(unixSeconds);
    if (utime(path.c_str(), &times) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

// lstat does not follow links, so a link whose target is gone still exists here.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Also returns "" when the build does not define IMAGE_CORPUS_DIR.
std::string CorpusFolder() {
#ifdef IMAGE_CORPUS_DIR
    std::error_code ignored;
    if (fs::is_directory(IMAGE_CORPUS_DIR, ignored))
        return IMAGE_CORPUS_DIR;
#endif
    return {};
}

} // namespace testsupport
