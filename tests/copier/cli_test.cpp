// Runs the built mirvane-cli on temporary folders and reads what it printed and wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "sparse_file.h"
#include "test_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";

using CliRun = testsupport::ProgramRun;

// Runs mirvane-cli with a command line of arguments (quoted with Quote where they are paths).
testsupport::ProgramRun Cli(const std::string& args) {
    // The line goes through a shell, which splits it into arguments. Only the program's own path
    // is quoted here, so callers quote their paths and any value with spaces.
    return testsupport::RunShell(testsupport::ShellQuoted(kCli) + " " + args);
}

std::string Quote(const std::string& s) {
    return testsupport::ShellQuoted(s);
}

// Four images that give two copies, one image too small and one duplicate (one-again.jpg has the
// bytes of one.jpg). The INI is not written here, so the first run is a first start unless a test
// writes one.
struct CliFixture {
    TempFolder dir;
    std::string ini, src, dst;
    CliFixture() : ini(dir / "m.INI"), src(dir / "src"), dst(dir / "dst") {
        // The destination has to exist, as a run to a missing one is refused with status 2.
        // WriteFile makes the source folders itself.
        testsupport::MakeFolders(dst);
        WriteFile(src + "/a/one.jpg", JpegBytes(300, 300, "1"));
        WriteFile(src + "/a/two.jpg", JpegBytes(300, 300, "2"));
        WriteFile(src + "/a/small.jpg", JpegBytes(20, 20, "3"));
        WriteFile(src + "/b/one-again.jpg", JpegBytes(300, 300, "1"));
    }
    std::string Common() const {
        return "--ini " + Quote(ini) + " " + Quote(src) + " " + Quote(dst);
    }
};

// The 4 scanned files split into 2 copied, 1 out of size and 1 duplicate, so the counters add up.
TEST(MirvaneCliTest, CopyPrintsEveryCounterAndWritesTheSettings) {
    CliFixture f;
    const CliRun r = Cli("copy --save " + Quote(f.dir / "l.FLS") + " " + f.Common());
    EXPECT_EQ(r.status, 0);
    // A first start (no INI yet) verifies its copies, as its new setup says.
    EXPECT_EQ(r.out, "CopyListCount=2\nScanCount=4\nCopyCount=2\nNotCopiedCount=0\n"
                     "OutOfSizeCount=1\nErrorSizeCount=0\nSkipCount=1\nVerified=2\nFailures=0\n");
    EXPECT_EQ(FilesUnder(f.dst),
              (std::vector<std::string>{"00000/00000000.jpg", "00000/00000001.jpg"}));
    // The number for the next copy: 0 and 1 are used up.
    EXPECT_NE(ReadFile(f.ini).find("RenameNumber=2\r\n"), std::string::npos);
    const std::string list = ReadFile(f.dir / "l.FLS");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);

    // Loading the saved list first makes every image a duplicate.
    const CliRun again = Cli("copy --load " + Quote(f.dir / "l.FLS") + " " + f.Common());
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("CopyCount=0\n"), std::string::npos);
    // Three skips, not four: small.jpg is turned away for its size both times. The loaded entries
    // count towards CopyListCount, which stays at 2 since nothing new came in.
    EXPECT_NE(again.out.find("SkipCount=3\n"), std::string::npos);
    EXPECT_NE(again.out.find("CopyListCount=2\n"), std::string::npos);
}

// ImageCopy=0 does not stop the list command from running the image job. With CopyImageSize=10 the
// 20 by 20 image passes too, so there are three new images and one duplicate.
TEST(MirvaneCliTest, ListRegistersOnlyAndSetOverridesForThisRun) {
    CliFixture f;
    const CliRun r = Cli(
        "list --set ImageCopy=0 --set CopyImageSize=10 --set CopyFilesInFolder=1 " + f.Common());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("CopyCount=3\n"), std::string::npos);
    EXPECT_TRUE(FilesUnder(f.dst).empty());
    const std::string ini = ReadFile(f.ini);
    // The folder number moves on as soon as a folder is full. With one file to a folder, three
    // files take it from 0 over 1 and 2 to 3, though nothing is copied.
    EXPECT_NE(ini.find("DestFolderNumber=3\r\n"), std::string::npos);
    EXPECT_EQ(ini.find("CopyImageSize"), std::string::npos); // overrides are not stored
}

