/*
 * Turns a checked file into a picture fingerprint, from the bytes held in memory when the check
 * has them, else by path. TakeLookPrintAhead asks LookPrintWanted first and records the answer in
 * the check, while LookPrintOf can be called on its own and does not look at the copy list. One
 * atomic counter is shared by the threads that take fingerprints.
 */
#include "copier/core/look_alike_print.h"

#include <atomic>

#include "image/codec/fingerprint.h"
#include "image/probe/image_probe.h"

namespace copier {

namespace {

std::atomic<uint64_t> printsTaken{0};

} // namespace

std::optional<uint64_t> LookPrintOf(const FileCheck& check, const std::string& path,
                                    const CopySettings& settings) {
    if (check.verdict != CheckVerdict::Digested || !check.digest.ok ||
        check.imageKind == image::ImageKind::NotAnImage)
        return std::nullopt;
    // Counted before the probe, so a picture that then fails to decode is in the count too.
    // Relaxed order is enough, as the count guards no other data.
    printsTaken.fetch_add(1, std::memory_order_relaxed);
    // Probed again for what the decoder needs beyond the check's answer (the Exif orientation):
    // a few header reads, against a decode of the whole picture.
    if (check.whole) {
        const WholeFile& file = *check.whole;
        const image::ProbeResult probe =
            image::ProbeImageBytes(file.data.get(), file.size, image::GifAnimationSearch::Skip,
                                   ImageTypesOf(settings));
        if (probe.kind == image::ImageKind::NotAnImage)
            return std::nullopt;
        return image::FingerprintImageFile({}, probe, file.data.get(), file.size);
    }
    const image::ProbeResult probe =
        image::ProbeImage(path, image::GifAnimationSearch::Skip, ImageTypesOf(settings));
    if (probe.kind == image::ImageKind::NotAnImage)
        return std::nullopt;
    return image::FingerprintImageFile(path, probe);
}

bool LookPrintWanted(const FileCheck& check, const KeyInList& inList) {
    return check.verdict == CheckVerdict::Digested && check.digest.ok &&
           !inList({check.digest.crc, check.digest.size, check.width, check.height});
}

void TakeLookPrintAhead(FileCheck& check, const std::string& path, const CopySettings& settings,
                        const KeyInList& inList) {
    if (!LookPrintWanted(check, inList))
        return;
    check.lookPrint = LookPrintOf(check, path, settings);
    // Set even when lookPrint came out empty, so that a picture that cannot be decoded can be told
    // from one not yet tried.
    check.lookPrintTaken = true;
}

uint64_t LookPrintsTaken() {
    return printsTaken.load(std::memory_order_relaxed);
}

} // namespace copier
