// ondrel-cli as a user runs it: arguments, settings from the INI and --set, exit status,
// messages on standard error, RunDir, Ctrl+C, and the probe command.
#include "tests/lister/image_bytes.h"
#include "tests/lister/read_only_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/six_kinds.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

using listertest::Fixture;
using testsupport::Count;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Path of the built program. These tests start the real executable as a child process and judge it
// from outside, by exit status, output, messages and the files it leaves, so a changed message
// text or status breaks them.
const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/lister/cli/ondrel-cli";

using CliRun = testsupport::ProgramRun;

// Runs the program to its end and returns its status and both output streams. Only the interrupt
// test goes past this helper, since it needs the process id while the program is still running.
CliRun RunCli(const std::vector<std::string>& args) {
    return testsupport::RunProgram(kCli, args);
}

} // namespace

TEST(OndrelCli, HelpAndBadArguments) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // Matched word for word, so a new option or a changed order in the usage line has to be
    // carried over here.
    EXPECT_NE(help.out.find("ondrel-cli [--ini FILE] [--set KEY=VALUE]... [--jobs N] FOLDER"),
              std::string::npos);
    EXPECT_NE(help.out.find("--jobs N"), std::string::npos);
    EXPECT_NE(help.out.find("MakeSmallImageAndOrgImageList"), std::string::npos);
    EXPECT_NE(help.out.find("probe FILE"), std::string::npos);
    // Status 1 has two meanings, an aborted run and a finished run with failures. The help text
    // must name the second one, which the save failure tests below rely on.
    EXPECT_NE(help.out.find("1 also when the run went to its end but a list page"),
              std::string::npos);

    TempFolder tmp;
    // The folder really exists, so that a bad command line naming it is refused for its arguments
    // and not because the folder cannot be opened.
    testsupport::MakeFolders(tmp / "f");
    const std::string ini = tmp / "o.INI";
    // Each entry breaks one rule: no folder, two folders, an unknown option, an unknown key, an
    // assignment without "=", a folder that is not there, an option at the end without its value,
    // or a job count that is negative, not a number or empty.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--ini", ini},
        {"--ini", ini, tmp / "f", tmp / "f"},
        {"--ini", ini, "--bogus", tmp / "f"},
        {"--ini", ini, "--set", "NoSuchKey=1", tmp / "f"},
        {"--ini", ini, "--set", "MaxPixel", tmp / "f"},
        {"--ini", ini, tmp / "missing"},
        {"--ini"},
        {"--ini", ini, "--jobs", "-1", tmp / "f"},
        {"--ini", ini, "--jobs", "two", tmp / "f"},
        {"--ini", ini, "--jobs=", tmp / "f"},
        {"--ini", ini, tmp / "f", "--jobs"},
    };
    for (const auto& args : bad) {
        const CliRun run = RunCli(args);
        // The first entry is an empty list, and calling back() on an empty vector is undefined,
        // hence the check before the last argument is used as a label.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_FALSE(run.err.empty());
    }
    // A refused command line must stop before the list is made, so no page may appear in the one
    // folder that many of the entries name.
    EXPECT_FALSE(Exists(tmp / "f/index.html"));
}

