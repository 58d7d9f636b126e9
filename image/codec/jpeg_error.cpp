#include "image/codec/jpeg_error.h"

namespace image {

namespace {

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (corrupt data that the library works around) are not shown anywhere.
void Silent(j_common_ptr, int) {}
void SilentOutput(j_common_ptr) {}

} // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* base = jpeg_std_error(&manager.base);
    base->error_exit = JumpBack;
    base->emit_message = Silent;
    base->output_message = SilentOutput;
    manager.message[0] = '\0';
    return base;
}

} // namespace image
