// The look-alike list at the end of a job: each new picture beside the archived copy it
// resembles, both drawn, with their difference; a picture that cannot be drawn keeps its name.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QTableWidget>

#include "copier/gui/look_alike_dlg.h"
#include "image/codec/jpeg_encode.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::gui::TFormLookAlikeDlg;

std::string SolidJpeg(const testsupport::TempFolder& dir, const std::string& name, int width,
                      int height, uint8_t red, uint8_t green, uint8_t blue) {
    image::RgbImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {red, green, blue});
    const std::string path = dir / name;
    EXPECT_TRUE(image::SaveJpegFile(image, 90, path));
    return path;
}

TEST(LookAlikeList, ShowsBothPicturesSideBySideWithTheirDifference) {
    testsupport::TempFolder dir;
    const std::string fresh = SolidJpeg(dir, "new.jpg", 300, 200, 200, 30, 30);
    const std::string archived = SolidJpeg(dir, "archived.jpg", 600, 400, 30, 30, 200);
    copier::LookAlikeReport copied{fresh, archived, {1, 2, 600, 400}, 3, false};
    copier::LookAlikeReport skipped{dir / "gone.jpg", "", {5, 6, 7, 8}, 6, true};
    TFormLookAlikeDlg dialog(nullptr, {copied, skipped});
    dialog.show();
    QTableWidget* table = dialog.Table();
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), fresh);
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), archived);
    // Both pictures are drawn in their own colours, the longer side fitting the square.
    const QImage left = table->item(0, 0)->icon().pixmap(TFormLookAlikeDlg::kPictureSide).toImage();
    const QImage right =
        table->item(0, 1)->icon().pixmap(TFormLookAlikeDlg::kPictureSide).toImage();
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(std::max(left.width(), left.height()), TFormLookAlikeDlg::kPictureSide);
    const QColor red = left.pixelColor(left.width() / 2, left.height() / 2);
    const QColor blue = right.pixelColor(right.width() / 2, right.height() / 2);
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.blue(), 80);
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.red(), 80);
    EXPECT_TRUE(table->item(0, 2)->text().contains(QStringLiteral("3")));
    // A picture gone since, and a copy never made: named, not drawn.
    EXPECT_TRUE(table->item(1, 0)->icon().isNull());
    EXPECT_TRUE(table->item(1, 1)->icon().isNull());
    EXPECT_FALSE(table->item(1, 1)->text().isEmpty());
    EXPECT_TRUE(table->item(1, 2)->text().contains(QStringLiteral("6")));
    EXPECT_NE(table->item(1, 2)->text(), table->item(0, 2)->text().replace('3', '6'));
}

} // namespace
