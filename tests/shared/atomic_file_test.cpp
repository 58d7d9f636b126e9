// Atomic replacement: the target holds the old or the new contents, never a mix, and nothing
// stray is left beside it.
#include "shared/atomic_file.h"
#include "shared/folder_listing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace shared;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {
std::size_t EntryCount(const std::string& folder) {
    return ListFolder(folder, FolderListing::FilesAndFolders)->size();
}
} // namespace

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions) {
    TempFolder tmp;
    const std::string path = tmp / "page.html";
    ASSERT_TRUE(ReplaceFileAtomically(path, "first", Durability::Sync));
    EXPECT_EQ(ReadFile(path), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(tmp.Path()), 1u); // no temporary left
}

TEST(AtomicFile, DiscardLeavesTheOldFile) {
    TempFolder tmp;
    const std::string path = tmp / "list.FLS";
    WriteFile(path, "old");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Write("new and half"));
        // destroyed without Commit: as if the program had stopped half way
    }
    EXPECT_EQ(ReadFile(path), "old");
    // Hidden temporaries are not ordinary entries, so count them directly.
    EXPECT_EQ(EntryCount(tmp.Path()), 1u);
    EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 1").c_str()), 0);
}

TEST(AtomicFile, FailsWithoutTouchingAnythingWhenTheFolderCannotTakeIt) {
    TempFolder tmp;
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "missing/file", "x"));
    // A file standing where the folder should be: no temporary can be made beside the target.
    WriteFile(tmp / "plain", "old");
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "plain/file", "new"));
    EXPECT_EQ(ReadFile(tmp / "plain"), "old");
    // A folder standing where the target should be: the rename fails and the temporary goes.
    testsupport::MakeFolders(tmp / "dir/inner");
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "dir", "new"));
    EXPECT_TRUE(testsupport::Exists(tmp / "dir/inner"));
    EXPECT_EQ(EntryCount(tmp.Path()), 2u);
    EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 2").c_str()), 0);
}

namespace {
std::string LinkText(const std::string& link) {
    char buffer[4096];
    const ssize_t got = readlink(link.c_str(), buffer, sizeof buffer);
    return got < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(got));
}

bool IsSymbolicLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

TEST(AtomicFile, WritesEveryNameTheFileSystemTakes) {
    // Up to 255 bytes; the temporary must not make the name any longer.
    const std::string wave = "\xE3\x80\x9C"; // a 3-byte character, common in Japanese names
    struct Case {
        const char* what;
        std::string name;
    };
    std::string japanese;
    for (int i = 0; i < 85; ++i)
        japanese += wave;
    const std::vector<Case> cases = {
        {"243 bytes", std::string(239, 'a') + ".jpg"},
        {"244 bytes", std::string(240, 'b') + ".jpg"},
        {"250 bytes", std::string(246, 'c') + ".FLS"},
        {"255 bytes", std::string(251, 'd') + ".gif"},
        {"255 bytes of 3-byte characters", japanese},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        const std::string path = tmp / c.name;
        EXPECT_TRUE(ReplaceFileAtomically(path, "first", Durability::Sync));
        EXPECT_TRUE(ReplaceFileAtomically(path, "second"));
        EXPECT_EQ(ReadFile(path), "second");
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Write("third"));
        EXPECT_TRUE(writer.Commit(Durability::Sync));
        EXPECT_EQ(ReadFile(path), "third");
        ASSERT_EQ(unlink(path.c_str()), 0);
        EXPECT_EQ(std::system(("test -z \"$(ls -A " + tmp.Path() + ")\"").c_str()), 0)
            << "a temporary was left behind";
    }
}

