#pragma once
// Facts about the terminal the process runs in.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quarn::tui {

bool stderr_is_tty();

// The value of COLUMNS when it is an unsigned decimal (digits only, one
// optional leading "+", no blanks, within 64 bits) other than 0.
std::optional<std::size_t> parse_columns(std::string_view text);

// The window size (columns, rows) through the process's terminal device, or
// through standard output when the device cannot be opened; none when neither
// answers or the column count is 0.
std::optional<std::pair<std::size_t, std::size_t>> window_size();

// The width tables are fitted to: COLUMNS, else the window size, else the
// window size again and then `tput cols`/`tput lines` (both must answer),
// else 100. Whether standard output is a terminal plays no part.
std::size_t terminal_width();

// The same choice over given answers: the COLUMNS text (none when unset), the
// first window-size answer, the second one (none when that asking failed),
// and `tput` (asked only when the second asking failed). A second answer with
// 0 columns gives 100 without asking `tput`.
using SizeAnswer = std::optional<std::pair<std::size_t, std::size_t>>;
std::size_t choose_terminal_width(std::optional<std::string_view> columns_env, const SizeAnswer& first,
                                  const SizeAnswer& second, SizeAnswer (*tput)());

}  // namespace quarn::tui