TEST(MirvaneCliTest, OtherFilesJobTakesItsSearchListFromSet) {
    CliFixture f;
    WriteFile(f.src + "/a/x.zip", "zip");
    WriteFile(f.src + "/a/y.zip", "zip2");
    testsupport::MakeFolders(f.dst + "/00000");
    testsupport::MakeFolders(f.dst + "/00000/y.zip"); // a folder in the way is fine: y(0).zip
    // The image job would also end with CopyCount=2, from one.jpg and two.jpg, so it is the name
    // y(0).zip below that shows the zip files were taken.
    const CliRun r = Cli("copy --set ImageCopy=no --set SearchExtension0=zip " + f.Common());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("CopyCount=2\n"), std::string::npos);
    EXPECT_TRUE(testsupport::Exists(f.dst + "/00000/y(0).zip"));
}

TEST(MirvaneCliTest, ASparseFileIsCopiedWithItsHoles) {
    // 64 MiB with a few KiB of data: the copy reads the same and takes about as little disk.
    CliFixture f;
    testsupport::MakeFolders(f.src + "/c");
    const std::string source = f.src + "/c/big.bin";
    const std::string bytes =
        copiertest::MakeSparseFile(source, copiertest::kSparseSize, copiertest::SparsePieces());
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(copiertest::kSparseSize));
    // Holes can only be looked for in the copy if the source has them, so a source taking half its
    // length or more on disk skips the test.
    if (copiertest::AllocatedBytes(source) >= copiertest::kSparseSize / 2)
        GTEST_SKIP() << "the test folder's file system makes no sparse files";
    const CliRun r = Cli("copy --set ImageCopy=no --set SearchExtension0=bin " + f.Common());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("CopyCount=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failures=0\n"), std::string::npos) << r.out;
    const std::string copy = f.dst + "/00000/big.bin";
    EXPECT_TRUE(ReadFile(copy) == bytes);
    // 1 MiB leaves room for the data and block rounding, but is far below the 64 MiB a copy
    // without holes would take.
    EXPECT_LT(copiertest::AllocatedBytes(copy), 1024 * 1024);
}

TEST(MirvaneCliTest, FailedLinesEscapeControlBytesSoANameAddsNoLinesOrTerminalCommands) {
    CliFixture f;
    // A name that would add a counter line of its own and clear the screen.
    const std::string name = "x\nCopyCount=999999\n\x1B[2J\\.jpg";
    WriteFile(f.src + "/c/" + name, JpegBytes(300, 300, "c"));
    WriteFile(f.dst + "/00000", "a file where the folder should be: every copy fails");
    const CliRun r = Cli("copy " + f.Common());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("\x1B"), std::string::npos);
    EXPECT_EQ(r.out.find("\nCopyCount=999999"), std::string::npos);
    EXPECT_NE(r.out.find("\nCopyCount=0\n"), std::string::npos);
    // Each control byte becomes \x and two hex digits: newline \x0A, escape \x1B. The backslash
    // itself becomes \x5C, so a name that really holds the text \x0A cannot be mistaken for an
    // escaped newline.
    EXPECT_NE(r.out.find("\nFailed=" + f.src +
                         "/c/x\\x0ACopyCount=999999\\x0A\\x1B[2J\\x5C.jpg (copy: " +
                         std::strerror(ENOTDIR) + ")\n"),
              std::string::npos)
        << r.out;
}

