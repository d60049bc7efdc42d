/*
 * Decodes Base64 in groups of four symbols, each giving up to three bytes, and stops at the first
 * fault, returning it without the bytes decoded so far. The length is checked before any symbol,
 * so a wrong length hides a bad byte. Empty text decodes to no bytes.
 */
#include "util/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quarn::util {

Base64Decoded base64_decode(std::string_view text, bool canonical) {
  // Built at compile time; -1 marks bytes outside the alphabet, "=" among them, so misplaced
  // padding fails the lookup below.
  static constexpr auto table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
  }();
  using Kind = Base64Fault::Kind;
  if (text.size() % 4 != 0) return {.fault = Base64Fault{.kind = Kind::Length}};
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t v[4];
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c == '=' && last && k >= 2) {
        ++pad;
        v[k] = 0;
        continue;
      }
      if (pad > 0 || table[c] < 0) return {.fault = Base64Fault{.kind = Kind::Byte, .offset = i + k, .byte = c}};
      v[k] = static_cast<std::uint32_t>(table[c]);
    }
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // One pad leaves 2 unused bits of the last symbol, two pads leave 4. "QR==" gives n =
    // 0x411000, whose low 16 bits are not zero, so the fault is "R" at offset 1.
    if (canonical && ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0))) {
      const std::size_t at = i + 3 - static_cast<std::size_t>(pad);
      return {.fault =
                  Base64Fault{.kind = Kind::LastSymbol, .offset = at, .byte = static_cast<unsigned char>(text[at])}};
    }
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return {.bytes = std::move(out)};
}

}  // namespace quarn::util