TEST(AtomicFile, WritesWhereASymbolicLinkPointsAndKeepsTheLink) {
    TempFolder tmp;
    testsupport::MakeFolders(tmp / "real");
    testsupport::MakeFolders(tmp / "links");
    WriteFile(tmp / "real/list.FLS", "old");
    ASSERT_EQ(chmod((tmp / "real/list.FLS").c_str(), 0640), 0);
    // A relative link in another folder, a chain of two, and an absolute one.
    ASSERT_EQ(symlink("../real/list.FLS", (tmp / "links/relative.FLS").c_str()), 0);
    ASSERT_EQ(symlink("relative.FLS", (tmp / "links/chain.FLS").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "real/list.FLS").c_str(), (tmp / "links/absolute.FLS").c_str()), 0);
    for (const char* link : {"links/relative.FLS", "links/chain.FLS", "links/absolute.FLS"}) {
        SCOPED_TRACE(link);
        const std::string before = LinkText(tmp / link);
        ASSERT_TRUE(ReplaceFileAtomically(tmp / link, link, Durability::Sync));
        EXPECT_TRUE(IsSymbolicLink(tmp / link));
        EXPECT_EQ(LinkText(tmp / link), before);
        EXPECT_EQ(ReadFile(tmp / "real/list.FLS"), link);
        EXPECT_EQ(ModeOf(tmp / "real/list.FLS"), 0640u);
    }
    EXPECT_EQ(std::system(("test $(ls -A " + (tmp / "links") + " | wc -l) -eq 3").c_str()), 0);
    EXPECT_EQ(std::system(("test $(ls -A " + (tmp / "real") + " | wc -l) -eq 1").c_str()), 0);

    // A link to a file not there yet creates that file, as opening the link would.
    ASSERT_EQ(symlink("../real/new.FLS", (tmp / "links/dangling.FLS").c_str()), 0);
    ASSERT_TRUE(ReplaceFileAtomically(tmp / "links/dangling.FLS", "new"));
    EXPECT_TRUE(IsSymbolicLink(tmp / "links/dangling.FLS"));
    EXPECT_EQ(ReadFile(tmp / "real/new.FLS"), "new");

    // Links that never end: nothing is written and the links stay.
    ASSERT_EQ(symlink("loop-b", (tmp / "links/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (tmp / "links/loop-b").c_str()), 0);
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "links/loop-a", "x"));
    EXPECT_EQ(LinkText(tmp / "links/loop-a"), "loop-b");
    EXPECT_EQ(std::system(("test $(ls -A " + (tmp / "links") + " | wc -l) -eq 6").c_str()), 0);
}

TEST(AtomicFile, NeverReplacesAFileWithoutAWriteBit) {
    // Without any write bit a file is read-only even for root, who could otherwise replace it.
    TempFolder tmp;
    for (const mode_t mode : {0444u, 0400u, 0555u, 0000u}) {
        SCOPED_TRACE(mode);
        const std::string path = tmp / "index.html";
        WriteFile(path, "old page");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(IsReadOnlyFile(path));
        EXPECT_FALSE(ReplaceFileAtomically(path, "new page"));
        AtomicFileWriter writer;
        EXPECT_FALSE(writer.Open(path));
        EXPECT_EQ(ModeOf(path), mode);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        EXPECT_EQ(ReadFile(path), "old page");
        EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 1").c_str()), 0);
    }
    // Through a link the file it points to decides.
    ASSERT_EQ(chmod((tmp / "index.html").c_str(), 0444), 0);
    ASSERT_EQ(symlink("index.html", (tmp / "link.html").c_str()), 0);
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "link.html", "new page"));
    EXPECT_TRUE(IsSymbolicLink(tmp / "link.html"));

    // Made read-only while the new contents were being written: the old file stays.
    WriteFile(tmp / "s.jpg", "old image");
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(tmp / "s.jpg"));
    ASSERT_TRUE(writer.Write("new image"));
    ASSERT_EQ(chmod((tmp / "s.jpg").c_str(), 0444), 0);
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(ReadFile(tmp / "s.jpg"), "old image");
    EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 3").c_str()), 0);
    EXPECT_FALSE(IsReadOnlyFile(tmp / "missing"));
}

