// The preview on a screen of two device pixels per point: drawn from the source at that density
// where the source has the pixels, shown at the reduced image's size in points; the reduced
// image serves where the source is too small or the screen is not denser.
#include "lister/gui/picture_view.h"
#include "lister/gui/sharp_preview.h"
#include "tests/shared_gui/test_images.h"
#include "tests/support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

using lister::gui::SharpPreview;

namespace {

TEST(SharpPreviewTest, DrawnAtTheScreensDensityWhereTheSourceHasThePixels) {
    testsupport::TempFolder folder;
    const std::string big = folder / "big.jpg";
    const std::string small = folder / "small.jpg";
    guitest::WriteJpeg(big, 800, 600, 1);
    guitest::WriteJpeg(small, 250, 190, 2);
    const auto types = image::ImageTypes::JpegAndGif;

    // A 200 x 150 reduced image on a screen of ratio 2: 400 x 300 pixels, 200 x 150 points.
    const QImage sharp = SharpPreview(big, types, 200, 150, 2.0);
    ASSERT_FALSE(sharp.isNull());
    EXPECT_EQ(sharp.size(), QSize(400, 300));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp.deviceIndependentSize().toSize(), QSize(200, 150));

    // Nothing to gain: the ratio is 1, the source has fewer pixels, or it is no picture.
    EXPECT_TRUE(SharpPreview(big, types, 200, 150, 1.0).isNull());
    EXPECT_TRUE(SharpPreview(small, types, 200, 150, 2.0).isNull());
    testsupport::WriteFile(folder / "text.jpg", "not a picture");
    EXPECT_TRUE(SharpPreview(folder / "text.jpg", types, 200, 150, 2.0).isNull());
    EXPECT_TRUE(SharpPreview(folder / "gone.jpg", types, 200, 150, 2.0).isNull());
}

TEST(SharpPreviewTest, TheViewShowsADensePictureAtItsSizeInPointsWithEveryPixel) {
    testsupport::TempFolder folder;
    const std::string big = folder / "big.jpg";
    guitest::WriteJpeg(big, 800, 600, 3);
    const QImage sharp = SharpPreview(big, image::ImageTypes::JpegAndGif, 200, 150, 2.0);
    ASSERT_FALSE(sharp.isNull());

    lister::gui::TImage view;
    view.resize(300, 250);
    view.SetPicture(sharp);
    EXPECT_EQ(view.PictureRect(), QRect(50, 50, 200, 150)); // centred by its size in points

    // Drawn at ratio 2, the view's device pixels are the picture's own, not a magnified copy.
    QImage screen(600, 500, QImage::Format_RGB888);
    screen.setDevicePixelRatio(2.0);
    view.render(&screen);
    const QImage shown = screen.copy(100, 100, 400, 300).convertToFormat(QImage::Format_RGB888);
    const QImage own = sharp.convertToFormat(QImage::Format_RGB888);
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            differing += shown.pixel(x, y) != own.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
