// The look-alike check: the fingerprint of a picture made in the test stays put through
// re-encoding, resizing and storing turned with an orientation tag, and differs for another
// picture; the index gives exactly what comparing with every fingerprint gives; the fingerprint
// file and its journal survive a killed job, damage and absence at the cost of the check alone;
// the job reports look-alikes, copies them, or with LookAlikeSkip counts them as known files; the
// command line prints them and makes the file again from the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "copier/core/copy_job.h"
#include "copier/core/file_check.h"
#include "copier/core/look_alike_index.h"
#include "copier/core/look_alike_pool.h"
#include "copier/core/look_alike_print.h"
#include "copier/core/look_alike_store.h"
#include "image/codec/fingerprint.h"
#include "image/codec/decode_watch.h"
#include "image/codec/gif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "image/codec/jpeg_encode.h"
#include "image/codec/orientation.h"
#include "image/codec/resample.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gif_lib.h>
#include <jpeglib.h>

namespace {

using copier::CopyJob;
using copier::JobKind;
using copier::JobOutcome;
using copier::LookAlikeEntry;
using copier::LookAlikeIndex;
using copier::LookAlikeStore;
using image::RgbImage;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// A picture with coarse structure: a diagonal gradient, a dark disc and a light bar placed by
// `variant`, so that two variants are two different pictures.
RgbImage Scene(int32_t width, int32_t height, int variant) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    const double cx = variant == 0 ? 0.3 : 0.7, cy = variant == 0 ? 0.35 : 0.6;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double level = variant == 0 ? 60 + 140 * u * (1 - 0.5 * v) : 200 - 150 * v + 30 * u;
            if ((u - cx) * (u - cx) + (v - cy) * (v - cy) < 0.03)
                level = 25;
            if ((variant == 0 ? v > 0.75 && v < 0.85 : u > 0.1 && u < 0.2) )
                level = 235;
            uint8_t* p = image.Row(y) + x * 3;
            p[0] = static_cast<uint8_t>(level);
            p[1] = static_cast<uint8_t>(level * 0.9);
            p[2] = static_cast<uint8_t>(255 - level * 0.5);
        }
    return image;
}

RgbImage Resized(const RgbImage& source, int32_t width, int32_t height) {
    RgbImage target;
    target.width = width;
    target.height = height;
    target.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    image::Resampler resampler(source.width, source.height, target);
    for (int32_t y = 0; y < source.height; ++y)
        resampler.AddRow(y, source.Row(y));
    resampler.Finish();
    return target;
}

// The JPEG file's bytes with an Exif APP1 segment holding `orientation` right after SOI.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += static_cast<char>(orientation);
    exif += std::string("\0\0\0\0\0\0", 6);
    const std::size_t length = exif.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

std::string SavedJpeg(const TempFolder& dir, const RgbImage& image, int quality,
                      const std::string& name, int orientation = 1) {
    const std::string path = dir / name;
    EXPECT_TRUE(image::SaveJpegFile(image, quality, path));
    if (orientation != 1)
        WriteFile(path, WithOrientation(ReadFile(path), orientation));
    return path;
}

uint64_t PrintOf(const std::string& path) {
    const image::ProbeResult probe =
        image::ProbeImage(path, image::GifAnimationSearch::Skip, image::ImageTypes::More);
    const std::optional<uint64_t> print = image::FingerprintImageFile(path, probe);
    EXPECT_TRUE(print.has_value()) << path;
    return print.value_or(0);
}

TEST(LookAlikeFingerprint, StaysThroughReencodingResizingAndTurningAndDiffersForAnotherPicture) {
    TempFolder dir;
    const RgbImage scene = Scene(480, 320, 0);
    const uint64_t original = PrintOf(SavedJpeg(dir, scene, 92, "original.jpg"));
    // Orientation 6 shows the stored picture turned a quarter clockwise: stored turned the other
    // way (what orientation 8 shows), it shows as the scene.
    const struct {
        const char* name;
        RgbImage stored;
        int quality;
        int orientation;
    } variants[] = {
        {"quality 50", scene, 50, 1},
        {"halved", Resized(scene, 240, 160), 85, 1},
        {"quartered", Resized(scene, 120, 80), 85, 1},
        {"stored turned, tag 6", image::Upright(scene, 8), 90, 6},
        {"stored upside down, tag 3", image::Upright(scene, 3), 90, 3},
        {"stored mirrored, tag 2", image::Upright(scene, 2), 90, 2},
    };
    for (const auto& variant : variants) {
        const uint64_t print = PrintOf(SavedJpeg(dir, variant.stored, variant.quality,
                                                 "variant.jpg", variant.orientation));
        EXPECT_LE(image::FingerprintDistance(original, print), 4) << variant.name;
    }
    // Turned without a tag it is another picture, as is the other scene.
    EXPECT_GT(image::FingerprintDistance(
                  original, PrintOf(SavedJpeg(dir, image::Upright(scene, 8), 90, "t.jpg"))),
              16);
    EXPECT_GT(image::FingerprintDistance(
                  original, PrintOf(SavedJpeg(dir, Scene(480, 320, 1), 92, "other.jpg"))),
              16);
    // Half the bits are set: the median splits the coefficients.
    EXPECT_EQ(__builtin_popcountll(original), 32);
    // A file that is no picture has none.
    WriteFile(dir / "broken.jpg", copiertest::JpegBytes(100, 80));
    const image::ProbeResult probe = image::ProbeImage(dir / "broken.jpg");
    EXPECT_FALSE(image::FingerprintImageFile(dir / "broken.jpg", probe).has_value());
}

