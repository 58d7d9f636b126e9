// Pages over names that need care (Japanese text, spaces, # % & ' " < +, a name that is not
// UTF-8, characters Shift_JIS writes as the bytes of look-alikes) opened in a real browser: every
// image must load, every link must name a file that exists, and every link text must read back
// as the name. Skipped only when there is no
// Chromium on the machine.
#include "shared/ascii_case.h"
#include "tests/lister/image_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using listertest::Fixture;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/lister/cli/ondrel-cli";
const char* const kChromium = "/usr/bin/chromium";

std::string FileUrl(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            url += c;
        else
            url += {'%', kHex[b >> 4], kHex[b & 15]};
    }
    return url;
}

std::string Unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reports, one per line, each image's load state and URL and each link's URL and text, once the
// page has loaded. Texts and URLs are percent-encoded so the report is plain ASCII.
const char* const kCheckScript = R"(<script>
window.addEventListener('load', function () {
  var lines = [];
  document.querySelectorAll('img').forEach(function (img) {
    lines.push('IMG ' + (img.complete && img.naturalWidth > 0 ? 1 : 0) + ' ' + img.src);
  });
  document.querySelectorAll('a').forEach(function (a) {
    lines.push('LINK ' + a.href + ' ' + encodeURIComponent(a.textContent));
  });
  var pre = document.createElement('pre');
  pre.id = 'check';
  pre.textContent = 'BEGIN\n' + lines.join('\n') + '\nEND';
  document.body.appendChild(pre);
});
</script>)";

// Opens a copy of the page with a check script, beside it so relative links resolve alike, and
// gives the lines the script wrote between its BEGIN and END lines; nullopt when it wrote none.
// File access is allowed between file pages so that the script may read back pixels of the
// images drawn on a canvas.
std::optional<std::vector<std::string>>
RunInChromium(const std::string& page, const std::string& profile, const char* script,
              const std::string& windowSize = "800,600", bool dark = false) {
    std::string html = ReadFile(page);
    const std::size_t body = html.rfind("</body>");
    html.insert(body, script);
    const std::string checker =
        std::filesystem::path(page).parent_path().string() + "/zz-check.html";
    WriteFile(checker, html);
    const std::string dom =
        testsupport::RunProgram("/usr/bin/timeout",
                                {"240", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                                 "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--no-first-run", "--disable-extensions",
                                 "--allow-file-access-from-files", "--user-data-dir=" + profile,
                                 // Touch events, so a page's script can be swiped.
                                 "--touch-events=enabled",
                                 "--virtual-time-budget=20000", "--window-size=" + windowSize,
                                 // The system's choice of colours as the page sees it.
                                 dark ? "--blink-settings=preferredColorScheme=0"
                                      : "--blink-settings=preferredColorScheme=1",
                                 "--dump-dom", FileUrl(checker)})
            .out;
    std::filesystem::remove(checker);

    const std::size_t begin = dom.find("BEGIN\n");
    const std::size_t end = dom.find("\nEND");
    if (begin == std::string::npos || end == std::string::npos)
        return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream text(dom.substr(begin + 6, end - begin - 6));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

struct Report {
    std::vector<std::pair<bool, std::string>> images;       // loaded, URL
    std::vector<std::pair<std::string, std::string>> links; // URL, text
    bool complete = false;
};

Report OpenInChromium(const std::string& page, const std::string& profile) {
    Report report;
    const auto lines = RunInChromium(page, profile, kCheckScript);
    if (!lines)
        return report;
    report.complete = true;
    for (const std::string& line : *lines) {
        std::istringstream fields(line);
        std::string kind, a, b;
        fields >> kind >> a >> b;
        if (kind == "IMG")
            report.images.emplace_back(a == "1", b);
        else if (kind == "LINK")
            report.links.emplace_back(a, b);
    }
    return report;
}

std::string PathOf(const std::string& url) {
    EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
    return Unescaped(url.substr(7));
}

} // namespace

