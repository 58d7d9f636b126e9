/*
 * Checks what a copy job takes from its source: the folders found by the walk and their order, the
 * names and image sizes accepted, and the files of each folder. CollectSourceFolders returns the
 * folders, reports to the host, adds failures to a list and, on request, fills a WalkedFiles.
 * ListFolderFiles then turns one of those folders into its files, using the walk's listing when it
 * is handed over. Folder tests work on real files in a temporary folder, with RecordingHost as the
 * host. The settle time and the count of listed folders outlive a test, so one is restored and the
 * other compared by difference.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/source_scan.h"
#include "recording_host.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopySettings;
using copier::JobKind;
using testsupport::MakeFolders;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Cuts root and the one "/" after it from each path. Every path must lie below root, and root must
// come without a trailing "/", or the first letter of each name is lost.
std::vector<std::string> Relative(const std::vector<std::string>& paths, const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& p : paths)
        out.push_back(p.substr(root.size() + 1));
    return out;
}

TEST(CollectSourceFoldersTest, ChildrenComeBeforeTheirParentAndTheSourceIsLeftOut) {
    TempFolder dir;
    MakeFolders(dir / "src/a/b");
    MakeFolders(dir / "src/a/c");
    MakeFolders(dir / "src/B2");
    MakeFolders(dir / "src/.hidden/x");
    WriteFile(dir / "src/file.jpg", "x");
    copiertest::RecordingHost host;
    copier::CopyFailureList failures;
    const auto folders =
        copier::CollectSourceFolders(dir / "src/", host, failures); // trailing "/" dropped
    EXPECT_TRUE(failures.Empty());
    // Siblings sort without regard to case: "a" comes before "B2", while a plain byte comparison
    // would put the capital first.
    EXPECT_EQ(Relative(folders, dir / "src"),
              (std::vector<std::string>{".hidden/x", ".hidden", "a/b", "a/c", "a", "B2"}));
    // The walk's start first, then each folder as it is added.
    std::vector<std::string> reports{"walk started"};
    for (const std::string& folder : folders)
        reports.push_back("folder " + folder);
    EXPECT_EQ(host.events, reports);
    EXPECT_EQ(host.events.back(), "folder " + (dir / "src/B2"));
    // The seven are .hidden, x, a, b, c, B2 and file.jpg, so the plain file counts as well as the
    // six folders.
    EXPECT_GE(host.pumps, 7); // once per entry met
}

TEST(CollectSourceFoldersTest, SourceWithoutSubFoldersOrMissingGivesNothing) {
    TempFolder dir;
    WriteFile(dir / "src/only.jpg", "x");
    copiertest::RecordingHost host;
    copier::CopyFailureList failures;
    EXPECT_TRUE(copier::CollectSourceFolders(dir / "src", host, failures).empty());
    EXPECT_TRUE(failures.Empty());
    // A source that cannot be opened is a failure to report, not an empty tree.
    EXPECT_TRUE(copier::CollectSourceFolders(dir / "missing", host, failures).empty());
    ASSERT_EQ(failures.Count(), 1);
    EXPECT_EQ(failures.Named()[0].path, dir / "missing");
    EXPECT_EQ(failures.Named()[0].step, copier::FailureStep::ReadFolder);
    // Only the source that could be opened began a walk.
    EXPECT_EQ(host.events, std::vector<std::string>{"walk started"});
}

TEST(CollectSourceFoldersTest, LinkLoopsEndTheirBranchAndNoFolderIsListedTwice) {
    TempFolder dir;
    MakeFolders(dir / "src/a/b");
    ASSERT_EQ(symlink("..", (dir / "src/a/b/up").c_str()), 0);     // back to a
    ASSERT_EQ(symlink("../..", (dir / "src/a/b/top").c_str()), 0); // back to the source
    ASSERT_EQ(symlink("a", (dir / "src/z-alias").c_str()), 0);     // a second way into a
    copiertest::RecordingHost host;
    copier::CopyFailureList failures;
    const auto folders = copier::CollectSourceFolders(dir / "src", host, failures);
    EXPECT_EQ(Relative(folders, dir / "src"), (std::vector<std::string>{"a/b", "a"}));
}

// listedByImageJob is the opposite of what IsExcludedName returns, hence the "!" in the checks.
struct NameCase {
    const char* name;
    bool listedByImageJob;
};

TEST(NameFilterTest, ImageJobWithTheBuiltInExclusions) {
    CopySettings s; // defaults: the built-in list, NoExtensionNoCopy set
    s.NoCollectionExtensions = {"cgi", "htm", "html", "shtml", "asp", "zip", "lzh", "avi",    "mdi",
                                "mpg", "wav", "mp3",  "exe",   "dll", "bmp", "wd3", "primary"};
    // The text after the last "." counts, and an entry excludes the extensions that begin with it,
    // case ignored: "htm" takes out HTM and htmx but not the shorter ht, and a.zip.jpg passes as
    // jpg. "a." has an empty extension, which differs from README having none.
    const NameCase cases[] = {
        {"index.html", false}, {"PAGE.HTM", false}, {"a.mp3", false},     {"a.htmx", false},
        {"a.jpg", true},       {"a.gif", true},     {"a.jpeg", true},     {"a.ht", true},
        {"README", false},     {"a.", true},        {"x.tar.zip", false}, {"a.zip.jpg", true},
        {"a.Primary2", false}, {"a.prim", true},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(!copier::IsExcludedName(c.name, s), c.listedByImageJob) << c.name;
    // README fell to this flag alone, not to an entry of the list.
    s.NoExtensionNoCopy = false;
    EXPECT_FALSE(copier::IsExcludedName("README", s));
}

TEST(NameFilterTest, WithMoreImageTypesOnlyAWholeBuiltInEntryExcludesTheirExtensions) {
    CopySettings s;
    s.NoCollectionExtensions = {"AVI", "pn", "HEIC", "we"};
    const NameCase off[] = {{"a.avif", false}, {"a.png", false}, {"a.heic", false},
                            {"a.webp", false}, {"a.avi", false}, {"a.avix", false}};
    for (const NameCase& c : off)
        EXPECT_EQ(!copier::IsExcludedName(c.name, s), c.listedByImageJob) << c.name;
    s.MoreImageTypes = true;
    // The built-in "avi" only begins .avif: it does not exclude it. The user's own "pn" and "we"
    // keep the prefix rule; "HEIC" spells one whole (case ignored). The prefix rule still holds
    // for every other extension.
    const NameCase on[] = {{"a.avif", true},  {"B.AVIF", true},  {"a.png", false},
                           {"a.heic", false}, {"a.webp", false}, {"a.avi", false},
                           {"a.avix", false}, {"a.pnm", false},  {"a.heif", true}};
    for (const NameCase& c : on)
        EXPECT_EQ(!copier::IsExcludedName(c.name, s), c.listedByImageJob) << c.name;
}

TEST(NameFilterTest, OtherFilesJobMatchesSearchEntriesByPrefix) {
    CopySettings s;
    s.SearchExtensions = {"zip"};
    EXPECT_TRUE(copier::IsSearchedName("a.zip", s));
    EXPECT_TRUE(copier::IsSearchedName("a.ZIP", s));
    // The entry must begin the extension: zipx matches "zip", z is too short, and the bare name
    // zip has no extension though it spells the entry.
    EXPECT_TRUE(copier::IsSearchedName("a.zipx", s));
    EXPECT_FALSE(copier::IsSearchedName("a", s));
    EXPECT_FALSE(copier::IsSearchedName("a.z", s));
    EXPECT_FALSE(copier::IsSearchedName("zip", s));
    s.SearchExtensions = {};
    EXPECT_FALSE(copier::IsSearchedName("a.zip", s));
    s.SearchExtensions = {""}; // an empty entry matches every name with a "."
    EXPECT_TRUE(copier::IsSearchedName("a.", s));
    EXPECT_TRUE(copier::IsSearchedName("b.anything", s));
    EXPECT_FALSE(copier::IsSearchedName("noext", s));
}

TEST(NameFilterTest, CaseIsIgnoredForAsciiLettersOnly) {
    CopySettings s;
    // The T in the first name still matches this t, as folding works byte by byte and leaves the
    // two bytes of the accented letter alone.
    s.SearchExtensions = {"\xC3\xA9t"}; // é in UTF-8: bytes compare as they are
    EXPECT_TRUE(copier::IsSearchedName("a.\xC3\xA9T", s));
    EXPECT_FALSE(copier::IsSearchedName("a.\xC3\x89t", s)); // É is not folded
}

TEST(ListFolderFilesTest, ListsPlainFilesThroughTheKindsFilterInListingOrder) {
    TempFolder dir;
    for (const char* name : {"b.jpg", "A.gif", "c.html", ".hidden.jpg", "README", "d.zip"})
        WriteFile(dir / std::string("f/") + name, "x");
    MakeFolders(dir / "f/sub.jpg");
    ASSERT_EQ(mkfifo((dir / "f/pipe.jpg").c_str(), 0600), 0);
    CopySettings s;
    s.NoCollectionExtensions = {"htm", "zip"};
    s.SearchExtensions = {"zip", "JPG"};
    copiertest::RecordingHost host;
    const bool noAbort = false;
    // sub.jpg and pipe.jpg have a wanted extension but are a folder and a FIFO, and .hidden.jpg is
    // left out under both kinds. The image job also drops c.html, d.zip and README; the other job
    // takes d.zip and, case ignored, b.jpg, but has no entry for gif.
    EXPECT_EQ(Relative(copier::ListFolderFiles(dir / "f", JobKind::ImageJob, s, host, noAbort),
                       dir / "f"),
              (std::vector<std::string>{"A.gif", "b.jpg"}));
    EXPECT_EQ(Relative(copier::ListFolderFiles(dir / "f", JobKind::OtherFilesJob, s, host, noAbort),
                       dir / "f"),
              (std::vector<std::string>{"b.jpg", "d.zip"}));
}

TEST(ListFolderFilesTest, AbortStopsListingAfterTheFileJustListed) {
    TempFolder dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteFile(dir / std::string("f/") + name, "x");
    CopySettings s;
    copiertest::RecordingHost host;
    bool abort = false;
    // The callback changes abort while the listing runs, so the lister has to read the variable
    // itself, not a copy made at the call. The first pump leaves it false, the second sets it:
    // b.jpg is still returned, c.jpg is not.
    host.onPump = [&] { abort = host.pumps >= 2; };
    const auto files = copier::ListFolderFiles(dir / "f", JobKind::ImageJob, s, host, abort);
    EXPECT_EQ(Relative(files, dir / "f"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// A settle time of 50 ms for one test, waited out for what the test made before it.
struct ShortSettle {
    // The first value is in nanoseconds, the second in microseconds: 80 ms of waiting outlasts the
    // 50 ms settle time. Create the object after the folders are made, and give it a name, as a
    // temporary would restore the normal time at once.
    ShortSettle() {
        shared::SetFolderSettleNsForTests(50'000'000);
        usleep(80'000);
    }
    // Runs even when an ASSERT leaves the test early, so later tests in the same process get the
    // normal settle time back.
    ~ShortSettle() { shared::SetFolderSettleNsForTests(shared::kFolderSettleNs); }
};

// The walk lists each folder once: the files of a folder left as the walk found it are taken from
// its listing, with the same names in the same order as a listing of their own, for either kind
// and with the hidden folders skipped or not.
TEST(WalkedFilesTest, EachFolderIsListedOnceWithTheSameFilesInTheSameOrder) {
    TempFolder dir;
    const std::string src = dir / "src";
    for (const char* name : {"b.jpg", "A.gif", "a.JPG", "c.html", ".hidden.jpg", "README",
                             "d.zip", "\xC3\xA9.jpg", "B.jpg", "_x.jpg", "10.jpg", "9.jpg"})
        WriteFile(src + "/f/" + name, "x");
    MakeFolders(src + "/f/sub.jpg");
    ASSERT_EQ(mkfifo((src + "/f/pipe.jpg").c_str(), 0600), 0);
    WriteFile(src + "/.hid/in.jpg", "x");
    WriteFile(src + "/.hid/deep/x.jpg", "x");
    WriteFile(src + "/own.jpg", "x");
    WriteFile(src + "/own.zip", "x");
    WriteFile(src + "/Z/z.jpg", "x");
    const ShortSettle settle; // every folder settled
    CopySettings s;
    s.NoCollectionExtensions = {"htm", "zip"};
    s.SearchExtensions = {"zip", "JPG"};
    copiertest::RecordingHost host;
    const bool noAbort = false;
    for (const bool skipHidden : {false, true})
        for (const JobKind kind : {JobKind::ImageJob, JobKind::OtherFilesJob}) {
            copier::CopyFailureList failures;
            copier::WalkedFiles walked;
            const uint64_t before = shared::FoldersListed();
            const auto folders =
                copier::CollectSourceFolders(src, host, failures, {}, skipHidden, &walked);
            // With the hidden folders the walk finds .hid/deep, .hid, f/sub.jpg, f and Z, which
            // makes 6 listings with the source; without them it makes 4.
            EXPECT_EQ(shared::FoldersListed() - before, folders.size() + 1); // and the source
            // The image job counts own.jpg, the other job own.zip too. The source's files come
            // from walked.Source(), so this must not raise the listing total checked further down.
            EXPECT_EQ(copier::CountSourceOwnFiles(src, kind, s, host, walked.Source()),
                      kind == JobKind::ImageJob ? 1 : 2);
            std::vector<std::string> kept;
            std::vector<std::string> keptLeftOut;
            // walked.Folder(i) belongs to folders[i]; reordering folders between the walk and this
            // loop would hand a folder another one's listing.
            for (std::size_t i = 0; i < folders.size(); ++i)
                for (const std::string& file :
                     copier::ListFolderFiles(folders[i], kind, s, host, noAbort, nullptr, {},
                                             nullptr, &keptLeftOut, walked.Folder(i)))
                    kept.push_back(file);
            EXPECT_EQ(shared::FoldersListed() - before, folders.size() + 1) << "listed again";
            // The same calls without the walk's listing read each folder anew and give the
            // reference for both the files and the names left out.
            std::vector<std::string> listed;
            std::vector<std::string> listedLeftOut;
            for (const std::string& folder : folders)
                for (const std::string& file : copier::ListFolderFiles(
                         folder, kind, s, host, noAbort, nullptr, {}, nullptr, &listedLeftOut))
                    listed.push_back(file);
            EXPECT_EQ(kept, listed);
            EXPECT_EQ(keptLeftOut, listedLeftOut);
            // 10.jpg comes before 9.jpg because names compare character by character, not as
            // numbers. "_" sorts before the letters, the capital comes first where names differ in
            // case alone (B.jpg, b.jpg), and the non-ASCII name comes last.
            std::vector<std::string> expected;
            if (!skipHidden)
                expected = {".hid/deep/x.jpg", ".hid/in.jpg"};
            if (kind == JobKind::ImageJob)
                for (const char* name : {"10.jpg", "9.jpg", "_x.jpg", "A.gif", "a.JPG", "B.jpg",
                                         "b.jpg", "\xC3\xA9.jpg"}) // README: no extension
                    expected.push_back(std::string("f/") + name);
            else
                for (const char* name : {"10.jpg", "9.jpg", "_x.jpg", "a.JPG", "B.jpg", "b.jpg",
                                         "d.zip", "\xC3\xA9.jpg"})
                    expected.push_back(std::string("f/") + name);
            expected.push_back("Z/z.jpg");
            EXPECT_EQ(Relative(kept, src), expected) << "skipHidden " << skipHidden;
        }
}

// A folder changed after the walk is listed again when its turn comes: a file added meanwhile is
// taken and a file replaced by a link out is not followed. One that holds links is never taken
// from the walk's listing, as where a link leads can change while the folder stays as it is.
TEST(WalkedFilesTest, AFolderChangedSinceTheWalkOrHoldingLinksIsListedAgain) {
    TempFolder dir;
    const std::string src = dir / "src";
    WriteFile(src + "/added/a.jpg", "x");
    WriteFile(src + "/linked/a.jpg", "x");
    WriteFile(src + "/links/a.jpg", "x");
    WriteFile(src + "/elsewhere/pic.jpg", "x");
    WriteFile(dir / "outside.jpg", "x");
    ASSERT_EQ(symlink("../elsewhere/pic.jpg", (src + "/links/b.jpg").c_str()), 0);
    WriteFile(src + "/same/a.jpg", "x");
    const ShortSettle settle;
    copiertest::RecordingHost host;
    copier::CopyFailureList failures;
    copier::WalkedFiles walked;
    const copier::SourceBounds bounds(src, false);
    const auto folders = copier::CollectSourceFolders(src, host, failures, bounds, false, &walked);
    ASSERT_EQ(Relative(folders, src),
              (std::vector<std::string>{"added", "elsewhere", "linked", "links", "same"}));
    WriteFile(src + "/added/b.jpg", "x");
    // links/b.jpg now leads out, though "links" itself has not changed.
    ASSERT_EQ(unlink((src + "/elsewhere/pic.jpg").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside.jpg").c_str(), (src + "/elsewhere/pic.jpg").c_str()), 0);
    // The link is made under another name and renamed over a.jpg, so "linked" ends with the same
    // single name it had at the walk; comparing names alone would miss the change.
    ASSERT_EQ(symlink((dir / "outside.jpg").c_str(), (src + "/linked/tmp").c_str()), 0);
    ASSERT_EQ(rename((src + "/linked/tmp").c_str(), (src + "/linked/a.jpg").c_str()), 0);
    CopySettings s;
    const bool noAbort = false;
    std::vector<std::vector<std::string>> files;
    std::vector<uint64_t> listings;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const uint64_t before = shared::FoldersListed();
        files.push_back(Relative(copier::ListFolderFiles(folders[i], JobKind::ImageJob, s, host,
                                                         noAbort, nullptr, bounds, &failures,
                                                         nullptr, walked.Folder(i)),
                                 src));
        listings.push_back(shared::FoldersListed() - before);
    }
    // "elsewhere" and "linked" come out empty because their one file is now a link out; "links"
    // keeps a.jpg and loses b.jpg, which leads out through elsewhere/pic.jpg.
    EXPECT_EQ(files, (std::vector<std::vector<std::string>>{
                         {"added/a.jpg", "added/b.jpg"}, {}, {}, {"links/a.jpg"}, {"same/a.jpg"}}));
    EXPECT_EQ(listings, (std::vector<uint64_t>{1, 1, 1, 1, 0}));
    std::vector<std::string> linksOut;
    for (const copier::CopyFailure& failure : failures.Named())
        linksOut.push_back(failure.path.substr(src.size() + 1));
    // Each failure names the link inside the source, not the file it leads to. The walk itself
    // added none, as links/b.jpg still led inside then.
    EXPECT_EQ(linksOut, (std::vector<std::string>{"elsewhere/pic.jpg", "linked/a.jpg",
                                                  "links/b.jpg"}));
    EXPECT_EQ(failures.LinksOutCount(), 3);
}

TEST(SizeRuleTest, TheTwoRulesSplitImagesAtTheirEdges) {
    CopySettings s;
    s.CopyImageSize = 200;
    struct Case {
        int w, h;
        bool atLeast;
    };
    // Both sides must reach 200, itself included: 500x199 fails on its short side.
    const Case cases[] = {{200, 200, true},  {199, 500, false},  {500, 199, false},
                          {199, 199, false}, {65535, 200, true}, {0, 0, false}};
    for (const Case& c : cases) {
        s.SmallImageCopy = false;
        EXPECT_EQ(copier::MeetsSizeRule(c.w, c.h, s), c.atLeast) << c.w << "x" << c.h;
        // With SmallImageCopy set the answer is the exact opposite, so each of these sizes meets
        // one of the two rules and never both.
        s.SmallImageCopy = true;
        EXPECT_EQ(copier::MeetsSizeRule(c.w, c.h, s), !c.atLeast) << c.w << "x" << c.h;
    }
    s.CopyImageSize = -1; // signed comparisons
    s.SmallImageCopy = false;
    EXPECT_TRUE(copier::MeetsSizeRule(0, 0, s));
}

TEST(SizeRuleTest, ErrorSizeStartsAtTheLimit) {
    CopySettings s;
    s.ErrorSizeX = 2500;
    s.ErrorSizeY = 1000;
    // Each side must be at least 0 and below its own limit: 2499 and 999 are the last to pass, and
    // one side at its limit is enough to refuse.
    EXPECT_TRUE(copier::WithinErrorSize(2499, 999, s));
    EXPECT_FALSE(copier::WithinErrorSize(2500, 10, s));
    EXPECT_FALSE(copier::WithinErrorSize(10, 1000, s));
    EXPECT_FALSE(copier::WithinErrorSize(-1, 10, s));
    EXPECT_TRUE(copier::WithinErrorSize(0, 0, s));
    // No width is both at least 0 and below 0, so a limit of 0 refuses even an empty size.
    s.ErrorSizeX = 0;
    EXPECT_FALSE(copier::WithinErrorSize(0, 0, s));
}

} // namespace
