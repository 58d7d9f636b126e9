// The rules for what stands where a page or a reduced image goes: the reduced image's mark, what
// counts as a reduced image of ours, when one is reused or made again, and what counts as an
// HTML page.
#include "image/codec/jpeg_encode.h"
#include "lister/core/page_file.h"
#include "lister/core/reduced_file.h"
#include "tests/lister/image_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lister;
using namespace image;
using listertest::Fixture;
using listertest::JpegClaiming;
using listertest::Solid;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

ReducedFileHead HeadOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const ReducedFileHead head = ReadReducedFileHead(fd);
    close(fd);
    return head;
}

bool HtmlByContent(const std::string& bytes) {
    TempFolder tmp;
    WriteFile(tmp / "page", bytes);
    const int fd = open((tmp / "page").c_str(), O_RDONLY | O_CLOEXEC);
    const bool html = LooksLikeHtml(fd);
    close(fd);
    return html;
}

// Sets a file's last-write time to `seconds` since the epoch.
void SetTime(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(ReducedFile, TheMarkRecordsTheSourceAndIsReadBackFromTheFile) {
    const SourceStamp stamp{4012345, 1765841614, 5};
    const std::string comment = ReducedImageComment(stamp);
    EXPECT_EQ(comment, "Ondrel reduced image; source 4012345 bytes, modified 1765841614.000000005");
    EXPECT_EQ(StampInComment(comment), stamp);
    // Anything else is no mark: another program's comment, a cut or padded one.
    for (const std::string& other :
         {std::string("Created with GIMP"), comment.substr(0, comment.size() - 1), comment + " ",
          std::string("Ondrel reduced image; source x bytes, modified 1.000000000"),
          std::string("Ondrel reduced image; source 1 bytes, modified 1.5")})
        EXPECT_FALSE(StampInComment(other)) << other;

    TempFolder tmp;
    JpegFileOptions marked;
    marked.comment = comment;
    ASSERT_TRUE(SaveJpegFile(Solid(120, 90, 10, 20, 30), 75, tmp / "marked.jpg", marked));
    ASSERT_TRUE(SaveJpegFile(Solid(120, 90, 10, 20, 30), 75, tmp / "plain.jpg"));
    const ReducedFileHead markedHead = HeadOf(tmp / "marked.jpg");
    EXPECT_TRUE(markedHead.jpeg);
    EXPECT_EQ(markedHead.width, 120);
    EXPECT_EQ(markedHead.height, 90);
    EXPECT_EQ(markedHead.mark, stamp);
    const ReducedFileHead plainHead = HeadOf(tmp / "plain.jpg");
    EXPECT_TRUE(plainHead.jpeg);
    EXPECT_FALSE(plainHead.mark);
    // The comment is the only difference the mark makes.
    EXPECT_EQ(listertest::WithoutComments(testsupport::ReadFile(tmp / "marked.jpg")),
              testsupport::ReadFile(tmp / "plain.jpg"));
}

TEST(ReducedFile, WhatCountsAsAReducedImageOfOurs) {
    TempFolder tmp;
    JpegFileOptions marked;
    marked.comment = ReducedImageComment({1, 2, 3});
    ASSERT_TRUE(SaveJpegFile(Solid(640, 480, 1, 2, 3), 75, tmp / "marked-large.jpg", marked));
    ASSERT_TRUE(SaveJpegFile(Solid(200, 150, 1, 2, 3), 75, tmp / "plain-200.jpg"));
    ASSERT_TRUE(SaveJpegFile(Solid(150, 201, 1, 2, 3), 75, tmp / "plain-201-high.jpg"));
    WriteFile(tmp / "camera.jpg", JpegClaiming(4000, 3000));
    // The frame header further on than the first read: after 20 KiB of metadata, and after more
    // than is ever read (a camera's photograph with its preview in an APP segment).
    const std::string small = testsupport::ReadFile(tmp / "plain-200.jpg");
    const auto withApp = [&](std::size_t segments) {
        std::string app = "\xFF\xE2" + std::string("\xFF\xFF", 2) + std::string(65533, 'm');
        std::string bytes = small.substr(0, 2);
        for (std::size_t i = 0; i < segments; ++i)
            bytes += app.substr(0, segments == 1 ? 20 * 1024 : app.size());
        return bytes + small.substr(2);
    };
    std::string twenty = withApp(1);
    twenty[4] = static_cast<char>((20 * 1024 - 2) >> 8);
    twenty[5] = static_cast<char>((20 * 1024 - 2) & 0xFF);
    WriteFile(tmp / "plain-after-20k.jpg", twenty);
    WriteFile(tmp / "plain-after-128k.jpg", withApp(2));
    WriteFile(tmp / "gif.gif", Fixture("gif-interlaced-120x90.gif"));
    WriteFile(tmp / "text.jpg", "my notes");
    struct Case {
        const char* file;
        int32_t limit;
        bool ours;
    };
    const Case cases[] = {
        {"marked-large.jpg", 200, true}, // ours whatever its size: the limit has changed since
        {"plain-200.jpg", 200, true},    // made before the mark, no larger than the limit allows
        {"plain-200.jpg", 199, false},
        {"plain-201-high.jpg", 200, false},
        {"plain-after-20k.jpg", 200, true},
        {"plain-after-128k.jpg", 200, false},
        {"camera.jpg", 200, false},
        {"camera.jpg", 65500, true}, // as large as such a limit's reduced images are
        {"gif.gif", 200, false},
        {"text.jpg", 200, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountsAsReducedImage(HeadOf(tmp / c.file), c.limit), c.ours)
            << c.file << " at " << c.limit;
}

TEST(ReducedFile, OursIsReusedWhileCurrentAndMadeAgainOtherwiseAnythingElseIsLeft) {
    TempFolder tmp;
    const std::string source = tmp / "source.jpg";
    WriteFile(source, Fixture("baseline-160x120.jpg"));
    SetTime(source, 1700000000);
    const std::optional<SourceStamp> stamp = StampOf(source);
    ASSERT_TRUE(stamp);
    JpegFileOptions marked;
    marked.comment = ReducedImageComment(*stamp);
    ASSERT_TRUE(SaveJpegFile(Solid(100, 75, 1, 2, 3), 75, tmp / "marked.jpg", marked));
    SetTime(tmp / "marked.jpg",
            1600000000); // older than its source: the mark decides, not the time
    marked.comment = ReducedImageComment({stamp->size + 1, stamp->seconds, stamp->nanoseconds});
    ASSERT_TRUE(SaveJpegFile(Solid(100, 75, 1, 2, 3), 75, tmp / "other-source.jpg", marked));
    ASSERT_TRUE(SaveJpegFile(Solid(100, 75, 1, 2, 3), 75, tmp / "plain-newer.jpg"));
    SetTime(tmp / "plain-newer.jpg", 1800000000);
    ASSERT_TRUE(SaveJpegFile(Solid(100, 75, 1, 2, 3), 75, tmp / "plain-older.jpg"));
    SetTime(tmp / "plain-older.jpg", 1600000000);
    WriteFile(tmp / "empty.jpg", "");
    WriteFile(tmp / "photo.jpg", Fixture("baseline-160x120.jpg"));
    ASSERT_EQ(symlink("photo.jpg", (tmp / "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.jpg", (tmp / "dangling.jpg").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo.jpg").c_str(), 0644), 0);
    testsupport::MakeFolders(tmp / "folder.jpg");

    using A = ReducedFileAction;
    struct Case {
        const char* file;
        int64_t width, height;
        bool always;
        A action;
    };
    const Case cases[] = {
        {"missing.jpg", 100, 75, false, A::Make},
        {"marked.jpg", 100, 75, false, A::Reuse},
        {"marked.jpg", 100, 75, true, A::Make},
        {"marked.jpg", 80, 60, false, A::Make}, // another limit gives another size
        {"other-source.jpg", 100, 75, false, A::Make},
        {"plain-newer.jpg", 100, 75, false, A::Reuse},
        {"plain-newer.jpg", 75, 100, false, A::Make},
        {"plain-older.jpg", 100, 75, false, A::Make}, // its source is newer
        {"empty.jpg", 100, 75, false, A::Make},
        {"photo.jpg", 100, 75, false, A::LeaveNotOurs}, // 160x120 is no reduced image at 100
        {"photo.jpg", 100, 75, true, A::LeaveNotOurs},
        {"link.jpg", 100, 75, true, A::LeaveLink},
        {"dangling.jpg", 100, 75, false, A::LeaveLink},
        {"fifo.jpg", 100, 75, false, A::LeaveNotOurs},
        {"folder.jpg", 100, 75, false, A::Make}, // the write fails on it, as it always did
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideReducedFile(tmp / c.file, stamp, c.width, c.height, 100, c.always),
                  c.action)
            << c.file << (c.always ? " always" : "");
}

TEST(PageFile, HtmlIsKnownByItsOpeningAndNamesWithAFolderPartAreRefused) {
    struct Case {
        std::string bytes;
        bool html;
    };
    const Case cases[] = {
        {"<html>\r\n<head>", true},
        {"<!DOCTYPE html>\n<html lang=\"en\">", true},
        {"\xEF\xBB\xBF  \r\n\t<HTML>", true},
        {"<!-- made by hand -->", true},
        {"<table border=1>", true},
        {"<p>hello", true},
        {"<body>", true},
        {"<?xml version=\"1.0\"?>", false},
        {"<htmlx>", false},
        {"hello <html>", false},
        {"\xFF\xD8\xFF\xE0", false},
        {"GIF89a", false},
        {"", false},
        {"<html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlByContent(c.bytes), c.html) << c.bytes;

    for (const char* name : {"index.html", "list page.htm", "..html", "一覧.html"})
        EXPECT_TRUE(PageNameUsable(name)) << name;
    for (const char* name : {"", ".", "..", "../up.html", "sub/index.html", "/tmp/x.html"})
        EXPECT_FALSE(PageNameUsable(name)) << name;
}
