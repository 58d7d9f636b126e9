// The window's own controls: the preview.
#include "lister/gui/picture_view.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(PreviewTest, PictureIsDrawnCentredAtItsOwnSize) {
    lister::gui::TImage image;
    image.resize(101, 61);
    QImage picture(20, 10, QImage::Format_RGB888);
    picture.fill(Qt::red);
    image.SetPicture(picture);
    // The spare space is odd both ways and the halves round down: (101 - 20) / 2 gives 40, (61 -
    // 10) / 2 gives 25.
    EXPECT_EQ(image.PictureRect(), QRect(40, 25, 20, 10));
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 25), QColor(Qt::red));
    // The picture's last pixel: 40 + 20 - 1 = 59 and 25 + 10 - 1 = 34.
    EXPECT_EQ(shot.pixelColor(59, 34), QColor(Qt::red));
    // Columns 39 and 60 lie just outside, so a picture stretched sideways would fail here.
    EXPECT_NE(shot.pixelColor(39, 25), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(60, 34), QColor(Qt::red));
}

} // namespace
