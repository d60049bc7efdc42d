/*
 * Shows the extension index as a full-screen list in which the user can move, filter and pick an
 * entry to act on. Reading and drawing are kept apart from the terminal: bytes become keys, a key
 * changes the BrowseState, and the state is rendered to one string holding a whole frame. The loop
 * at the end joins these steps and returns the chosen action to its caller, carrying out none of
 * it itself. Session holds the terminal in raw mode meanwhile and shares its saved settings with a
 * restore function that may also run from a signal handler.
 */
#include "cli/extension/screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "build_info.h"
#include "cli/extension/listing.h"
#include "util/error.h"
#include "util/fd.h"
#include "util/io.h"
#include "util/signals.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

constexpr const char* kReverse = "\x1b[7m";
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kGrey = "\x1b[90m";

std::string short_of(const std::string& name) { return name.rfind("quarn-", 0) == 0 ? name.substr(6) : name; }

// Registry text (anyone who publishes an extension writes it) and the typed
// filter, made into what a row may hold before it is padded or fitted, so the
// columns counted are the columns drawn: no control reaches the terminal (not
// even a colour, which would end the reverse bar), a tab or line break is one
// space, and bad UTF-8 draws as U+FFFD.
std::string drawn(std::string_view text) { return util::terminal_line(text); }

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so "é" counts once though it
// has two bytes. An 8-character name padded to 22 gets 14 spaces; text already that long is
// returned whole, not cut.
std::string pad_chars(const std::string& s, std::size_t width) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  std::string out = s;
  for (; n < width; ++n) out += ' ';
  return out;
}

}  // namespace

// Gives positions in s.entries, in their order. Cursor and scroll count along this filtered list
// and not along the entries, so they must be mapped through it before an entry is read.
std::vector<std::size_t> filtered_browse_indices(const BrowseState& s) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.entries.size(); ++i)
    if (s.filter.empty() || next_search_match(s.entries[i], s.filter)) out.push_back(i);
  return out;
}

// Null when the filter leaves nothing under the cursor. The pointer refers into s.entries.
const RegistryEntry* selected_browse_entry(const BrowseState& s) {
  auto idx = filtered_browse_indices(s);
  if (s.cursor >= idx.size()) return nullptr;
  return &s.entries[idx[s.cursor]];
}

// Three rows go to the title, the filter line and the footer: a height of 24 leaves 21. Heights of
// 4 or less give 1, which also keeps the unsigned subtraction from wrapping.
std::size_t visible_rows(const BrowseState& s) { return s.height > 4 ? s.height - 3u : 1u; }

// Moves the cursor by `step`, stopping at both ends, then scrolls just far enough to show it.
void move_browse_selection(BrowseState& s, long step) {
  std::size_t n = filtered_browse_indices(s).size();
  // Handled first because n - 1 below would wrap around for an empty list.
  if (n == 0) {
    s.cursor = s.scroll = 0;
    return;
  }
  long c = static_cast<long>(s.cursor) + step;
  if (c < 0) c = 0;
  if (static_cast<std::size_t>(c) > n - 1) c = static_cast<long>(n - 1);
  s.cursor = static_cast<std::size_t>(c);
  std::size_t vis = visible_rows(s);
  // With 21 visible rows and scroll 0, moving from row 20 to 21 sets scroll to 21 - 21 + 1 = 1,
  // which puts the cursor on the last visible row.
  if (s.cursor < s.scroll) s.scroll = s.cursor;
  else if (s.cursor >= s.scroll + vis) s.scroll = s.cursor - vis + 1;
}

void handle_browse_resize(BrowseState& s, std::uint16_t width, std::uint16_t height) {
  s.width = width;
  s.height = height;
  std::size_t n = filtered_browse_indices(s).size(), vis = visible_rows(s);
  // Pulls the list down when a taller window would leave blank rows under it. With 30 matches,
  // scroll 15 and 21 visible rows, 36 exceeds 30, so scroll becomes 9.
  if (s.scroll + vis > n) s.scroll = n > vis ? n - vis : 0;
}

