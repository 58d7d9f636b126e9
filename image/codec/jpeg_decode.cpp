#include "image/codec/jpeg_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/codec/colour_profile.h"
#include "image/codec/decode_limits.h"
#include "image/codec/decode_watch.h"
#include "image/codec/jpeg_error.h"
#include "image/codec/resample.h"
#include "image/codec/source_file.h"

#include <jerror.h>

namespace image {

namespace {

struct DecodeState {
    RgbImage* target = nullptr;
    DecodeWatch* watch = nullptr;
    std::unique_ptr<Resampler> resampler;
    std::vector<uint8_t> samples;             // one decoded row as libjpeg gives it
    std::vector<uint8_t> rgb;                 // the row in RGB, for CMYK sources
    JpegProfileChunks profile;                // the ICC profile's pieces, as the header is read
    std::vector<uint8_t> segment;             // an APP2 segment being read
    std::unique_ptr<ColourTransform> colours; // the profile's colours to sRGB; null for none
    uint64_t dataBytes = 0;                   // size of the whole file
    int32_t expectedWidth = 0; // the frame size the caller's probe read; 0 when not known
    int32_t expectedHeight = 0;
    int seenScans = 0; // scans already counted in the watch
    // Bits of each block mean (DC) a DC-only read may leave missing: 0 reads them whole.
    int dcBitsMissing = 0;
};

// libjpeg's progress hook, with the way back to the decode's state.
struct Monitor {
    jpeg_progress_mgr base;
    DecodeState* state;
};

// Blocks the current scan decodes: every block of each of its components.
uint64_t ScanBlocks(const jpeg_decompress_struct* cinfo) {
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i) {
        const jpeg_component_info* comp = cinfo->cur_comp_info[i];
        blocks += uint64_t{comp->width_in_blocks} * comp->height_in_blocks;
    }
    return blocks;
}

// Counts a scan that has begun since the last call and asks the abort check. False when the
// decode is to stop: too many scans, more block decodes than the file's size pays for, or an
// abort. Called before each piece of input is consumed and for each row read, so a new scan is
// counted, and may be refused, before its blocks are decoded.
bool WithinBounds(const jpeg_decompress_struct* cinfo, DecodeState& state) {
    DecodeWork& work = state.watch->work;
    if (cinfo->input_scan_number > state.seenScans) {
        state.seenScans = cinfo->input_scan_number;
        work.scans = cinfo->input_scan_number;
        if (work.scans > kMaxJpegScans)
            return false;
        const uint64_t blocks = work.blockDecodes + ScanBlocks(cinfo);
        if (blocks > kFreeJpegBlockDecodes + kJpegBlockDecodesPerByte * state.dataBytes)
            return false;
        work.blockDecodes = blocks;
    }
    return !state.watch->AbortNow();
}

void MonitorDecode(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    const auto* monitor = reinterpret_cast<const Monitor*>(cinfo->progress);
    if (!WithinBounds(reinterpret_cast<j_decompress_ptr>(cinfo), *monitor->state)) {
        cinfo->err->msg_code = JERR_NOT_COMPILED; // any fatal code: the message is unused
        (*cinfo->err->error_exit)(cinfo);
    }
}

uint64_t OutputPixels(const jpeg_decompress_struct* cinfo) {
    return uint64_t{cinfo->output_width} * cinfo->output_height;
}

// Sets the smallest DCT scale whose output still covers width x height (at most 8/8: a larger
// target is reached by interpolation), and then a smaller one while the decoded picture would be
// larger than a source may be: what is decoded is bounded, not the source, so a panorama of
// hundreds of megapixels is drawn from its picture decoded at 1/2 to 1/8 of its sides. False when
// even 1/8 is too large (never for a JPEG's sides, at most 65535 each).
bool ChooseScale(jpeg_decompress_struct* cinfo, int32_t width, int32_t height) {
    cinfo->scale_denom = 8;
    unsigned num = 1;
    for (; num <= 8; ++num) {
        cinfo->scale_num = num;
        jpeg_calc_output_dimensions(cinfo);
        if (cinfo->output_width >= static_cast<JDIMENSION>(width) &&
            cinfo->output_height >= static_cast<JDIMENSION>(height))
            break;
    }
    for (num = std::min(num, 8u); num > 1 && OutputPixels(cinfo) > kMaxSourcePixels; --num) {
        cinfo->scale_num = num - 1;
        jpeg_calc_output_dimensions(cinfo);
    }
    return OutputPixels(cinfo) <= kMaxSourcePixels;
}

// The largest DC quantiser step whose last bit a DC-only read may leave missing: it moves a block
// mean by at most step / 8, one grey level.
constexpr int kCoarseDcStep = 8;

// True once every component's DC coefficients have all their bits, or lack at most `missing` low
// bits under a quantiser step of kCoarseDcStep or less (coef_bits holds the bits still missing,
// -1 before the first scan of them; a component's table is latched by its first scan).
bool DcComplete(const jpeg_decompress_struct* cinfo, int missing) {
    for (int c = 0; c < cinfo->num_components; ++c) {
        const int bits = cinfo->coef_bits[c][0];
        if (bits == 0)
            continue;
        const JQUANT_TBL* table = cinfo->comp_info[c].quant_table;
        if (bits < 0 || bits > missing || table == nullptr || table->quantval[0] > kCoarseDcStep)
            return false;
    }
    return true;
}

// Copies the next `count` bytes of the segment being read. libjpeg's sources here never suspend
// (the stdio and memory sources give an end-of-image marker where the data runs out).
bool ReadSegmentBytes(j_decompress_ptr cinfo, uint8_t* out, std::size_t count) {
    jpeg_source_mgr* source = cinfo->src;
    while (count > 0) {
        if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(cinfo))
            return false;
        const std::size_t step = std::min(count, source->bytes_in_buffer);
        std::memcpy(out, source->next_input_byte, step);
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
        out += step;
        count -= step;
    }
    return true;
}

