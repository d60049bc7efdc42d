#include "util/text.h"

#include "util/utf8_seq.h"

#include <utf8proc.h>

namespace quarn::util {
namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kVs16 = 0xFE0F;

bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }

bool all_plain_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  unsigned char c = p[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++i;
    return kReplacementChar;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    if (j >= n) {
      i = j;
      return kReplacementChar;
    }
    unsigned char b = p[j];
    bool ok = k == 0 ? (b >= lo && b <= hi) : is_cont(b);
    if (!ok) {
      i = j;  // the valid prefix is one replacement; the bad byte starts afresh
      return kReplacementChar;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i = j;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0, n = s.size(); i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence_length(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string repair_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    char32_t cp = next_code_point(s, i);
    if (cp == kReplacementChar) append_utf8(out, cp);
    else out.append(s.substr(start, i - start));
  }
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) next_code_point(s, i);
  return count;
}

std::size_t char_width(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;
  if (cp < 0x7F) return 1;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  return w < 0 ? 0 : static_cast<std::size_t>(w);
}

std::string strip_ansi(std::string_view s) {
  if (s.find('\x1b') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c != '\x1b') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '[') {
      i += 2;
      while (i < s.size()) {
        char d = s[i++];
        if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) break;
      }
      continue;
    }
    out.push_back(c);  // the ESC stays (it has no width); the next character goes
    ++i;
    if (i < s.size()) next_code_point(s, i);
  }
  return out;
}

namespace {

std::size_t measure_plain(std::string_view s) {
  if (all_plain_ascii(s)) return s.size();
  std::size_t total = 0;
  char32_t prev = 0;  // last character that took part in the width
  std::size_t prev_width = 0;
  bool joining = false;  // a ZWJ followed a picture
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = next_code_point(s, i);
    if (cp == kZwj) {
      joining = prev_width == 2;
      continue;
    }
    std::size_t w = char_width(cp);
    if (joining && w == 2) {  // the joined picture draws inside the first one
      joining = false;
      continue;
    }
    joining = false;
    if (cp >= 0x1F3FB && cp <= 0x1F3FF && prev_width == 2) continue;  // skin tone
    if (cp == kVs16) {
      if (prev_width == 1 && prev >= 0x80) {  // emoji presentation of a narrow symbol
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

// The per-character cut of fit_cell/truncate_to_width: keeps characters while
// they fit `room` columns. Escape sequences are copied whole at no width.
// Returns the cut text and its width; `painted` tells whether a sequence was kept.
std::string cut_to(std::string_view s, std::size_t room, std::size_t& used, bool& painted, bool* cut = nullptr) {
  std::string out;
  out.reserve(room + 8);
  used = 0;
  painted = false;
  bool prev_narrow_symbol = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x1b') {
      std::size_t start = i++;
      if (i < s.size() && s[i] == '[') {
        ++i;
        while (i < s.size()) {
          char d = s[i++];
          if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) break;
        }
      } else if (i < s.size()) {
        next_code_point(s, i);
      }
      out.append(s.substr(start, i - start));
      painted = true;
      continue;
    }
    std::size_t start = i;
    char32_t cp = next_code_point(s, i);
    std::size_t w = char_width(cp);
    if (cp == kVs16 && prev_narrow_symbol) w = 1;  // as display_width counts it
    // A joiner leaves the symbol before it in place for display_width, so
    // "☺" ZWJ VS16 takes two columns there and must here too.
    if (cp != kZwj) prev_narrow_symbol = cp != kVs16 && cp >= 0x80 && w == 1;
    if (used + w > room) {
      if (cut) *cut = true;
      break;
    }
    used += w;
    if (cp == kReplacementChar && i - start != 3) append_utf8(out, cp);
    else out.append(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::size_t display_width(std::string_view s) {
  if (s.find('\x1b') == std::string_view::npos) return measure_plain(s);
  return measure_plain(strip_ansi(s));
}

std::string cut_to_width(std::string_view s, std::size_t width) {
  std::size_t used = 0;
  bool painted = false, cut = false;
  std::string out = cut_to(s, width, used, painted, &cut);
  if (painted && cut) out += "\x1b[0m";
  return out;
}

std::string truncate_to_width(std::string_view s, std::size_t width) {
  if (display_width(s) <= width) return std::string(s);
  // The mark alone, as much of it as the width holds: a bar or cell one or
  // two columns wide must not wrap the line.
  if (width <= 3) return std::string(width, '.');
  std::size_t used = 0;
  bool painted = false;
  std::string out = cut_to(s, width - 3, used, painted);
  // Pad by what the cut text measures as a whole: joined emoji take less room
  // than their characters one by one, and the line must stay exactly `width`.
  std::size_t shown = display_width(out);
  if (shown > width - 3) shown = width - 3;
  out.append(width - 3 - shown, ' ');
  if (painted) out += "\x1b[0m";
  out += "...";
  return out;
}

std::string fit_cell(std::string_view s, std::size_t width) {
  std::size_t d = display_width(s);
  if (d == width) return std::string(s);
  if (d < width) {
    std::string out;
    out.reserve(s.size() + (width - d));
    out.append(s);
    out.append(width - d, ' ');
    return out;
  }
  return truncate_to_width(s, width);
}

bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_unicode_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    if (!is_unicode_space(next_code_point(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // step back to the start of the last code point
    std::size_t start = end - 1;
    while (start > begin && is_cont(static_cast<unsigned char>(s[start])) && end - start < 4) --start;
    std::size_t i = start;
    char32_t cp = next_code_point(s, i);
    if (i != end || !is_unicode_space(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace quarn::util