TEST(AtomicFile, NeverReplacesAFileTheUserMayNotWrite) {
    // In a folder anyone may write, an ordinary user could rename over a file he may not write.
    // Runs as an ordinary user (root drops to nobody in a child process).
    TempFolder tmp;
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0777), 0);
    const bool root = geteuid() == 0;
    if (root) {
        WriteFile(tmp / "roots.html", "root's page");
        ASSERT_EQ(chmod((tmp / "roots.html").c_str(), 0644), 0);
    }
    const auto run = [&] {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // The owner's write bit is off, the others' are on: the owner may not write it.
        WriteFile(tmp / "own.html", "own page");
        if (chmod((tmp / "own.html").c_str(), 0466) != 0)
            _exit(4);
        bool ok = IsReadOnlyFile(tmp / "own.html") &&
                  !ReplaceFileAtomically(tmp / "own.html", "new") &&
                  ReadFile(tmp / "own.html") == "own page";
        if (root)
            ok = ok && IsReadOnlyFile(tmp / "roots.html") &&
                 !ReplaceFileAtomically(tmp / "roots.html", "new") &&
                 ReadFile(tmp / "roots.html") == "root's page";
        // A file the user may write is replaced as ever.
        WriteFile(tmp / "open.html", "old");
        ok = ok && !IsReadOnlyFile(tmp / "open.html") &&
             ReplaceFileAtomically(tmp / "open.html", "new") &&
             ReadFile(tmp / "open.html") == "new";
        // No temporaries left beside them.
        const std::string files = std::to_string(root ? 3 : 2);
        ok = ok &&
             std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq " + files).c_str()) == 0;
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

namespace {

bool Present(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Temporaries of killed writers go at the next save beside them; a live writer's temporary, a
// fresh one and names of other patterns stay.
TEST(AtomicFile, StaleTemporariesOfDeadWritersAreRemoved) {
    TempFolder dir;
    WriteFile(dir / "list.FLS", "old");
    const struct timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    const auto age = [&](const std::string& path) {
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);
    };
    for (const char* name : {".tmp-Ab3xY9", ".tmp-ABCDEF", ".tmp-ABCDEFG", ".tmp-AB_DEF",
                             "tmp-ABCDEF", ".tmp-fresh1", ".tmp-inUse1"}) {
        WriteFile(dir / name, std::string(1000, 'x'));
        if (std::string(name) != ".tmp-fresh1")
            age(dir / name);
    }
    ASSERT_EQ(symlink("list.FLS", (dir / ".tmp-link01").c_str()), 0);
    age(dir / ".tmp-link01");

    // A live writer: its temporary, aged on purpose, is locked by it.
    AtomicFileWriter live;
    ASSERT_TRUE(live.Open(dir / "page.html"));
    std::string liveName;
    {
        DIR* folder = opendir(dir.Path().c_str());
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.rfind(".tmp-", 0) == 0 && name != ".tmp-Ab3xY9" && name != ".tmp-ABCDEF" &&
                name != ".tmp-ABCDEFG" && name != ".tmp-AB_DEF" && name != ".tmp-fresh1" &&
                name != ".tmp-inUse1" && name != ".tmp-link01")
                liveName = name;
        }
        closedir(folder);
    }
    ASSERT_FALSE(liveName.empty());
    age(dir / liveName);

    ASSERT_TRUE(ReplaceFileAtomically(dir / "list.FLS", "new"));
    RemoveStaleTemporaries(dir / "list.FLS");
    EXPECT_FALSE(Present(dir / ".tmp-Ab3xY9"));
    EXPECT_FALSE(Present(dir / ".tmp-ABCDEF"));
    EXPECT_FALSE(Present(dir / ".tmp-inUse1")); // no writer holds it any more
    EXPECT_TRUE(Present(dir / ".tmp-ABCDEFG")); // not the writer's pattern
    EXPECT_TRUE(Present(dir / ".tmp-AB_DEF"));
    EXPECT_TRUE(Present(dir / "tmp-ABCDEF"));
    EXPECT_TRUE(Present(dir / ".tmp-fresh1")); // may be a writer that has not locked it yet
    EXPECT_TRUE(Present(dir / ".tmp-link01")); // no regular file
    EXPECT_TRUE(Present(dir / liveName));      // a live writer's
    EXPECT_TRUE(live.Write("page") && live.Commit());
    EXPECT_EQ(ReadFile(dir / "page.html"), "page");
    EXPECT_EQ(ReadFile(dir / "list.FLS"), "new");
}

} // namespace

