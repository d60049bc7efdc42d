/*
 * Wraps text in terminal escape sequences, choosing a palette number by colour or by status word.
 * The plain painters all go through one helper, while the bold ones build their own sequences.
 * NO_COLOR is read again on each coloured call, and then a bare reset stands in for the colour, so
 * escapes are still written.
 */
#include "tui/style.h"

#include <cstdlib>

#include "util/text.h"

namespace quarn::tui {
namespace {

std::string colour_start(int palette) {
  return no_color() ? std::string("\x1b[m") : "\x1b[38;5;" + std::to_string(palette) + "m";
}

std::string paint(int palette, std::string_view text) {
  std::string out;
  if (no_color()) {
    out.reserve(text.size() + 6);
    out += "\x1b[m";
    out += text;
    out += "\x1b[m";
    return out;
  }
  // Room for 7 bytes of opening, up to three digits, the "m" and 5 bytes of closing: 16.
  out.reserve(text.size() + 16);
  out += "\x1b[38;5;";
  out += std::to_string(palette);
  out += 'm';
  out += text;
  // Restores only the foreground, so bold set around the text survives.
  out += "\x1b[39m";
  return out;
}

}  // namespace

bool no_color() {
  // Set but empty counts as unset.
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// The cast selects the int overload; without it this would call itself forever.
std::string paint(Color color, std::string_view text) { return paint(static_cast<int>(color), text); }
std::string paint_magenta(std::string_view text) { return paint(13, text); }

std::string paint_bold(Color color, std::string_view text) {
  std::string out = colour_start(static_cast<int>(color));
  out += "\x1b[1m";
  out += text;
  // A full reset, since both bold and colour must end.
  out += "\x1b[0m";
  return out;
}

std::string paint_bold(std::string_view text) {
  std::string out = "\x1b[1m";
  out += text;
  out += "\x1b[0m";
  return out;
}

std::string paint_red(std::string_view text) { return paint(9, text); }
std::string paint_green(std::string_view text) { return paint(10, text); }
std::string paint_yellow(std::string_view text) { return paint(11, text); }
std::string paint_cyan(std::string_view text) { return paint(14, text); }
std::string paint_dim(std::string_view text) { return paint(8, text); }

std::string colorize_status(std::string_view word) {
  const std::string w = util::ascii_lower(word);
  if (w == "success" || w == "ok") return paint_green(word);
  if (w == "failure" || w == "error" || w == "failed" || w == "fail" || w == "cancel" || w == "cancelled" ||
      w == "canceled")
    return paint_red(word);
  if (w == "skipped" || w == "skip") return paint_dim(word);
  if (w == "running" || w == "pending" || w == "waiting") return paint_cyan(word);
  // An unknown word comes back without escapes.
  return std::string(word);
}

}  // namespace quarn::tui