bool handle_browse_key(BrowseState& s, const Key& k) {
  if (s.filter_mode) {
    switch (k.code) {
      case KeyCode::Esc:
        s.filter.clear();
        s.filter_mode = false;
        // The list changes with the filter, so old positions would point at other entries; each
        // edit goes back to the top.
        s.cursor = s.scroll = 0;
        return false;
      // Leaves the typing mode but keeps the filter, so the command keys now work on the narrowed
      // list.
      case KeyCode::Enter: s.filter_mode = false; return false;
      case KeyCode::Backspace:
        if (!s.filter.empty()) {
          // Drop the last whole character.
          std::size_t i = s.filter.size() - 1;
          while (i > 0 && (static_cast<unsigned char>(s.filter[i]) & 0xC0) == 0x80) --i;
          s.filter.erase(i);
        }
        s.cursor = s.scroll = 0;
        return false;
      case KeyCode::CtrlC: return true;
      case KeyCode::Char:
        s.filter += k.text;
        s.cursor = s.scroll = 0;
        return false;
      default: return false;
    }
  }
  auto sel = [&]() { return selected_browse_entry(s); };
  switch (k.code) {
    case KeyCode::Down: move_browse_selection(s, 1); return false;
    case KeyCode::Up: move_browse_selection(s, -1); return false;
    case KeyCode::PageDown: move_browse_selection(s, 25); return false;
    case KeyCode::PageUp: move_browse_selection(s, -25); return false;
    case KeyCode::Esc: return true;
    case KeyCode::Char: break;
    default: return false;
  }
  const std::string& c = k.text;
  if (c == "j") move_browse_selection(s, 1);
  else if (c == "k") move_browse_selection(s, -1);
  else if (c == "J" || c == " ") move_browse_selection(s, 25);
  else if (c == "K") move_browse_selection(s, -25);
  else if (c == "g") s.cursor = s.scroll = 0;
  else if (c == "G") {
    // Jumps to the last entry and scrolls so that it sits on the bottom row; a list that fits
    // stays at scroll 0.
    std::size_t n = filtered_browse_indices(s).size(), vis = visible_rows(s);
    s.cursor = n ? n - 1 : 0;
    s.scroll = n > vis ? n - vis : 0;
  } else if (c == "/") s.filter_mode = true;
  else if (c == "i") {
    // With no entry under the cursor the key does nothing and the screen stays open.
    if (auto* e = sel()) {
      s.action = BrowseInstall{e->name};
      return true;
    }
  } else if (c == "r") {
    if (auto* e = sel()) {
      s.action = BrowseRemove{e->name};
      return true;
    }
  } else if (c == "w") {
    if (auto* e = sel()) {
      const char* d = std::getenv("QUARN_DOMAIN");
      std::string domain = d ? d : ::quarn::build::default_domain;
      s.action = BrowseOpen{fmt::format("https://{}/{}", domain, e->repo)};
      return true;
    }
  } else if (c == "q") return true;
  return false;
}

// Builds the whole frame as one string and touches no terminal. The ?2026 pair around it asks
// terminals that know synchronized output to show the frame at once, without flicker. `full_clear`
// wipes the screen first, for the first frame and after a resize.
std::string render_browse_screen(const BrowseState& s, bool full_clear) {
  std::string f = "\x1b[?2026h";
  if (full_clear) f += "\x1b[2J";
  // Rows are counted from 0 here but from 1 in the escape sequence.
  auto row = [&](std::size_t r) { f += fmt::format("\x1b[{};1H", r + 1); };
  auto idx = filtered_browse_indices(s);
  const std::size_t w = s.width, h = s.height;
  row(0);
  const std::string filter = drawn(s.filter);
  std::string head = s.filter.empty() ? fmt::format(" quarnctl ext browse · {} entries ", s.entries.size())
                                      : fmt::format(" quarnctl ext browse · {}/{} entries · filter: {} ", idx.size(),
                                                    s.entries.size(), filter);
  f += kReverse + fit_to_width(head, w) + kReset;
  if (h > 1) {
    row(1);
    std::string line = s.filter_mode       ? fmt::format(" /{}_", filter)
                       : !s.filter.empty() ? fmt::format(" filter: {} (按 / 编辑、Esc 清空)", filter)
                                           : std::string(" (按 / 进入 filter 模式)");
    f += fit_to_width(line, w);
  }
  const std::size_t vis = visible_rows(s);
  for (std::size_t i = 0; i < vis; ++i) {
    std::size_t r = 2 + i;
    // Keeps the last row free for the footer, which matters on very small windows where
    // visible_rows still says 1.
    if (r + 1 >= h) break;
    row(r);
    std::size_t pos = s.scroll + i;
    if (idx.empty()) {
      if (i == 0) f += std::string(kGrey) + fit_to_width(fmt::format("  无匹配项（filter: {}）", filter), w) + kReset;
      else f += std::string(w, ' ');
      // Rows without an entry are overwritten with spaces, because ordinary frames do not clear
      // the screen and old text would remain.
      continue;
    }
    if (pos >= idx.size()) {
      f += std::string(w, ' ');
      continue;
    }
    const auto& e = s.entries[idx[pos]];
    // `installed` is looked up by the short name, so "quarn-foo" is checked as "foo". Registry
    // strings go through drawn() before padding, as its count relies on the cleaned text.
    std::string line = fmt::format("{} [{}] {}{} {} {}{}", pos == s.cursor ? ">" : " ",
                                   s.installed.count(short_of(e.name)) ? "✓" : " ", e.official ? "★ " : "",
                                   pad_chars(drawn(e.name), 22), drawn(e.description),
                                   e.stars ? fmt::format(" ⭐{}", *e.stars) : std::string(),
                                   e.latest_release ? fmt::format(" {}", drawn(*e.latest_release)) : std::string());
    if (pos == s.cursor) f += kReverse + fit_to_width(line, w) + kReset;
    else f += fit_to_width(line, w);
  }
  if (h >= 1) {
    row(h - 1);
    std::string foot = s.filter_mode ? " 输入字符过滤 · Enter:应用  Esc:清空  Backspace:删字符 "
                                     : " j/k:nav  /:filter  i:install  r:remove  w:web  g/G:top/bot  q:quit ";
    f += kReverse + fit_to_width(foot, w) + kReset;
  }
  f += "\x1b[?2026l";
  return f;
}

