// The reduced-image pool: a run on several workers writes the same bytes and makes the same host
// calls as a run on one, and the reduced images are those a one-by-one maker makes (a transparent
// GIF shows white, whatever was drawn before it); an abort drops what the workers made ahead and
// the page shows only the reduced images that exist; the memory estimates in flight stay within
// the budget.
#include "image/codec/jpeg_encode.h"
#include "image/probe/image_probe.h"
#include "lister/core/fit_size.h"
#include "lister/core/list_job.h"
#include "lister/core/reduce_pool.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lister;
using namespace image;
using listertest::Fixture;
using listertest::RecordingHost;
using listertest::WithoutComments;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// A picture with detail everywhere (so that every resampling weight shows in the result), in a
// pattern that differs with `seed`.
RgbImage Pattern(int32_t width, int32_t height, int seed) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.Row(y) + static_cast<std::size_t>(x) * 3;
            p[0] = static_cast<uint8_t>((x * 7 + y * 3 + seed * 50) & 255);
            p[1] = static_cast<uint8_t>(((x ^ y) * (seed + 1)) & 255);
            p[2] = static_cast<uint8_t>((x * y / 7 + seed * 31) & 255);
        }
    return image;
}

void PutJpeg(const std::string& path, int32_t width, int32_t height, int seed) {
    testsupport::MakeFolders(std::filesystem::path(path).parent_path().string());
    ASSERT_TRUE(SaveJpegFile(Pattern(width, height, seed), 90, path));
}

// A folder of sources of every kind the maker meets, in an order where transparent GIFs follow
// large JPEGs, a GIF that cannot be decoded and each other. Reduced files go to `root`.
void PutMixedFolder(const std::string& root) {
    const std::string src = root + "/src";
    const struct {
        const char* name;
        int32_t width, height;
    } jpegs[] = {{"p01.jpg", 1600, 1200}, {"p02.jpg", 640, 480}, {"p03.jpg", 300, 1000},
                 {"p04.jpg", 1200, 900},  {"p05.jpg", 97, 61},   {"p06.jpg", 800, 600},
                 {"p07.jpg", 1024, 768},  {"p08.jpg", 333, 222}, {"p09.jpg", 1400, 1000},
                 {"p10.jpg", 120, 900}};
    int seed = 0;
    for (const auto& j : jpegs)
        PutJpeg(src + "/" + j.name, j.width, j.height, ++seed);
    WriteFile(src + "/t1.gif", Fixture("gif-transparent-corner-120x90.gif"));
    WriteFile(src + "/t2.gif", Fixture("gif-transparent-corner-120x90.gif"));
    WriteFile(src + "/broken.gif", Fixture("gif-truncated.gif"));
    WriteFile(src + "/t3.gif", Fixture("gif-transparent-corner-120x90.gif"));
    WriteFile(src + "/interlaced.gif", Fixture("gif-interlaced-120x90.gif"));
    WriteFile(src + "/prog.jpg", Fixture("progressive-160x120.jpg"));
    WriteFile(src + "/turned.jpg",
              Fixture("orientation-6-big-endian-shows-48x80-mark-top-right.jpg"));
    WriteFile(src + "/cmyk.jpg", Fixture("cmyk-adobe-cyan-64x48.jpg"));
    WriteFile(src + "/grey.jpg", Fixture("grey-160x120.jpg"));
    WriteFile(src + "/huge.jpg", Fixture("jpeg-header-65535x65535.jpg"));
    WriteFile(src + "/notes.txt", "not an image");
    // Two reduced files that cannot be saved: a folder stands where one goes (the rename fails
    // when the job puts it in place) and the other is read-only (the worker cannot write it).
    WriteFile(src + "/blocked.jpg", Fixture("baseline-160x120.jpg"));
    testsupport::MakeFolders(root + "/blocked.jpg");
    WriteFile(src + "/locked.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(root + "/locked.jpg", "old");
    chmod((root + "/locked.jpg").c_str(), 0444);
    for (const auto& entry : std::filesystem::directory_iterator(src))
        testsupport::SetModifiedTime(entry.path().string(), 1'200'000'000);
}

// Every file under `root` by its path below it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] =
                ReadFile(entry.path().string());
    return files;
}

// The events with the run's own folder written as <root>, so runs in two folders compare.
std::vector<std::string> Events(const RecordingHost& host, const std::string& root) {
    std::vector<std::string> events;
    for (std::string e : host.events) {
        for (std::size_t at = e.find(root); at != std::string::npos; at = e.find(root))
            e.replace(at, root.size(), "<root>");
        events.push_back(e);
    }
    return events;
}

struct PoolRun {
    ListRunResult result{};
    std::map<std::string, std::string> files;
    std::vector<std::string> events;
    std::vector<RgbImage> previews;
    std::vector<ListedImage> images;
};

PoolRun RunMixedFolder(int jobs) {
    TempFolder tmp;
    const std::string root = tmp / "album";
    PutMixedFolder(root);
    RecordingHost host(root + "/src");
    ListJob job(host, host.profile);
    ListSettings& s = job.Settings();
    s.MakeSmallImage = true;
    s.ImageSurelyCreate = true;
    s.MaxPixel = 100;
    s.ImageInfo = true;
    s.DisplayFileSize = true;
    s.DisplayDateTime = true;
    s.Jobs = jobs;
    PoolRun run;
    run.result = job.RunListJob();
    run.files = FilesUnder(root);
    run.events = Events(host, root);
    run.previews = host.previews;
    run.images = host.images;
    chmod((root + "/locked.jpg").c_str(), 0644);
    return run;
}

} // namespace