TEST(PagesInABrowser, EveryImageLoadsAndEveryLinkOpensItsFile) {
    if (!Exists(kChromium))
        GTEST_SKIP() << "no Chromium at " << kChromium;
    TempFolder tmp;
    const std::string folder = tmp / "写真 #1 %&'\"<+ ﾌｫﾙﾀﾞ";
    const std::string jpeg = Fixture("baseline-160x120.jpg");
    const std::string gif = Fixture("gif-interlaced-120x90.gif");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"日本語 画像#1.JPG", jpeg},
        {"50% off & more.gif", gif},
        {"it's \"quoted\" <b>.jpg", jpeg},
        {"a+b c?.jpg", jpeg},
        {"ﾊﾝｶｸ 😀.jpg", jpeg},
        {"Ünïcödé.gif", gif},
        {std::string("raw \xff\xfe bytes.jpg"), jpeg},
        // Characters CP932 writes as the bytes of look-alikes (yen sign and overline as
        // backslash and tilde, wave dash as full-width tilde, and so on).
        {"¥100‾.gif", gif},
        {"〜波ダッシュ〜.jpg", jpeg},
        {"−1 ‖ ¢£¬ — ～－∥.jpg", jpeg},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(folder + "/" + name, bytes);
    const std::string ini = tmp / "o.INI";

    // A pass without reduced images, then one with them (reduced page above, full page in the
    // folder).
    ASSERT_EQ(
        testsupport::RunProgram(kCli, {"--ini", ini, "--set", "NextPrevIndex=0", folder}).status,
        0);
    ASSERT_EQ(
        testsupport::RunProgram(kCli, {"--ini", ini, "--set", "MakeSmallImage=1", folder}).status,
        0);

    std::set<std::string> expectedTexts;
    for (const auto& [name, bytes] : files)
        if (name.find('\xff') == std::string::npos)
            expectedTexts.insert(shared::ToLowerAscii(name));

    for (const std::string& page : {folder + "/index.html", tmp / "index.html"}) {
        TempFolder profile;
        const Report report = OpenInChromium(page, profile.Path());
        ASSERT_TRUE(report.complete) << "no report from Chromium for " << page;
        EXPECT_EQ(report.images.size(), files.size()) << page;
        for (const auto& [loaded, url] : report.images) {
            EXPECT_TRUE(loaded) << page << ": image did not load: " << url;
            EXPECT_TRUE(Exists(PathOf(url))) << url;
        }
        std::set<std::string> texts;
        int fileLinks = 0;
        for (const auto& [url, text] : report.links) {
            const std::string path = PathOf(url);
            EXPECT_TRUE(Exists(path)) << page << ": link to a missing file: " << url;
            const std::string shown = Unescaped(text);
            if (shown != "Large") {
                ++fileLinks;
                texts.insert(shown);
                // The link opens the source image in the listed folder.
                EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder) << url;
            }
        }
        EXPECT_EQ(fileLinks, static_cast<int>(files.size())) << page;
        // Every valid name reads back exactly; the one that is not UTF-8 shows a replacement.
        for (const std::string& text : expectedTexts)
            EXPECT_EQ(texts.count(text), 1u) << page << ": missing link text " << text;
    }
}

namespace {

// Reports, for each image, its name, the size of its box on the page, the size of the picture
// the browser shows in it (turned by the file's Exif orientation) and the corners of that picture
// that show the fixtures' red mark.
const char* const kShapeScript = R"(<script>
window.addEventListener('load', function () {
  var lines = [];
  document.querySelectorAll('img').forEach(function (img) {
    var box = img.getBoundingClientRect();
    var w = img.naturalWidth, h = img.naturalHeight;
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    var context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    var red = [];
    [['top-left', 3, 3], ['top-right', w - 4, 3], ['bottom-right', w - 4, h - 4],
     ['bottom-left', 3, h - 4]].forEach(function (corner) {
      var p = context.getImageData(corner[1], corner[2], 1, 1).data;
      if (p[0] > 200 && p[1] < 80 && p[2] < 80) red.push(corner[0]);
    });
    lines.push(decodeURIComponent(img.src.split('/').pop()) + ' ' + box.width + ' ' +
               box.height + ' ' + w + ' ' + h + ' ' + (red.length ? red.join('+') : 'none'));
  });
  var pre = document.createElement('pre');
  pre.id = 'check';
  pre.textContent = 'BEGIN\n' + lines.join('\n') + '\nEND';
  document.body.appendChild(pre);
});
</script>)";

