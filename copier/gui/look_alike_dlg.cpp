/*
 * Lists pairs of similar pictures in a table, with the new picture, the archived one and their
 * difference in bits on each row. The constructor does all the work: it decodes and scales every
 * picture while filling the rows, so opening takes longer with more reports, and `reports` is not
 * needed afterwards. A picture that cannot be drawn leaves its cell with the text alone.
 */
#include "copier/gui/look_alike_dlg.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "image/codec/decode_watch.h"
#include "image/codec/gif_decode.h"
#include "image/codec/heif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "image/codec/orientation.h"
#include "image/codec/png_decode.h"
#include "image/codec/webp_decode.h"
#include "image/probe/image_probe.h"
#include "shared/gui/file_names.h"

namespace copier::gui {

namespace {

// The picture as shown, drawn to fit the square by the project's own decoders (the same ones
// its fingerprint was taken with); a null pixmap when it cannot be drawn.
QPixmap Picture(const std::string& path, int side) {
    const image::ProbeResult probe =
        image::ProbeImage(path, image::GifAnimationSearch::Skip, image::ImageTypes::More);
    if (probe.kind == image::ImageKind::NotAnImage || probe.width <= 0 || probe.height <= 0)
        return {};
    const image::DisplayedSize shown = image::DisplayedSizeOf(probe);
    // The cap of 1.0 keeps small pictures at their own size. With a side of 100, an 800x400
    // picture gets scale 0.125 and becomes 100x50; one of 5000x10 would get height 0, which is
    // raised to 1.
    const double scale = std::min(1.0, static_cast<double>(side) / std::max(shown.width, shown.height));
    const int width = std::max(1, static_cast<int>(shown.width * scale));
    const int height = std::max(1, static_cast<int>(shown.height * scale));
    // A JPEG is decoded in its stored orientation and turned afterwards, so a sideways one that is
    // to show as 100x50 needs a 50x100 canvas. Other kinds are drawn straight into the displayed
    // size and not turned below.
    const bool turned = image::SwapsSides(probe.orientation) && probe.kind == image::ImageKind::Jpeg;
    image::RgbImage canvas;
    canvas.width = turned ? height : width;
    canvas.height = turned ? width : height;
    // Three bytes per pixel, all white, so whatever a decoder leaves unpainted shows as white. The
    // cast comes first so that the product is computed in size_t and not in int.
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 3, 255);
    image::DecodeWatch watch;
    bool drawn = false;
    switch (probe.kind) {
    case image::ImageKind::Jpeg:
        drawn = image::DrawJpegFile(path, canvas, watch, probe.width, probe.height);
        break;
    case image::ImageKind::Gif:
        drawn = image::DrawGifFile(path, canvas, watch);
        break;
    case image::ImageKind::Png:
        drawn = image::DrawPngFile(path, canvas, watch, probe.width, probe.height);
        break;
    case image::ImageKind::Webp:
        drawn = image::DrawWebpFile(path, canvas, watch, probe.width, probe.height);
        break;
    // NotAnImage has already returned above, so each kind without a case of its own goes to the
    // HEIF decoder.
    default:
        drawn = image::DrawHeifFile(path, canvas, watch, probe.width, probe.height);
        break;
    }
    if (!drawn)
        return {};
    const image::RgbImage upright =
        probe.kind == image::ImageKind::Jpeg ? image::Upright(canvas, probe.orientation) : canvas;
    // The row length is passed because QImage otherwise expects rows aligned to four bytes, which
    // three-byte pixels do not always give.
    const QImage image(upright.pixels.data(), upright.width, upright.height,
                       static_cast<qsizetype>(upright.RowBytes()), QImage::Format_RGB888);
    // `image` only borrows the pixels of `upright`, which end with this function; copy() gives the
    // picture its own.
    return QPixmap::fromImage(image.copy());
}

QTableWidgetItem* PictureItem(const std::string& path, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    const QPixmap picture = Picture(path, TFormLookAlikeDlg::kPictureSide);
    if (!picture.isNull())
        item->setIcon(QIcon(picture));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TFormLookAlikeDlg::TFormLookAlikeDlg(QWidget* owner, const std::vector<LookAlikeReport>& reports)
    : QDialog(owner) {
    setObjectName(QStringLiteral("LookAlikes"));
    setWindowTitle(tr("似た画像"));
    table_ = new QTableWidget(static_cast<int>(reports.size()), 3, this);
    table_->setObjectName(QStringLiteral("LookAlikeTable"));
    table_->setHorizontalHeaderLabels({tr("新しい画像"), tr("保存済みの画像"), tr("違い")});
    table_->setIconSize(QSize(kPictureSide, kPictureSide));
    // Eight pixels more than the icon, so that the pictures of neighbouring rows do not touch.
    table_->verticalHeader()->setDefaultSectionSize(kPictureSide + 8);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < static_cast<int>(reports.size()); ++row) {
        const LookAlikeReport& report = reports[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, PictureItem(report.source, shared::gui::FromPath(report.source)));
        const QString archived =
            report.archivedCopy.empty()
                ? tr("(ｺﾋﾟｰなしで登録)")
                : shared::gui::FromPath(report.archivedCopy);
        table_->setItem(row, 1, PictureItem(report.archivedCopy, archived));
        // A distance of 5 reads "5ﾋﾞｯﾄ、ｺﾋﾟｰせず" when the file was skipped and "5ﾋﾞｯﾄ、ｺﾋﾟｰ済み" when
        // it was copied.
        auto* difference = new QTableWidgetItem(
            (report.skipped ? tr("%1ﾋﾞｯﾄ、ｺﾋﾟｰせず") : tr("%1ﾋﾞｯﾄ、ｺﾋﾟｰ済み")).arg(report.distance));
        difference->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(row, 2, difference);
    }
    // The two picture columns share the spare width, while the difference column keeps its own.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(okButton_, 0, Qt::AlignRight);
    resize(900, 480);
}

} // namespace copier::gui
