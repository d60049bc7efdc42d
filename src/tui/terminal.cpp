/*
 * Finds the terminal's width from the COLUMNS variable, the window size or the tput program, with
 * 100 columns as the last resort. terminal_width gathers the answers and choose_terminal_width
 * ranks them. tput is handed over as a function, so its processes start only when the earlier
 * answers have failed.
 */
#include "tui/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <future>
#include <string>

#include "util/process.h"

namespace quarn::tui {
namespace {

// A successful call can still report 0 columns; the callers decide what that means.
std::optional<std::pair<std::size_t, std::size_t>> ioctl_size(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return std::pair<std::size_t, std::size_t>{ws.ws_col, ws.ws_row};
}

// Only a complete number counts once trailing blanks and line ends are dropped: "80\n" gives 80,
// "80x" gives none. Exceptions become none as well, so the caller can fall back.
std::optional<std::size_t> tput_number(const char* what) {
  try {
    util::SpawnOptions opts;
    opts.argv = {"tput", what};
    opts.capture_stderr = true;
    auto r = util::run_process(opts);
    if (!r.ok()) return std::nullopt;
    std::string_view out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.remove_suffix(1);
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(out.data(), out.data() + out.size(), v);
    if (ec != std::errc() || p != out.data() + out.size() || out.empty()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

bool stderr_is_tty() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::size_t> parse_columns(std::string_view text) {
  // std::from_chars accepts no leading plus, so one is removed here; a second one fails the digit
  // check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  unsigned long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v == 0) return std::nullopt;
  return static_cast<std::size_t>(v);
}

std::optional<std::pair<std::size_t, std::size_t>> window_size() {
  std::optional<std::pair<std::size_t, std::size_t>> size;
  // /dev/tty is the controlling terminal, so the size is found even when standard output is
  // redirected.
  int fd = open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    size = ioctl_size(fd);
    close(fd);
  } else {
    // Reached only when the open fails; a device that opens but gives no size is not followed by
    // this attempt.
    size = ioctl_size(STDOUT_FILENO);
  }
  if (size && size->first == 0) return std::nullopt;
  return size;
}

std::size_t choose_terminal_width(std::optional<std::string_view> columns_env, const SizeAnswer& first,
                                  const SizeAnswer& second, SizeAnswer (*tput)()) {
  if (columns_env)
    if (auto v = parse_columns(*columns_env)) return *v;
  if (first && first->first != 0) return first->first;
  // The terminal facility asks for the window size again and runs tput only
  // when that asking fails; an answer of 0 columns is final.
  if (second) return second->first != 0 ? second->first : 100;
  if (auto t = tput(); t && t->first != 0) return t->first;
  return 100;
}

std::size_t terminal_width() {
  const char* env = std::getenv("COLUMNS");
  std::optional<std::string_view> columns;
  if (env) columns = env;
  if (columns)
    if (auto v = parse_columns(*columns)) return *v;
  SizeAnswer first = window_size();
  // The null tput is never called: window_size turns 0 columns into none, so a present answer is
  // returned at once.
  if (first) return choose_terminal_width(columns, first, std::nullopt, nullptr);
  // Standard output is asked directly here, so an answer of 0 columns is kept and leads to 100.
  return choose_terminal_width(columns, first, ioctl_size(STDOUT_FILENO), []() -> SizeAnswer {
    // Both answers are needed: the two programs run at once (one after the
    // other when no thread can be made).
    auto lines_asked = std::async(std::launch::async | std::launch::deferred, [] { return tput_number("lines"); });
    auto cols = tput_number("cols");
    auto lines = lines_asked.get();
    if (!cols || !lines) return std::nullopt;
    return std::pair<std::size_t, std::size_t>{*cols, *lines};
  });
}

}  // namespace quarn::tui