TEST(MirvaneCliTest, SourceFoldersThatCannotBeReadAreFailures) {
    CliFixture f;
    testsupport::MakeFolders(f.src + "/deep");
    // 24 folders of 200 letters and a slash make 24 * 201 = 4824 bytes, past the 4096 of the Linux
    // path limit whatever the temporary folder is called.
    const std::string name(200, 'd');
    copiertest::DeepFolderChain chain(f.src + "/deep", name, 24); // past the path-length limit
    ASSERT_TRUE(chain.Made());
    const CliRun r = Cli("copy " + f.Common());
    EXPECT_EQ(r.status, 1);
    // The other counts are those of a run without the deep folder. The path is matched only up to
    // the first long name, because where the limit is reached depends on the length of the
    // temporary path.
    EXPECT_NE(r.out.find("CopyCount=2\nNotCopiedCount=0\nOutOfSizeCount=1\nErrorSizeCount=0\n"
                         "SkipCount=1\nVerified=2\nFailures=1\nFailed=" +
                         f.src + "/deep/" + name + "/"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" (read folder: " + std::string(std::strerror(ENAMETOOLONG)) + ")\n"),
              std::string::npos);
}

// A link in the source that leads out of it is named on a Skipped= line and not followed, unless
// FollowLinksOut=1 is given.
TEST(MirvaneCliTest, ALinkOutOfTheSourceIsSkippedAndNamed) {
    CliFixture f;
    WriteFile(f.dir / "private/me.jpg", JpegBytes(400, 400, "private"));
    // A relative link is resolved from the folder it lies in: two steps up from src/b is the
    // temporary folder, where private is a neighbour of src.
    ASSERT_EQ(::symlink("../../private", (f.src + "/b/extra").c_str()), 0);
    // The program names the resolved target. If the temporary path itself goes through a link, the
    // unresolved path would not match.
    char* real = ::realpath((f.dir / "private").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string privateFolder = real;
    std::free(real);

    const CliRun skipped = Cli("copy " + f.Common());
    // A link left out counts in Failures and gives status 1, though everything else was copied.
    EXPECT_EQ(skipped.status, 1);
    EXPECT_NE(skipped.out.find("CopyCount=2\nNotCopiedCount=0\nOutOfSizeCount=1\n"
                               "ErrorSizeCount=0\nSkipCount=1\nVerified=2\nFailures=1\nSkipped=" +
                               f.src + "/b/extra (link out of the source folder: leads to " +
                               privateFolder + ")\n"),
              std::string::npos)
        << skipped.out;
    EXPECT_NE(skipped.err.find("1 link(s) leading out of the source folder were not followed"),
              std::string::npos)
        << skipped.err;
    EXPECT_EQ(skipped.err.find("could not be read or copied"), std::string::npos);

    // A fresh destination. No list is loaded, so one.jpg and two.jpg are new again and
    // private/me.jpg is the third copy.
    testsupport::MakeFolders(f.dir / "dst2");
    const CliRun followed = Cli("copy --set FollowLinksOut=1 --ini " + Quote(f.ini) + " " +
                                Quote(f.src) + " " + Quote(f.dir / "dst2"));
    EXPECT_EQ(followed.status, 0) << followed.err;
    EXPECT_NE(followed.out.find("CopyCount=3\n"), std::string::npos) << followed.out;
    EXPECT_NE(followed.out.find("Failures=0\n"), std::string::npos);
}

TEST(MirvaneCliTest, BadArgumentsAndRefusedRunsGiveStatusTwo) {
    CliFixture f;
    // In turn: no command, an unknown command, no destination, an unknown option, an unknown
    // setting, a value out of range, a missing list and a missing destination.
    EXPECT_EQ(Cli("").status, 2);
    EXPECT_EQ(Cli("move " + f.Common()).status, 2);
    EXPECT_EQ(Cli("copy --ini " + Quote(f.ini) + " " + Quote(f.src)).status, 2);
    EXPECT_EQ(Cli("copy --bogus " + f.Common()).status, 2);
    EXPECT_EQ(Cli("copy --set Nope=1 " + f.Common()).status, 2);
    EXPECT_EQ(Cli("copy --set CopyFilesInFolder=0 " + f.Common()).status, 2);
    EXPECT_EQ(Cli("copy --load " + Quote(f.dir / "missing.FLS") + " " + f.Common()).status, 2);
    EXPECT_EQ(
        Cli("copy --ini " + Quote(f.ini) + " " + Quote(f.src) + " " + Quote(f.dir / "none")).status,
        2);
    EXPECT_TRUE(FilesUnder(f.dst).empty());
    EXPECT_FALSE(testsupport::Exists(f.ini));
    const CliRun help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

TEST(MirvaneCliTest, RefusedRunsSayWhyInTheTermsOfTheSettings) {
    struct Case {
        const char* sets;
        const char* message;
    };
    const Case cases[] = {
        {"--set CopyFilesInFolder=0", "mirvane-cli: CopyFilesInFolder must be 1 or more\n"},
        {"--set FlagRenameNumber=1 --set RenumberDigit=256",
         "mirvane-cli: RenumberDigit must be between -255 and 255 when copies get numeric "
         "names\n"},
    };
    for (const Case& c : cases) {
        CliFixture f;
        const CliRun r = Cli(std::string("copy ") + c.sets + " " + f.Common());
        EXPECT_EQ(r.status, 2) << c.sets;
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.empty()) << c.sets;
        EXPECT_FALSE(testsupport::Exists(f.ini)) << c.sets;
    }
}

TEST(MirvaneCliTest, EveryOptionFormOfBothCommandLines) {
    // Values as a separate word or after an equals sign, options before the command and between
    // the folders, and -- in front of the folders. In the third form the later --set wins over the
    // earlier 5, and its value is read without the spaces around the 1.
    const std::vector<std::string> forms = {
        "copy --ini {ini} --set CopyFilesInFolder=1 {src} {dst}",
        "copy --ini={ini} --set=CopyFilesInFolder=1 {src} {dst}",
        "--ini {ini} copy {src} --set CopyFilesInFolder=5 {dst} --set 'CopyFilesInFolder= 1 '",
        "copy --ini {ini} --set CopyFilesInFolder=1 --save={fls} -- {src} {dst}",
    };
    for (std::string form : forms) {
        CliFixture f;
        // Only the first occurrence is replaced, which is enough because no form names a place
        // twice.
        for (const auto& [place, path] : {std::pair<std::string, std::string>{"{ini}", f.ini},
                                          {"{src}", f.src},
                                          {"{dst}", f.dst},
                                          {"{fls}", f.dir / "l.FLS"}})
            if (const std::size_t at = form.find(place); at != std::string::npos)
                form.replace(at, place.size(), Quote(path));
        const CliRun r = Cli(form);
        EXPECT_EQ(r.status, 0) << form << r.err;
        // One file per folder: the two new images land in two numbered folders.
        EXPECT_EQ(FilesUnder(f.dst),
                  (std::vector<std::string>{"00000/00000000.jpg", "00001/00000001.jpg"}))
            << form;
    }
    const CliRun version = Cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("mirvane-cli ", 0), 0u) << version.out;
    EXPECT_EQ(Cli("-h").out, Cli("--help").out);

    CliFixture f;
    const CliRun refused = Cli("copy --set copyfilesinfolder=1 " + f.Common());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Known settings: ImageCopy, SmallImageCopy,"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("NoCollectionExtensionN, SearchExtensionN"), std::string::npos);
}