// libjpeg's reader of APP2 segments: an ICC_PROFILE chunk is kept in the decode's state, any
// other APP2 segment skipped unread, so what is held is the profile alone (at most 255 chunks of
// 64 KiB), however many segments the file has.
boolean ReadApp2(j_decompress_ptr cinfo) {
    DecodeState& state = *reinterpret_cast<const Monitor*>(cinfo->progress)->state;
    uint8_t length[2];
    if (!ReadSegmentBytes(cinfo, length, 2))
        return FALSE;
    const std::size_t size = (std::size_t{length[0]} << 8 | length[1]);
    const std::size_t data = size >= 2 ? size - 2 : 0;
    state.segment.resize(std::min(data, JpegProfileChunks::kHeaderBytes));
    if (!ReadSegmentBytes(cinfo, state.segment.data(), state.segment.size()))
        return FALSE;
    if (JpegProfileChunks::IsChunk(state.segment.data(), state.segment.size())) {
        const std::size_t header = state.segment.size();
        state.segment.resize(data);
        if (!ReadSegmentBytes(cinfo, state.segment.data() + header, data - header))
            return FALSE;
        state.profile.Add(state.segment.data(), state.segment.size());
    } else if (data > state.segment.size()) {
        (*cinfo->src->skip_input_data)(cinfo, static_cast<long>(data - state.segment.size()));
    }
    return TRUE;
}

// CMYK as libjpeg gives it: Adobe files store the inks inverted.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[0] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

