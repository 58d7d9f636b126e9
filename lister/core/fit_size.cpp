/*
 * Works out a display size in integers: the longer side takes the limit and the other follows from
 * a truncated ratio, unless the image fits and no zoom is asked.
 */
#include "lister/core/fit_size.h"

namespace lister {

FittedSize FitSize(int32_t width, int32_t height, int32_t limit, bool zoomImage) {
    const int64_t a = width;
    const int64_t b = height;
    const int64_t c = limit;
    FittedSize size;
    if (b < a) {
        if (a > c || zoomImage) {
            size.width = c;
            // For 4000x3000 and limit 150 the ratio is 7500, so the height is 112.
            const int64_t ratio = a != 0 ? b * 10000 / a : 0;
            size.height = c * ratio / 10000;
        } else {
            size = {a, b, true};
        }
    } else {
        if (b == 0 && zoomImage) {
            // A 0x0 image has no ratio to keep: it becomes 1x1 like the other zero results.
            size.width = 0;
            size.height = 0;
        } else if (b > c || zoomImage) {
            size.height = c;
            const int64_t ratio = b != 0 ? a * 10000 / b : 0;
            size.width = c * ratio / 10000;
        } else {
            size = {a, b, true};
        }
    }
    if (size.width == 0)
        size.width = 1;
    // 30000x1 at limit 150 has ratio 0, so its height becomes 1 here.
    if (size.height == 0)
        size.height = 1;
    return size;
}

} // namespace lister
