#pragma once
// Texts a hostile or careless server (or a shared file another tool wrote)
// may hand over, made from a seed, and a check of what reached a terminal.
//
//   test::HostileText gen(seed);
//   std::string title = gen.next();
//   EXPECT_EQ(test::foreign_control(out, own), "") << test::printable(out);
//
// The pieces: every C0 and C1 control (as UTF-8 and as a lone byte), DEL,
// complete and broken escape sequences (colours, the program's own colours
// among them, cursor moves, OSC titles and links, DCS), line breaks and tabs,
// wide, joined and zero-width characters, invalid UTF-8 and very long words.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::test {

class HostileText {
 public:
  explicit HostileText(std::uint64_t seed) : rng_(seed) {}

  // A text of up to `max_pieces` pieces (none: the empty text).
  std::string next(std::size_t max_pieces = 10) {
    std::string out;
    const std::size_t n = pick(max_pieces + 1);
    for (std::size_t i = 0; i < n; ++i) out += piece();
    return out;
  }

  // Like next(), but valid UTF-8 throughout (what a JSON string can carry).
  std::string next_utf8(std::size_t max_pieces = 10) { return util::repair_utf8(next(max_pieces)); }

  std::size_t pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

 private:
  std::string piece() {
    static const std::vector<std::string> kEscapes = {
        "\x1b[2J", "\x1b[H", "\x1b[5A", "\x1b[1;1H", "\x1b[2K", "\x1b[?25l", "\x1b[?1049h", "\x1b[?2026l",
        // colours, the program's own among them: a server must not be able to forge them either
        "\x1b[31m", "\x1b[8m", "\x1b[0m", "\x1b[m", "\x1b[1m", "\x1b[7m", "\x1b[36m", "\x1b[39m", "\x1b[90m",
        "\x1b[38;5;9m", "\x1b[38;5;10m", "\x1b[38;2;1;2;3m",
        // OSC: window title, hyperlink, clipboard; DCS
        "\x1b]0;owned\x07", "\x1b]2;owned\x1b\\", "\x1b]8;;http://x.test/\x1b\\link\x1b]8;;\x1b\\",
        "\x1b]52;c;aGk=\x07", "\x1bP1$r\x1b\\", "\x1bPq#0;2;0;0;0\x1b\\",
        // broken ones
        "\x1b", "\x1b[", "\x1b[38;5", "\x1b[1", "\x1b]0;never ends", "\x1bP", "\x1b\x1b[", "\x1b(",
        "\x1b"
        "c"};
    static const std::vector<std::string> kWide = {
        "文字",          "名称很长的标题",      "😀",        "👍🏻", "👩‍💻",
        "☺\xef\xb8\x8f", "☺\u200d\xef\xb8\x8f", "ｆｕｌｌ", "한국어",   "🇨🇳"};
    static const std::vector<std::string> kZeroWidth = {"\u200b", "\u200d", "\xef\xb8\x8f", "e\u0301",
                                                        "\u202e", "\u2066", "\ufeff",       "\u00ad"};
    static const std::vector<std::string> kInvalid = {
        "\xff",         "\xfe", "\xe4\xb8", "\xed\xa0\x80",     "\xc0\xaf",
        "\xf0\x9f\x98", "\xc2", "\x80",     "\xf4\x90\x80\x80", "\xe0\x80\x80"};
    static const std::vector<std::string> kWords = {"a", "abc", " ", "  ", "-", "/", "名", "x.bin", "0", "…"};
    switch (pick(10)) {
      case 0: return std::string(1, static_cast<char>(pick(0x20)));  // C0, NUL included
      case 1: {                                                      // C1 as UTF-8, as a lone byte, or DEL
        const char c1 = static_cast<char>(0x80 + pick(0x20));
        switch (pick(3)) {
          case 0: return std::string("\xc2") + c1;
          case 1: return std::string(1, c1);
          default: return "\x7f";
        }
      }
      case 2:
      case 3: return kEscapes[pick(kEscapes.size())];
      case 4: {  // line breaks and tabs
        static const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r", "\t", "\t\t\t\t\t\t\t\t", "\v", "\f"};
        return kBreaks[pick(kBreaks.size())];
      }
      case 5: return kWide[pick(kWide.size())];
      case 6: return kZeroWidth[pick(kZeroWidth.size())];
      case 7: return kInvalid[pick(kInvalid.size())];
      case 8: {  // a very long word
        const std::string unit = pick(3) == 0 ? "长" : "x";
        std::string w;
        for (std::size_t i = 0, n = 20 + pick(300); i < n; ++i) w += unit;
        return w;
      }
      default: return kWords[pick(kWords.size())];
    }
  }

  std::mt19937_64 rng_;
};

// What a terminal could take as a control in `out`, other than the escape
// sequences in `own` (matched whole, the longest first) and the bytes in
// `bytes` (line feed, say): a C0 byte, DEL, a C1 character or a lone byte
// 0x80-0x9F (an 8-bit control to some terminals). A description of the first
// one with its offset, or "" when there is none.
inline std::string foreign_control(std::string_view out, const std::vector<std::string>& own,
                                   std::string_view bytes = "\n") {
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      std::size_t longest = 0;
      for (const auto& seq : own)
        if (seq.size() > longest && out.substr(i, seq.size()) == seq) longest = seq.size();
      if (longest == 0) return "escape sequence " + util::debug_quote(out.substr(i, 12)) + " at " + std::to_string(i);
      i += longest;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      if (bytes.find(static_cast<char>(c)) != std::string_view::npos) {
        ++i;
        continue;
      }
      return "control byte " + std::to_string(c) + " at " + std::to_string(i);
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = util::next_code_point(out, i);
    if (cp >= 0x80 && cp <= 0x9f) return "C1 control at " + std::to_string(start);
    if (cp == util::kReplacementChar && i - start == 1 && c < 0xa0)
      return "lone byte " + std::to_string(c) + " at " + std::to_string(start);
  }
  return "";
}

// `own` with every cursor move of the forms ESC[{n}A and ESC[{n};1H for n up to `rows`.
inline std::vector<std::string> with_cursor_moves(std::vector<std::string> own, std::size_t rows) {
  for (std::size_t n = 1; n <= rows; ++n) {
    own.push_back("\x1b[" + std::to_string(n) + "A");
    own.push_back("\x1b[" + std::to_string(n) + ";1H");
  }
  return own;
}

// The lines of a text, without their line feeds (a last line without one too).
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      out.emplace_back(text.substr(from));
      break;
    }
    out.emplace_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return out;
}

}  // namespace quarn::test
