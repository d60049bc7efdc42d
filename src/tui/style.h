#pragma once
// Foreground colours for cells and status words. Colour follows NO_COLOR alone:
// when it is set to a non-empty text the sequences carry no colour (ESC[m),
// and colour is not switched off for output that is not a terminal.
#include <string>
#include <string_view>

namespace quarn::tui {

// True when NO_COLOR is set to a non-empty text.
bool no_color();

// 256-colour palette numbers of the program's styles.
enum class Color : int { DarkGrey = 8, Red = 9, Green = 10, Yellow = 11, Magenta = 13, Cyan = 14 };

// ESC[38;5;Nm + text + ESC[39m (ESC[m + text + ESC[m under NO_COLOR).
std::string paint(Color color, std::string_view text);
std::string paint_magenta(std::string_view text);
// Bold: the colour sequence, ESC[1m, the text and a full reset ESC[0m
// (the colour sequence becomes ESC[m under NO_COLOR; bold stays).
std::string paint_bold(Color color, std::string_view text);
// Bold without colour: ESC[1m + text + ESC[0m.
std::string paint_bold(std::string_view text);

// ESC[38;5;Nm + text + ESC[39m with the 256-colour palette numbers 9 (red),
// 10 (green), 11 (yellow), 14 (cyan) and 8 (dark grey).
std::string paint_red(std::string_view text);
std::string paint_green(std::string_view text);
std::string paint_yellow(std::string_view text);
std::string paint_cyan(std::string_view text);
std::string paint_dim(std::string_view text);

// The status word painted by its meaning (compared ASCII-lower-cased, untrimmed):
// success/ok green; failure/error/failed/fail/cancel/cancelled/canceled red;
// skipped/skip dark grey; running/pending/waiting cyan. Other words unchanged.
std::string colorize_status(std::string_view word);

}  // namespace quarn::tui
