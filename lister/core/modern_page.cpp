#include "lister/core/modern_page.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/codec/orientation.h"
#include "image/probe/image_probe.h"
#include "lister/core/caption_text.h"
#include "lister/core/fit_size.h"
#include "lister/core/html_text.h"
#include "lister/core/list_host.h"
#include "lister/core/modern_page_assets.h"
#include "lister/core/page_file.h"
#include "lister/core/page_text.h"
#include "shared/atomic_file.h"
#include "shared/folder_listing.h"
#include "shared/number_text.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"

namespace lister {

namespace {

// A box side for the img element: the fitted size, or the picture's own where the limit gives
// none (a limit of 0 or below), never below 1 so the box keeps the picture's shape.
int64_t BoxSide(int64_t fitted, int64_t own) {
    if (fitted > 0)
        return fitted;
    return own > 0 ? own : 1;
}

// The document's head up to its title text, shared by the pages and the folder index; the
// first bytes also tell a later run that a file is Ondrel's to rewrite.
constexpr char kDocumentStart[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"Ondrel\">\n"
    // No icon: a browser would otherwise ask the server for one.
    "<link rel=\"icon\" href=\"data:,\">\n<title>";

std::string StyleAndScript(bool inlineStyle, bool inlineScript) {
    std::string text;
    if (inlineStyle)
        text += "<style>\n" + std::string(ModernStyleText()) + "</style>\n";
    else
        text += "<link rel=\"stylesheet\" href=\"" + std::string(kModernStyleName) + "\">\n";
    if (inlineScript)
        text += "<script>\n" + std::string(ModernScriptText()) + "</script>\n";
    else
        text += "<script src=\"" + std::string(kModernScriptName) + "\" defer></script>\n";
    return text;
}

// Writes the style sheet and the script into `folder`; says for each whether the page must carry
// it itself (a file there that is not Ondrel's, or one that could not be written).
void PlaceAssets(const std::string& folder, ListHost& host, bool& inlineStyle, bool& inlineScript) {
    const auto place = [&](const char* name, std::string_view bytes, bool& inlined) {
        const std::string path = shared::JoinPath(folder, name);
        const AssetWrite written = WriteModernAsset(path, bytes);
        inlined = written != AssetWrite::Written;
        if (written == AssetWrite::NotOurs)
            host.Noticed({ListNoticeKind::PageFileNotOurs, path});
    };
    place(kModernStyleName, ModernStyleText(), inlineStyle);
    place(kModernScriptName, ModernScriptText(), inlineScript);
}

std::string GridStart(int32_t box, int32_t columns) {
    return "<ul class=\"grid\" style=\"--box:" + std::to_string(box > 0 ? box : 200) +
           "px;--columns:" + std::to_string(columns > 0 ? columns : 1) + "\">\n";
}

// A relative URL from a page in folder `name` made relative to that folder's parent.
std::string FromParent(const std::string& name, const std::string& url) {
    if (url.rfind("../", 0) == 0)
        return url.substr(3);
    return PercentEncoded(name) + "/" + url;
}

// How the picture of cell `number` (from 1) loads. The first row of a wide window, which is
// also the first screen of a phone, loads at once, the first picture ahead of everything else
// the page asks for: it is what the eye meets first, and a lazy picture is only asked for once
// the page is laid out. Every later one loads when it comes near the window.
std::string LoadingAttributes(int64_t number, int32_t columns) {
    if (number == 1)
        return " fetchpriority=\"high\"";
    if (number <= std::max<int64_t>(columns, 1))
        return {};
    return " loading=\"lazy\"";
}

} // namespace

bool SaveFolderIndex(const std::string& indexFolder, const std::vector<FolderCard>& cards,
                     int32_t box, int32_t columns, ListHost& host) {
    const std::string path = shared::JoinPath(indexFolder, kFolderIndexName);
    std::error_code error;
    const auto type = std::filesystem::symlink_status(path, error).type();
    if (type != std::filesystem::file_type::not_found) {
        std::string head(sizeof kDocumentStart - 1, '\0');
        std::ifstream in(path, std::ios::binary);
        const bool ours = type == std::filesystem::file_type::regular &&
                          in.read(head.data(), static_cast<std::streamsize>(head.size())) &&
                          head == kDocumentStart;
        if (!ours) {
            host.Noticed({ListNoticeKind::PageFileNotOurs, path});
            return false;
        }
    }
    bool inlineStyle = false;
    bool inlineScript = false;
    PlaceAssets(indexFolder, host, inlineStyle, inlineScript);
    std::string title = shared::LastComponent(indexFolder);
    if (title.empty())
        title = indexFolder;
    std::string page = kDocumentStart + HtmlText(title) + "</title>\n" +
                       StyleAndScript(inlineStyle, inlineScript) +
                       "</head>\n<body>\n<header>\n<h1>" + HtmlText(title) +
                       "</h1>\n</header>\n<main>\n" + GridStart(box, columns);
    int64_t number = 0;
    for (const FolderCard& card : cards) {
        page += "<li><figure><a href=\"" + card.pageUrl + "\">";
        if (!card.coverUrl.empty())
            page += "<img src=\"" + card.coverUrl + "\" width=\"" +
                    std::to_string(card.coverWidth) + "\" height=\"" +
                    std::to_string(card.coverHeight) + "\" alt=\"\"" +
                    LoadingAttributes(++number, columns) + " decoding=\"async\">";
        page += HtmlText(card.name) + "</a>\n<figcaption>" + std::to_string(card.pictures) +
                (card.pictures == 1 ? " picture" : " pictures") + "</figcaption></figure></li>\n";
    }
    page += "</ul>\n</main>\n</body>\n</html>\n";
    if (HoldsBytes(path, page))
        return true;
    // Under the rules of every list page, and only over a document of ours (checked above).
    if (const std::optional<NotWrittenReason> refused = SavePageText(page, path)) {
        host.Noticed({ListNoticeKind::PageNotSaved, path, *refused});
        return false;
    }
    return true;
}

FolderCard ModernPage::Card(const std::string& listName) const {
    // The page's folder: the listed one, or its parent for the page of reduced pictures.
    const std::string pageFolder =
        pass_.reduced ? shared::WithoutLastComponent(pass_.folder) : pass_.folder;
    const std::string name = shared::LastComponent(pageFolder);
    FolderCard card;
    card.name = name;
    card.pageUrl = PercentEncoded(name) + "/" + PercentEncoded(listName);
    card.pictures = static_cast<int64_t>(cells_.size());
    if (cells_.empty())
        return card;
    const CellPlan& first = cells_.front();
    const bool own =
        first.picture1x >= 0 && pictures_[static_cast<std::size_t>(first.picture1x)].ready;
    card.coverUrl = FromParent(name, own ? pictures_[static_cast<std::size_t>(first.picture1x)].url
                                         : PercentEncoded(first.entry.ImageName));
    card.coverWidth = first.boxWidth;
    card.coverHeight = first.boxHeight;
    return card;
}

ModernPage::ModernPage(const ListSettings& settings, ModernPagePass pass)
    : settings_(settings), pass_(std::move(pass)) {}

void ModernPage::AddImage(const ImageEntry& entry) {
    const image::DisplayedSize shown = image::DisplayedSizeOf(entry.Probe);
    const FittedSize size = FitSize(shown.width, shown.height, pass_.limit, settings_.ZoomImage);
    CellPlan plan;
    plan.entry = entry;
    plan.boxWidth = BoxSide(size.width, shown.width);
    plan.boxHeight = BoxSide(size.height, shown.height);
    cells_.push_back(std::move(plan));
}

int64_t ModernPage::PlanPicture(const ImageEntry& entry, int64_t width, int64_t height,
                                const std::string& sizeFolder) {
    ModernPicture picture;
    picture.sourcePath = shared::JoinPath(pass_.folder, entry.ImageName);
    picture.targetPath =
        shared::JoinPath(shared::JoinPath(picturesFolder_, sizeFolder), entry.ImageName + ".jpg");
    picture.url = picturesUrl_ + sizeFolder + "/" + PercentEncoded(entry.ImageName + ".jpg");
    picture.width = width;
    picture.height = height;
    picture.entry = entry;
    pictures_.push_back(std::move(picture));
    return static_cast<int64_t>(pictures_.size()) - 1;
}

void ModernPage::MakePictures(ListHost& host, const PictureMaking& making) {
    if (pass_.limit <= 0 || cells_.empty())
        return;
    std::string notOurs;
    picturesFolder_ = PrepareModernPicturesFolder(pass_.folder, notOurs);
    if (!notOurs.empty())
        host.Noticed({ListNoticeKind::PageFileNotOurs, notOurs});
    if (picturesFolder_.empty())
        return;
    picturesUrl_ = std::string(pass_.reduced ? "" : "../") + kModernPicturesFolder + "/" +
                   PercentEncoded(shared::LastComponent(pass_.folder)) + "/";

    const int64_t limit2 = std::min<int64_t>(2 * static_cast<int64_t>(pass_.limit), INT32_MAX);
    for (CellPlan& plan : cells_) {
        const image::DisplayedSize shown = image::DisplayedSizeOf(plan.entry.Probe);
        // Browsers show every kind but HEIC; a picture that already fits its box is its own 1x.
        const bool browserShows = plan.entry.Probe.kind != image::ImageKind::Heic;
        const FittedSize size =
            FitSize(shown.width, shown.height, pass_.limit, settings_.ZoomImage);
        if ((size.unchanged && browserShows) || size.width <= 0 || size.height <= 0)
            continue;
        const bool zoomed = size.width > shown.width || size.height > shown.height;
        plan.picture1x =
            PlanPicture(plan.entry, size.width, size.height, ModernSizeFolder(pass_.limit, zoomed));
        const FittedSize twice =
            FitSize(shown.width, shown.height, static_cast<int32_t>(limit2), false);
        if (twice.width <= size.width && twice.height <= size.height)
            continue;
        if (twice.unchanged && browserShows)
            plan.picture2x = kSourceItself;
        else
            plan.picture2x = PlanPicture(plan.entry, twice.width, twice.height,
                                         ModernSizeFolder(static_cast<int32_t>(limit2), false));
    }
    MakeModernPictures(pictures_, settings_.ImageSurelyCreate, making.workers, host,
                       making.aborted);
}

std::string ModernPage::Cell(const CellPlan& plan, int64_t number) const {
    const ImageEntry& entry = plan.entry;
    const image::ProbeResult& image = entry.Probe;
    const image::DisplayedSize shown = image::DisplayedSizeOf(image);
    const std::string name = PercentEncoded(entry.ImageName);
    // On a reduced pass the page lies in the parent beside the reduced files, and the originals
    // in the listed folder below it.
    const std::string original =
        pass_.reduced ? PercentEncoded(shared::LastComponent(pass_.folder)) + "/" + name : name;
    const auto ready = [&](int64_t index) {
        return index >= 0 && pictures_[static_cast<std::size_t>(index)].ready;
    };
    const auto url = [&](int64_t index) { return pictures_[static_cast<std::size_t>(index)].url; };
    std::string source = name;
    std::string sourceSet;
    std::string large;
    if (ready(plan.picture1x)) {
        source = url(plan.picture1x);
        if (ready(plan.picture2x) || plan.picture2x == kSourceItself) {
            const std::string twice = ready(plan.picture2x) ? url(plan.picture2x) : original;
            // The src is the 1x candidate itself, so the set names only the 2x one.
            sourceSet = " srcset=\"" + twice + " 2x\"";
            large = twice;
        } else {
            large = source;
        }
    }
    const std::string text = HtmlText(entry.ImageName);

    std::string cell = "<li id=\"p" + std::to_string(number) + "\"><figure>";
    cell += "<a class=\"picture\" href=\"" + original + "\"";
    // The viewer shows a picture the browser cannot show through the largest one made for it.
    if (image.kind == image::ImageKind::Heic && !large.empty())
        cell += " data-large=\"" + large + "\"";
    cell += "><img src=\"" + source + "\"" + sourceSet + " width=\"" +
            std::to_string(plan.boxWidth) + "\" height=\"" + std::to_string(plan.boxHeight) +
            "\" alt=\"" + text + "\"" + LoadingAttributes(number, pass_.columns) +
            " decoding=\"async\"></a>\n<figcaption>";
    cell += "(" + std::to_string(number) + ")";
    if (settings_.ImageInfo) {
        cell += " " + HtmlText(CaptionTypeText(image));
        if (!image.gifAnimation.empty() || image.animated)
            cell += "\nAnimation";
    }
    // The name as text: the picture above it is the link to the original, and the viewer's
    // Original link another. Lines are kept apart by the caption's white-space rule, not <br>
    // elements, which keeps a page of thousands of cells small.
    cell += "\n" + text;
    if (settings_.DisplayImageSize)
        cell += "\n(" + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ")";
    if (settings_.DisplayFileSize)
        cell += "\n" + shared::GroupThousands(entry.FileSize) + "Byte";
    if (settings_.DisplayDateTime) {
        const shared::DosDateTime& time = entry.LastWrite;
        cell += "\n" + std::to_string(time.Year) + "/" + std::to_string(time.Month) + "/" +
                std::to_string(time.Day);
        if (settings_.DisplayTime)
            cell += "\n" + TwoDigits(time.Hour) + ":" + TwoDigits(time.Minute) + ":" +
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

    std::string page = kDocumentStart + heading + "</title>\n";
    page += StyleAndScript(inlineStyle_, inlineScript_);
    page += "</head>\n<body>\n<header>\n<h1>" + heading + "</h1>\n" + links + "</header>\n<main>\n";
    // The box size and the column count reach the style sheet as custom properties.
    page += GridStart(pass_.limit, pass_.columns);
    for (std::size_t i = 0; i < cells_.size(); ++i)
        page += Cell(cells_[i], static_cast<int64_t>(i) + 1);
    page += "</ul>\n</main>\n";
    if (!links.empty())
        page += "<footer>\n" + PrevNextLine("Folders, end of page") + "</footer>\n";
    page += "</body>\n</html>\n";
    return page;
}

void ModernPage::PlaceFilesBeside(const std::string& pageFolder, ListHost& host) {
    // Not ours, or not writable: the page carries the part itself so it still works.
    PlaceAssets(pageFolder, host, inlineStyle_, inlineScript_);
}

} // namespace lister