// Everything between setjmp and the libjpeg calls lives in `state` or is trivially
// destructible, so the jump back skips no destructor.
bool Decode(jpeg_decompress_struct* cinfo, JpegErrorManager* errors, DecodeState& state) {
    if (setjmp(errors->jump))
        return false;
    jpeg_read_header(cinfo, TRUE);

    // A picture of any size libjpeg reads is decoded at a scale that keeps the decoded picture
    // within the limits (below); what bounds the work on its data is the file's size.
    if (cinfo->image_width == 0 || cinfo->image_height == 0)
        return false;
    // The probe that listed the file and the decoder can read different frames (the probe takes
    // the first SOF0-2 header, the decoder the first frame header of any kind): the picture would
    // not be the one the page describes, and its cost not the one the probe's size allowed.
    if (state.expectedWidth > 0 &&
        (cinfo->image_width != static_cast<JDIMENSION>(state.expectedWidth) ||
         cinfo->image_height != static_cast<JDIMENSION>(state.expectedHeight)))
        return false;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        blocks += uint64_t{comp.width_in_blocks} * comp.height_in_blocks;
    }
    // With Huffman coding every block takes at least one bit. A file smaller than that for the
    // size its header claims (a hostile header, or a picture all but lost) would cost seconds
    // and hundreds of megabytes to draw as grey, so it counts as one that cannot be decoded.
    // Arithmetic coding has no such floor; its files meet the bounds by size below.
    if (!cinfo->arith_code && state.dataBytes * 8 < blocks)
        return false;
    // A file of several scans has all its coefficients held: two bytes each, 64 per block.
    if (cinfo->progressive_mode || jpeg_has_multiple_scans(cinfo)) {
        if (blocks * DCTSIZE2 * sizeof(JCOEF) > static_cast<uint64_t>(kMaxJpegMemory) ||
            blocks > kFreeJpegBlocksHeld + kJpegBlocksHeldPerByte * state.dataBytes)
            return false;
        state.watch->work.blocksHeld = blocks;
    }
    if (!WithinBounds(cinfo, state)) // the first scan, and an abort asked for already
        return false;

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const bool inverted = cinfo->saw_Adobe_marker;
    // An embedded profile turns the rows into sRGB as they are decoded; a CMYK picture whose
    // profile is not a CMYK one keeps the plain conversion below. (The joined bytes are gone
    // before libjpeg is called again, so no jump back skips their destructor.)
    {
        const std::vector<uint8_t> profile = state.profile.Joined();
        state.profile = JpegProfileChunks();
        if (!profile.empty())
            state.colours = ColourTransform::ToSrgb(
                profile, cmyk ? (inverted ? SourceColours::InvertedCmyk : SourceColours::Cmyk)
                         : cinfo->jpeg_color_space == JCS_GRAYSCALE ? SourceColours::Grey
                                                                    : SourceColours::Rgb);
    }
    if (!ChooseScale(cinfo, state.target->width, state.target->height))
        return false;

    // At 1/8 scale each output pixel is a block's DC coefficient alone, so a progressive file
    // is read only until every component's DC is complete: the AC scans after that (most of
    // the file) cannot change the result. Block smoothing, which guesses missing AC terms, is
    // off so the output is exactly that of a full decode (or, with DC bits allowed missing,
    // that of the DC read so far).
    const bool dcOnly = cinfo->progressive_mode && cinfo->scale_num == 1 && cinfo->scale_denom == 8;
    if (dcOnly) {
        cinfo->buffered_image = TRUE;
        cinfo->do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(cinfo);
    if (dcOnly) {
        // jpeg_consume_input does not call the progress hook: the bounds are checked here.
        for (;;) {
            if (!WithinBounds(cinfo, state))
                return false;
            const int status = jpeg_consume_input(cinfo);
            if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED)
                break;
            if (status == JPEG_SCAN_COMPLETED && DcComplete(cinfo, state.dcBitsMissing))
                break;
        }
        jpeg_start_output(cinfo, cinfo->input_scan_number);
    }
    const JDIMENSION width = cinfo->output_width;
    const auto components = static_cast<std::size_t>(cinfo->output_components);
    if ((cmyk && components != 4) || (!cmyk && components != 3))
        return false;
    state.samples.resize(width * components);
    if (cmyk)
        state.rgb.resize(width * 3);
    state.resampler = std::make_unique<Resampler>(
        static_cast<int32_t>(width), static_cast<int32_t>(cinfo->output_height), *state.target);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = state.samples.data();
        const auto y = static_cast<int32_t>(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
        state.watch->work.pixelsDecoded += width;
        if (state.colours) {
            state.resampler->AddRow(y, state.colours->Apply(state.samples.data(), width));
        } else if (cmyk) {
            CmykToRgb(state.samples.data(), state.rgb.data(), width, inverted);
            state.resampler->AddRow(y, state.rgb.data());
        } else {
            state.resampler->AddRow(y, state.samples.data());
        }
    }
    state.resampler->Finish();
    if (!dcOnly) // a DC-only read leaves the rest of the file unread
        jpeg_finish_decompress(cinfo);
    return true;
}