// The picture as a progressive JPEG (libjpeg's usual scan order: the block means in a first
// scan less their last bit, that bit in the seventh of ten).
void SaveProgressiveJpeg(const RgbImage& picture, int quality, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {const_cast<uint8_t*>(picture.Row(static_cast<int32_t>(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

TEST(LookAlikeFingerprint, AProgressiveFileIsReadOnlyForItsFirstMeansAndGivesTheSamePrint) {
    TempFolder dir;
    const RgbImage scene = Scene(960, 640, 0);
    for (const int quality : {50, 92}) {
        // Under quality 80 the DC quantiser step is over 8 and the means are read whole.
        const bool coarseRead = quality >= 80;
        const std::string path = dir / "progressive.jpg";
        SaveProgressiveJpeg(scene, quality, path);
        const auto draw = [&](bool coarse, image::DecodeWatch& watch) {
            RgbImage canvas;
            canvas.width = canvas.height = image::kFingerprintSide;
            canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 3, 255);
            EXPECT_TRUE(coarse ? image::DrawJpegCoarse(path, nullptr, 0, canvas, watch)
                               : image::DrawJpegFile(path, canvas, watch));
            return canvas;
        };
        image::DecodeWatch coarseWatch, fullWatch;
        const RgbImage coarse = draw(true, coarseWatch);
        const RgbImage full = draw(false, fullWatch);
        // The first scan alone, where the exact means need the DC refinement scan.
        EXPECT_EQ(coarseWatch.work.scans, coarseRead ? 1 : fullWatch.work.scans)
            << "quality " << quality;
        EXPECT_GT(fullWatch.work.scans, 1) << "quality " << quality;
        // The grey levels the fingerprint is taken from lie below the exact ones by at most the
        // luminance DC quantiser step / 8 (under 1 at quality 92) and a level of rounding.
        const auto grey = [](const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; };
        double most = 0;
        for (std::size_t i = 0; i < coarse.pixels.size(); i += 3)
            most = std::max(most, grey(&full.pixels[i]) - grey(&coarse.pixels[i]));
        EXPECT_LE(most, coarseRead ? 1.5 : 0) << "quality " << quality;
        EXPECT_LE(image::FingerprintDistance(image::FingerprintOfPicture(coarse),
                                             image::FingerprintOfPicture(full)),
                  2)
            << "quality " << quality;
        // The same bytes in memory are read the same way.
        const std::string bytes = ReadFile(path);
        RgbImage fromMemory = coarse;
        image::DecodeWatch memoryWatch;
        EXPECT_TRUE(image::DrawJpegCoarse({}, reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), fromMemory, memoryWatch));
        EXPECT_EQ(fromMemory.pixels, coarse.pixels);
        // And the file's fingerprint is its baseline twin's.
        EXPECT_LE(image::FingerprintDistance(
                      PrintOf(path), PrintOf(SavedJpeg(dir, scene, quality, "baseline.jpg"))),
                  2)
            << "quality " << quality;
    }
}

// A folder of pictures that each have a fingerprint of their own (two scenes, stored in the eight
// orientations without a tag), with the cases around them: a picture read by streaming (larger
// than a whole read takes), a damaged one, one that is no image and one whose key the copy list
// holds (`known`, the file's index).
struct PrintFolder {
    std::vector<std::string> paths;
    std::size_t known = 0;
};

PrintFolder MakePrintFolder(const TempFolder& dir, const std::string& name) {
    testsupport::MakeFolders(dir / name);
    PrintFolder folder;
    for (int scene = 0; scene < 2; ++scene)
        for (int turn = 1; turn <= 8; ++turn)
            folder.paths.push_back(SavedJpeg(dir, image::Upright(Scene(160, 120, scene), turn),
                                             85, name + "/s" + std::to_string(scene) + "t" +
                                                     std::to_string(turn) + ".jpg"));
    const std::string streamed = dir / (name + "/streamed.jpg");
    std::string bytes = ReadFile(SavedJpeg(dir, Scene(400, 300, 1), 90, name + "/streamed.jpg"));
    // Past the picture's end, with the end marker again last, where the probe looks for it.
    bytes += std::string(copier::kWholeReadLimit, 'x') + "\xFF\xD9";
    WriteFile(streamed, bytes);
    folder.paths.insert(folder.paths.begin() + 3, streamed);
    WriteFile(dir / (name + "/broken.jpg"), copiertest::JpegBytes(100, 80));
    folder.paths.insert(folder.paths.begin() + 5, dir / (name + "/broken.jpg"));
    WriteFile(dir / (name + "/notes.txt"), "no picture");
    folder.paths.insert(folder.paths.begin() + 7, dir / (name + "/notes.txt"));
    folder.known = 9;
    return folder;
}

TEST(LookAlikePool, TheReadAheadHandsEachFingerprintToTheJobWithItsFile) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    settings.CopyImageSize = 1;
    const PrintFolder first = MakePrintFolder(dir, "a");
    const PrintFolder second = MakePrintFolder(dir, "b");
    // What the job thread would take file by file, the known file left without one.
    std::vector<copier::CopyListEntry> knownKeys;
    const auto expected = [&](const PrintFolder& folder) {
        std::vector<std::pair<bool, std::optional<uint64_t>>> prints;
        for (std::size_t i = 0; i < folder.paths.size(); ++i) {
            const copier::FileCheck check =
                copier::CheckFile(folder.paths[i], JobKind::ImageJob, settings, crc);
            if (i == folder.known)
                knownKeys.push_back({check.digest.crc, check.digest.size, check.width,
                                     check.height});
            const bool taken = check.verdict == copier::CheckVerdict::Digested && i != folder.known;
            prints.emplace_back(taken, taken ? copier::LookPrintOf(check, folder.paths[i], settings)
                                             : std::nullopt);
        }
        return prints;
    };
    const auto firstPrints = expected(first);
    const auto secondPrints = expected(second);
    // The cases the folder is meant to hold, so that the comparison below covers them.
    ASSERT_TRUE(firstPrints[3].second.has_value()); // the streamed picture
    ASSERT_TRUE(firstPrints[5].first);
    ASSERT_FALSE(firstPrints[5].second.has_value()); // the damaged one
    ASSERT_FALSE(firstPrints[7].first);              // no image
    std::set<uint64_t> distinct;
    for (const auto& print : firstPrints)
        if (print.second)
            distinct.insert(*print.second);
    ASSERT_GE(distinct.size(), 12u);

    copier::FileCheckAhead ahead(JobKind::ImageJob, settings, crc);
    ahead.TakeLookPrints([&](const copier::CopyListEntry& key) {
        return std::find(knownKeys.begin(), knownKeys.end(), key) != knownKeys.end();
    });
    // A folder left after two files (an abort) leaves no fingerprint behind for the next ones.
    ahead.Start(first.paths);
    EXPECT_EQ(ahead.Take(0).lookPrint, firstPrints[0].second);
    EXPECT_EQ(ahead.Take(1).lookPrint, firstPrints[1].second);
    ahead.Finish();
    const std::pair<const PrintFolder*, const decltype(firstPrints)*> runs[] = {
        {&second, &secondPrints}, {&first, &firstPrints}};
    for (const auto& [folder, prints] : runs) {
        ahead.Start(folder->paths);
        for (std::size_t i = 0; i < folder->paths.size(); ++i) {
            const copier::FileCheck check = ahead.Take(i);
            EXPECT_EQ(check.lookPrintTaken, (*prints)[i].first) << folder->paths[i];
            EXPECT_EQ(check.lookPrint, (*prints)[i].second) << folder->paths[i];
        }
        ahead.Finish();
    }
}

TEST(LookAlikePool, EachTicketGetsItsOwnFingerprintAndAForgottenOneIsDropped) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    settings.CopyImageSize = 1;
    const PrintFolder folder = MakePrintFolder(dir, "a");
    std::vector<copier::FileCheck> checks;
    std::vector<std::optional<uint64_t>> prints;
    for (const std::string& path : folder.paths) {
        checks.push_back(copier::CheckFile(path, JobKind::ImageJob, settings, crc));
        prints.push_back(copier::LookPrintOf(checks.back(), path, settings));
    }
    for (const std::size_t workers : {1u, 3u}) {
        copier::LookPrintPool pool(settings, workers);
        ASSERT_TRUE(pool.Running());
        std::vector<copier::LookPrintPool::Ticket> tickets;
        for (std::size_t i = 0; i < checks.size(); ++i)
            tickets.push_back(pool.Ask(checks[i], folder.paths[i]));
        // Collected out of order, one forgotten: each ticket still gets its own file's.
        pool.Forget(tickets[2]);
        for (std::size_t i = checks.size(); i-- > 0;) {
            if (i != 2) {
                EXPECT_EQ(pool.Collect(tickets[i]), prints[i]) << workers << " " << i;
            }
        }
        // Everything asked and not collected is dropped; what is asked next is answered.
        for (std::size_t i = 0; i < checks.size(); ++i)
            pool.Ask(checks[i], folder.paths[i]);
        pool.ForgetAll();
        EXPECT_EQ(pool.Collect(pool.Ask(checks[4], folder.paths[4])), prints[4]);
        // Left with files queued: the pool stops without taking them.
        for (std::size_t i = 0; i < checks.size(); ++i)
            pool.Ask(checks[i], folder.paths[i]);
    }
}

// The picture's grey levels as a GIF with a grey palette (each pixel's luma), interlaced or not.
void SaveGreyGif(const RgbImage& picture, bool interlaced, const std::string& path) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType greys[256];
    for (int i = 0; i < 256; ++i)
        greys[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i),
                    static_cast<GifByteType>(i)};
    ColorMapObject* palette = GifMakeMapObject(256, greys);
    EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, palette);
    EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(picture.width));
    const auto putRow = [&](int32_t y) {
        const uint8_t* p = picture.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, p += 3)
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5);
        EGifPutLine(gif, line.data(), picture.width);
    };
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int32_t y = interlaced ? kStart[pass] : 0; y < picture.height;
             y += interlaced ? kStep[pass] : 1)
            putRow(y);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(palette);
}