struct ShownImage {
    double boxWidth = 0, boxHeight = 0;
    int width = 0, height = 0; // the picture as the browser shows it
    std::string markCorner;
};

std::map<std::string, ShownImage> ShownImages(const std::string& page) {
    TempFolder profile;
    const auto lines = RunInChromium(page, profile.Path(), kShapeScript);
    EXPECT_TRUE(lines.has_value()) << "no report from Chromium for " << page;
    std::map<std::string, ShownImage> images;
    for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
        std::istringstream fields(line);
        std::string name;
        ShownImage image;
        fields >> name >> image.boxWidth >> image.boxHeight >> image.width >> image.height >>
            image.markCorner;
        images[name] = image;
    }
    return images;
}

// The eight orientations of one 80x48 picture with a red mark in its stored top-left corner:
// the corner a browser shows the mark in, and whether it shows the picture upright (48x80).
const struct {
    const char* name;
    const char* markCorner;
    bool portrait;
} kOrientedPhotos[] = {
    {"orientation-1-little-endian-shows-80x48-mark-top-left.jpg", "top-left", false},
    {"orientation-2-big-endian-shows-80x48-mark-top-right.jpg", "top-right", false},
    {"orientation-3-little-endian-shows-80x48-mark-bottom-right.jpg", "bottom-right", false},
    {"orientation-4-big-endian-shows-80x48-mark-bottom-left.jpg", "bottom-left", false},
    {"orientation-5-little-endian-shows-48x80-mark-top-left.jpg", "top-left", true},
    {"orientation-6-big-endian-shows-48x80-mark-top-right.jpg", "top-right", true},
    {"orientation-7-little-endian-shows-48x80-mark-bottom-right.jpg", "bottom-right", true},
    {"orientation-8-big-endian-shows-48x80-mark-bottom-left.jpg", "bottom-left", true},
};

} // namespace