TEST(OndrelCli, SettingsFromTheIniAndOverridesThatAreNotStored) {
    TempFolder tmp;
    const std::string ini = tmp / "o.INI";
    // Kept in a variable because the file is compared with it, byte for byte, after the run with
    // overrides.
    const std::string iniText = "[Parameters]\r\nMaxColumn=1\r\nDisplayImageSize=0\r\n";
    WriteFile(ini, iniText);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteFile(tmp / (std::string("f/") + name), Fixture("baseline-160x120.jpg"));

    CliRun run = RunCli({"--ini", ini, tmp / "f"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string page = ReadFile(tmp / "f/index.html");
    // One column puts each of the three images on a row of its own, which shows that the value
    // came from the INI.
    EXPECT_EQ(Count(page, "<tr>"), 3);
    EXPECT_EQ(Count(page, "(160x120)"), 0);

    // Mixes both spellings of the option, a value given as "yes" and a folder with a trailing
    // slash. The new page name keeps this page apart from the index.html of the first run.
    run = RunCli({"--ini", ini, "--set", "MaxColumn=2", "--set=DisplayImageSize=yes", "--set",
                  "HTMLListName=list.html", tmp / "f/"});
    EXPECT_EQ(run.status, 0) << run.err;
    page = ReadFile(tmp / "f/list.html");
    // Three images in two columns fill one row and start a second, so 2 rows instead of the 3 that
    // the INI's single column gave.
    EXPECT_EQ(Count(page, "<tr>"), 2);
    EXPECT_EQ(Count(page, "(160x120)"), 3);
    EXPECT_EQ(ReadFile(ini), iniText); // overrides are for this run only
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(OndrelCli, EveryOptionFormOfBothCommandLines) {
    TempFolder tmp;
    const std::string ini = tmp / "o.INI";
    WriteFile(ini, "[Parameters]\r\nMaxColumn=1\r\n");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteFile(tmp / (std::string("f/") + name), Fixture("baseline-160x120.jpg"));
    // Each form sets two columns, so the three images stand on two rows.
    const std::vector<std::vector<std::string>> forms = {
        {"--ini", ini, "--set", "MaxColumn=2", tmp / "f"},
        {"--ini=" + ini, "--set=MaxColumn=2", tmp / "f"},
        {tmp / "f", "--set", "MaxColumn=5", "--ini", ini, "--set", "MaxColumn=2"},
        {"--ini", ini, "--set", "MaxColumn= \"2\" ", "--", tmp / "f"},
    };
    for (const auto& args : forms) {
        // Without this, a form that wrote no page would still pass on the page left by the form
        // before it.
        std::filesystem::remove(tmp / "f/index.html");
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Index 2 exists in every form, the shortest having exactly three arguments; a new form
        // with fewer needs another label here.
        EXPECT_EQ(Count(ReadFile(tmp / "f/index.html"), "<tr>"), 2) << args[2];
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // version number after it free.
    EXPECT_EQ(version.out.rfind("ondrel-cli ", 0), 0u) << version.out;
    EXPECT_EQ(RunCli({"-h"}).out, RunCli({"--help"}).out);

    // Keys as the table spells them, and only the settings: RunDir belongs to the run.
    for (const char* assignment : {"maxcolumn=2", "RunDir=/x"}) {
        const CliRun run = RunCli({"--ini", ini, "--set", assignment, tmp / "f"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Known settings: HTMLListName, MaxPixel,"), std::string::npos)
            << run.err;
    }
    // Neither the accepted overrides of the four forms nor the two refused assignments may have
    // changed the file.
    EXPECT_EQ(ReadFile(ini), "[Parameters]\r\nMaxColumn=1\r\n");
}

TEST(OndrelCli, ContinuousRunRecordsRunDirAndEndsWithItsMessage) {
    TempFolder tmp;
    const std::string ini = tmp / "o.INI";
    // Two numbered folders in a row and no 00005: the walk starts at 00003, goes on to 00004 and
    // ends at the first number that is missing.
    for (const char* n : {"00003", "00004"})
        WriteFile(tmp / (std::string("pics/") + n + "/x.gif"),
                  Fixture("gif-interlaced-120x90.gif"));
    const CliRun run = RunCli({"--ini", ini, "--set", "ContinueMaked=1", tmp / "pics/00003"});
    // Reaching a missing number is the normal end of a continuous run, so the status is 0 although
    // a message goes to standard error.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "ondrel-cli: numbered folder not found, the continuous run ends: " +
                           (tmp / "pics/00005") + "\n");
    // RunDir holds the last folder that was listed, 00004, and not 00005, which was looked for and
    // not found. The INI did not exist before, so the run itself must have created it.
    EXPECT_NE(ReadFile(ini).find("RunDir=" + (tmp / "pics/00004")), std::string::npos);
    EXPECT_TRUE(Exists(tmp / "pics/00003/index.html"));
    EXPECT_TRUE(Exists(tmp / "pics/00004/index.html"));

    // Reduced images go one folder up from the listed one, and the root has no levels to give. The
    // run is refused with status 2, the status of bad arguments, not with the 1 of a run that had
    // failures.
    const CliRun shallow =
        RunCli({"--ini", ini, "--set", "ContinueMaked=1", "--set", "MakeSmallImage=1", "/"});
    EXPECT_EQ(shallow.status, 2);
    EXPECT_EQ(shallow.err, "ondrel-cli: too few folder levels for a continuous run with reduced "
                           "images (the folder must lie at least two levels deep): /\n");
}

TEST(OndrelCli, SaveFailuresAreReportedAndTheRunGoesOn) {
    TempFolder tmp;
    WriteFile(tmp / "album/a.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(tmp / "album/b.jpg", Fixture("baseline-160x120.jpg"));
    testsupport::MakeFolders(tmp / "a.jpg"); // stands where the reduced file must go
    const CliRun run = RunCli({"--ini", tmp / "o.INI", "--set", "MakeSmallImage=1", tmp / "album"});
    EXPECT_EQ(run.status, 1); // finished, with failures
    EXPECT_EQ(run.err, "ondrel-cli: could not save the reduced image: " + (tmp / "a.jpg") + "\n");
    // The failure on a.jpg must not stop the images after it.
    EXPECT_TRUE(Exists(tmp / "b.jpg"));
    // Both images keep their cell on the page in the parent folder, also the one whose reduced
    // image could not be saved.
    EXPECT_EQ(Count(ReadFile(tmp / "index.html"), "<td>"), 2);
}

TEST(OndrelCli, PagesThatCannotBeWrittenAreNamedAndEndWithStatusThree) {
    TempFolder tmp;
    const std::string ini = tmp / "o.INI";
    // A folder named like the page, in a single-folder run.
    WriteFile(tmp / "taken/a.jpg", Fixture("baseline-160x120.jpg"));
    // A folder at the page's own path makes the save fail even for root, whom file permissions
    // would not stop.
    testsupport::MakeFolders(tmp / "taken/index.html");
    CliRun run = RunCli({"--ini", ini, tmp / "taken"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ondrel-cli: could not save the list page: " + (tmp / "taken/index.html") + "\n");

    // A read-only folder in a continuous run: the run goes on to the next folder and its end.
    WriteFile(tmp / "pics/00001/a.jpg", Fixture("baseline-160x120.jpg"));
    // The images have to be in place before the first folder is made read-only below; this second
    // folder stays writable and shows that the walk goes on.
    WriteFile(tmp / "pics/00002/a.jpg", Fixture("baseline-160x120.jpg"));
    // Declared after tmp and therefore destroyed before it, as locals go in reverse order; keep
    // that order when changing this test.
    listertest::ReadOnlyFolder locked;
    if (!locked.Make(tmp / "pics/00001"))
        GTEST_SKIP() << "cannot mount a read-only folder here (needs root)";
    run = RunCli({"--ini", ini, "--set", "ContinueMaked=1", tmp / "pics/00001"});
    // The end of the walk alone would give 0, as in the test above; the page that could not be
    // saved in 00001 raises it to 1.
    EXPECT_EQ(run.status, 1);
    // The messages come in the order of events: 00001 fails, 00002 is listed without a word, and
    // 00003 is not there.
    EXPECT_EQ(run.err,
              "ondrel-cli: could not save the list page: " + (tmp / "pics/00001/index.html") +
                  "\nondrel-cli: numbered folder not found, the continuous run ends: " +
                  (tmp / "pics/00003") + "\n");
    EXPECT_TRUE(Exists(tmp / "pics/00002/index.html"));
}

TEST(OndrelCli, ContinuousRunNeedsNoSelectedFolderButASingleRunDoes) {
    // The walk counts on from the selected name: "3" starts at 00003, which is there.
    TempFolder tmp;
    const std::string ini = tmp / "o.INI";
    WriteFile(tmp / "pics/00003/a.jpg", Fixture("baseline-160x120.jpg"));
    // No folder is called "3". The continuous run takes the name as a number and writes it with
    // five digits, which gives 00003, and then looks for 00004.
    CliRun run = RunCli({"--ini", ini, "--set", "ContinueMaked=1", tmp / "pics/3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "ondrel-cli: numbered folder not found, the continuous run ends: " +
                           (tmp / "pics/00004") + "\n");
    EXPECT_TRUE(Exists(tmp / "pics/00003/index.html"));

    // The same path in a single run is taken literally, so the folder cannot be opened and the run
    // is refused.
    run = RunCli({"--ini", ini, tmp / "pics/3"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ondrel-cli: cannot open folder: " + (tmp / "pics/3") + "\n");
}

TEST(OndrelCli, ReducedImagesInAFolderThatIsItsOwnParentAreRefused) {
    // album/here leads back to album, as the root folder is its own parent.
    TempFolder tmp;
    WriteFile(tmp / "album/a.jpg", Fixture("baseline-160x120.jpg"));
    // The link's target is read relative to album, so "." is album itself. A reduced image of
    // here/a.jpg would go one level up, to album/a.jpg, which is its own source.
    std::filesystem::create_directory_symlink(".", tmp / "album/here");
    const CliRun run = RunCli({"--ini", tmp / "o.INI", "--set", "MakeSmallImage=1", "--set",
                               "ImageSurelyCreate=1", tmp / "album/here"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ondrel-cli: no reduced images in a folder that is its own parent (each "
                       "would replace its source image): " +
                           (tmp / "album/here") + "\n");
    // The refusal must come before anything is written: the source keeps its bytes and no page
    // appears beside it.
    EXPECT_EQ(ReadFile(tmp / "album/a.jpg"), Fixture("baseline-160x120.jpg"));
    EXPECT_FALSE(Exists(tmp / "album/index.html"));
}

TEST(OndrelCli, WhatStandsWhereAPageOrAReducedImageGoesIsLeftNamedAndEndsWithStatusOne) {
    // Plain text that is neither an HTML page nor an image, so the program has no ground to take
    // it for something it wrote earlier.
    const std::string victim = "the user's own file\n";
    // A camera's photograph: larger than any reduced image of the limit.
    const std::string photo = listertest::JpegClaiming(4000, 3000);
    // One situation per entry. Each setting is passed with its own --set, and prepare gets the
    // temporary folder after album/a.jpg and victim.txt are written but before the files are
    // recorded, so what it creates is compared as well.
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::function<void(const std::string& root)> prepare;
        std::string message; // with <root> for the temporary folder
    };
    // Standard error is compared as a whole, so each entry must lead to exactly one message;
    // settings that bring a second failure would break the comparison.
    const std::vector<Case> cases = {
        {"a link where a reduced image goes",
         {"MakeSmallImage=1", "ImageSurelyCreate=1"},
         [&](const std::string& root) {
             // The link leads to victim.txt, so a program that wrote through it would change that
             // file, which the comparison at the end of the loop notices.
             std::filesystem::create_symlink("victim.txt", root + "/a.jpg");
         },
         "ondrel-cli: reduced image not written, a symbolic link stands at its name (left as it "
         "is): <root>/a.jpg\n"},
        {"a dangling link where the page goes",
         {},
         [&](const std::string& root) {
             // The target is relative to album and thus lies in the temporary folder, where
             // nothing of that name exists. Writing through the link would create it, and the last
             // check of the loop looks for it.
             std::filesystem::create_symlink("../made-through-a-link.html",
                                             root + "/album/index.html");
         },
         "ondrel-cli: list page not written, a symbolic link stands at its name (left as it is): "
         "<root>/album/index.html\n"},
        {"the user's photograph of the same name one folder up",
         {"MakeSmallImage=1", "ImageSurelyCreate=1", "MakeSmallImageAndOrgImageList=0"},
         [&](const std::string& root) { WriteFile(root + "/a.jpg", photo); },
         "ondrel-cli: reduced image not written, a file that is not a reduced image stands at its "
         "name (not replaced): <root>/a.jpg\n"},
        {"a page named like an image",
         {"HTMLListName=a.jpg"},
         [](const std::string&) {},
         "ondrel-cli: list page not written, HTMLListName names an image of the list: "
         "<root>/album/a.jpg\n"},
        {"a page name into the parent folder",
         {"HTMLListName=../victim.txt"},
         [](const std::string&) {},
         "ondrel-cli: list page not written, HTMLListName must be a file name without a folder "
         "separator: <root>/album/../victim.txt\n"},
        {"a text file where the page goes",
         {"HTMLListName=notes.txt"},
         [&](const std::string& root) { WriteFile(root + "/album/notes.txt", victim); },
         "ondrel-cli: list page not written, a file that is not an HTML page stands at its name "
         "(left as it is): <root>/album/notes.txt\n"},
        {"a source that cannot be decoded",
         {"MakeSmallImage=1", "MakeSmallImageAndOrgImageList=0"},
         [](const std::string& root) {
             // The message names the place where the reduced image would have gone, one folder up,
             // and not the source in album. The good a.jpg beside it must cause no message.
             WriteFile(root + "/album/broken.gif", Fixture("gif-cut-short-with-trailer.gif"));
         },
         "ondrel-cli: reduced image not made, the source image could not be read: "
         "<root>/broken.gif\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each entry, so that links, pages and the INI of one cannot affect the
        // next.
        TempFolder tmp;
        WriteFile(tmp / "album/a.jpg", Fixture("baseline-160x120.jpg"));
        WriteFile(tmp / "victim.txt", victim);
        c.prepare(tmp.Path());
        std::vector<std::string> args = {"--ini", tmp / "o.INI"};
        for (const std::string& setting : c.settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        args.push_back(tmp / "album");
        // Records path and content of each regular file before the run. Links are left out
        // explicitly because is_regular_file follows them and would count a link to victim.txt as
        // a file of its own.
        const std::map<std::string, std::string> before = [&] {
            std::map<std::string, std::string> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path()))
                if (!e.is_symlink() && e.is_regular_file())
                    files[e.path().string()] = ReadFile(e.path().string());
            return files;
        }();
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1);
        std::string expected = c.message;
        // 6 is the length of "<root>". Only the first one is replaced, so a message may hold just
        // one, and a message without it would make replace throw std::out_of_range.
        expected.replace(expected.find("<root>"), 6, tmp.Path());
        EXPECT_EQ(run.err, expected);
        // Every file that was there is as it was, byte for byte; nothing came through a link.
        for (const auto& [path, bytes] : before) {
            if (path.find("index.html") == std::string::npos) {
                EXPECT_EQ(ReadFile(path), bytes) << path;
            }
        }
        EXPECT_FALSE(Exists(tmp / "made-through-a-link.html"));
    }
}

TEST(OndrelCli, AMaxPixelNoReducedImageCanHaveIsRefusedWithStatusTwo) {
    // Two values below the range of 1 to 65500 and two above it. MaxPixel must come first in each
    // list, because the expected message is built from the first setting.
    const std::vector<std::vector<std::string>> refused = {
        {"MaxPixel=0"},
        {"MaxPixel=-1"},
        {"MaxPixel=70000"},
        {"MaxPixel=2147483647", "ZoomImage=1"},
    };
    for (const auto& settings : refused) {
        SCOPED_TRACE(settings.front());
        TempFolder tmp;
        WriteFile(tmp / "album/a.jpg", Fixture("baseline-160x120.jpg"));
        std::vector<std::string> args = {"--ini", tmp / "o.INI", "--set", "MakeSmallImage=1"};
        for (const std::string& setting : settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        args.push_back(tmp / "album");
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "ondrel-cli: no reduced image can be made with " + settings.front() +
                               " (it must lie between 1 and 65500); nothing was written\n");
        // Covers the places a run could write its results to: the reduced image and the page in
        // the parent folder, and a page in the album itself.
        EXPECT_FALSE(Exists(tmp / "a.jpg"));
        EXPECT_FALSE(Exists(tmp / "index.html"));
        EXPECT_FALSE(Exists(tmp / "album/index.html"));
    }
}

TEST(OndrelCli, AContinuousRunEndsAtAFolderThatLeadsBackWithItsEndMessage) {
    TempFolder tmp;
    WriteFile(tmp / "pics/00001/a.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(tmp / "pics/00002/a.jpg", Fixture("baseline-160x120.jpg"));
    // The third number leads back to the first folder, which this run has already listed. The walk
    // must notice that by the folder reached and not by its name, which is new.
    std::filesystem::create_directory_symlink("00001", tmp / "pics/00003");
    const CliRun run =
        RunCli({"--ini", tmp / "o.INI", "--set", "ContinueMaked=1", tmp / "pics/00001"});
    // Meeting such a link counts as a normal end of the walk, like a missing number, and not as a
    // failure.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "ondrel-cli: numbered folder already listed in this run or above it (a "
                       "link leads back), the continuous run ends without entering it: " +
                           (tmp / "pics/00003") + "\n");
    EXPECT_TRUE(Exists(tmp / "pics/00002/index.html"));
}

TEST(OndrelCli, InterruptAbortsAndKeepsThePartialPage) {
    TempFolder tmp;
    const std::string jpeg = Fixture("progressive-160x120.jpg");
    // Enough images that the run is still busy when the signal arrives; with too few it could
    // finish first, and the check for a partial page below would fail.
    constexpr int kImages = 3000;
    // Starting at 100000 gives all names six digits, up to 102999, so name order and number order
    // agree and 100000.jpg comes first in the list.
    for (int i = 0; i < kImages; ++i)
        WriteFile(tmp / ("album/" + std::to_string(100000 + i) + ".jpg"), jpeg);
    // Started without waiting for its end, since the signal has to be sent to the running process.
    // Its output goes to files that can be read afterwards.
    const pid_t pid =
        testsupport::StartProgram(kCli,
                                  {"--ini", tmp / "o.INI", "--set", "MakeSmallImage=1", "--set",
                                   "ImageSurelyCreate=1", tmp / "album"},
                                  tmp / "out", tmp / "err");
    // Wait until the run is under way (its first reduced file exists), then press Ctrl+C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Looks every 5 ms and gives up after 120 seconds, so a program that makes no image fails the
    // assertion below instead of hanging the test.
    while (!Exists(tmp / "100000.jpg") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Exists(tmp / "100000.jpg"));
    kill(pid, SIGINT);
    EXPECT_EQ(testsupport::WaitForProgram(pid), 1) << ReadFile(tmp / "err");
    // The page must hold what was done up to the signal: at least one cell, and fewer than the
    // 3000 of a full run.
    const int cells = Count(ReadFile(tmp / "index.html"), "<td>");
    EXPECT_GE(cells, 1);
    EXPECT_LT(cells, kImages);
    EXPECT_FALSE(Exists(tmp / "album/index.html")); // no second pass after an abort
}

TEST(OndrelCli, ProbePrintsOneTabSeparatedLinePerFile) {
    TempFolder tmp;
    WriteFile(tmp / "p.jpg", Fixture("progressive-160x120.jpg"));
    WriteFile(tmp / "g.gif", Fixture("gif-interlaced-120x90.gif"));
    WriteFile(tmp / "t.txt", "text");
    const CliRun run = RunCli({"probe", tmp / "p.jpg", tmp / "g.gif", tmp / "t.txt"});
    // The text file is no image and prints kind 0 with size 0 by 0, but that is an answer and not
    // an error, so the status stays 0.
    EXPECT_EQ(run.status, 0);
    // The texts stay from earlier files until a probe overwrites them.
    EXPECT_EQ(run.out, (tmp / "p.jpg") + "\t1\t160\t120\tJFIF2\t\t\n" + (tmp / "g.gif") +
                           "\t2\t120\t90\tJFIF2\tGIF89a\t\n" + (tmp / "t.txt") +
                           "\t0\t0\t0\tJFIF2\tGIF89a\t\n");
    EXPECT_EQ(RunCli({"probe"}).status, 2);
}

namespace {

// Kind, width and height of each line of a probe's output (the second to fourth fields).
std::vector<std::string> KindsAndSizes(const std::string& out) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Takes only lines closed by a newline; a last line without one is left out, and the
    // comparison with the expected list then fails.
    for (std::size_t end = out.find('\n'); end != std::string::npos;
         start = end + 1, end = out.find('\n', start)) {
        const std::string line = out.substr(start, end - start);
        const std::size_t first = line.find('\t');
        std::size_t last = first;
        // Moves three tabs on from the first. In "p.jpg, 1, 160, 120, JFIF2", tabs between the
        // fields, it ends at the tab after 120, which leaves kind, width and height. If tabs are
        // missing, last becomes npos and the rest of the line is returned, which matches no
        // expected entry.
        for (int i = 0; i < 3 && last != std::string::npos; ++i)
            last = line.find('\t', last + 1);
        fields.push_back(line.substr(first + 1, last - first - 1));
    }
    return fields;
}

} // namespace

// With MoreImageTypes on (needs the PNG, WebP and HEIF readers of the probe) the other kinds
// print as 3 to 6; off, as given by the settings file or by default, they are no images.
TEST(OndrelCli, ProbeTakesMoreImageTypesFromTheIniOrSet) {
    TempFolder tmp;
    // Three lists in step: entry i of on and of off is what the probe must print for file i with
    // the setting on or off.
    std::vector<std::string> files;
    std::vector<std::string> on;
    std::vector<std::string> off;
    for (const testsupport::KindFixture& f : testsupport::SixKindFixtures()) {
        files.push_back(testsupport::SixKindPath(f.name));
        const std::string kindAndSize = std::to_string(f.kind) + "\t" + std::to_string(f.width) +
                                        "\t" + std::to_string(f.height);
        on.push_back(kindAndSize);
        // Kinds 1 and 2 (JPEG and GIF) are recognised either way; kinds from 3 up turn into kind 0
        // with no size when the setting is off.
        off.push_back(f.kind <= 2 ? kindAndSize : "0\t0\t0");
    }
    // Builds "probe", then the options, then all the files. The options are taken by value because
    // the list is extended in place.
    const auto probe = [&](std::vector<std::string> options) {
        options.insert(options.begin(), "probe");
        options.insert(options.end(), files.begin(), files.end());
        const CliRun run = RunCli(options);
        EXPECT_EQ(run.status, 0) << run.err;
        return KindsAndSizes(run.out);
    };
    const std::string ini = tmp / "o.INI";
    WriteFile(ini, "[Parameters]\r\nMoreImageTypes=1\r\n");
    EXPECT_EQ(probe({"--set", "MoreImageTypes=1"}), on);
    EXPECT_EQ(probe({"--ini", ini}), on);
    // The INI says 1 and --set says 0: the command line wins, as in a list run.
    EXPECT_EQ(probe({"--ini", ini, "--set", "MoreImageTypes=0"}), off);
    // No INI at all: read as the new setup a list run would write holds, and none is written.
    EXPECT_EQ(probe({"--ini", tmp / "none.INI"}), on);
    // Probing only reads, so the missing INI must still be missing, unlike after a list run, which
    // creates it.
    EXPECT_FALSE(testsupport::Exists(tmp / "none.INI"));
    EXPECT_EQ(probe({"--ini", tmp / "none.INI", "--set", "MoreImageTypes=0"}), off);
    // An existing INI without the key keeps its old meaning.
    WriteFile(tmp / "empty.INI", "");
    EXPECT_EQ(probe({"--ini", tmp / "empty.INI"}), off);
    EXPECT_EQ(ReadFile(ini), "[Parameters]\r\nMoreImageTypes=1\r\n"); // nothing stored

    // Settings are checked for a probe as for a list run, so an unknown key ends with status 2
    // even though the file is good.
    EXPECT_EQ(RunCli({"probe", "--set", "NoSuchKey=1", files.front()}).status, 2);
    EXPECT_EQ(RunCli({"probe", "--set", "MoreImageTypes=1"}).status, 2); // no file
    const CliRun help = RunCli({"probe", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("3 PNG, 4 WebP, 5 HEIC, 6 AVIF"), std::string::npos);
}

TEST(OndrelCli, AFirstStartWritesANewSetupAndAnExistingIniIsLeftAsItIs) {
    TempFolder tmp;
    // The length is given because the data holds zero bytes: without it the string would end at
    // the first one, after 7 of the 15 bytes.
    WriteFile(tmp / "f/a.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x3B", 15));
    const CliRun first = RunCli({"--ini", tmp / "new.INI", tmp / "f"});
    EXPECT_EQ(first.status, 0) << first.err;
    // Compared byte for byte, line ends included, so another key in the new setup has to be added
    // here too.
    EXPECT_EQ(ReadFile(tmp / "new.INI"), "[Parameters]\r\nMoreImageTypes=1\r\n");

    WriteFile(tmp / "old.INI", "[Parameters]\r\nMaxColumn=4\r\n");
    const CliRun second = RunCli({"--ini", tmp / "old.INI", tmp / "f"});
    EXPECT_EQ(second.status, 0) << second.err;
    // The missing MoreImageTypes key must not be added to an INI that already exists, since that
    // would switch the other image kinds on for a user who never asked for them.
    EXPECT_EQ(ReadFile(tmp / "old.INI"), "[Parameters]\r\nMaxColumn=4\r\n");
}