TEST(ReducePool, SeveralWorkersWriteWhatOneWorkerAndAOneByOneMakerWrite) {
    const PoolRun one = RunMixedFolder(1);
    ASSERT_EQ(one.result, ListRunResult::Completed);
    // The run did what the folder asks: both pages, a reduced file per decodable image, the two
    // that could not be saved noticed, the transparent GIFs and the turned JPEG drawn.
    EXPECT_TRUE(one.files.count("index.html"));
    EXPECT_TRUE(one.files.count("src/index.html"));
    EXPECT_TRUE(one.files.count("t3.gif"));
    EXPECT_EQ(one.files.count("broken.gif"), 0u);
    EXPECT_EQ(one.files.at("locked.jpg"), "old");
    // The two not put in place (a folder and a file not ours stand there), and the one source
    // that could not be decoded, are named.
    int notSaved = 0;
    for (const std::string& e : one.events)
        notSaved += e.rfind("notice not-saved", 0) == 0;
    EXPECT_EQ(notSaved, 3);
    ASSERT_GE(one.previews.size(), 15u);

    for (int jobs : {2, 4, 7}) {
        const PoolRun many = RunMixedFolder(jobs);
        EXPECT_EQ(many.result, one.result) << jobs;
        EXPECT_EQ(many.events, one.events) << jobs;
        ASSERT_EQ(many.files.size(), one.files.size()) << jobs;
        // Each run lists its own copy of the folder: the marks name the copies' file times.
        for (const auto& [name, bytes] : one.files)
            EXPECT_TRUE(many.files.count(name) &&
                        WithoutComments(many.files.at(name)) == WithoutComments(bytes))
                << name << " with " << jobs << " workers";
        ASSERT_EQ(many.previews.size(), one.previews.size()) << jobs;
        for (std::size_t i = 0; i < one.previews.size(); ++i)
            EXPECT_EQ(many.previews[i].pixels, one.previews[i].pixels) << i << ", " << jobs;
    }

    // The same sources made one by one in list order by the plain maker, whose preview carries
    // each picture to the next: every reduced file is byte for byte the pool's.
    TempFolder tmp;
    const std::string root = tmp / "album";
    PutMixedFolder(root);
    TempFolder reference;
    ReducedImageMaker maker;
    int compared = 0;
    bool sawTransparentAfterJpeg = false;
    std::string previousKind;
    for (const ListedImage& image : one.images) {
        if (one.files.count("src/" + image.name) == 0)
            break; // the second pass lists the same images again
        const std::string source = root + "/src/" + image.name;
        const image::ProbeResult probe = image::ProbeImage(source);
        const FittedSize size = FitSize(static_cast<int32_t>(image.width),
                                        static_cast<int32_t>(image.height), 100, false);
        const std::string target = reference / image.name;
        maker.MakeReducedImage(probe.kind, source, size.width, size.height, target);
        if (image.name == "locked.jpg" || image.name == "blocked.jpg")
            continue;
        ASSERT_EQ(testsupport::Exists(target), one.files.count(image.name) == 1) << image.name;
        if (one.files.count(image.name)) {
            EXPECT_EQ(ReadFile(target), WithoutComments(one.files.at(image.name))) << image.name;
            ++compared;
        }
        if (image.name[0] == 't' && image.name.find(".gif") != std::string::npos &&
            previousKind == "p")
            sawTransparentAfterJpeg = true;
        previousKind = image.name.substr(0, 1);
    }
    EXPECT_GE(compared, 15);
    // The listing order is the file system's: note when it put no transparent GIF right after
    // a photograph (the GIFs then still follow each other and the failed one).
    if (!sawTransparentAfterJpeg)
        std::cout << "note: no transparent GIF directly after a photograph in this listing\n";
}