// Each box has the shape of the picture the browser shows in it (no photograph is squeezed into
// a box of the other shape), and each reduced image shows the same way up as its full image.
TEST(PagesInABrowser, RotatedPhotographsShowInBoxesOfTheirShapeAndReducedImagesTheSameWayUp) {
    if (!Exists(kChromium))
        GTEST_SKIP() << "no Chromium at " << kChromium;
    TempFolder tmp;
    const std::string plain = tmp / "plain/photos";
    const std::string reduced = tmp / "reduced/photos";
    for (const auto& photo : kOrientedPhotos) {
        WriteFile(plain + "/" + photo.name, Fixture(photo.name));
        WriteFile(reduced + "/" + photo.name, Fixture(photo.name));
    }
    const std::string ini = tmp / "o.INI";
    // Limits below the pictures' size, so the full pages give every box its size.
    ASSERT_EQ(testsupport::RunProgram(kCli, {"--ini", ini, "--set", "MaxPixel=40", plain}).status,
              0);
    ASSERT_EQ(testsupport::RunProgram(kCli, {"--ini", ini, "--set", "MakeSmallImage=1", "--set",
                                             "MaxPixel=40", "--set", "SubImageMaxSize=60", reduced})
                  .status,
              0);

    const auto plainPage = ShownImages(plain + "/index.html");
    const auto fullPage = ShownImages(reduced + "/index.html");
    const auto reducedPage = ShownImages(tmp / "reduced/index.html");
    for (const auto* images : {&plainPage, &fullPage, &reducedPage}) {
        ASSERT_EQ(images->size(), std::size(kOrientedPhotos));
        for (const auto& [name, image] : *images) {
            SCOPED_TRACE(name);
            // Same aspect, to within the whole pixels the page gives.
            EXPECT_NEAR(image.boxWidth * image.height, image.boxHeight * image.width,
                        std::max(image.width, image.height));
        }
    }
    for (const auto& photo : kOrientedPhotos) {
        SCOPED_TRACE(photo.name);
        const ShownImage& full = fullPage.at(photo.name);
        const ShownImage& small = reducedPage.at(photo.name);
        // The browser turns the source as the fixture's name says, and the boxes take its shape.
        EXPECT_EQ(full.markCorner, photo.markCorner);
        EXPECT_EQ(plainPage.at(photo.name).markCorner, photo.markCorner);
        for (const ShownImage* shown : {&plainPage.at(photo.name), &full, &small})
            EXPECT_EQ(shown->boxHeight > shown->boxWidth, photo.portrait);
        EXPECT_EQ(plainPage.at(photo.name).boxWidth, photo.portrait ? 24 : 40);
        EXPECT_EQ(full.boxWidth, photo.portrait ? 36 : 60);
        // The reduced file, which carries no Exif, is upright in its own pixels.
        EXPECT_EQ(small.markCorner, full.markCorner);
        EXPECT_EQ(small.width, photo.portrait ? 24 : 40);
        EXPECT_EQ(small.height, photo.portrait ? 40 : 24);
    }
}

namespace {

// Reports what the modern page does in the browser: each image's load state, box and attributes,
// each URL the page names (links, images, style sheet, script), the layout shift summed over the
// load, the grid's columns, whether the page is wider
// than the window, and then the viewer driven by keys, clicks, the history and swipes.
const char* const kModernScript = R"(<script>
window.addEventListener('load', function () {
  var lines = [], shift = 0;
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (e) {
        if (e.hadRecentInput) return;
        shift += e.value;
        lines.push('SHIFTED ' + e.value + ' ' + e.startTime + ' ' + e.sources.map(function (s) {
          return s.node ? s.node.nodeName + '.' + s.node.className : '?';
        }).join(','));
      });
    }).observe({ type: 'layout-shift', buffered: true });
  } catch (e) { lines.push('NO-LAYOUT-SHIFT-API'); }
  var enc = encodeURIComponent;
  document.querySelectorAll('.grid img').forEach(function (img) {
    lines.push('IMG ' + (img.complete && img.naturalWidth > 0 ? 1 : 0) + ' ' + img.src + ' ' +
               img.getAttribute('width') + ' ' + img.getAttribute('height') + ' ' +
               enc(img.getAttribute('alt')) + ' ' + img.getAttribute('loading') + ' ' +
               img.getAttribute('decoding') + ' ' + img.getAttribute('fetchpriority'));
  });
  document.querySelectorAll('[href],[src]').forEach(function (e) {
    lines.push('URL ' + (e.href || e.src));
  });
  document.querySelectorAll('[srcset]').forEach(function (e) {
    e.getAttribute('srcset').split(',').forEach(function (candidate) {
      lines.push('URL ' + new URL(candidate.trim().split(' ')[0], document.baseURI).href);
      lines.push('SRCSET');
    });
  });
  var cells = document.querySelectorAll('.grid > li');
  var firstTop = cells.length ? cells[0].getBoundingClientRect().top : 0, columns = 0;
  cells.forEach(function (c) { if (c.getBoundingClientRect().top === firstTop) ++columns; });
  lines.push('COLUMNS ' + columns);
  lines.push('OVERFLOW ' + (document.documentElement.scrollWidth > window.innerWidth ? 1 : 0));
  var viewer = function () { return document.querySelector('.viewer'); };
  var state = function (what) {
    var v = viewer();
    var open = v && !v.hidden;
    var img = v && v.querySelector('img');
    lines.push('VIEW ' + what + ' ' + (open ? 1 : 0) + ' ' + (location.hash || '-') + ' ' +
               (open && img ? img.src : '-') + ' ' +
               (document.activeElement ? (document.activeElement.className || '-') : '-'));
  };
  var key = function (k) {
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true }));
  };
  // A finger put down on the viewer at x = from and lifted at x = to.
  var swipe = function (from, to) {
    var v = viewer();
    var touch = function (x) {
      return new Touch({ identifier: 1, target: v, clientX: x, clientY: 200 });
    };
    v.dispatchEvent(new TouchEvent('touchstart', { touches: [touch(from)],
      changedTouches: [touch(from)], bubbles: true }));
    v.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: [touch(to)],
      bubbles: true }));
  };
  var links = document.querySelectorAll('.grid a.picture');
  var steps = [
    function () { links[0].focus(); links[0].click(); },
    function () { state('open'); key('ArrowRight'); },
    function () { state('next'); key('ArrowLeft'); },
    function () { state('previous'); key('ArrowLeft'); },
    function () { state('wrap'); key('Escape'); },
    function () { state('escape'); links[1].click(); },
    function () { state('open-second'); history.back(); },
    function () { state('back'); history.forward(); },
    function () { state('forward'); swipe(300, 180); },
    function () { state('swipe-left'); swipe(180, 300); },
    function () { state('swipe-right'); swipe(300, 280); },
    function () { state('swipe-short'); },
  ];
  var run = function (i) {
    if (i < steps.length) {
      steps[i]();
      setTimeout(function () { run(i + 1); }, 200);
      return;
    }
    var pre = document.createElement('pre');
    pre.id = 'check';
    pre.textContent = 'BEGIN\n' + lines.join('\n') + '\nEND';
    document.body.appendChild(pre);
  };
  setTimeout(function () { lines.push('SHIFT ' + shift); run(0); }, 500);
});
</script>)";