TEST(MirvaneCliTest, AnEmptyFirstExcludedKeyFromSetActsAsTheIniLine) {
    // A JPEG named .bmp is only copied when "bmp" is not on the excluded list; the built-in list
    // holds it.
    const auto copyCount = [](bool fromSet, const std::string& line) {
        // With fromSet the line comes from the command line, over an INI that holds another value
        // for the key. An INI is present both ways, so neither run is a first start with its
        // different defaults.
        CliFixture f;
        WriteFile(f.src + "/a/picture.bmp", JpegBytes(300, 300, "bmp"));
        WriteFile(f.ini, fromSet ? "[Parameters]\r\nNoCollectionExtension0=txt\r\n"
                                 : "[Parameters]\r\n" + line + "\r\n");
        const CliRun r = Cli("copy " + (fromSet ? "--set " + Quote(line) + " " : "") + f.Common());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(0, r.out.find("Failures"));
    };
    for (const std::string line :
         {"NoCollectionExtension0=", "NoCollectionExtension0=jpg", "NoCollectionExtension0= \"\" "})
        EXPECT_EQ(copyCount(true, line), copyCount(false, line)) << line;
    // An empty first key leaves the built-in list in force, so picture.bmp stays out and the count
    // is 2. With gif as the first key the list no longer holds bmp, and picture.bmp is the third
    // copy.
    EXPECT_NE(copyCount(true, "NoCollectionExtension0=").find("CopyCount=2\n"), std::string::npos);
    EXPECT_NE(copyCount(true, "NoCollectionExtension0=gif").find("CopyCount=3\n"),
              std::string::npos);
}