TEST(LookAlikeFingerprint, TheBoxGivesEachOutputPixelTheMeanOfWhatItCovers) {
    // Source columns of levels 0, 10, 20, ... (every row alike, given bottom up): each output
    // pixel is the mean of the source columns it covers, a column cut by its edge counting
    // for the part inside; an axis that keeps its size is copied.
    const struct {
        int32_t sourceWidth, sourceHeight, width, height;
    } cases[] = {{16, 8, 4, 2}, {10, 6, 4, 3}, {12, 5, 5, 5}, {300, 200, 128, 128}};
    for (const auto& c : cases) {
        std::vector<uint8_t> row(static_cast<std::size_t>(c.sourceWidth) * 3);
        for (int32_t x = 0; x < c.sourceWidth; ++x)
            std::fill_n(&row[static_cast<std::size_t>(x) * 3], 3, static_cast<uint8_t>(x % 26 * 10));
        RgbImage target;
        target.width = c.width;
        target.height = c.height;
        target.pixels.assign(static_cast<std::size_t>(c.width) * c.height * 3, 7);
        image::Resampler box(c.sourceWidth, c.sourceHeight, target, image::ShrinkFilter::Box);
        for (int32_t y = c.sourceHeight - 1; y >= 0; --y)
            box.AddRow(y, row.data());
        box.Finish();
        const double span = static_cast<double>(c.sourceWidth) / c.width;
        for (int32_t x = 0; x < c.width; ++x) {
            double sum = 0;
            for (int32_t i = 0; i < c.sourceWidth; ++i) {
                const double inside =
                    std::min<double>(i + 1, (x + 1) * span) - std::max<double>(i, x * span);
                if (inside > 0)
                    sum += inside * (i % 26 * 10);
            }
            const int expected = static_cast<int>(sum / span + 0.5);
            for (int32_t y = 0; y < c.height; ++y)
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(target.Row(y)[x * 3 + k], expected, 1)
                        << c.sourceWidth << "x" << c.sourceHeight << " column " << x;
        }
    }
}