struct ModernReport {
    struct Image {
        bool loaded = false;
        std::string url, width, height, alt, loading, decoding, priority;
    };
    std::vector<Image> images;
    std::vector<std::string> urls;
    std::map<std::string, std::vector<std::string>> views; // step: open, hash, picture, focus
    int sourceSetUrls = 0;                                 // of the URLs, those from srcset
    int columns = -1;
    bool overflow = true;
    double shift = -1;
};

ModernReport OpenModernPage(const std::string& page, const std::string& windowSize) {
    TempFolder profile;
    ModernReport report;
    const auto lines = RunInChromium(page, profile.Path(), kModernScript, windowSize);
    EXPECT_TRUE(lines.has_value()) << "no report from Chromium for " << page;
    for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "IMG") {
            ModernReport::Image image;
            std::string loaded;
            fields >> loaded >> image.url >> image.width >> image.height >> image.alt >>
                image.loading >> image.decoding >> image.priority;
            image.loaded = loaded == "1";
            image.alt = Unescaped(image.alt);
            report.images.push_back(image);
        } else if (kind == "URL") {
            std::string url;
            fields >> url;
            report.urls.push_back(url);
        } else if (kind == "VIEW") {
            std::string step;
            fields >> step;
            std::vector<std::string>& view = report.views[step];
            for (std::string field; fields >> field;)
                view.push_back(field);
        } else if (kind == "SRCSET") {
            ++report.sourceSetUrls;
        } else if (kind == "COLUMNS") {
            fields >> report.columns;
        } else if (kind == "OVERFLOW") {
            int overflow = 1;
            fields >> overflow;
            report.overflow = overflow != 0;
        } else if (kind == "SHIFT") {
            fields >> report.shift;
        }
    }
    return report;
}

} // namespace

