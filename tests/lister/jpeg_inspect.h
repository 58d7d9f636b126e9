// Reads back what a JPEG file holds, for checking the reduced images: size, header kind,
// sampling, quantisation tables and the decoded pixels.
#pragma once

#include <array>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace listertest {

// Filled in stages by detail::Read through InspectJpeg: header facts first, then tables, then
// pixels. A decoding error part way keeps what was already read, so ok has to be checked before
// the other fields are relied on.
struct JpegFacts {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool jfif = false, progressive = false, adobe = false;
    int lumaH = 0, lumaV = 0, chromaH = 0, chromaV = 0;
    std::array<unsigned, 64> luminanceTable{};   // natural order
    std::array<unsigned, 64> chrominanceTable{}; // natural order
    std::vector<unsigned char> rgb;
    // Pixels are packed RGB rows without padding: at width 160, pixel (2, 1) starts at byte (160 +
    // 2) * 3 = 486. The coordinates are not checked.
    unsigned char* Pixel(int x, int y) {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

namespace detail {
// base must stay the first member, because Jump casts libjpeg's pointer to it back to the whole
// struct.
struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
// libjpeg requires error_exit not to return, and its default ends the process; jumping out turns a
// bad file into a failed read.
[[noreturn]] inline void Jump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}
inline bool Read(jpeg_decompress_struct* cinfo, Errors* errors, JpegFacts& facts) {
    // Jump lands here with 1. The buffer is valid only while this call is active, and the vector
    // being filled belongs to the caller, so the jump skips no destructor.
    if (setjmp(errors->jump))
        return false;
    jpeg_read_header(cinfo, TRUE);
    facts.width = static_cast<int>(cinfo->image_width);
    facts.height = static_cast<int>(cinfo->image_height);
    facts.components = cinfo->num_components;
    facts.jfif = cinfo->saw_JFIF_marker;
    facts.adobe = cinfo->saw_Adobe_marker;
    facts.progressive = cinfo->progressive_mode;
    facts.lumaH = cinfo->comp_info[0].h_samp_factor;
    facts.lumaV = cinfo->comp_info[0].v_samp_factor;
    // A greyscale file has a single component and leaves the chroma factors at 0.
    if (cinfo->num_components > 1) {
        facts.chromaH = cinfo->comp_info[1].h_samp_factor;
        facts.chromaV = cinfo->comp_info[1].v_samp_factor;
    }
    // Tables are taken by slot number, not by the component using them; an empty slot leaves its
    // array all zeros.
    for (int t = 0; t < 2; ++t) {
        const JQUANT_TBL* table = cinfo->quant_tbl_ptrs[t];
        auto& out = t == 0 ? facts.luminanceTable : facts.chrominanceTable;
        // The tables are held in natural (row-major) order once read.
        if (table != nullptr)
            for (int i = 0; i < 64; ++i)
                out[static_cast<std::size_t>(i)] = table->quantval[i];
    }
    // Must come after the header is read, which sets a default, and before decompression starts.
    // The buffer's three bytes per pixel depend on it.
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    facts.rgb.resize(static_cast<std::size_t>(facts.width) * facts.height * 3);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row =
            &facts.rgb[static_cast<std::size_t>(cinfo->output_scanline) * facts.width * 3];
        // Advances output_scanline, which moves the loop and the next row's address on.
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}
} // namespace detail

inline JpegFacts InspectJpeg(const std::string& path) {
    JpegFacts facts;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return facts;
    jpeg_decompress_struct cinfo{};
    detail::Errors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = detail::Jump;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // Success and failure both come back here, so the decompressor and file are released either
    // way.
    facts.ok = detail::Read(&cinfo, &errors, facts);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return facts;
}

// libjpeg's standard tables (ITU T.81 Annex K) scaled for a quality, held to the baseline range:
// the tables a default encoder writes.
inline std::array<unsigned, 64> StandardTable(bool luminance, int quality) {
    static const unsigned kLuminance[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const unsigned kChrominance[64] = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
        99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Quality must be 1 to 100: 0 would divide by zero, and more than 100 would wrap. Quality 25
    // gives 200 percent, 75 gives 50, 100 gives 0.
    const unsigned scale = quality < 50 ? 5000u / quality : 200u - quality * 2u;
    std::array<unsigned, 64> table{};
    for (int i = 0; i < 64; ++i) {
        // Adding 50 rounds to nearest: at quality 75, 16 becomes 850 / 100 = 8. At quality 100
        // every entry computes to 0 and is raised to 1; at 10, 99 gives 495 and is cut to 255.
        unsigned v = ((luminance ? kLuminance[i] : kChrominance[i]) * scale + 50) / 100;
        table[static_cast<std::size_t>(i)] = v < 1 ? 1 : v > 255 ? 255 : v;
    }
    return table;
}

} // namespace listertest
