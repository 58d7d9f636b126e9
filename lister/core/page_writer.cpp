/*
 * Lays out a list page as lines in a linked list and works out what each cell needs from its
 * reduced image. StartPage has to come first, because it sets the nodes before which
 * AddFolderLines and AddImageCell insert. Each AddImageCell call then adds one cell, going through
 * PlanReducedImage on a reduced pass, and advances the image number in the shared run state and
 * the writer's own column count. Since all insertions go before closing lines that are already
 * there, the page is complete markup after every call.
 */
#include "lister/core/page_writer.h"

#include <cstdio>

#include "image/codec/orientation.h"
#include "image/probe/image_probe.h"
#include "lister/core/caption_text.h"
#include "lister/core/list_host.h"
#include "lister/core/page_text.h"
#include "shared/ascii_case.h"
#include "shared/number_text.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"

namespace lister {

namespace {

std::string Numbered(int64_t n) {
    return shared::NumberedFolderName(n);
}

} // namespace

void ListPageWriter::StartPage(TLineListStr& lines) {
    lines.Clear();
    TLineListStr::Node* last = lines.Append("<html>");
    last = lines.Append("<head>", last);
    last = lines.Append(
        "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", last);
    last = lines.Append("   <meta name=\"GENERATOR\" content=\"Ondrel Ver2.00\">", last);
    last = lines.Append("</head>", last);
    last = lines.Append("<body>", last);
    TableStartLine = lines.Append("<table BORDER CELLSPACING=0 CELLPADDING=0 >", last);
    TableEndLine = lines.Append("</table>", TableStartLine);
    TailLine = lines.Append("&nbsp;", TableEndLine);
    last = lines.Append("</body>", TailLine);
    lines.Append("</html>", last);
    // No row is open on a fresh page; a column count of zero makes the first cell open one, which
    // sets RowEndLine before it is used.
    RowEndLine = nullptr;
    ColumnCount = 0;
}

void ListPageWriter::AddFolderLines(TLineListStr& lines, const std::string& folderPath,
                                    bool reduced) {
    const bool hasSeparator = folderPath.find(shared::kSeparator) != std::string::npos;
    const std::string name = shared::LastComponent(folderPath);
    if (hasSeparator)
        lines.InsertBefore(TableStartLine, "Folder Name: " + PageText(name));
    if (!settings_.NextPrevIndex)
        return;

    // Read in the 64 bits the continuous run counts in, so the links name the folders it walks.
    const int64_t n = shared::LeadingNumber(name);
    const std::string list = PercentEncoded(settings_.HTMLListName);
    const bool bothLists = settings_.MakeSmallImageAndOrgImageList && settings_.MakeSmallImage;
    // With both lists made, the full-size page lies one folder deeper than the reduced one. From
    // folder 5 its Next link climbs two levels and names the folder twice, as in ../../6/6/, while
    // the reduced page needs just ../6/.
    const bool twoLevel = bothLists && !reduced;

    std::string line = "<br>";
    // A name whose number is 0 gets no Prev link, and its line begins with Next, without the slash
    // between them. For 1, Prev leads to the folder numbered 0.
    if (n > 0) {
        const std::string prev = Numbered(n - 1);
        const std::string prevTarget = twoLevel ? "../../" + prev + "/" + prev : "../" + prev;
        line += "<a href=\"" + prevTarget + "/" + list + "\">Prev</a>";
    }
    // The last number has no next one to link to (the continuous run also stops there).
    if (n < shared::kLastFolderNumber) {
        if (n > 0)
            line += " / ";
        const std::string next = Numbered(n + 1);
        const std::string nextTarget = twoLevel ? "../../" + next + "/" + next : "../" + next;
        line += "<a href=\"" + nextTarget + "/" + list + "\">Next</a>";
    }
    if (bothLists && reduced)
        line += " / <a href=\"" + PercentEncoded(name) + "/" + list + "\">Large</a>";

    // The same links go above the table and below it. The upper line is inserted after the folder
    // name was, so it stands between that name and the table.
    lines.InsertBefore(TableStartLine, line);
    lines.InsertBefore(TailLine, line);
}

bool ListPageWriter::AddImageCell(TLineListStr& lines, const ImageEntry& entry,
                                  const std::string& folder, bool reduced, int32_t columns,
                                  int32_t limit) {
    const image::ProbeResult& image = entry.Probe;
    // Every size shown or fitted is the picture's as a browser shows it (turned by its Exif
    // orientation), so a rotated photograph gets a box of its own shape.
    const image::DisplayedSize shown = image::DisplayedSizeOf(image);
    // The host hears of the image before the reduced image is requested, so an image whose cell is
    // then left out has still been reported.
    host_.ImageListed({entry.ImageName, shown.width, shown.height, entry.FileSize});

    // The reduced image first: a cell whose reduced image an abort stopped is left out.
    if (reduced) {
        if (const ReducedImagePlan plan = PlanReducedImage(entry, folder, limit);
            plan.action == ReducedFileAction::Make && request_) {
            request_(plan.order.kind, plan.order.sourcePath, plan.order.width, plan.order.height,
                     plan.order.targetPath);
            // Leaving here, before a row is opened or a counter moved, means a skipped cell leaves
            // no empty row and no gap in the numbering.
            if (cellCheck_ && !cellCheck_())
                return false;
        }
    }

    // Both row tags are inserted together and the cells go in front of the closing one, so a last
    // row with fewer cells than columns needs no finishing step.
    if (ColumnCount == 0) {
        lines.InsertBefore(TableEndLine, "<tr>");
        RowEndLine = lines.InsertBefore(TableEndLine, "</tr>");
    }
    const auto insert = [&](const std::string& text) { lines.InsertBefore(RowEndLine, text); };

    insert("<td>");
    insert("<center>");

    std::string numberLine = "(";
    numberLine += std::to_string(state_.ImageNumber);
    numberLine += ") ";
    if (settings_.ImageInfo)
        numberLine += PageText(CaptionTypeText(image));
    insert(numberLine);
    // An animated GIF names its animation extension; an animated PNG or WebP carries the mark.
    if (settings_.ImageInfo && (!image.gifAnimation.empty() || image.animated))
        insert("<br>Animation");

    const FittedSize size = FitSize(shown.width, shown.height, limit, settings_.ZoomImage);
    const std::string source = PercentEncoded(entry.ImageName);
    // A reduced file is already made to its fitted size, and an unchanged picture needs no
    // scaling, so neither gets a height or width. Otherwise the browser scales the original to the
    // fitted box.
    if (reduced || size.unchanged)
        insert("<br><img SRC=\"" + source + "\" NOSAVE>");
    else
        insert("<br><img SRC=\"" + source + "\" NOSAVE height=" + std::to_string(size.height) +
               " width=" + std::to_string(size.width) + ">");

    // Lower case is for the visible text alone; the link keeps the name's own letters, as a file
    // system may tell them apart.
    const std::string lower = shared::ToLowerAscii(entry.ImageName);

    if (reduced) {
        // The reduced image shares its name with the original but lies in the parent folder beside
        // the page, so the link goes down into the listed folder to reach the original.
        insert("<br><a href=\"" + PercentEncoded(state_.CurrentFolderName) + "/" + source + "\">" +
               PageText(lower) + "</a>");
    } else {
        insert("<br><a href=\"" + source + "\">" + PageText(lower) + "</a>");
    }

    if (settings_.DisplayImageSize)
        insert("<br>(" + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ")");
    if (settings_.DisplayFileSize)
        insert("<br>" + shared::GroupThousands(entry.FileSize) + "Byte");
    if (settings_.DisplayDateTime) {
        const shared::DosDateTime& time = entry.LastWrite;
        std::string text = "<br>" + std::to_string(time.Year) + "/" + std::to_string(time.Month) +
                           "/" + std::to_string(time.Day);
        // The time is shown only together with the date, as this test lies inside the one for
        // DisplayDateTime.
        if (settings_.DisplayTime)
            text += "<br>" + TwoDigits(time.Hour) + ":" + TwoDigits(time.Minute) + ":" +
                    TwoDigits(time.Second);
        insert(text);
    }
    insert("</center>");
    insert("</td>");

    ++state_.ImageNumber;
    ++ColumnCount;
    // With 3 columns the count goes 1, 2, then back to 0, and the fourth image opens a new row. A
    // column number of zero or less gives one cell per row.
    if (ColumnCount >= columns)
        ColumnCount = 0;
    return true;
}

ReducedImagePlan ListPageWriter::PlanReducedImage(const ImageEntry& entry,
                                                  const std::string& folder, int32_t limit) const {
    const image::DisplayedSize shown = image::DisplayedSizeOf(entry.Probe);
    const FittedSize size = FitSize(shown.width, shown.height, limit, settings_.ZoomImage);
    ReducedImagePlan plan;
    ReducedImageOrder& order = plan.order;
    order.kind = entry.Probe.kind;
    order.sourcePath = shared::JoinPath(folder, entry.ImageName);
    order.width = size.width;
    order.height = size.height;
    order.targetPath = shared::JoinPath(state_.ParentFolder, entry.ImageName);
    // A decision already stored in the entry is used as it stands. The source is then not stamped
    // and the target not looked at, so order.source stays empty in such a plan.
    if (entry.ReducedFile) {
        plan.action = *entry.ReducedFile;
        return plan;
    }
    order.source = StampOf(order.sourcePath);
    plan.action = DecideReducedFile(order.targetPath, order.source, size.width, size.height, limit,
                                    settings_.ImageSurelyCreate);
    return plan;
}

} // namespace lister
