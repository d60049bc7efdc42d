/*
 * Measures text in terminal columns from a table with one width byte per code point. The first
 * lookup fills the table from the East Asian Width data file and later lookups share it, so an
 * unreadable file aborts the process at that moment. The string measure walks the bytes once,
 * jumping over CSI sequences and remembering the last counted character and its width, which
 * decide whether a joiner, skin tone or U+FE0F changes the total.
 */
#include "support/unicode_width.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/utf8_decode.h"

namespace quarn::test {
namespace {

// One byte per code point: 0, 1 or 2 columns.
std::vector<std::uint8_t> load_table() {
  std::vector<std::uint8_t> w(0x110000, 1);
  const char* path = QUARN_TEST_EAST_ASIAN_WIDTH;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s (the unicode-data package)\n", path);
    std::abort();
  }
  // Lines such as "1F300..1F320;W  # So  [33] CYCLONE..": the range, the
  // width class, and the general category in the comment.
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto semi = line.find(';');
    const auto hash = line.find('#');
    if (semi == std::string::npos || hash == std::string::npos) continue;
    const std::string range = line.substr(0, semi);
    std::string cls = line.substr(semi + 1, hash - semi - 1);
    while (!cls.empty() && cls.back() == ' ') cls.pop_back();
    std::size_t c = hash + 1;
    while (c < line.size() && line[c] == ' ') ++c;
    const std::string cat = line.substr(c, 2);
    const auto dots = range.find("..");
    const unsigned long lo = std::strtoul(range.c_str(), nullptr, 16);
    const unsigned long hi = dots == std::string::npos ? lo : std::strtoul(range.c_str() + dots + 2, nullptr, 16);
    std::uint8_t width = (cls == "W" || cls == "F") ? 2 : 1;
    // Tested after the class, so a combining mark of class W still ends at 0.
    if (cat == "Mn" || cat == "Me" || cat == "Cf" || cat == "Cc" || cat == "Zl" || cat == "Zp") width = 0;
    for (unsigned long cp = lo; cp <= hi && cp < w.size(); ++cp) w[cp] = width;
  }
  // Terminals draw the soft hyphen as a hyphen.
  w[0xAD] = 1;
  return w;
}

// Skips a CSI sequence (ESC [ ... final letter) starting at s[i].
std::size_t skip_csi(std::string_view s, std::size_t i) {
  // Without a final letter the scan runs to the end, so an unfinished sequence hides the rest of
  // the text.
  i += 2;
  while (i < s.size()) {
    const char d = s[i++];
    if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) break;
  }
  return i;
}

}  // namespace

std::size_t unicode_char_width(char32_t cp) {
  static const std::vector<std::uint8_t> table = load_table();
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;
  return cp < table.size() ? table[cp] : 1;
}

std::size_t terminal_width(std::string_view s) {
  std::size_t total = 0, prev_width = 0;
  char32_t prev = 0;
  bool joining = false;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i = skip_csi(s, i);
      continue;
    }
    auto [cp, n] = decode_utf8_at(s, i);
    if (n == 0) {
      // Only one byte is passed over, and the state is cleared: "a\xff" "b" measures 3.
      total += 1;
      prev_width = 1;
      prev = 0;
      joining = false;
      ++i;
      continue;
    }
    i += n;
    if (cp == 0x200D) {
      // The previous width stays 2 while joined pictures are skipped, so three pictures linked by
      // two U+200D still measure 2.
      joining = prev_width == 2;
      continue;
    }
    const std::size_t w = unicode_char_width(cp);
    if (joining && w == 2) {
      joining = false;
      continue;
    }
    joining = false;
    if (cp >= 0x1F3FB && cp <= 0x1F3FF && prev_width == 2) continue;
    if (cp == 0xFE0F) {
      // U+2764 grows from 1 to 2, while an ASCII digit stays 1. Storing 2 keeps a repeated U+FE0F
      // from adding again.
      if (prev_width == 1 && prev >= 0x80) {
        total += 1;
        prev_width = 2;
      }
      continue;
    }
    total += w;
    prev = cp;
    prev_width = w;
  }
  return total;
}

}  // namespace quarn::test