TEST(ReducePool, AnAbortDropsWhatTheWorkersMadeAheadAndSavesThePage) {
    for (int jobs : {1, 4}) {
        TempFolder tmp;
        const std::string root = tmp / "album";
        const std::string src = root + "/src";
        for (int i = 0; i < 12; ++i)
            PutJpeg(src + "/p" + std::to_string(100 + i) + ".jpg", 900, 700, i);
        RecordingHost host(src);
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().MaxPixel = 80;
        job.Settings().Jobs = jobs;
        // Pressed while the job waits for the third image's reduced file: by then the workers
        // have drawn and encoded images past it.
        host.onPump = [&](int) {
            if (host.images.size() == 3)
                job.RequestAbort();
        };
        EXPECT_EQ(job.RunListJob(), ListRunResult::Aborted) << jobs;

        // Exactly the first two reduced files and the partial page of their two cells (the third
        // image's reduced file was never made, so its cell is left out); no temporary file is
        // left, nothing of the images handed over past the third.
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.is_regular_file())
                made.push_back(entry.path().filename().string());
        std::sort(made.begin(), made.end());
        std::vector<std::string> expected = {host.images[0].name, host.images[1].name,
                                             "index.html"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(made, expected) << jobs;
        const std::string page = ReadFile(root + "/index.html");
        EXPECT_EQ(testsupport::Count(page, "<td>"), 2) << jobs;
        // Every picture the saved page shows is there.
        int sources = 0;
        for (std::size_t at = page.find("SRC=\""); at != std::string::npos;
             at = page.find("SRC=\"", at + 1), ++sources) {
            const std::size_t start = at + 5;
            const std::string name = page.substr(start, page.find('"', start) - start);
            EXPECT_TRUE(testsupport::Exists(root + "/" + name)) << name << ", " << jobs;
        }
        EXPECT_EQ(sources, 2) << jobs;
        EXPECT_NE(page.find("</html>\r\n"), std::string::npos);
        EXPECT_EQ(host.previews.size(), 2u) << jobs;
        EXPECT_EQ(host.images.size(), 3u) << jobs;
        EXPECT_FALSE(testsupport::Exists(src + "/index.html")) << jobs; // no second pass
    }
}