namespace {
// Writes `text` to `path` under `rule`; the refusal the commit gave, or None when it wrote.
struct RuledWrite {
    bool written = false;
    TargetRefusal refusal = TargetRefusal::None;
};
RuledWrite WriteUnder(const std::string& path, const std::string& text, TargetRule rule,
                      const std::function<void()>& meanwhile = {}) {
    AtomicFileWriter writer;
    RuledWrite result;
    if (!writer.Open(path, std::move(rule)) || !writer.Write(text))
        return result;
    if (meanwhile)
        meanwhile(); // between the open and the commit, as a job's other work would be
    result.written = writer.Commit();
    result.refusal = writer.Refusal();
    return result;
}

// Every name in the folder, dangling links included.
std::size_t RawEntryCount(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Accepts a file whose first bytes are "mine".
bool StartsWithMine(int fd) {
    char head[4];
    return read(fd, head, sizeof head) == 4 && std::string(head, 4) == "mine";
}
} // namespace

TEST(AtomicFile, UnderANoFollowRuleALinkIsLeftAndNothingIsWrittenThroughIt) {
    TempFolder tmp;
    testsupport::MakeFolders(tmp / "out");
    WriteFile(tmp / "victim.txt", "the user's file");
    const TargetRule noFollow{false, nullptr};
    struct Case {
        const char* what;
        std::string linkText; // what the link at out/page.html holds
        bool plantedMeanwhile;
    };
    const Case cases[] = {
        {"link to a file", "../victim.txt", false},
        {"dangling link", "../nowhere.txt", false},
        {"link to a folder", "..", false},
        {"link loop", "page.html", false},
        {"link to a file planted after the open", "../victim.txt", true},
        {"dangling link planted after the open", "../nowhere.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = tmp / "out/page.html";
        unlink(page.c_str());
        const auto plant = [&] { ASSERT_EQ(symlink(c.linkText.c_str(), page.c_str()), 0); };
        if (!c.plantedMeanwhile)
            plant();
        const RuledWrite write = WriteUnder(page, "new page", noFollow,
                                            c.plantedMeanwhile ? plant : std::function<void()>{});
        EXPECT_FALSE(write.written);
        EXPECT_EQ(write.refusal, TargetRefusal::Link);
        EXPECT_TRUE(IsSymbolicLink(page));
        EXPECT_EQ(LinkText(page), c.linkText);
        EXPECT_EQ(ReadFile(tmp / "victim.txt"), "the user's file");
        EXPECT_FALSE(PathExists(tmp / "nowhere.txt"));
        EXPECT_EQ(RawEntryCount(tmp / "out"), 1u); // the link alone: no temporary left
    }
    // With no link there the same rule writes as ever, and a follow rule still follows.
    unlink((tmp / "out/page.html").c_str());
    EXPECT_TRUE(WriteUnder(tmp / "out/page.html", "new page", noFollow).written);
    EXPECT_EQ(ReadFile(tmp / "out/page.html"), "new page");
    ASSERT_EQ(symlink("../victim.txt", (tmp / "out/list.FLS").c_str()), 0);
    EXPECT_TRUE(WriteUnder(tmp / "out/list.FLS", "list", TargetRule{}).written);
    EXPECT_EQ(ReadFile(tmp / "victim.txt"), "list");
}

TEST(AtomicFile, AnExistingFileIsReplacedOnlyWhenTheRuleAcceptsItAtTheCommit) {
    TempFolder tmp;
    const std::string target = tmp / "a.jpg";
    const TargetRule rule{false, StartsWithMine};
    // Nothing there: written.
    EXPECT_TRUE(WriteUnder(target, "mine 1", rule).written);
    // Ours: replaced.
    const RuledWrite again = WriteUnder(target, "mine 2", rule);
    EXPECT_TRUE(again.written);
    EXPECT_EQ(again.refusal, TargetRefusal::None);
    EXPECT_EQ(ReadFile(target), "mine 2");
    // Someone else's, there before the open or put there after it: left, byte for byte.
    for (bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "put there after the open" : "there before");
        WriteFile(target, meanwhile ? "mine 3" : "the user's photograph");
        const RuledWrite write = WriteUnder(target, "mine 4", rule, [&] {
            if (meanwhile)
                WriteFile(target, "the user's photograph");
        });
        EXPECT_FALSE(write.written);
        EXPECT_EQ(write.refusal, TargetRefusal::NotReplaceable);
        EXPECT_EQ(ReadFile(target), "the user's photograph");
        EXPECT_EQ(EntryCount(tmp.Path()), 1u);
    }
    // A FIFO in the way is judged without blocking, and left.
    unlink(target.c_str());
    ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    EXPECT_EQ(WriteUnder(target, "mine 5", rule).refusal, TargetRefusal::NotReplaceable);
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A folder in the way is not the rule's to judge: the write fails as it always did.
    unlink(target.c_str());
    testsupport::MakeFolders(target);
    const RuledWrite onFolder = WriteUnder(target, "mine 6", rule);
    EXPECT_FALSE(onFolder.written);
    EXPECT_EQ(onFolder.refusal, TargetRefusal::None);
}