TEST(MirvaneCliTest, InterruptAbortsButStillWritesSettingsAndSaves) {
    CliFixture f;
    // Each file ends in its own number, so no two of them are duplicates.
    for (int i = 0; i < 3000; ++i)
        WriteFile(
            f.src + "/c/" + std::to_string(i) + ".jpg",
            JpegBytes(300, 300,
                      std::string(20000, static_cast<char>('a' + i % 26)) + std::to_string(i)));
    // exec puts the program in the place of the shell, so the signals below and the exit status
    // belong to mirvane-cli itself.
    const pid_t child = testsupport::StartProgram(
        "/bin/sh",
        {"-c", "exec " + Quote(kCli) + " copy --save " + Quote(f.dir / "l.FLS") + " " + f.Common()},
        f.dir / "out.txt", "/dev/null");
    // A negative number must not reach kill: -1 would send the signals to every process this user
    // may signal.
    ASSERT_GE(child, 0);
    // Once the job has copied something, hold it, interrupt it and let it go on: it must stop
    // at its next file, long before the 3000 are done.
    for (int i = 0; i < 1000 && FilesUnder(f.dst).empty(); ++i)
        usleep(5000);
    // While stopped the program copies nothing more; the interrupt stays pending and is delivered
    // when SIGCONT lets it run.
    kill(child, SIGSTOP);
    kill(child, SIGINT);
    kill(child, SIGCONT);
    EXPECT_EQ(testsupport::WaitForProgram(child), 1);
    // The files on disk are the measure: the counter, the next rename number and the lines of the
    // saved list have to agree with them, whichever file the interrupt came at.
    const std::size_t copied = FilesUnder(f.dst).size();
    EXPECT_GE(copied, 1u);
    EXPECT_LT(copied, 1000u);
    const std::string out = ReadFile(f.dir / "out.txt");
    EXPECT_NE(out.find("CopyCount=" + std::to_string(copied) + "\n"), std::string::npos) << out;
    EXPECT_NE(ReadFile(f.ini).find("RenameNumber=" + std::to_string(copied) + "\r\n"),
              std::string::npos);
    const std::string list = ReadFile(f.dir / "l.FLS");
    EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')), copied);
}

} // namespace

namespace {

TEST(MirvaneCliTest, ADamagedListIsReadAsAlwaysButToldOnStandardError) {
    CliFixture f;
    // The text and the empty line are no entries and are told; the negative number in the last
    // line is fine. Each of the four lines still gives an entry, so 4 + 2 new copies = 6.
    WriteFile(f.dir / "junk.FLS", "1,2,3,4\r\nnot a line\r\n\r\n5,6,-7,8\r\n");
    const CliRun r = Cli("copy --load " + Quote(f.dir / "junk.FLS") + " " + f.Common());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("junk.FLS: 2 lines are not copy-list entries"), std::string::npos)
        << r.err;
    // Four entries read as always, then the two new copies.
    EXPECT_NE(r.out.find("CopyListCount=6\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CopyCount=2\n"), std::string::npos) << r.out;
    WriteFile(f.dir / "clean.FLS", "1,2,3,4\r\n4294967295,6,-7,-8\r\n");
    const CliRun clean = Cli("copy --load " + Quote(f.dir / "clean.FLS") + " " + f.Common());
    EXPECT_EQ(clean.err.find("not copy-list entries"), std::string::npos) << clean.err;
}

} // namespace