// The modern page in a wide window and a phone-wide one, over names that need care, for a
// page of full images and for the page of reduced images one folder up.
TEST(ModernPagesInABrowser, GridReflowsNothingShiftsNothingLeavesTheTreeAndTheViewerAnswersKeys) {
    if (!Exists(kChromium))
        GTEST_SKIP() << "no Chromium at " << kChromium;
    TempFolder tmp;
    const std::string folder = tmp / "写真 #1 %&'\"<+";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"日本語 画像#1.JPG", Fixture("baseline-160x120.jpg")},
        {"50% off & more.gif", Fixture("gif-interlaced-120x90.gif")},
        {"it's \"quoted\" <b>.jpg", Fixture("baseline-160x120.jpg")},
        {"a+b c?.jpg", Fixture("baseline-160x120.jpg")},
        {"ﾊﾝｶｸ 😀.jpg", Fixture("baseline-160x120.jpg")},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(folder + "/" + name, bytes);
    const std::string ini = tmp / "o.INI";
    const std::vector<std::string> modern = {
        "--ini", ini, "--set", "PageStyle=1", "--set", "MaxPixel=100", "--set", "MaxColumn=4"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = modern;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ASSERT_EQ(testsupport::RunProgram(kCli, with({folder})).status, 0);
    ASSERT_EQ(testsupport::RunProgram(kCli, with({"--set", "MakeSmallImage=1", folder})).status, 0);

    const std::string root = FileUrl(tmp.Path()) + "/";
    // The page of full images (limit SubImageMaxSize, 640: every picture at its own size) and the
    // page of reduced ones (limit MaxPixel, 100).
    for (const std::string& page : {folder + "/index.html", tmp / "index.html"}) {
        SCOPED_TRACE(page);
        const bool reduced = page == tmp / "index.html";
        const ModernReport wide = OpenModernPage(page, "1400,900");
        ASSERT_EQ(wide.images.size(), files.size());
        std::set<std::string> alts;
        const std::size_t firstRow = reduced ? 4 : 2; // MaxColumn, SubImageColmn
        for (std::size_t i = 0; i < wide.images.size(); ++i) {
            const ModernReport::Image& image = wide.images[i];
            EXPECT_TRUE(image.loaded) << image.url;
            const bool gif = image.alt == "50% off & more.gif";
            EXPECT_EQ(image.width, reduced ? "100" : gif ? "120" : "160") << image.url;
            EXPECT_EQ(image.height, reduced ? "75" : gif ? "90" : "120") << image.url;
            // The first row loads at once, the first picture first; the others lazily.
            EXPECT_EQ(image.loading, i < firstRow ? "null" : "lazy") << i;
            EXPECT_EQ(image.priority, i == 0 ? "high" : "null") << i;
            EXPECT_EQ(image.decoding, "async");
            alts.insert(image.alt);
        }
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(alts.count(name), 1u) << name;
        // Every URL the page names (srcset too: the reduced page's pictures have a 2x one beside
        // the 1x src, the full page's fit their boxes) is a file in the tree.
        EXPECT_EQ(wide.sourceSetUrls, reduced ? static_cast<int>(files.size()) : 0);
        EXPECT_GE(wide.urls.size(), 2 * files.size() + 2);
        for (const std::string& url : wide.urls) {
            if (url == "data:,")
                continue; // the empty icon, which keeps the browser from asking for one
            EXPECT_EQ(url.rfind(root, 0), 0u) << url;
            EXPECT_TRUE(Exists(PathOf(url.substr(0, url.find('#'))))) << url;
        }
        // Nor do the page, its style sheet or its script name anything beyond it (the browser
        // keeps no timing of file reads to list what it fetched).
        const std::string pageFolder = std::filesystem::path(page).parent_path().string();
        for (const std::string& file :
             {page, pageFolder + "/ondrel-page.css", pageFolder + "/ondrel-page.js"}) {
            const std::string text = ReadFile(file);
            ASSERT_FALSE(text.empty()) << file;
            for (const char* reach :
                 {"://", "url(", "@import", "fetch(", "XMLHttpRequest", "srcdoc"})
                EXPECT_EQ(text.find(reach), std::string::npos) << file << " names " << reach;
        }
        // MaxColumn on a wide screen: the full page's column count is SubImageColmn (2).
        EXPECT_EQ(wide.columns, reduced ? 4 : 2);
        EXPECT_FALSE(wide.overflow);
        // Summed from the first paint until half a second after the load, before the viewer runs:
        // the boxes have their size before the pictures come.
        EXPECT_EQ(wide.shift, 0.0);

        // The viewer: open on a click, next and previous by the arrow keys (round the ends),
        // Escape closes and gives the focus back, back and forward close and open it again.
        const auto& v = wide.views;
        ASSERT_EQ(v.size(), 11u);
        ASSERT_EQ(v.at("open").size(), 4u);
        EXPECT_EQ(v.at("open")[0], "1");
        EXPECT_EQ(v.at("open")[1], "#p1");
        EXPECT_EQ(v.at("open")[3], "close"); // the focus moves into the viewer
        EXPECT_EQ(v.at("next")[1], "#p2");
        EXPECT_EQ(v.at("previous")[1], "#p1");
        EXPECT_EQ(v.at("wrap")[1], "#p" + std::to_string(files.size()));
        for (const char* step : {"open", "next", "previous", "wrap", "open-second", "forward"}) {
            EXPECT_EQ(v.at(step)[0], "1") << step;
            EXPECT_TRUE(Exists(PathOf(v.at(step)[2]))) << step;
        }
        EXPECT_EQ(v.at("escape"), (std::vector<std::string>{"0", "-", "-", "picture"}));
        EXPECT_EQ(v.at("open-second")[1], "#p2");
        EXPECT_EQ(v.at("back")[0], "0");
        EXPECT_EQ(v.at("forward")[1], "#p2");
        // Swiped: a finger moved left shows the next picture, right the previous one, and a
        // short move neither.
        for (const char* step : {"swipe-left", "swipe-right", "swipe-short"})
            EXPECT_EQ(v.at(step)[0], "1") << step;
        EXPECT_EQ(v.at("swipe-left")[1], "#p3");
        EXPECT_EQ(v.at("swipe-right")[1], "#p2");
        EXPECT_EQ(v.at("swipe-short")[1], "#p2");
        EXPECT_EQ(v.at("swipe-right")[2], v.at("forward")[2]);
        EXPECT_NE(v.at("swipe-left")[2], v.at("forward")[2]);
        EXPECT_NE(v.at("open")[2], v.at("next")[2]);
        EXPECT_EQ(v.at("open")[2], v.at("previous")[2]);

        // A phone-wide window: the grid reflows into fewer columns, nothing wider than the window.
        const ModernReport narrow = OpenModernPage(page, "390,844");
        EXPECT_GE(narrow.columns, 1);
        EXPECT_LT(narrow.columns, wide.columns);
        EXPECT_FALSE(narrow.overflow);
    }
}

