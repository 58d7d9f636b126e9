// Folding a message 128 (or 512) bits at a time: a block multiplied carry-lessly by x^(N+32) and
// x^(N-32) modulo the polynomial (bit-reflected) lands N bits further on, where it is added to
// the data there. At the end one 128-bit remainder is reduced to 64 bits, then to 32 by Barrett
// reduction. The constants are those powers for N = 2048, 512, 384, 256, 128 and 64 bits.
#include "copier/core/crc32_fold.h"

#if defined(__x86_64__) || defined(__i386__)

// GCC 12's own AVX-512 headers build "undefined" vectors by self-initialisation, which its
// -Wuninitialized then reports once the intrinsics are inlined here; nothing of ours is involved.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

namespace copier {

namespace {

constexpr long long kFold512Lo = 0x154442bd4;  // x^(512+32)
constexpr long long kFold512Hi = 0x1c6e41596;  // x^(512-32)
constexpr long long kFold128Lo = 0x1751997d0;  // x^(128+32)
constexpr long long kFold128Hi = 0x0ccaa009e;  // x^(128-32)
constexpr long long kFold64 = 0x163cd6124;     // x^64
constexpr long long kPoly = 0x1db710641;       // the polynomial
constexpr long long kBarrettMu = 0x1f7011641;  // floor(x^64 / polynomial)
constexpr long long kFold2048Lo = 0x11542778a; // x^(2048+32)
constexpr long long kFold2048Hi = 0x1322d1430; // x^(2048-32)
constexpr long long kFold384Lo = 0x03db1ecdc;  // x^(384+32)
constexpr long long kFold384Hi = 0x174359406;  // x^(384-32)
constexpr long long kFold256Lo = 0x0f1da05aa;  // x^(256+32)
constexpr long long kFold256Hi = 0x15a546366;  // x^(256-32)

#define FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
#define WIDE_TARGET                                                                                \
    __attribute__((target("pclmul,sse4.1,avx2,avx512f,avx512vl,avx512bw,vpclmulqdq")))

FOLD_TARGET inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds any further 16-byte blocks into x, then reduces it to the 32-bit running value.
FOLD_TARGET uint32_t FinishFold(__m128i x, const uint8_t* p, std::size_t length) {
    const __m128i k128 = _mm_set_epi64x(kFold128Hi, kFold128Lo);
    while (length >= 16) {
        x = Fold128(x, k128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        length -= 16;
    }
    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i t = _mm_clmulepi64_si128(x, k128, 0x10);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
    const __m128i k64 = _mm_set_epi64x(0, kFold64);
    t = _mm_srli_si128(x, 4);
    x = _mm_and_si128(x, mask32);
    x = _mm_clmulepi64_si128(x, k64, 0x00);
    x = _mm_xor_si128(x, t);
    // Barrett reduction to 32 bits.
    const __m128i poly = _mm_set_epi64x(kBarrettMu, kPoly);
    t = _mm_and_si128(x, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

} // namespace

FOLD_TARGET uint32_t CrcFoldPclmul(uint32_t crc, const uint8_t* p, std::size_t length) {
    const auto* v = reinterpret_cast<const __m128i*>(p);
    __m128i x1 = _mm_xor_si128(_mm_loadu_si128(v), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = _mm_loadu_si128(v + 1);
    __m128i x3 = _mm_loadu_si128(v + 2);
    __m128i x4 = _mm_loadu_si128(v + 3);
    p += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(kFold512Hi, kFold512Lo);
    while (length >= 64) {
        v = reinterpret_cast<const __m128i*>(p);
        x1 = Fold128(x1, k512, _mm_loadu_si128(v));
        x2 = Fold128(x2, k512, _mm_loadu_si128(v + 1));
        x3 = Fold128(x3, k512, _mm_loadu_si128(v + 2));
        x4 = Fold128(x4, k512, _mm_loadu_si128(v + 3));
        p += 64;
        length -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(kFold128Hi, kFold128Lo);
    x2 = Fold128(x1, k128, x2);
    x3 = Fold128(x2, k128, x3);
    x4 = Fold128(x3, k128, x4);
    return FinishFold(x4, p, length);
}

namespace {

WIDE_TARGET inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96); // lo ^ hi ^ next
}

} // namespace

WIDE_TARGET uint32_t CrcFoldVpclmul(uint32_t crc, const uint8_t* p, std::size_t length) {
    __m512i x0 = _mm512_loadu_si512(p);
    x0 = _mm512_xor_si512(x0, _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x1 = _mm512_loadu_si512(p + 64);
    __m512i x2 = _mm512_loadu_si512(p + 128);
    __m512i x3 = _mm512_loadu_si512(p + 192);
    p += 256;
    length -= 256;
    const __m512i k2048 = _mm512_broadcast_i32x4(_mm_set_epi64x(kFold2048Hi, kFold2048Lo));
    while (length >= 256) {
        x0 = Fold512(x0, k2048, _mm512_loadu_si512(p));
        x1 = Fold512(x1, k2048, _mm512_loadu_si512(p + 64));
        x2 = Fold512(x2, k2048, _mm512_loadu_si512(p + 128));
        x3 = Fold512(x3, k2048, _mm512_loadu_si512(p + 192));
        p += 256;
        length -= 256;
    }
    const __m512i k512 = _mm512_broadcast_i32x4(_mm_set_epi64x(kFold512Hi, kFold512Lo));
    x1 = Fold512(x0, k512, x1);
    x2 = Fold512(x1, k512, x2);
    x3 = Fold512(x2, k512, x3);
    while (length >= 64) {
        x3 = Fold512(x3, k512, _mm512_loadu_si512(p));
        p += 64;
        length -= 64;
    }
    // The four 128-bit lanes of x3, earliest first, fold onto the last one.
    const __m128i a0 = _mm512_extracti32x4_epi32(x3, 0);
    const __m128i a1 = _mm512_extracti32x4_epi32(x3, 1);
    const __m128i a2 = _mm512_extracti32x4_epi32(x3, 2);
    const __m128i a3 = _mm512_extracti32x4_epi32(x3, 3);
    __m128i x = Fold128(a0, _mm_set_epi64x(kFold384Hi, kFold384Lo), a3);
    x = Fold128(a1, _mm_set_epi64x(kFold256Hi, kFold256Lo), x);
    x = Fold128(a2, _mm_set_epi64x(kFold128Hi, kFold128Lo), x);
    return FinishFold(x, p, length);
}

} // namespace copier

#endif