namespace {

TEST(MirvaneCliTest, AUtf16IniIsRefusedNamingFileAndEncodingAndLeftAsItWas) {
    CliFixture f;
    // The byte order mark of UTF-16LE; the loop then adds each ASCII character as its byte and a
    // zero byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Parameters]\r\nCopyFilesInFolder=5\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteFile(f.ini, utf16);
    const CliRun r = Cli("copy " + f.Common());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(f.ini + " is UTF-16LE text"), std::string::npos) << r.err;
    // A run that went ahead would write its settings to this file at the end, so the refusal has
    // to come before the job.
    EXPECT_EQ(ReadFile(f.ini), utf16);
    EXPECT_TRUE(FilesUnder(f.dst).empty());
}

} // namespace

TEST(MirvaneCliTest, AFirstStartWritesANewSetupAndAnExistingIniKeepsItsOldMeaning) {
    // A photograph larger than the old error size, one in a phone's hidden folder, and one more.
    const auto fill = [](const std::string& src) {
        WriteFile(src + "/DCIM/big.jpg", JpegBytes(4032, 3024, "1"));
        WriteFile(src + "/DCIM/one.jpg", JpegBytes(300, 300, "2"));
        WriteFile(src + "/DCIM/.thumbnails/thumb.jpg", JpegBytes(300, 300, "3"));
    };
    {
        SCOPED_TRACE("no INI");
        TempFolder dir;
        fill(dir / "src");
        testsupport::MakeFolders(dir / "dst");
        const CliRun r = Cli("copy --ini " + Quote(dir / "m.INI") + " " + Quote(dir / "src") + " " +
                             Quote(dir / "dst"));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string ini = ReadFile(dir / "m.INI");
        for (const char* line :
             {"ErrorSizeX=65535\r\n", "ErrorSizeY=65535\r\n", "MoreImageTypes=1\r\n",
              "VerifyCopies=1\r\n", "SourceHints=1\r\n", "SkipHiddenFolders=1\r\n"})
            EXPECT_NE(ini.find(line), std::string::npos) << line << ini;
        // Only two files are scanned, as the hidden folder is passed over, and the large picture
        // is copied. The Verified line appears because the new setup checks its copies.
        EXPECT_EQ(r.out, "CopyListCount=2\nScanCount=2\nCopyCount=2\nNotCopiedCount=0\n"
                         "OutOfSizeCount=0\nErrorSizeCount=0\nSkipCount=0\nVerified=2\n"
                         "Failures=0\n");
    }
    {
        SCOPED_TRACE("an INI without those keys");
        TempFolder dir;
        fill(dir / "src");
        testsupport::MakeFolders(dir / "dst");
        WriteFile(dir / "m.INI", "[Parameters]\r\nCopyImageSize=200\r\n");
        const CliRun r = Cli("copy --ini " + Quote(dir / "m.INI") + " " + Quote(dir / "src") + " " +
                             Quote(dir / "dst"));
        EXPECT_EQ(r.status, 0) << r.err;
        // The run writes its numbers to the INI but adds none of these keys, so the next start
        // keeps the old meaning as well.
        const std::string ini = ReadFile(dir / "m.INI");
        for (const char* key :
             {"ErrorSizeX", "MoreImageTypes", "VerifyCopies", "SourceHints", "SkipHiddenFolders"})
            EXPECT_EQ(ini.find(key), std::string::npos) << key;
        // All three are scanned: thumb.jpg in the hidden folder is copied and big.jpg counts as
        // error size. Without VerifyCopies there is no Verified line.
        EXPECT_EQ(r.out, "CopyListCount=2\nScanCount=3\nCopyCount=2\nNotCopiedCount=0\n"
                         "OutOfSizeCount=0\nErrorSizeCount=1\nSkipCount=0\nFailures=0\n");
    }
}
