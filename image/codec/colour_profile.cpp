#include "image/codec/colour_profile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <lcms2.h>
#include <mutex>
#include <type_traits>

namespace image {

namespace {

constexpr char kIccIdentifier[] = "ICC_PROFILE"; // with its NUL: 12 bytes

// The rendering intent: perceptual. The profiles photographs carry (Adobe RGB, Display P3, a
// camera's or a scanner's) are mostly matrix-and-curve profiles, for which lcms2 gives every
// intent the colorimetric result: colours sRGB can show stay exactly as they are, the rest are
// held at sRGB's edge. Where a profile has tables of its own (CMYK print profiles, some camera
// profiles), their perceptual table is the one made for showing the whole picture on a smaller
// gamut: it compresses the colours sRGB lacks and maps the paper's black and white to the
// screen's, where relative colorimetric would clip them and crush the shadows of a print
// profile. A reduced image is a look at the picture, not a proof, so perceptual suits it.
constexpr cmsUInt32Number kIntent = INTENT_PERCEPTUAL;

// Grey rows are handed over as RGB with equal channels: lcms2 reads the first of each three.
constexpr cmsUInt32Number kGreyInRgbRows =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);

// A profile whose transform moves no colour of a grid over the whole cube (every grey for a
// grey profile) by more than this, on 0..255, describes sRGB: the sRGB profiles in use (IEC
// 61966-2.1 by HP, lcms2's own, ICC's v4 one, the compact ones phones write) differ from each
// other by about one step. Such a picture gets no transform, so it comes out exactly as before.
constexpr int kSrgbTolerance = 2;
constexpr uint8_t kGridLevels[] = {0, 8, 24, 48, 80, 112, 144, 176, 208, 232, 255};

void IgnoreLcmsError(cmsContext, cmsUInt32Number, const char*) {}

struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};
using Profile = std::unique_ptr<void, ProfileDeleter>;

// The lcms2 input format for rows of the given kind, when the profile's colour space suits them.
bool InputFormat(cmsColorSpaceSignature space, SourceColours colours, cmsUInt32Number& format) {
    switch (colours) {
    case SourceColours::Grey:
        format = kGreyInRgbRows;
        return space == cmsSigGrayData;
    case SourceColours::Rgb:
        format = TYPE_RGB_8;
        return space == cmsSigRgbData;
    case SourceColours::Cmyk:
        format = TYPE_CMYK_8;
        return space == cmsSigCmykData;
    case SourceColours::InvertedCmyk:
        format = TYPE_CMYK_8_REV;
        return space == cmsSigCmykData;
    }
    return false;
}

// True when the transform leaves every colour of the grid (RGB) or every grey (a grey profile)
// where it was, to within kSrgbTolerance.
bool LeavesColoursAlone(cmsHTRANSFORM transform, SourceColours colours) {
    std::vector<uint8_t> in;
    if (colours == SourceColours::Grey) {
        for (int v = 0; v < 256; ++v)
            in.insert(in.end(), 3, static_cast<uint8_t>(v));
    } else {
        for (uint8_t r : kGridLevels)
            for (uint8_t g : kGridLevels)
                for (uint8_t b : kGridLevels)
                    in.insert(in.end(), {r, g, b});
    }
    std::vector<uint8_t> out(in.size());
    cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 3));
    for (std::size_t i = 0; i < in.size(); ++i)
        if (std::abs(int{in[i]} - int{out[i]}) > kSrgbTolerance)
            return false;
    return true;
}

} // namespace

bool JpegProfileChunks::IsChunk(const uint8_t* segment, std::size_t size) {
    return size >= kHeaderBytes && std::memcmp(segment, kIccIdentifier, sizeof kIccIdentifier) == 0;
}

void JpegProfileChunks::Add(const uint8_t* segment, std::size_t size) {
    if (!IsChunk(segment, size) || broken_)
        return;
    const int number = segment[12];
    const int count = segment[13];
    if (number == 0 || count == 0 || number > count || (count_ != 0 && count != count_)) {
        broken_ = true;
        chunks_.clear();
        return;
    }
    if (count_ == 0) {
        count_ = count;
        chunks_.resize(static_cast<std::size_t>(count));
        given_.resize(static_cast<std::size_t>(count));
    }
    // A chunk's data follows its header; a chunk given twice leaves the profile in doubt.
    const auto index = static_cast<std::size_t>(number - 1);
    if (given_[index]) {
        broken_ = true;
        chunks_.clear();
        return;
    }
    given_[index] = true;
    chunks_[index].assign(segment + kHeaderBytes, segment + size);
}

std::vector<uint8_t> JpegProfileChunks::Joined() const {
    std::vector<uint8_t> profile;
    if (broken_ || count_ == 0)
        return profile;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (!given_[i]) // a number never given
            return {};
        profile.insert(profile.end(), chunks_[i].begin(), chunks_[i].end());
    }
    return profile;
}

struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct TransformDeleter {
    void operator()(void* transform) const {
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
    }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// A transform lcms2 made on a context of its own, with no cache of the last colour, so that
// several threads may use it at once (lcms2's transforms are safe to share then).
struct ColourTransform::Shared {
    Context context; // destroyed after the transform (members go in reverse order)
    Transform transform;
};

namespace {

// The transform from a profile to sRGB, or null when none is to be applied.
std::shared_ptr<const ColourTransform::Shared> MakeShared(const uint8_t* data, std::size_t size,
                                                          SourceColours colours) {
    Context context(cmsCreateContext(nullptr, nullptr));
    if (!context)
        return nullptr;
    cmsSetLogErrorHandlerTHR(context.get(), IgnoreLcmsError);
    const Profile source(
        cmsOpenProfileFromMemTHR(context.get(), data, static_cast<cmsUInt32Number>(size)));
    if (!source)
        return nullptr;
    // Only a profile that describes a device's colours says what the picture's numbers mean: an
    // abstract or device-link profile, or a named-colour list, is no picture's colour space.
    const cmsProfileClassSignature deviceClass = cmsGetDeviceClass(source.get());
    if (deviceClass != cmsSigInputClass && deviceClass != cmsSigDisplayClass &&
        deviceClass != cmsSigOutputClass && deviceClass != cmsSigColorSpaceClass)
        return nullptr;
    cmsUInt32Number format = 0;
    if (!InputFormat(cmsGetColorSpace(source.get()), colours, format))
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfileTHR(context.get()));
    if (!srgb)
        return nullptr;
    Transform transform(cmsCreateTransformTHR(context.get(), source.get(), format, srgb.get(),
                                              TYPE_RGB_8, kIntent, cmsFLAGS_NOCACHE));
    if (!transform)
        return nullptr;
    const bool cmyk = colours == SourceColours::Cmyk || colours == SourceColours::InvertedCmyk;
    if (!cmyk && LeavesColoursAlone(static_cast<cmsHTRANSFORM>(transform.get()), colours))
        return nullptr;
    auto shared = std::make_shared<ColourTransform::Shared>();
    shared->transform = std::move(transform);
    shared->context = std::move(context);
    return shared;
}

// The profiles met last, with what each gives: the photographs of a folder mostly carry the same
// profile (often sRGB's), and making a transform takes lcms2 milliseconds, longer than drawing a
// small reduced image. Entries are matched on the profile's bytes; a large profile is not kept.
class TransformCache {
public:
    static constexpr std::size_t kEntries = 8;
    static constexpr std::size_t kLargestProfile = 1u << 20;

    std::shared_ptr<const ColourTransform::Shared> Get(const uint8_t* data, std::size_t size,
                                                       SourceColours colours) {
        if (size > kLargestProfile)
            return MakeShared(data, size, colours);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (const Entry& entry : entries_)
                if (entry.colours == colours && entry.profile.size() == size &&
                    std::memcmp(entry.profile.data(), data, size) == 0)
                    return entry.transform;
        }
        // Made outside the lock: two workers meeting a new profile at once both make it.
        std::shared_ptr<const ColourTransform::Shared> made = MakeShared(data, size, colours);
        const std::lock_guard<std::mutex> lock(mutex_);
        Entry& slot = entries_[next_];
        next_ = (next_ + 1) % kEntries;
        slot.profile.assign(data, data + size);
        slot.colours = colours;
        slot.transform = made;
        return made;
    }

private:
    struct Entry {
        std::vector<uint8_t> profile;
        SourceColours colours = SourceColours::Rgb;
        std::shared_ptr<const ColourTransform::Shared> transform;
    };
    std::mutex mutex_;
    std::array<Entry, kEntries> entries_;
    std::size_t next_ = 0;
};

TransformCache& Cache() {
    static TransformCache cache;
    return cache;
}

} // namespace

std::unique_ptr<ColourTransform> ColourTransform::ToSrgb(const uint8_t* data, std::size_t size,
                                                         SourceColours colours) {
    // An ICC header alone is 128 bytes; lcms2 checks the rest (its size field, the tag table).
    if (data == nullptr || size < 128 || size > UINT32_MAX)
        return nullptr;
    std::shared_ptr<const Shared> shared = Cache().Get(data, size, colours);
    if (!shared)
        return nullptr;
    std::unique_ptr<ColourTransform> made(new ColourTransform);
    made->shared_ = std::move(shared);
    return made;
}

ColourTransform::~ColourTransform() = default;

const uint8_t* ColourTransform::Apply(const uint8_t* row, std::size_t width) {
    if (row_.size() < width * 3)
        row_.resize(width * 3);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(shared_->transform.get()), row, row_.data(),
                   static_cast<cmsUInt32Number>(width));
    return row_.data();
}

} // namespace image