bool DrawJpeg(RgbImage& target, DecodeWatch& watch, std::FILE* file, const uint8_t* data,
              std::size_t size, int32_t expectedWidth, int32_t expectedHeight,
              int dcBitsMissing = 0) {
    if (target.Empty())
        return false;
    jpeg_decompress_struct cinfo{};
    JpegErrorManager errors;
    cinfo.err = UseJpegErrorManager(errors);
    if (setjmp(errors.jump))
        return false; // jpeg_create_decompress failed before anything was allocated
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    if (file != nullptr)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));

    DecodeState state;
    state.target = &target;
    state.watch = &watch;
    state.dataBytes = size;
    state.expectedWidth = expectedWidth;
    state.expectedHeight = expectedHeight;
    state.dcBitsMissing = dcBitsMissing;
    Monitor monitor{};
    monitor.base.progress_monitor = MonitorDecode;
    monitor.state = &state;
    cinfo.progress = &monitor.base;
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, ReadApp2);
    const bool ok = Decode(&cinfo, &errors, state);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

bool DrawJpegFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth, int32_t expectedHeight) {
    const image::SourceFile source(path);
    if (source.File() == nullptr)
        return false;
    return DrawJpeg(target, watch, source.File(), nullptr, source.Size(), expectedWidth,
                    expectedHeight);
}

bool DrawJpegCoarse(const std::string& path, const uint8_t* data, std::size_t size,
                    RgbImage& target, DecodeWatch& watch, int32_t expectedWidth,
                    int32_t expectedHeight) {
    constexpr int kDcBitsMissing = 1;
    if (data != nullptr)
        return size > 0 &&
               DrawJpeg(target, watch, nullptr, data, size, 0, 0, kDcBitsMissing);
    const image::SourceFile source(path);
    if (source.File() == nullptr)
        return false;
    return DrawJpeg(target, watch, source.File(), nullptr, source.Size(), expectedWidth,
                    expectedHeight, kDcBitsMissing);
}

uint64_t JpegDecodeMemory(const ProbeResult& probe) {
    const auto ceilDiv = [](uint64_t a, uint64_t b) { return (a + b - 1) / b; };
    const auto width = static_cast<uint64_t>(std::max(probe.width, 0));
    const auto height = static_cast<uint64_t>(std::max(probe.height, 0));
    const PictureLayout& layout = probe.layout;
    uint64_t blocks = 3 * ceilDiv(width, 8) * ceilDiv(height, 8);
    if (layout.jpegComponents > 0) {
        uint64_t hMax = 1, vMax = 1;
        for (int c = 0; c < layout.jpegComponents; ++c) {
            hMax = std::max<uint64_t>(hMax, layout.jpegHorizontal[c]);
            vMax = std::max<uint64_t>(vMax, layout.jpegVertical[c]);
        }
        blocks = 0;
        for (int c = 0; c < layout.jpegComponents; ++c)
            blocks += ceilDiv(ceilDiv(width * layout.jpegHorizontal[c], hMax), 8) *
                      ceilDiv(ceilDiv(height * layout.jpegVertical[c], vMax), 8);
        blocks = std::max<uint64_t>(blocks, 1);
    }
    return blocks * DCTSIZE2 * sizeof(JCOEF);
}

bool DrawJpegData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    if (size == 0)
        return false;
    return DrawJpeg(target, watch, nullptr, data, size, 0, 0);
}

} // namespace image