// Splits one batch of raw bytes into keys. It keeps no state between calls, so a sequence cut
// across two reads is not joined here.
std::vector<Key> decode_keys(const std::string& b) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) {
      // An escape sequence needs at least one byte after '[' or 'O'; otherwise the ESC byte stands
      // for the Esc key itself.
      if (i + 2 < b.size() + 0 && (b[i + 1] == '[' || b[i + 1] == 'O')) {
        // Searches for the final byte, a letter or '~'. For ESC [ 5 ~, j stops at 3, seq is "5~"
        // (page up) and i moves on to 4.
        std::size_t j = i + 2;
        while (j < b.size() && !((b[j] >= 'A' && b[j] <= 'Z') || b[j] == '~' || (b[j] >= 'a' && b[j] <= 'z'))) ++j;
        std::string seq = b.substr(i + 2, j - i - 2 + (j < b.size() ? 1 : 0));
        Key k;
        if (seq == "A") k.code = KeyCode::Up;
        else if (seq == "B") k.code = KeyCode::Down;
        else if (seq == "5~") k.code = KeyCode::PageUp;
        else if (seq == "6~") k.code = KeyCode::PageDown;
        // An unknown sequence still gives one key, with Key's default code, and is consumed whole
        // so that its bytes are not taken as typed letters.
        keys.push_back(k);
        i = j < b.size() ? j + 1 : j;
        continue;
      }
      keys.push_back({KeyCode::Esc, {}});
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') keys.push_back({KeyCode::Enter, {}});
    else if (c == 0x7f || c == 0x08) keys.push_back({KeyCode::Backspace, {}});
    else if (c == 0x03) keys.push_back({KeyCode::CtrlC, {}});
    else if (c < 0x20) keys.push_back({KeyCode::Char, std::string(1, static_cast<char>(c))});
    else {
      // The lead byte tells the length of the UTF-8 character: 0xE4 >> 4 is 14, so three bytes. A
      // stray continuation byte counts as one.
      std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      // A character cut off by the end of the batch gives the bytes that are there, without
      // reading past them.
      if (i + len > b.size()) len = b.size() - i;
      keys.push_back({KeyCode::Char, b.substr(i, len)});
      i += len;
      continue;
    }
    ++i;
  }
  return keys;
}

