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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

struct Report {
    std::vector<std::pair<bool, std::string>> images;       // loaded, URL
    std::vector<std::pair<std::string, std::string>> links; // URL, text
    bool complete = false;
};

// Opens a copy of the page with the check script, beside it so relative links resolve alike.
Report OpenInChromium(const std::string& page, const std::string& profile) {
    std::string html = ReadFile(page);
    const std::size_t body = html.rfind("</body>");
    html.insert(body, kCheckScript);
    const std::string checker =
        std::filesystem::path(page).parent_path().string() + "/zz-check.html";
    WriteFile(checker, html);
    const std::string dom =
        testsupport::RunProgram("/usr/bin/timeout",
                                {"240", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                                 "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--no-first-run", "--disable-extensions",
                                 "--user-data-dir=" + profile, "--virtual-time-budget=20000",
                                 "--dump-dom", FileUrl(checker)})
            .out;
    std::filesystem::remove(checker);

    Report report;
    const std::size_t begin = dom.find("BEGIN\n");
    const std::size_t end = dom.find("\nEND");
    if (begin == std::string::npos || end == std::string::npos)
        return report;
    report.complete = true;
    std::istringstream lines(dom.substr(begin + 6, end - begin - 6));
    for (std::string line; std::getline(lines, line);) {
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