TEST(LookAlikeFingerprint, AGifAveragedByTheBoxFirstKeepsItsPrint) {
    TempFolder dir;
    // Larger than twice the box's side on either axis or on none; interlaced or not. The print
    // drawn by Lanczos-3 from the whole decoded picture is the reference.
    const struct {
        int32_t width, height;
        bool interlaced;
        int variant;
    } cases[] = {{1600, 1200, false, 0}, {900, 600, true, 1}, {640, 200, false, 1},
                 {240, 180, true, 0}};
    for (const auto& c : cases) {
        const std::string path = dir / "scene.gif";
        SaveGreyGif(Scene(c.width, c.height, c.variant), c.interlaced, path);
        RgbImage whole;
        whole.width = c.width;
        whole.height = c.height;
        whole.pixels.assign(static_cast<std::size_t>(c.width) * c.height * 3, 255);
        image::DecodeWatch watch;
        ASSERT_TRUE(image::DrawGifFile(path, whole, watch)); // the same size: copied as decoded
        const uint64_t reference = image::FingerprintOfPicture(whole);
        const uint64_t print = PrintOf(path);
        if (c.width < 256 && c.height < 256)
            EXPECT_EQ(print, reference) << c.width << "x" << c.height;
        else
            EXPECT_LE(image::FingerprintDistance(print, reference), 2) << c.width << "x" << c.height;
        // From the bytes in memory it is the file's.
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(image::FingerprintImageFile({}, image::ProbeImage(path),
                                              reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size()),
                  print);
    }
}

