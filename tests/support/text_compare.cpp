#include "support/text_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <utf8proc.h>

#include "support/utf8_decode.h"

namespace quarn::test {
namespace {

// Characters that show nothing on a terminal or move the text about: every
// control, every format character (isolates, soft hyphens, joiners, marks of
// direction) and the line and paragraph separators.
bool invisible(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    default: return false;
  }
}

// Columns a character takes on a terminal: enough to place a caret under
// CJK text, not a full width table.
int columns(char32_t cp) {
  if (cp >= 0x0300 && cp <= 0x036F) return 0;
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
      (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
      (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
      (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD))
    return 2;
  return 1;
}

int width(std::string_view readable) {
  int w = 0;
  for (std::size_t i = 0; i < readable.size();) {
    auto [cp, n] = decode_utf8_at(readable, i);
    if (n == 0) n = 1;
    w += columns(cp);
    i += n;
  }
  return w;
}

struct Lines {
  std::vector<std::string_view> lines;  // without their newlines
  bool final_newline = false;
};

Lines split(std::string_view text) {
  Lines out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.lines.push_back(text.substr(start));
      return out;
    }
    out.lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  out.final_newline = !text.empty();
  return out;
}

// One line as a failure shows it: UTF-8 kept, control bytes and invalid
// bytes escaped.
std::string readable_line(std::string_view line);

// Long texts show this many lines on each side of the difference.
constexpr std::size_t kContext = 15;
constexpr std::size_t kWhole = 80;

void show(std::string& out, const char* expr, std::string_view text, std::size_t diff_line, int caret) {
  Lines t = split(text);
  const std::size_t n = t.lines.size();
  out += expr;
  out += " (" + std::to_string(n) + (n == 1 ? " line" : " lines") + "):\n";
  const int num_width = static_cast<int>(std::to_string(std::max(n, diff_line + 1)).size());
  auto number = [&](std::size_t i, bool marked) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %*zu | ", marked ? ">" : " ", num_width, i + 1);
    return std::string(buf);
  };
  std::size_t from = 0, to = n;
  if (n > kWhole) {
    from = diff_line > kContext ? diff_line - kContext : 0;
    to = std::min(n, diff_line + kContext + 1);
  }
  if (from > 0) out += "  … " + std::to_string(from) + " lines above\n";
  for (std::size_t i = from; i < to; ++i) {
    out += number(i, i == diff_line);
    out += readable_line(t.lines[i]);
    if (i + 1 == n && !t.final_newline) out += "⟨no newline at end⟩";
    out += '\n';
    if (i == diff_line) out += std::string(number(i, false).size() - 2, ' ') + "| " + std::string(caret, ' ') + "^\n";
  }
  if (to < n) out += "  … " + std::to_string(n - to) + " lines below\n";
  if (diff_line >= n) out += number(diff_line, true) + "⟨the text ends before this line⟩\n";
}

std::string readable_line(std::string_view line) {
  std::string out;
  char buf[16];
  for (std::size_t i = 0; i < line.size();) {
    auto b = static_cast<unsigned char>(line[i]);
    auto [cp, n] = decode_utf8_at(line, i);
    if (b == '\t') {
      out += "\\t";
    } else if (b == '\r') {
      out += "\\r";
    } else if (n == 0 || b < 0x20 || b == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
      n = 1;
    } else if (invisible(cp)) {
      std::snprintf(buf, sizeof buf, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out.append(line.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace

::testing::AssertionResult compare_texts(const char* actual_expr, const char* expected_expr, std::string_view actual,
                                         std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t i =
      std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()), expected.begin()).first -
      actual.begin();
  // The texts agree up to `i`: the line and the character it falls in are the same in both.
  const std::size_t nl = i == 0 ? std::string_view::npos : actual.rfind('\n', i - 1);
  const std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  // A difference inside a multi-byte character is shown from its first byte.
  const std::string_view longer = actual.size() > i ? actual : expected;
  while (i > line_start && (static_cast<unsigned char>(longer[i]) & 0xC0) == 0x80) --i;
  const auto diff_line = static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + i, '\n'));
  std::string_view prefix = actual.substr(line_start, i - line_start);
  std::size_t character = 1;
  for (std::size_t k = 0; k < prefix.size();) {
    auto [cp, n] = decode_utf8_at(prefix, k);
    k += n == 0 ? 1 : n;
    ++character;
  }
  const int caret = width(readable_line(prefix));

  std::string msg =
      "The texts differ at line " + std::to_string(diff_line + 1) + ", character " + std::to_string(character) + ".\n";
  show(msg, actual_expr, actual, diff_line, caret);
  show(msg, expected_expr, expected, diff_line, caret);
  return ::testing::AssertionFailure() << msg;
}

}  // namespace quarn::test
