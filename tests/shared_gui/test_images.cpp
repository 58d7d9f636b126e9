/*
 * Paints a pattern computed from position and seed and saves it as a JPEG.
 */
#include "tests/shared_gui/test_images.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <filesystem>

namespace guitest {

void WriteJpeg(const std::string& path, int width, int height, int seed) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    // The mask wraps each channel into 0..255: for x = 40 and seed 1, red is 280 + 31 = 311,
    // stored as 55.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + seed * 31) & 0xFF, (y * 5 + seed * 17) & 0xFF,
                                (x + y + seed * 53) & 0xFF));
    ASSERT_TRUE(image.save(QFile::decodeName(QByteArray::fromStdString(path)), "JPEG", 90)) << path;
}

} // namespace guitest
