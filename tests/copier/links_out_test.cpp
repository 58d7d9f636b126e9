// Links in the source tree: followed while they lead to a place inside the source folder, left
// alone and named when they lead out (unless FollowLinksOut is set), also when they are planted
// while the job runs. On real folders, with the other-files job over *.dat files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "copier/core/copy_job.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::FailureStep;
using copier::JobKind;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The path with its links resolved, as the job names where a link leads.
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string real = resolved != nullptr ? resolved : path;
    std::free(resolved);
    return real;
}

// A source folder inside a downloaded tree, and private files beside it.
struct LinkFixture {
    TempFolder dir;
    copiertest::RecordingHost host;
    shared::TProfile profile;
    copier::CopyJob job{host, profile};

    LinkFixture() {
        host.source = dir / "home/downloads/src";
        host.dest = dir / "dst";
        MakeFolders(host.dest);
        WriteFile(dir / "home/private_photos/secret.dat", "secret");
        WriteFile(dir / "home/lone.dat", "lone");
        WriteFile(host.source + "/inside/a.dat", "a");
        WriteFile(host.source + "/later/b.dat", "b");
        MakeFolders(host.source + "/dl");
        profile.SetFileName(dir / "mirvane.INI");
        job.LoadSettings();
        job.Settings().ImageCopy = false;
        job.Settings().SearchExtensions = {"dat"};
    }
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), (host.source + "/" + name).c_str()), 0) << name;
    }
    // The contents of every copy, sorted.
    std::vector<std::string> Copied() const {
        std::vector<std::string> contents;
        for (const std::string& file : copiertest::FilesUnder(host.dest))
            contents.push_back(ReadFile(host.dest + "/" + file));
        std::sort(contents.begin(), contents.end());
        return contents;
    }
    // The named LinkOut failures as "path relative to the source -> where it leads".
    static std::vector<std::string> LinksOut(const copier::CopyJobResult& result,
                                             const std::string& source) {
        std::vector<std::string> named;
        for (const copier::CopyFailure& failure : result.failures.Named())
            if (failure.step == FailureStep::LinkOut)
                named.push_back(failure.path.substr(source.size() + 1) + " " + failure.reason);
        return named;
    }
};

TEST(LinksOutTest, LinksAreFollowedOnlyWhileTheyStayInsideTheSourceFolder) {
    for (const bool followOut : {false, true}) {
        SCOPED_TRACE(followOut ? "FollowLinksOut=1" : "FollowLinksOut=0");
        LinkFixture f;
        const std::string home = RealPath(f.dir / "home");
        f.Link("../../../private_photos", "dl/extra");          // a folder out, relative
        f.Link(home + "/lone.dat", "dl/lone.dat");              // a file out, absolute
        f.Link("../inside", "dl/alias");                        // a folder inside
        f.Link(f.host.source + "/inside/a.dat", "dl/same.dat"); // a file inside, absolute
        f.Link("../..", "dl/up");                               // up out of the source: downloads
        WriteFile(home + "/downloads/other.dat", "other");
        f.job.Settings().FollowLinksOut = followOut;

        const copier::CopyJobResult result = f.job.RunCopyJob(JobKind::OtherFilesJob, false);
        if (!followOut) {
            EXPECT_EQ(f.Copied(), (std::vector<std::string>{"a", "b"}));
            EXPECT_EQ(LinkFixture::LinksOut(result, f.host.source),
                      (std::vector<std::string>{"dl/extra leads to " + home + "/private_photos",
                                                "dl/up leads to " + home + "/downloads",
                                                "dl/lone.dat leads to " + home + "/lone.dat"}));
            EXPECT_EQ(result.failures.Count(), 3);
            EXPECT_EQ(result.failures.LinksOutCount(), 3);
            // The window's failures row gets them with the other failures.
            EXPECT_EQ(f.host.reported.LinksOutCount(), 3);
        } else {
            EXPECT_EQ(f.Copied(), (std::vector<std::string>{"a", "b", "lone", "other", "secret"}));
            EXPECT_TRUE(result.failures.Empty());
        }
        // The link to a.dat inside is followed and met as the same data.
        EXPECT_EQ(f.job.Counters().SkipCount, 1);
    }
}

// Links planted while the job runs: a folder the walk collected replaced by a link out before its
// files are listed, and a file link out put into a folder not listed yet.
TEST(LinksOutTest, ALinkPlantedDuringTheJobIsNotFollowedOut) {
    LinkFixture f;
    const std::string home = RealPath(f.dir / "home");
    WriteFile(f.host.source + "/inside/c.dat", "c");
    bool planted = false;
    f.host.onPump = [&] {
        if (planted || f.host.EventsStartingWith("phase start copying").empty())
            return;
        planted = true;
        // "inside" was collected as a folder; it becomes a link to the private photographs.
        ASSERT_EQ(std::rename((f.host.source + "/inside").c_str(), (home + "/moved").c_str()), 0);
        f.Link(home + "/private_photos", "inside");
        f.Link("../../../lone.dat", "later/planted.dat");
    };
    const copier::CopyJobResult result = f.job.RunCopyJob(JobKind::OtherFilesJob, false);
    ASSERT_TRUE(planted);
    EXPECT_EQ(f.Copied(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(LinkFixture::LinksOut(result, f.host.source),
              (std::vector<std::string>{"inside leads to " + home + "/private_photos",
                                        "later/planted.dat leads to " + home + "/lone.dat"}));
}

} // namespace
