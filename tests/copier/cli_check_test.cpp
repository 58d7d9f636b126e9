// mirvane-cli check: the verdict of every file of a tree whose verdicts are known, in text and
// in tab-separated form, the exit statuses, and nothing changed on disk (the tree, the INI, the
// list, and no journal, lock or hint file left behind), compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "test_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using copiertest::JpegBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// PROJECT_BINARY_DIR is a string literal supplied by the build, so it is wrapped in std::string
// before the + can join the rest.
const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";

// Only the program path is quoted here. The arguments go to the shell as they are, so callers pass
// each path through Quote and leave the options bare.
testsupport::ProgramRun Cli(const std::string& args) {
    return testsupport::RunShell(testsupport::ShellQuoted(kCli) + " " + args);
}

std::string Quote(const std::string& s) {
    return testsupport::ShellQuoted(s);
}

// Maps each path under root to its bytes. Folders get a marker in place of content, so an empty
// folder that appears or vanishes also makes two snapshots differ. Times and permissions are not
// compared.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string())
                                                               : std::string("<folder>");
    return files;
}

// A source tree with one file for each verdict, plus a list that already knows one of them. The
// list comes from a real copy run, so check reads what copy itself saves.
struct CheckFixture {
    TempFolder dir;
    // These paths are built from dir, so dir has to stay declared before them: members are
    // initialized in declaration order.
    std::string ini, src, list;
    CheckFixture() : ini(dir / "m.INI"), src(dir / "src"), list(dir / "l.FLS") {
        // The list holds one.jpg: made by a copy run over a tree of that file alone.
        WriteFile(dir / "old/x/one.jpg", JpegBytes(300, 300, "1"));
        testsupport::MakeFolders(dir / "dst");
        WriteFile(ini, "[Parameters]\r\nSourceHints=1\r\n");
        const auto made = Cli("copy --ini " + Quote(ini) + " --save " + Quote(list) + " " +
                              Quote(dir / "old") + " " + Quote(dir / "dst"));
        EXPECT_EQ(made.status, 0) << made.err;
        // Only the INI and the list are kept from the copy run. The one.jpg written below has the
        // same bytes under another path, so it can be known only by its content.
        fs::remove_all(dir / "old");
        fs::remove_all(dir / "dst");

        WriteFile(src + "/a/one.jpg", JpegBytes(300, 300, "1"));    // known: in the list
        WriteFile(src + "/a/two.jpg", JpegBytes(300, 200, "2"));    // new
        WriteFile(src + "/a/small.jpg", JpegBytes(20, 20, "3"));    // size rule
        WriteFile(src + "/a/wide.jpg", JpegBytes(4000, 300, "4"));  // error size
        WriteFile(src + "/a/text.jpg", "not a picture");            // not an image
        WriteFile(src + "/a/page.htm", "<p>");                      // excluded extension
        WriteFile(src + "/b/two again.jpg", JpegBytes(300, 200, "2")); // same as a/two.jpg
        WriteFile(src + "/b/tab\tand\nline.jpg", JpegBytes(250, 250, "5")); // new
    }
    std::string Common() const {
        return "--ini " + Quote(ini) + " --load " + Quote(list) + " " + Quote(src);
    }
};