TEST(LookAlikeIndex, GivesExactlyWhatAScanGivesAtEveryDistance) {
    // A small index, whose newest fingerprints are measured one by one, and one past
    // kRecentFrom, whose newest are chained by block value; each is asked once its tables are
    // made, again after a few thousand more were added (too few to make them again), and while
    // each fingerprint asked for is then added, as a job does.
    struct Case {
        std::size_t first;
        std::vector<int> distances;
        int queries;
    };
    const Case cases[] = {
        {12000, {0, 1, 3, 4, 5, 7, 8, 10, 12, 15, 16, 20, 24, 40, 64}, 30},
        {LookAlikeIndex::kRecentFrom + 1000, {0, 4, 8, 16}, 8},
    };
    for (const Case& c : cases) {
        std::mt19937_64 random(27);
        LookAlikeIndex index;
        std::vector<uint64_t> centres;
        const auto add = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                uint64_t print = random();
                // Every tenth is near an earlier one, so that small distances have answers.
                if (i % 10 == 9 && !centres.empty()) {
                    print = centres[random() % centres.size()];
                    for (int flips = static_cast<int>(random() % 12); flips > 0; --flips)
                        print ^= uint64_t{1} << (random() % 64);
                } else {
                    centres.push_back(print);
                }
                index.Add(print);
            }
        };
        const auto query = [&](int q) {
            uint64_t print = q % 2 ? random() : centres[random() % centres.size()];
            for (int flips = q % 7; flips > 0; --flips)
                print ^= uint64_t{1} << (random() % 64);
            return print;
        };
        const auto compare = [&](const char* stage) {
            for (const int distance : c.distances)
                for (int q = 0; q < c.queries; ++q) {
                    const uint64_t asked = query(q);
                    EXPECT_EQ(index.Near(asked, distance), index.NearByScan(asked, distance))
                        << stage << " size " << index.Size() << " distance " << distance
                        << " query " << q;
                }
        };
        add(c.first);
        compare("made");
        add(3000);
        compare("newest");
        for (int q = 0; q < 40; ++q) {
            const uint64_t asked = query(q);
            EXPECT_EQ(index.Near(asked, 8), index.NearByScan(asked, 8)) << "job " << q;
            index.Add(asked);
            centres.push_back(asked);
        }
        compare("after the job");
        EXPECT_TRUE(index.Near(0, -1).empty());
    }
}

LookAlikeEntry Entry(uint64_t print, uint32_t crc, const std::string& path) {
    return {print, {crc, 1000 + crc, 640, 480}, path};
}

TEST(LookAlikeFile, ReadsWhatItWritesLeavesOutDamagedLinesAndNeverWritesOverAForeignFile) {
    TempFolder dir;
    const std::string path = dir / "list.FLS.looks";
    LookAlikeStore store;
    EXPECT_TRUE(store.Add(Entry(0x0123456789ABCDEFull, 1, "/dst/1/00000001.jpg")));
    EXPECT_TRUE(store.Add(Entry(0xFEDCBA9876543210ull, 2, std::string("/dst/a\tb\r\n%.jpg"))));
    EXPECT_TRUE(store.Add(Entry(42, 3, "")));
    EXPECT_FALSE(store.Add(Entry(7, 3, "/another/copy.jpg"))); // its key is held already
    ASSERT_TRUE(store.Save(path));

    LookAlikeStore read;
    LookAlikeStore::ReadResult result = read.ReadFile(path, false);
    EXPECT_TRUE(result.found && result.ours && !result.readFailed);
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(result.damaged, 0u);
    ASSERT_EQ(read.Size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.At(i).print, store.At(i).print);
        EXPECT_EQ(read.At(i).key, store.At(i).key);
        EXPECT_EQ(read.At(i).copyPath, store.At(i).copyPath);
    }

    // One altered byte and a line cut short: both are left out, the rest is read.
    std::string text = ReadFile(path);
    const std::size_t second = text.find("fedcba");
    text[second + 3] = '0';
    text += "0123";
    WriteFile(path, text);
    LookAlikeStore damaged;
    result = damaged.ReadFile(path, false);
    EXPECT_EQ(result.damaged, 2u);
    EXPECT_EQ(damaged.Size(), 2u);
    EXPECT_EQ(damaged.Find({2, 1002, 640, 480}), nullptr);

    // Not ours: not read, and not written over.
    WriteFile(path, "my own notes\n");
    LookAlikeStore foreign;
    result = foreign.ReadFile(path, false);
    EXPECT_FALSE(result.ours);
    EXPECT_EQ(foreign.Size(), 0u);
    EXPECT_FALSE(store.Save(path));
    EXPECT_EQ(ReadFile(path), "my own notes\n");

    // Missing.
    LookAlikeStore missing;
    result = missing.ReadFile(dir / "none.looks", false);
    EXPECT_FALSE(result.found);
    EXPECT_FALSE(result.readFailed);
}

