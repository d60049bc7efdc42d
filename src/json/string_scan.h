#pragma once
// Eight-byte test used by the string fast paths of the reader and writer.
#include <cstdint>
#include <cstring>

namespace quarn::json::detail {

// Loads the eight bytes at `p` and returns their high-bit mask for each byte
// that is a quote, a backslash, a control character or not ASCII; zero means
// all eight can be copied as they are. Borrows only carry upwards, so the
// lowest flagged byte is always a real one (higher flags may be spurious).
inline std::uint64_t special_bytes(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t quote = w ^ (ones * '"');
  const std::uint64_t slash = w ^ (ones * '\\');
  return (((quote - ones) & ~quote) | ((slash - ones) & ~slash) | (w - ones * 0x20) | w) & highs;
}

}  // namespace quarn::json::detail
