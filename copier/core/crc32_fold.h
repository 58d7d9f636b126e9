// Carry-less multiplication folding for the CRC-32 of crc32.h (internal to the core). Each takes
// the running value (not inverted) and a length that is a multiple of 16; the caller checks the
// processor first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace copier {

inline constexpr std::size_t kFoldMinimum = 64;      // CrcFoldPclmul needs at least this
inline constexpr std::size_t kFoldWideMinimum = 256; // CrcFoldVpclmul needs at least this

#if defined(__x86_64__) || defined(__i386__)
uint32_t CrcFoldPclmul(uint32_t crc, const uint8_t* p, std::size_t length);
uint32_t CrcFoldVpclmul(uint32_t crc, const uint8_t* p, std::size_t length);
#endif

} // namespace copier