TEST(LookAlikeFile, AJournalCutShortKeepsTheLinesAfterIt) {
    TempFolder dir;
    const std::string path = dir / "x.looks.journal";
    WriteFile(path, copier::FormatLookAlikeLine(Entry(1, 1, "/a")) + "0123456789abcdef\t1,");
    {
        copier::LookAlikeJournal journal;
        journal.SetPath(path);
        ASSERT_TRUE(journal.Append(Entry(2, 2, "/b")));
    }
    LookAlikeStore store;
    const LookAlikeStore::ReadResult result = store.ReadFile(path, true);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.damaged, 1u);
}

class LookHost : public copiertest::RecordingHost {
public:
    std::vector<copier::LookAlikeReport> looks;
    std::vector<std::pair<std::string, copier::LookAlikeFileNotice>> problems;
    void LookAlikeFound(const copier::LookAlikeReport& report) override { looks.push_back(report); }
    void LookAlikeFileProblem(const std::string& path, copier::LookAlikeFileNotice notice,
                              std::size_t) override {
        problems.emplace_back(path, notice);
    }
};

// One job of a run with the check on, on its own host and INI, over `source`.
struct LookRun {
    LookHost host;
    shared::TProfile profile;
    CopyJob job{host, profile};

    LookRun(const TempFolder& dir, const std::string& source, bool skip = false) {
        host.source = source;
        host.dest = dir / "dst";
        testsupport::MakeFolders(host.dest);
        profile.SetFileName(dir / "mirvane.INI");
        job.LoadSettings();
        job.Settings().CopyImageSize = 10;
        job.Settings().LookAlikes = true;
        job.Settings().LookAlikeSkip = skip;
    }
};

struct Archive {
    TempFolder dir;
    std::string list = dir / "list.FLS";
    std::string firstCopy;

    // A first job copies the scene and saves the list with its fingerprint file.
    Archive() {
        testsupport::MakeFolders(dir / "src1/a");
        SavedJpeg(dir, Scene(480, 320, 0), 92, "src1/a/scene.jpg");
        SavedJpeg(dir, Scene(480, 320, 1), 92, "src1/a/other.jpg");
        LookRun run(dir, dir / "src1");
        run.host.saveAnswer = list;
        EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        EXPECT_TRUE(run.host.looks.empty());
        EXPECT_TRUE(testsupport::Exists(list + ".looks"));
        for (const std::string& file : copiertest::FilesUnder(dir / "dst"))
            if (ReadFile(dir / ("dst/" + file)) == ReadFile(dir / "src1/a/scene.jpg"))
                firstCopy = dir / ("dst/" + file);
        EXPECT_FALSE(firstCopy.empty());
    }
    // The scene halved and re-encoded, in a second source.
    std::string PutLookAlike() {
        testsupport::MakeFolders(dir / "src2/b");
        return SavedJpeg(dir, Resized(Scene(480, 320, 0), 240, 160), 70, "src2/b/small.jpg");
    }
};

TEST(LookAlikeJob, ALookAlikeIsReportedAndCopiedOrWithSkipCountedAsKnown) {
    for (const bool skip : {false, true}) {
        Archive archive;
        const std::string small = archive.PutLookAlike();
        LookRun run(archive.dir, archive.dir / "src2", skip);
        ASSERT_EQ(run.job.LoadCopyList(archive.list), copier::CopyListFileStatus::Done);
        const std::size_t copiesBefore = copiertest::FilesUnder(archive.dir / "dst").size();
        EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        EXPECT_TRUE(run.host.problems.empty());
        ASSERT_EQ(run.host.looks.size(), 1u) << "skip " << skip;
        EXPECT_EQ(run.host.looks[0].source, small);
        EXPECT_EQ(run.host.looks[0].archivedCopy, archive.firstCopy);
        EXPECT_LE(run.host.looks[0].distance, run.job.Settings().LookAlikeDistance);
        EXPECT_EQ(run.host.looks[0].skipped, skip);
        EXPECT_EQ(run.job.Counters().LookAlikeCount, 1);
        EXPECT_EQ(run.job.Counters().SkipCount, skip ? 1 : 0);
        EXPECT_EQ(run.job.Counters().CopyCount, skip ? 0 : 1);
        EXPECT_EQ(copiertest::FilesUnder(archive.dir / "dst").size(), copiesBefore + (skip ? 0 : 1));
    }
}

