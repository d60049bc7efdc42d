#pragma once
// The escape sequences the program's style module writes (tui/style.h), with
// colour and under NO_COLOR: what test::foreign_control may let through on a
// road that paints with it.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/style.h"

namespace quarn::test {

inline std::vector<std::string> own_style_sequences() {
  std::vector<std::string> out;
  auto take = [&](const std::string& painted) {
    for (std::size_t i = painted.find('\x1b'); i != std::string::npos; i = painted.find('\x1b', i + 1)) {
      const std::size_t m = painted.find('m', i);
      if (m != std::string::npos) out.push_back(painted.substr(i, m + 1 - i));
    }
  };
  std::optional<std::string> saved;
  if (const char* v = std::getenv("NO_COLOR")) saved = v;
  for (const char* mode : {"", "1"}) {
    ::setenv("NO_COLOR", mode, 1);
    for (auto c : {tui::Color::DarkGrey, tui::Color::Red, tui::Color::Green, tui::Color::Yellow, tui::Color::Magenta,
                   tui::Color::Cyan}) {
      take(tui::paint(c, "x"));
      take(tui::paint_bold(c, "x"));
    }
    take(tui::paint_bold("x"));
    for (const char* word : {"success", "failure", "skipped", "running"}) take(tui::colorize_status(word));
  }
  if (saved) ::setenv("NO_COLOR", saved->c_str(), 1);
  else ::unsetenv("NO_COLOR");
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The text with every ESC of it written as "^[" beforehand, as making it
// safe would: a road that makes its outside text safe before anything else
// draws both alike, so a sequence of the server's that got through (one that
// looks like the program's own too) shows as a difference.
inline std::string escapes_spelled_out(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\x1b') out += "^[";
    else out += c;
  }
  return out;
}

}  // namespace quarn::test
