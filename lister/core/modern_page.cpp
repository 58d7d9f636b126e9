#include "lister/core/modern_page.h"

#include <cstdio>

#include "lister/core/fit_size.h"
#include "lister/core/html_text.h"
#include "lister/core/list_host.h"
#include "lister/core/modern_page_assets.h"
#include "lister/core/orientation.h"
#include "lister/core/page_text.h"
#include "shared/atomic_file.h"
#include "shared/folder_listing.h"
#include "shared/image_probe.h"
#include "shared/number_text.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"

namespace lister {

namespace {

std::string TypeText(const shared::ProbeResult& image) {
    switch (image.kind) {
    case shared::JpegImage:
        return HtmlText(image.jpegType);
    case shared::GifImage:
        return HtmlText(image.gifVersion);
    case shared::PngImage:
        return "PNG";
    case shared::WebpImage:
        return "WebP";
    case shared::HeicImage:
        return "HEIC";
    case shared::AvifImage:
        return "AVIF";
    case shared::NotAnImage:
        break;
    }
    return {};
}

std::string TwoDigits(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// A box side for the img element: the fitted size, or the picture's own where the limit gives
// none (a limit of 0 or below), never below 1 so the box keeps the picture's shape.
int64_t BoxSide(int64_t fitted, int64_t own) {
    if (fitted > 0)
        return fitted;
    return own > 0 ? own : 1;
}

} // namespace

ModernPage::ModernPage(const ListSettings& settings, ModernPagePass pass)
    : settings_(settings), pass_(std::move(pass)) {}

void ModernPage::AddImage(const ImageEntry& entry) {
    cells_.push_back(Cell(entry, static_cast<int64_t>(cells_.size()) + 1));
}

std::string ModernPage::Cell(const ImageEntry& entry, int64_t number) const {
    const shared::ProbeResult& image = entry.Probe;
    const DisplayedSize shown = DisplayedSizeOf(image);
    const FittedSize size = FitSize(shown.width, shown.height, pass_.limit, settings_.ZoomImage);
    const std::string name = PercentEncoded(entry.ImageName);
    // On a reduced pass the page lies in the parent beside the reduced files, and the originals
    // in the listed folder below it.
    const std::string picture = name;
    const std::string original =
        pass_.reduced ? PercentEncoded(shared::LastComponent(pass_.folder)) + "/" + name : name;
    const std::string text = HtmlText(entry.ImageName);

    std::string cell = "<li id=\"p" + std::to_string(number) + "\"><figure>";
    cell += "<a class=\"picture\" href=\"" + original + "\"><img src=\"" + picture + "\" width=\"" +
            std::to_string(BoxSide(size.width, shown.width)) + "\" height=\"" +
            std::to_string(BoxSide(size.height, shown.height)) + "\" alt=\"" + text +
            "\" loading=\"lazy\" decoding=\"async\"></a>\n<figcaption>";
    cell += "(" + std::to_string(number) + ")";
    if (settings_.ImageInfo) {
        cell += " " + TypeText(image);
        if (!image.gifAnimation.empty() || image.animated)
            cell += "<br>Animation";
    }
    cell += "<br><a href=\"" + original + "\">" + text + "</a>";
    if (settings_.DisplayImageSize)
        cell += "<br>(" + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ")";
    if (settings_.DisplayFileSize)
        cell += "<br>" + shared::GroupThousands(entry.FileSize) + "Byte";
    if (settings_.DisplayDateTime) {
        const shared::DosDateTime& time = entry.LastWrite;
        cell += "<br>" + std::to_string(time.Year) + "/" + std::to_string(time.Month) + "/" +
                std::to_string(time.Day);
        if (settings_.DisplayTime)
            cell += "<br>" + TwoDigits(time.Hour) + ":" + TwoDigits(time.Minute) + ":" +
                    TwoDigits(time.Second);
    }
    cell += "</figcaption></figure></li>\n";
    return cell;
}

std::string ModernPage::PrevNextLine(const char* label) const {
    if (!settings_.NextPrevIndex)
        return {};
    const std::string folderName = shared::LastComponent(pass_.folder);
    const int64_t n = shared::LeadingNumber(folderName);
    const std::string list = PercentEncoded(settings_.HTMLListName);
    const bool bothLists = settings_.MakeSmallImageAndOrgImageList && settings_.MakeSmallImage;
    const bool twoLevel = bothLists && !pass_.reduced;
    // The folder the page lies in; the neighbours' pages lie in its siblings.
    const std::string pageFolder =
        pass_.reduced ? shared::WithoutLastComponent(pass_.folder) : pass_.folder;
    const std::string parent = shared::WithoutLastComponent(pageFolder);
    const auto link = [&](int64_t number, const char* rel, const char* text) {
        const std::string name = shared::NumberedFolderName(number);
        // A neighbour that is not there gets no link: the page shows no dead ends.
        const std::string neighbour =
            twoLevel ? shared::JoinPath(
                           shared::JoinPath(shared::WithoutLastComponent(parent), name), name)
                     : shared::JoinPath(parent, name);
        if (!shared::FolderExists(neighbour))
            return std::string();
        const std::string target = twoLevel ? "../../" + name + "/" + name : "../" + name;
        return "<a href=\"" + target + "/" + list + "\" rel=\"" + rel + "\">" + text + "</a>";
    };
    std::string links;
    if (n > 0)
        links += link(n - 1, "prev", "Prev");
    if (n < shared::kLastFolderNumber)
        links += link(n + 1, "next", "Next");
    if (bothLists && pass_.reduced)
        links += "<a href=\"" + PercentEncoded(folderName) + "/" + list + "\">Large</a>";
    if (links.empty())
        return {};
    return "<nav class=\"pages\" aria-label=\"" + std::string(label) + "\">" + links + "</nav>\n";
}

std::string ModernPage::Text() const {
    std::string title = shared::LastComponent(pass_.folder);
    if (title.empty())
        title = pass_.folder;
    const std::string heading = HtmlText(title);
    const std::string links = PrevNextLine("Folders");

    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"Ondrel\">\n<title>" +
                       heading + "</title>\n";
    if (inlineStyle_)
        page += "<style>\n" + std::string(ModernStyleText()) + "</style>\n";
    else
        page += "<link rel=\"stylesheet\" href=\"" + std::string(kModernStyleName) + "\">\n";
    if (inlineScript_)
        page += "<script>\n" + std::string(ModernScriptText()) + "</script>\n";
    else
        page += "<script src=\"" + std::string(kModernScriptName) + "\" defer></script>\n";
    page += "</head>\n<body>\n<header>\n<h1>" + heading + "</h1>\n" + links + "</header>\n<main>\n";
    // The box size and the column count reach the style sheet as custom properties.
    page +=
        "<ul class=\"grid\" style=\"--box:" + std::to_string(pass_.limit > 0 ? pass_.limit : 200) +
        "px;--columns:" + std::to_string(pass_.columns > 0 ? pass_.columns : 1) + "\">\n";
    for (const std::string& cell : cells_)
        page += cell;
    page += "</ul>\n</main>\n";
    if (!links.empty())
        page += "<footer>\n" + PrevNextLine("Folders, end of page") + "</footer>\n";
    page += "</body>\n</html>\n";
    return page;
}

bool ModernPage::Save(const std::string& pagePath, ListHost& host) {
    const std::string folder = shared::WithoutLastComponent(pagePath);
    const auto place = [&](const char* name, std::string_view bytes, bool& inlined) {
        const std::string path = shared::JoinPath(folder, name);
        const AssetWrite written = WriteModernAsset(path, bytes);
        // Not ours, or not writable: the page carries the part itself so it still works.
        inlined = written != AssetWrite::Written;
        if (written == AssetWrite::NotOurs)
            host.Noticed({ListNoticeKind::PageFileNotOurs, path});
    };
    place(kModernStyleName, ModernStyleText(), inlineStyle_);
    place(kModernScriptName, ModernScriptText(), inlineScript_);
    return shared::ReplaceFileAtomically(pagePath, Text());
}

} // namespace lister