TEST(ReducePool, EstimatesInFlightStayWithinTheBudget) {
    TempFolder tmp;
    for (int i = 0; i < 8; ++i)
        PutJpeg(tmp / ("s" + std::to_string(i) + ".jpg"), 400 + 40 * i, 300, i);
    const auto make = [&](uint64_t memory, uint64_t budget, int workers) {
        ReducePool pool(workers, budget);
        for (int i = 0; i < 8; ++i) {
            ReduceRequest request;
            request.kind = ImageKind::Jpeg;
            request.sourcePath = tmp / ("s" + std::to_string(i) + ".jpg");
            request.width = 60;
            request.height = 45;
            request.targetPath = tmp / ("r" + std::to_string(i) + ".jpg");
            request.memory = memory;
            pool.Submit(std::move(request));
        }
        for (int i = 0; i < 8; ++i) {
            while (!pool.WaitForNext(std::chrono::milliseconds(50))) {
            }
            ReduceOutcome outcome = pool.TakeNext();
            EXPECT_EQ(outcome.result, ReducedImageResult::Made);
            EXPECT_TRUE(outcome.file && outcome.file->Commit());
        }
        EXPECT_EQ(pool.Outstanding(), 0);
        return std::pair{pool.PeakMemory(), pool.PeakRunning()};
    };
    // Two requests fit the budget at once, never three.
    const auto [twoMemory, twoRunning] = make(40, 100, 4);
    EXPECT_LE(twoMemory, 100u);
    EXPECT_LE(twoRunning, 2);
    // A request larger than the whole budget runs alone, and runs.
    const auto [aloneMemory, aloneRunning] = make(500, 100, 4);
    EXPECT_EQ(aloneMemory, 100u);
    EXPECT_EQ(aloneRunning, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(testsupport::Exists(tmp / ("r" + std::to_string(i) + ".jpg")));

    // The estimate follows the frame's sampling: a 16000 x 16000 4:2:0 picture holds 6 million
    // blocks at once (768 MB), a 4:4:4 one twice that, beyond the whole budget.
    const auto estimate = [](const std::string& fixture) {
        const std::string path = std::string(TEST_SOURCE_DIR) + "/fixtures/" + fixture;
        return EstimateReduceMemory(image::ProbeImage(path), 200, 200);
    };
    const uint64_t yuv420 = estimate("jpeg-progressive-420-16000x16000-tiny.jpg");
    const uint64_t yuv444 = estimate("jpeg-progressive-444-16000x16000.jpg");
    EXPECT_GE(yuv420, 6'000'000u * 128);
    EXPECT_LT(yuv420, kReducePoolMemory);
    EXPECT_GE(yuv444, 12'000'000u * 128);
    EXPECT_GT(yuv444, kReducePoolMemory);
}

// Opens a FIFO for writing as soon as a worker has it open for reading; -1 when no worker opens
// it within `wait`.
int WriterOnceRead(const std::string& fifo, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || std::chrono::steady_clock::now() > until)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Feed(int fd, const std::string& bytes) {
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, 0); // blocking writes from here on
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(ReducePool, AWorkerHeldByASlowSourceDoesNotHoldUpTheOthers) {
    // Three transparent GIFs read from FIFOs, so the test decides when each decode can end. The
    // first worker is held reading the first; the second draws the second and starts the third
    // request while the first is still held: no core waits for another.
    TempFolder tmp;
    const std::string gif = Fixture("gif-transparent-corner-120x90.gif");
    std::vector<std::string> fifos;
    for (int i = 0; i < 3; ++i) {
        fifos.push_back(tmp / ("t" + std::to_string(i) + ".gif"));
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
    }
    ReducePool pool(2, kReducePoolMemory);
    for (int i = 0; i < 3; ++i) {
        ReduceRequest request;
        request.kind = ImageKind::Gif;
        request.sourcePath = fifos[static_cast<std::size_t>(i)];
        request.width = 60;
        request.height = 45;
        request.targetPath = tmp / ("r" + std::to_string(i) + ".jpg");
        request.memory = 1;
        pool.Submit(std::move(request));
    }
    const int first = WriterOnceRead(fifos[0], std::chrono::seconds(10));
    Feed(WriterOnceRead(fifos[1], std::chrono::seconds(10)), gif);
    const int third = WriterOnceRead(fifos[2], std::chrono::seconds(10));
    EXPECT_GE(third, 0) << "the second worker did not start the third request";
    Feed(third >= 0 ? third : ::open(fifos[2].c_str(), O_WRONLY | O_CLOEXEC), gif);
    Feed(first, gif);

    // In list order, each what a one-by-one maker makes of the file.
    ReducedImageMaker maker;
    const std::string plain = tmp / "plain.gif";
    WriteFile(plain, gif);
    for (int i = 0; i < 3; ++i) {
        while (!pool.WaitForNext(std::chrono::milliseconds(50))) {
        }
        ReduceOutcome outcome = pool.TakeNext();
        ASSERT_EQ(outcome.result, ReducedImageResult::Made) << i;
        ASSERT_TRUE(outcome.file->Commit());
        const std::string reference = tmp / ("m" + std::to_string(i) + ".jpg");
        ASSERT_EQ(maker.MakeReducedImage(ImageKind::Gif, plain, 60, 45, reference),
                  ReducedImageResult::Made);
        EXPECT_EQ(ReadFile(tmp / ("r" + std::to_string(i) + ".jpg")), ReadFile(reference)) << i;
    }
}

TEST(ReducePool, TransparentAndUncoveredGifPixelsAreWhiteAfterAPhotograph) {
    // Each GIF follows an opaque photograph: its transparent corner, and the screen its small
    // first frame leaves uncovered, are white, never the photograph, on one worker or several.
    TempFolder tmp;
    ASSERT_TRUE(SaveJpegFile(Pattern(1600, 1200, 3), 92, tmp / "photo1.jpg"));
    ASSERT_TRUE(SaveJpegFile(Pattern(1200, 900, 5), 92, tmp / "photo2.jpg"));
    WriteFile(tmp / "corner.gif", Fixture("gif-transparent-corner-120x90.gif"));
    WriteFile(tmp / "partial.gif", Fixture("gif-partial-frame-40x30-at-60x40-on-120x90.gif"));
    const struct {
        const char* name;
        ImageKind kind;
    } sources[] = {{"photo1.jpg", ImageKind::Jpeg},
                   {"corner.gif", ImageKind::Gif},
                   {"photo2.jpg", ImageKind::Jpeg},
                   {"partial.gif", ImageKind::Gif}};
    struct Pixel {
        int32_t x, y;
        std::array<int, 3> colour;
    };
    const std::array<int, 3> white = {255, 255, 255}, red = {255, 0, 0};
    // At 60 x 45, half the size: the corner covers 20 x 15, the frame 20 x 15 at 30, 20.
    const std::vector<Pixel> expected[] = {
        {},
        {{2, 2, white}, {15, 10, white}, {45, 30, red}},
        {},
        {{2, 2, white}, {10, 40, white}, {55, 5, white}, {25, 27, white}, {40, 27, red}},
    };
    std::vector<std::string> oneWorker;
    for (int workers : {1, 3}) {
        ReducePool pool(workers, kReducePoolMemory);
        for (std::size_t i = 0; i < std::size(sources); ++i) {
            ReduceRequest request;
            request.kind = sources[i].kind;
            request.sourcePath = tmp / sources[i].name;
            request.probe = image::ProbeImage(request.sourcePath);
            request.width = 60;
            request.height = 45;
            request.targetPath = tmp / ("r" + std::to_string(workers) + sources[i].name);
            request.memory = 1;
            pool.Submit(std::move(request));
        }
        for (std::size_t i = 0; i < std::size(sources); ++i) {
            while (!pool.WaitForNext(std::chrono::milliseconds(50))) {
            }
            ReduceOutcome outcome = pool.TakeNext();
            ASSERT_EQ(outcome.result, ReducedImageResult::Made) << sources[i].name;
            ASSERT_TRUE(outcome.picture && outcome.file && outcome.file->Commit());
            for (const Pixel& p : expected[i]) {
                const uint8_t* at = outcome.picture->Row(p.y) + static_cast<std::size_t>(p.x) * 3;
                EXPECT_EQ((std::array<int, 3>{at[0], at[1], at[2]}), p.colour)
                    << sources[i].name << " at " << p.x << "," << p.y << ", " << workers;
            }
            const std::string file =
                ReadFile(tmp / ("r" + std::to_string(workers) + sources[i].name));
            if (workers == 1)
                oneWorker.push_back(file);
            else
                EXPECT_EQ(file, oneWorker[i]) << sources[i].name;
        }
    }
}

TEST(ReducePool, WorkerCountFollowsTheJobsSetting) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ReduceWorkerCount(0), std::min(cores, kMaxReduceWorkers));
    EXPECT_EQ(ReduceWorkerCount(-5), std::min(cores, kMaxReduceWorkers));
    EXPECT_EQ(ReduceWorkerCount(1), 1);
    EXPECT_EQ(ReduceWorkerCount(3), 3);
    EXPECT_EQ(ReduceWorkerCount(100000), kMaxReduceWorkers);
}