TEST(LookAlikeJob, OffByDefaultNoFingerprintFileIsMadeAndNothingIsReported) {
    TempFolder dir;
    testsupport::MakeFolders(dir / "src/a");
    SavedJpeg(dir, Scene(480, 320, 0), 92, "src/a/one.jpg");
    SavedJpeg(dir, Resized(Scene(480, 320, 0), 240, 160), 70, "src/a/two.jpg");
    LookHost host;
    host.source = dir / "src";
    host.dest = dir / "dst";
    host.saveAnswer = dir / "list.FLS";
    testsupport::MakeFolders(host.dest);
    shared::TProfile profile;
    profile.SetFileName(dir / "mirvane.INI");
    CopyJob job(host, profile);
    job.LoadSettings();
    job.Settings().CopyImageSize = 10;
    EXPECT_FALSE(job.Settings().LookAlikes);
    EXPECT_EQ(job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(job.Counters().CopyCount, 2);
    EXPECT_TRUE(host.looks.empty());
    EXPECT_FALSE(testsupport::Exists(dir / "list.FLS.looks"));
}

TEST(LookAlikeJob, AKilledJobsFingerprintsAreTakenFromItsJournal) {
    Archive archive;
    // A job on the list killed at its save offer, after copying a third picture: its
    // fingerprint is in the journal alone.
    testsupport::MakeFolders(archive.dir / "src3/c");
    SavedJpeg(archive.dir, Scene(300, 300, 1), 90, "src3/c/square.jpg");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct KilledAtSave : LookHost {
            std::string AskSaveCopyListPath() override { _exit(9); }
        };
        KilledAtSave host;
        host.source = archive.dir / "src3";
        host.dest = archive.dir / "dst";
        shared::TProfile profile;
        profile.SetFileName(archive.dir / "mirvane.INI");
        CopyJob job(host, profile);
        job.LoadSettings();
        job.Settings().CopyImageSize = 10;
        job.Settings().LookAlikes = true;
        job.LoadCopyList(archive.list);
        job.RunCopyJob(JobKind::ImageJob, false);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    EXPECT_TRUE(testsupport::Exists(archive.list + ".looks.journal"));

    // The next job on the list meets a look-alike of the killed job's copy.
    testsupport::MakeFolders(archive.dir / "src4/d");
    SavedJpeg(archive.dir, Resized(Scene(300, 300, 1), 150, 150), 60, "src4/d/again.jpg");
    LookRun run(archive.dir, archive.dir / "src4");
    run.host.saveAnswer = archive.list;
    ASSERT_EQ(run.job.LoadCopyList(archive.list), copier::CopyListFileStatus::Done);
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    ASSERT_EQ(run.host.looks.size(), 1u);
    EXPECT_NE(run.host.looks[0].archivedCopy.find("/dst/"), std::string::npos);
    // Saved: the fingerprint file holds everything and the journal is gone.
    EXPECT_FALSE(testsupport::Exists(archive.list + ".looks.journal"));
    LookAlikeStore saved;
    EXPECT_EQ(saved.ReadFile(archive.list + ".looks", false).added, 4u);
}

TEST(LookAlikeJob, AReRunDecodesOnlyThePicturesTheListLacks) {
    Archive archive;
    // The archived pictures again, beside a look-alike of one of them.
    SavedJpeg(archive.dir, Resized(Scene(480, 320, 0), 240, 160), 70, "src1/a/small.jpg");
    LookRun run(archive.dir, archive.dir / "src1");
    ASSERT_EQ(run.job.LoadCopyList(archive.list), copier::CopyListFileStatus::Done);
    const uint64_t before = copier::LookPrintsTaken();
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(copier::LookPrintsTaken() - before, 1u);
    EXPECT_EQ(run.job.Counters().SkipCount, 2);
    ASSERT_EQ(run.host.looks.size(), 1u);
    EXPECT_EQ(run.host.looks[0].source, archive.dir / "src1/a/small.jpg");
    EXPECT_EQ(run.host.looks[0].archivedCopy, archive.firstCopy);
}

TEST(LookAlikeJob, AFileAnsweredFromItsHintAndFoundNewIsFingerprinted) {
    TempFolder dir;
    testsupport::MakeFolders(dir / "src/a");
    testsupport::MakeFolders(dir / "dst");
    SavedJpeg(dir, Scene(480, 320, 0), 92, "src/a/scene.jpg");
    SavedJpeg(dir, Resized(Scene(480, 320, 0), 240, 160), 70, "src/a/small.jpg");
    // Files just written are noted at once (not only once their change time has settled).
    copier::SourceHints::SetSettleNsForTests(0);
    struct Settled {
        ~Settled() { copier::SourceHints::SetSettleNsForTests(copier::SourceHints::kSettleNs); }
    } settled;
    // A first job leaves its hints; its list is not saved, so both files are new to the next.
    {
        LookRun first(dir, dir / "src");
        first.job.Settings().SourceHints = true;
        EXPECT_EQ(first.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        EXPECT_EQ(first.host.looks.size(), 1u);
    }
    LookRun run(dir, dir / "src");
    run.job.Settings().SourceHints = true;
    const uint64_t readBefore = copier::FilesReadByChecks();
    const uint64_t printsBefore = copier::LookPrintsTaken();
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(copier::FilesReadByChecks() - readBefore, 0u); // both answered from their hints
    EXPECT_EQ(copier::LookPrintsTaken() - printsBefore, 2u);
    EXPECT_EQ(run.job.Counters().CopyCount, 2);
    ASSERT_EQ(run.host.looks.size(), 1u);
    EXPECT_EQ(run.host.looks[0].source, dir / "src/a/small.jpg");
}

TEST(LookAlikeJob, AMissingOrDamagedFileCostsOnlyTheCheckWithAMessage) {
    for (const bool damaged : {false, true}) {
        Archive archive;
        const std::string looks = archive.list + ".looks";
        if (damaged)
            WriteFile(looks, std::string(copier::kLookAlikeHeader) + "garbage\r\n");
        else
            std::remove(looks.c_str());
        archive.PutLookAlike();
        LookRun run(archive.dir, archive.dir / "src2");
        ASSERT_EQ(run.job.LoadCopyList(archive.list), copier::CopyListFileStatus::Done);
        EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        ASSERT_EQ(run.host.problems.size(), 1u);
        EXPECT_EQ(run.host.problems[0].first, looks);
        EXPECT_EQ(run.host.problems[0].second, damaged ? copier::LookAlikeFileNotice::DamagedLines
                                                       : copier::LookAlikeFileNotice::Missing);
        // The picture is copied and listed as without the check; no look-alike is found.
        EXPECT_TRUE(run.host.looks.empty());
        EXPECT_EQ(run.job.Counters().CopyCount, 1);
        EXPECT_EQ(run.job.Counters().CopyListCount, 3);
    }
}

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";

TEST(LookAlikeCli, PrintsTheCounterAndTheLinesAndMakesTheFileAgainFromTheArchive) {
    Archive archive;
    const std::string small = archive.PutLookAlike();
    const auto q = testsupport::ShellQuoted;
    const std::string common = " --ini " + q(archive.dir / "mirvane.INI") +
                               " --set CopyImageSize=10 --set LookAlikes=1 --load " +
                               q(archive.list) + " --save " + q(archive.list) + " ";
    testsupport::ProgramRun run = testsupport::RunShell(
        q(kCli) + " copy" + common + q(archive.dir / "src2") + " " + q(archive.dir / "dst"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nLookAlikeCount=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("LookAlike=" + small + " (like " + archive.firstCopy + ", distance "),
              std::string::npos)
        << run.out;

    // The fingerprint file lost: a message, then made again from the archive.
    std::remove((archive.list + ".looks").c_str());
    run = testsupport::RunShell(q(kCli) + " copy" + common + q(archive.dir / "src2") + " " +
                                q(archive.dir / "dst"));
    EXPECT_NE(run.err.find("is missing"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\nLookAlikeCount=0\n"), std::string::npos) << run.out;
    run = testsupport::RunShell(q(kCli) + " fingerprint --load " + q(archive.list) + " " +
                                q(archive.dir / "dst"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Fingerprinted=3\n"), std::string::npos) << run.out;
    LookAlikeStore rebuilt;
    EXPECT_EQ(rebuilt.ReadFile(archive.list + ".looks", false).added, 3u);
    // Without LookAlikes the output is as it always was.
    run = testsupport::RunShell(q(kCli) + " copy --ini " + q(archive.dir / "mirvane.INI") +
                                " --load " + q(archive.list) + " " + q(archive.dir / "src2") +
                                " " + q(archive.dir / "dst"));
    EXPECT_EQ(run.out.find("LookAlike"), std::string::npos) << run.out;
}

} // namespace
