// Recognises a HEIC or AVIF picture by its ISO base media boxes: the file type box, then the
// meta box that describes the items, whose primary item gives the kind and the size as shown.
#pragma once

#include "image/probe/image_probe.h"
#include "image/probe/probe_bytes.h"

namespace image::probe {

// True when the bytes are a HEIF file whose primary item is an HEVC picture (HEIC), an AV1
// picture (AVIF), or a grid of either. The file must start with an ftyp box naming a HEIF brand
// and consist of whole top-level boxes to its last byte (a download cut short is no picture);
// its meta box (at most 1 MiB, wherever it stands among the top-level boxes) must hold a
// 'pict' handler, the primary item (pitm), that item's type (iinf) and its properties (iprp):
// ispe gives the stored size, then clap, irot and imir apply in the order they are associated
// with the item, as libheif shows the picture. A grid takes its kind from its tiles (iref
// dimg), or from the file's brand when the tiles cannot be told. Sets kind, width and height;
// leaves result alone otherwise. Reads the header of each top-level box and the meta box; the
// picture data is never read.
bool ReadHeif(ByteFile& file, ProbeResult& result);
bool ReadHeif(ByteBuffer& bytes, ProbeResult& result);

} // namespace image::probe
