// libjpeg's fatal errors must never end the process: this error manager records the message and
// jumps back to the wrapper that set `jump`, which then cleans up and reports failure.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace image {

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Installs the manager into `cinfo->err` (call before jpeg_create_*).
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager);

} // namespace image