namespace {

// Reports the scheme the page sees, the lowest contrast of any text against the background it
// stands on (WCAG relative luminance; the viewer's texts measured open), and for each kind of
// control whether it shows a focus ring when focused from the keyboard.
const char* const kContrastScript = R"(<script>
window.addEventListener('load', function () {
  setTimeout(function () {
    var lines = ['DARK ' + (matchMedia('(prefers-color-scheme: dark)').matches ? 1 : 0)];
    var rgba = function (text) {
      var m = text.match(/[\d.]+/g).map(Number);
      return { r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1 };
    };
    var luminance = function (c) {
      var f = function (v) { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
    };
    var background = function (e) {
      // The first opaque background up the tree, with translucent ones laid over it.
      var layers = [];
      for (; e; e = e.parentElement) {
        var c = rgba(getComputedStyle(e).backgroundColor);
        if (c.a > 0) layers.push(c);
        if (c.a >= 1) break;
      }
      var base = { r: 255, g: 255, b: 255 };
      if (layers.length && layers[layers.length - 1].a >= 1) base = layers.pop();
      while (layers.length) {
        var l = layers.pop();
        base = { r: l.r * l.a + base.r * (1 - l.a), g: l.g * l.a + base.g * (1 - l.a),
                 b: l.b * l.a + base.b * (1 - l.a) };
      }
      return base;
    };
    var lowest = 99, where = '';
    var measure = function () {
      document.querySelectorAll('h1, figcaption, figcaption a, .pages a, .viewer button, .viewer a, .viewer span').forEach(function (e) {
        if (!e.getClientRects().length) return;
        var a = luminance(rgba(getComputedStyle(e).color)), b = luminance(background(e));
        var ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        if (ratio < lowest) { lowest = ratio; where = e.tagName + '.' + e.className; }
      });
    };
    measure();
    var link = document.querySelector('.grid a.picture');
    link.focus();
    lines.push('FOCUS-LINK ' + getComputedStyle(link).outlineStyle + ' ' + getComputedStyle(link).outlineWidth);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab' }));
    link.click();
    setTimeout(function () {
      measure();
      var button = document.activeElement;
      lines.push('FOCUS-BUTTON ' + button.className + ' ' + getComputedStyle(button).outlineStyle + ' ' + getComputedStyle(button).outlineWidth);
      lines.push('CONTRAST ' + lowest.toFixed(2) + ' ' + where);
      var pre = document.createElement('pre');
      pre.id = 'check';
      pre.textContent = 'BEGIN\n' + lines.join('\n') + '\nEND';
      document.body.appendChild(pre);
    }, 300);
  }, 300);
});
</script>)";

} // namespace