namespace {

// The terminal as it was, for the restore on every path out, a signal that
// ends the process included: the registry runs restore_terminal from its
// handler, so it makes async-signal-safe calls only, of fixed bytes.
struct termios g_saved;
// True while the terminal has to be put back. Atomic because the signal handler and normal code
// both test it.
std::atomic<bool> g_active{false};
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void restore_terminal(int = 0) {
  // The exchange lets just one caller do the restoring; a later call, such as the destructor's
  // after an explicit restore, finds false and returns.
  if (!g_active.exchange(false)) return;
  (void)util::write_all(STDOUT_FILENO, std::string_view(kLeave, sizeof kLeave - 1));
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

// Draws on the terminal; a failure ends the screen with the error.
void draw(const std::string& s) {
  if (int err = util::write_all(STDOUT_FILENO, s)) throw Error("render flush 失败", {std::strerror(err)});
}

// A size of zero is treated as unknown. On failure `w` and `h` keep their old values.
bool terminal_size(std::uint16_t& w, std::uint16_t& h) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  w = ws.ws_col;
  h = ws.ws_row;
  return true;
}

// Owns the terminal from raw mode to restore. It uses the one global g_saved, so two sessions must
// not overlap.
class Session {
 public:
  Session() {
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) throw Error("启用 raw mode 失败", {std::strerror(errno)});
    struct termios raw = g_saved;
    // Raw mode also turns off signal keys, so Ctrl-C arrives as byte 0x03 and is decoded as a key.
    cfmakeraw(&raw);
    // A read returns as soon as one byte is there, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Given back from before it may differ.
    ending_ = util::register_ending_callback(restore_terminal);
    // Set before the change, so a signal arriving right after tcsetattr still finds something to
    // restore.
    g_active = true;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
      // Saved at once, because the calls before the throw may change errno.
      const int err = errno;
      g_active = false;
      util::unregister_ending_callback(std::exchange(ending_, -1));
      throw Error("启用 raw mode 失败", {std::strerror(err)});
    }
    try {
      draw("\x1b[?1049h\x1b[?25l");
    } catch (const Error& e) {
      // The destructor does not run for an object whose constructor throws, so raw mode has to be
      // undone here.
      restore();
      throw Error("进入 alternate screen 失败", {e.causes().empty() ? e.message() : e.causes().back()});
    }
  }
  ~Session() { restore(); }
  void restore() {
    restore_terminal();
    // The exchange leaves -1 behind, so the same registration is not given back twice.
    util::unregister_ending_callback(std::exchange(ending_, -1));
  }
  bool resized() noexcept { return resizes_.changed(); }

 private:
  int ending_ = -1;
  util::WindowSizeWatch resizes_;
};

}  // namespace

// Takes the state by value and runs until a key closes the screen. Errors leave by exception, with
// Session's destructor restoring the terminal.
BrowseAction run_browse_screen(BrowseState s) {
  Session session;
  std::uint16_t w = 80, h = 24;
  if (terminal_size(w, h)) {
    s.width = w;
    s.height = h;
  }
  draw(render_browse_screen(s, true));
  std::string pending;
  while (true) {
    if (session.resized()) {
      if (terminal_size(w, h)) handle_browse_resize(s, w, h);
      draw(render_browse_screen(s, true));
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // The 250 ms limit brings the loop back to the resize check even when no key is pressed.
    int r = ::poll(&p, 1, 250);
    if (r < 0) {
      // A signal interrupted the wait, possibly for a window change, so the loop starts again at
      // the resize check.
      if (errno == EINTR) continue;
      throw Error("读取终端事件失败", {std::strerror(errno)});
    }
    if (r == 0) continue;
    char buf[256];
    const auto n = util::read_some(STDIN_FILENO, buf, sizeof buf);
    if (!n) {
      if (n.error() == EAGAIN) continue;
      throw Error("读取终端事件失败", {std::strerror(n.error())});
    }
    // At end of input poll would keep reporting the descriptor as ready, so going on would spin
    // forever.
    if (*n == 0) throw Error("读取终端事件失败", {"end of input"});
    std::string bytes(buf, *n);
    // A lone ESC may be the start of a sequence still on its way.
    if (bytes == "\x1b") {
      pollfd q{STDIN_FILENO, POLLIN, 0};
      // Waits 30 ms for the rest: an arrow key whose "[A" comes in time is decoded as one key and
      // does not close the screen as Esc.
      if (::poll(&q, 1, 30) > 0)
        if (const auto m = util::read_some(STDIN_FILENO, buf, sizeof buf); m && *m > 0) bytes.append(buf, *m);
    }
    for (const auto& k : decode_keys(bytes)) {
      if (handle_browse_key(s, k)) {
        // The terminal is given back before the action is returned; keys left in this batch are
        // dropped.
        session.restore();
        return s.action;
      }
    }
    draw(render_browse_screen(s, false));
  }
}

}  // namespace quarn::cli::extension
