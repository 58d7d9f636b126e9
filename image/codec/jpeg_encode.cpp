/*
 * Encodes an RGB picture with libjpeg into an AtomicFileWriter's stream and keeps the commit a
 * separate step. PrepareJpegFile opens the writer, has Encode fill it and returns it uncommitted,
 * or null on failure; SaveJpegFile commits it at once.
 */
#include "image/codec/jpeg_encode.h"

#include "image/codec/jpeg_error.h"

#include <algorithm>

namespace image {

namespace {

bool Encode(jpeg_compress_struct* cinfo, JpegErrorManager* errors, const RgbImage& image,
            int quality, const std::string& comment, std::FILE* stream) {
    // Takes over the jump buffer from the caller's setjmp, so a libjpeg error below returns false
    // and the caller still destroys cinfo.
    if (setjmp(errors->jump))
        return false;
    jpeg_stdio_dest(cinfo, stream);
    cinfo->image_width = static_cast<JDIMENSION>(image.width);
    cinfo->image_height = static_cast<JDIMENSION>(image.height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // Needs in_color_space set first, and resets the quantiser tables, so the quality must follow
    // it.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // Markers such as the comment can be written only between this call and the first row.
    jpeg_start_compress(cinfo, TRUE);
    // A COM segment holds at most 65533 bytes.
    if (!comment.empty())
        jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned>(std::min<std::size_t>(comment.size(), 65533)));
    while (cinfo->next_scanline < cinfo->image_height) {
        auto row = const_cast<JSAMPROW>(image.Row(static_cast<int32_t>(cinfo->next_scanline)));
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

std::unique_ptr<shared::AtomicFileWriter> PrepareJpegFile(const RgbImage& image, int quality,
                                                          const std::string& path,
                                                          const JpegFileOptions& options) {
    if (image.Empty())
        return nullptr;
    auto writer = std::make_unique<shared::AtomicFileWriter>();
    if (!writer->Open(path, options.targetRule))
        return nullptr;
    jpeg_compress_struct cinfo{};
    JpegErrorManager errors;
    cinfo.err = UseJpegErrorManager(errors);
    // Catches only a failure of jpeg_create_compress, since Encode sets its own jump.
    if (setjmp(errors.jump))
        return nullptr;
    jpeg_create_compress(&cinfo);
    const bool encoded = Encode(&cinfo, &errors, image, quality, options.comment, writer->Stream());
    jpeg_destroy_compress(&cinfo);
    if (!encoded)
        return nullptr;
    return writer;
}

bool SaveJpegFile(const RgbImage& image, int quality, const std::string& path,
                  const JpegFileOptions& options) {
    const std::unique_ptr<shared::AtomicFileWriter> writer =
        PrepareJpegFile(image, quality, path, options);
    return writer != nullptr && writer->Commit(shared::Durability::Flush);
}

} // namespace image