TEST(MirvaneCliCheck, TellsEachFilesVerdictAndChangesNothing) {
    CheckFixture f;
    // Taken after the fixture's own copy run, so whatever that run left on disk is in both
    // snapshots and only what check does can show.
    const auto before = Snapshot(f.dir.Path());
    const auto tsv = Cli("check --format tsv " + f.Common());
    EXPECT_EQ(tsv.status, 1) << tsv.err; // something is new
    const std::string two = JpegBytes(300, 200, "2");
    // The CRC-32 column is checked apart; here each line without it.
    std::string withoutCrc;
    std::size_t start = 0;
    while (start < tsv.out.size()) {
        const std::size_t end = tsv.out.find('\n', start);
        std::string line = tsv.out.substr(start, end - start);
        // Three finds stop at the third tab, the one before the CRC column, and next is the
        // fourth. Erasing what lies between keeps both tabs, which is why the expected rows have
        // an empty fourth column.
        std::size_t tab = 0;
        for (int i = 0; i < 3 && tab != std::string::npos; ++i)
            tab = line.find('\t', tab + 1);
        const std::size_t next = line.find('\t', tab + 1);
        if (tab != std::string::npos && next != std::string::npos) {
            const std::string crc = line.substr(tab + 1, next - tab - 1);
            // Left-out rows may have no CRC, and "crc" is the heading. Only the length of a value
            // is tested, not its digits.
            EXPECT_TRUE(crc.empty() || crc.size() == 8 || crc == "crc") << line;
            line.erase(tab + 1, next - tab - 1);
        }
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        // Rows lose the temporary folder and its slash; the heading has no such prefix and stays
        // whole.
        withoutCrc += line.substr(line.rfind(f.src, 0) == 0 ? f.src.size() + 1 : 0) + "\n";
        start = end + 1;
    }
    // The row order is checked too: page.htm comes ahead of one.jpg, out of alphabetical order.
    // The tab and newline in a name are expected as \x09 and \x0A, so one file stays one row with
    // its columns intact. "two again.jpg" is not in the list, but is known because a/two.jpg came
    // earlier in the same run.
    EXPECT_EQ(withoutCrc,
              "path\tverdict\treason\t\tsize\twidth\theight\n"
              "a/page.htm\tleft-out\texcluded-extension\t\t\t\t\n"
              "a/one.jpg\tknown\tin-copy-list\t\t" +
                  std::to_string(JpegBytes(300, 300, "1").size()) +
                  "\t300\t300\n"
                  "a/small.jpg\tleft-out\tsize-rule\t\t\t20\t20\n"
                  "a/text.jpg\tleft-out\tnot-image\t\t\t\t\n"
                  "a/two.jpg\tnew\t\t\t" +
                  std::to_string(two.size()) +
                  "\t300\t200\n"
                  "a/wide.jpg\tleft-out\terror-size\t\t\t4000\t300\n"
                  "b/tab\\x09and\\x0Aline.jpg\tnew\t\t\t" +
                  std::to_string(JpegBytes(250, 250, "5").size()) +
                  "\t250\t250\n"
                  "b/two again.jpg\tknown\tsame-as-earlier-file\t\t" +
                  std::to_string(two.size()) + "\t300\t200\n");
    // Of the eight files page.htm is not scanned, leaving 7 = 2 new + 2 known + 1 not an image + 1
    // out of size + 1 error size. In this format the counters go to the error stream, so the
    // output holds rows only.
    EXPECT_EQ(tsv.err, "NewCount=2\nKnownCount=2\nScanCount=7\nNotCopiedCount=1\n"
                       "OutOfSizeCount=1\nErrorSizeCount=1\nExcludedCount=1\nReadErrorCount=0\n"
                       "Failures=0\n");

    const auto text = Cli("check " + f.Common());
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("New: " + f.src + "/a/two.jpg (CRC "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Left out: " + f.src + "/a/small.jpg (size rule; 20x20)\n"),
              std::string::npos);
    // In text form the counters are in the output, after being kept apart from it above.
    EXPECT_NE(text.out.find("NewCount=2\n"), std::string::npos);

    // Byte for byte as before: no copy, no INI key, no list save, no journal, lock or hint file.
    EXPECT_EQ(Snapshot(f.dir.Path()), before);
}

TEST(MirvaneCliCheck, NothingNewAfterTheCopyAndTheErrorStatuses) {
    CheckFixture f;
    // The fixture removed its dst, so the copy gets a new, empty one.
    testsupport::MakeFolders(f.dir / "dst");
    // Loading and saving the same list adds the new files to the entry it already had.
    const auto copied = Cli("copy --ini " + Quote(f.ini) + " --load " + Quote(f.list) +
                            " --save " + Quote(f.list) + " " + Quote(f.src) + " " +
                            Quote(f.dir / "dst"));
    ASSERT_EQ(copied.status, 0) << copied.err;
    const auto none = Cli("check " + f.Common());
    EXPECT_EQ(none.status, 0) << none.out << none.err;
    // The four are one.jpg, two.jpg, its double and the oddly named file. Files that are left out
    // do not keep the status from being 0.
    EXPECT_NE(none.out.find("NewCount=0\nKnownCount=4\n"), std::string::npos) << none.out;

    struct Case {
        const char* name;
        std::string args;
    };
    // Each command line must end with status 2, apart from the 0 and 1 that tell whether anything
    // is new. The name only labels a failed case.
    const Case cases[] = {
        {"no source", "check --ini " + Quote(f.ini)},
        {"two folders", "check --ini " + Quote(f.ini) + " " + Quote(f.src) + " " + Quote(f.src)},
        {"no such list", "check --ini " + Quote(f.ini) + " --load " + Quote(f.dir / "none.FLS") +
                             " " + Quote(f.src)},
        {"a save", "check --save " + Quote(f.dir / "x.FLS") + " " + Quote(f.src)},
        {"an unknown format", "check --format csv " + Quote(f.src)},
        {"no such folder", "check --ini " + Quote(f.ini) + " " + Quote(f.dir / "none")},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
    }
    // The refused --save must not have created its file either.
    EXPECT_FALSE(fs::exists(f.dir / "x.FLS"));
    // Root can read a file whatever its permissions, so the case would not arise there.
    if (::geteuid() != 0) {
        // A file that cannot be read may hold something new: an error, not "nothing new".
        fs::permissions(f.src + "/a/one.jpg", fs::perms::none);
        // Every other file is known or left out by now, so without the read error this run would
        // end with 0.
        const auto unreadable = Cli("check " + f.Common());
        EXPECT_EQ(unreadable.status, 2);
        EXPECT_NE(unreadable.out.find("ReadErrorCount=1\n"), std::string::npos);
    }
}

} // namespace