// Light and dark as the system chooses, every text at WCAG AA contrast (4.5:1) or better, and a
// visible focus ring on the picture links and the viewer's buttons.
TEST(ModernPagesInABrowser, BothSchemesKeepAaContrastAndShowTheFocus) {
    if (!Exists(kChromium))
        GTEST_SKIP() << "no Chromium at " << kChromium;
    TempFolder tmp;
    const std::string folder = tmp / "00001";
    WriteFile(folder + "/a.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(folder + "/b.gif", Fixture("gif-interlaced-120x90.gif"));
    ASSERT_EQ(testsupport::RunProgram(
                  kCli, {"--ini", tmp / "o.INI", "--set", "PageStyle=1", "--set", "NextPrevIndex=1",
                         "--set", "DisplayFileSize=1", "--set", "DisplayDateTime=1", folder})
                  .status,
              0);
    WriteFile(tmp / "00002/c.jpg", Fixture("baseline-160x120.jpg")); // a Next link to measure
    ASSERT_EQ(testsupport::RunProgram(kCli, {"--ini", tmp / "o.INI", "--set", "PageStyle=1",
                                             "--set", "NextPrevIndex=1", folder})
                  .status,
              0);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        TempFolder profile;
        const auto lines = RunInChromium(folder + "/index.html", profile.Path(), kContrastScript,
                                         "1000,800", dark);
        ASSERT_TRUE(lines.has_value());
        std::map<std::string, std::vector<std::string>> report;
        for (const std::string& line : *lines) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            for (std::string field; fields >> field;)
                report[kind].push_back(field);
        }
        EXPECT_EQ(report["DARK"], (std::vector<std::string>{dark ? "1" : "0"}));
        ASSERT_EQ(report["CONTRAST"].size(), 2u);
        EXPECT_GE(std::stod(report["CONTRAST"][0]), 4.5) << report["CONTRAST"][1];
        EXPECT_EQ(report["FOCUS-LINK"], (std::vector<std::string>{"solid", "3px"}));
        EXPECT_EQ(report["FOCUS-BUTTON"], (std::vector<std::string>{"close", "solid", "3px"}));
    }
}
