#include "tui/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tui/terminal.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::tui {

namespace {
// The thread that redraws on its own; without one to spare, what is drawn
// changes only with the work's own updates.
template <class F>
std::jthread ticker_thread(F f) {
  try {
    return std::jthread(std::move(f));
  } catch (const std::system_error&) {
    return {};
  }
}
}  // namespace
namespace {

constexpr std::string_view kSpinnerFrames[] = {"⠁", "⠂", "⠄", "⡀", "⢀", "⠠", "⠐", "⠈"};
constexpr std::size_t kBarWidth = 30;

}  // namespace

std::string format_eta(std::chrono::steady_clock::duration elapsed, std::uint64_t pos, std::uint64_t len) {
  if (pos == 0 || pos >= len) return "0s";
  double secs = std::chrono::duration<double>(elapsed).count();
  double left = secs * static_cast<double>(len - pos) / static_cast<double>(pos);
  auto s = static_cast<std::uint64_t>(left + 0.5);
  if (s < 60) return fmt::format("{}s", s);
  if (s < 3600) return fmt::format("{}m", s / 60);
  return fmt::format("{}h", s / 3600);
}

namespace {

// The rows of the terminal: LINES when it is a number other than 0, else
// the window's size, else 24.
std::size_t terminal_rows() {
  if (const char* env = std::getenv("LINES"))
    if (auto v = parse_columns(env)) return *v;
  if (auto size = window_size(); size && size->second > 0) return size->second;
  return 24;
}

// At most `room` columns of `text` (terminal-safe, so free of escapes): its
// start, "..." and a longer end, which is what tells file names apart.
std::string cut_middle(std::string_view text, std::size_t room) {
  if (util::display_width(text) <= room) return std::string(text);
  if (room <= 3) return util::truncate_to_width(text, room);
  std::vector<std::pair<std::size_t, std::size_t>> chars;  // byte start, columns
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    chars.emplace_back(start, util::char_width(util::next_code_point(text, i)));
  }
  const std::size_t head_room = (room - 3) / 3, tail_room = room - 3 - head_room;
  // `head` characters kept from the start; from index `tail` on, the end.
  std::size_t head = 0, used = 0;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    if (used + chars[k].second > head_room) break;
    used += chars[k].second;
    head = k + 1;
  }
  std::size_t tail = chars.size();
  used = 0;
  while (tail > head && used + chars[tail - 1].second <= tail_room) {
    used += chars[tail - 1].second;
    --tail;
  }
  const std::size_t head_bytes = head < chars.size() ? chars[head].first : text.size();
  const std::size_t tail_bytes = tail < chars.size() ? chars[tail].first : text.size();
  std::string out(text.substr(0, head_bytes));
  out += "...";
  out += text.substr(tail_bytes);
  return out;
}

}  // namespace

std::string short_prefix(std::string_view name) {
  if (util::char_count(name) <= 30) return std::string(name);
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // byte start, length of each character
  for (std::size_t i = 0; i < name.size();) {
    std::size_t start = i;
    util::next_code_point(name, i);
    spans.emplace_back(start, i - start);
  }
  std::string out(name.substr(0, spans[13].first));
  out += "...";
  out += name.substr(spans[spans.size() - 13].first);
  return out;
}

std::string format_binary_bytes(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return fmt::format("{} B", bytes);
  double v = static_cast<double>(bytes);
  std::size_t unit = 0;
  v /= 1024.0;
  while (v >= 1024.0 && unit + 1 < std::size(kUnits)) {
    v /= 1024.0;
    ++unit;
  }
  return fmt::format("{:.2f} {}", v, kUnits[unit]);
}

std::string bar_line(std::string_view prefix, std::string_view message, std::uint64_t position, std::uint64_t length,
                     const std::chrono::steady_clock::time_point* started, std::size_t width) {
  std::uint64_t pos = position < length ? position : length;
  std::size_t fill =
      length == 0
          ? kBarWidth
          : static_cast<std::size_t>(static_cast<long double>(pos) * kBarWidth / static_cast<long double>(length));
  std::string bar(fill, '=');
  if (fill < kBarWidth) {
    bar += '>';
    bar.append(kBarWidth - fill - 1, ' ');
  }
  std::string tail = " [" + bar + "] " + format_binary_bytes(position) + "/" + format_binary_bytes(length);
  if (started) tail += " (" + format_eta(std::chrono::steady_clock::now() - *started, pos, length) + ")";
  tail += ' ';
  // One bar is one line: a line break or tab from outside is one space, and
  // no escape of the label's can end or outlast the bar's own colour.
  tail += util::terminal_line(message);
  std::string label = util::terminal_line(prefix);
  const std::size_t tail_width = util::display_width(tail);
  if (util::display_width(label) + tail_width > width) {
    // A few columns of the label stay even when the message must be cut too.
    constexpr std::size_t kLeastLabel = 5;
    label = cut_middle(label, std::max(width > tail_width ? width - tail_width : 0, kLeastLabel));
  }
  return util::truncate_to_width("\x1b[36m" + label + "\x1b[0m" + tail, width);
}

// ---- Spinner ----

Spinner::Spinner(std::string message) : Spinner(std::move(message), stderr_is_tty()) {}

Spinner::Spinner(std::string message, bool visible) : Spinner(std::move(message), visible, util::process_stderr()) {}

Spinner::Spinner(std::string message, bool visible, util::Output& err)
    : visible_(visible), err_(err), message_(std::move(message)) {
  if (visible_) {
    width_ = terminal_width();
    std::lock_guard lk(mu_);
    draw_locked();
    ticker_ = ticker_thread([this](std::stop_token st) { run(st); });
  }
}

Spinner::~Spinner() { finish_and_clear(); }

void Spinner::set_message(std::string message) {
  std::lock_guard lk(mu_);
  message_ = std::move(message);
  if (visible_ && !finished_) draw_locked();
}

void Spinner::draw_locked() {
  std::string shown(kSpinnerFrames[tick_ % std::size(kSpinnerFrames)]);
  shown += ' ';
  shown += util::terminal_line(message_);
  // The line's own cursor moves go out raw; only the message is from outside.
  // The last column stays free, so the line never wraps.
  std::string line = "\r\x1b[2K";
  line += util::truncate_to_width(shown, width_ > 1 ? width_ - 1 : 1);
  err_.raw(line);
  err_.flush();
}

void Spinner::run(std::stop_token st) {
  std::unique_lock lk(mu_);
  while (!st.stop_requested()) {
    cv_.wait_for(lk, st, std::chrono::milliseconds(120), [] { return false; });
    if (st.stop_requested() || finished_) break;
    ++tick_;
    draw_locked();
  }
}

void Spinner::finish_and_clear() {
  {
    std::lock_guard lk(mu_);
    if (finished_) return;
    finished_ = true;
  }
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  if (visible_) {
    err_.raw("\r\x1b[2K");
    err_.flush();
  }
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(std::shared_ptr<std::atomic<bool>> dirty, std::uint64_t length, std::string prefix,
                         bool show_eta)
    : dirty_(std::move(dirty)),
      length_(length),
      prefix_(std::move(prefix)),
      show_eta_(show_eta),
      started_(std::chrono::steady_clock::now()) {}

std::shared_ptr<ProgressBar> ProgressBar::hidden(std::uint64_t length) {
  return std::shared_ptr<ProgressBar>(new ProgressBar(nullptr, length, "", false));
}

void ProgressBar::touch() {
  if (dirty_) dirty_->store(true, std::memory_order_relaxed);
}

void ProgressBar::set_length(std::uint64_t length) {
  {
    std::lock_guard lk(mu_);
    length_ = length;
  }
  touch();
}

void ProgressBar::set_position(std::uint64_t position) {
  {
    std::lock_guard lk(mu_);
    position_ = position;
  }
  touch();
}

void ProgressBar::inc(std::uint64_t delta) {
  {
    std::lock_guard lk(mu_);
    position_ += delta;
  }
  touch();
}

void ProgressBar::set_message(std::string message) {
  {
    std::lock_guard lk(mu_);
    message_ = std::move(message);
  }
  touch();
}

void ProgressBar::finish_with_message(std::string message) {
  {
    std::lock_guard lk(mu_);
    message_ = std::move(message);
    position_ = length_;
    finished_ = true;
  }
  touch();
}

void ProgressBar::abandon_with_message(std::string message) {
  {
    std::lock_guard lk(mu_);
    message_ = std::move(message);
    finished_ = true;
    abandoned_ = true;
  }
  touch();
}

std::uint64_t ProgressBar::position() const {
  std::lock_guard lk(mu_);
  return position_;
}

std::uint64_t ProgressBar::length() const {
  std::lock_guard lk(mu_);
  return length_;
}

bool ProgressBar::is_finished() const {
  std::lock_guard lk(mu_);
  return finished_;
}

bool ProgressBar::is_abandoned() const {
  std::lock_guard lk(mu_);
  return abandoned_;
}

std::string ProgressBar::render(std::size_t width) const {
  std::lock_guard lk(mu_);
  return bar_line(prefix_, message_, position_, length_, show_eta_ ? &started_ : nullptr, width);
}

// ---- MultiProgress ----

MultiProgress::MultiProgress() : MultiProgress(stderr_is_tty()) {}

MultiProgress::MultiProgress(bool visible) : MultiProgress(visible, util::process_stderr()) {}

MultiProgress::MultiProgress(bool visible, util::Output& err) : visible_(visible), err_(err) {
  if (visible_) {
    width_ = terminal_width();
    rows_ = terminal_rows();
    ticker_ = ticker_thread([this](std::stop_token st) { run(st); });
  }
}

MultiProgress::~MultiProgress() {
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  if (visible_) {
    std::lock_guard lk(mu_);
    draw_locked();
  }
}

std::shared_ptr<ProgressBar> MultiProgress::add(std::uint64_t length, std::string prefix, bool show_eta) {
  auto bar =
      std::shared_ptr<ProgressBar>(new ProgressBar(visible_ ? dirty_ : nullptr, length, std::move(prefix), show_eta));
  if (visible_) {
    std::lock_guard lk(mu_);
    bars_.push_back(bar);
    dirty_->store(true);
  }
  cv_.notify_all();
  return bar;
}

void MultiProgress::println(std::string_view line) {
  std::lock_guard lk(mu_);
  if (!visible_) {
    std::string text(line);
    text += '\n';
    err_.print(text);
    return;
  }
  std::string out;
  if (drawn_lines_ > 0) out += fmt::format("\x1b[{}A", drawn_lines_);
  out += "\r\x1b[2K";
  out += util::terminal_line(line);  // one line, as the caller meant it
  out += '\n';
  err_.raw(out);
  drawn_lines_ = 0;
  draw_locked();
}

std::vector<std::string> MultiProgress::frame_locked(std::size_t width) const {
  // A terminal of one row has no room for a frame: the line feed after it
  // would scroll it away from under the move back up.
  const std::size_t room = rows_ > 1 ? rows_ - 1 : 0;
  const std::size_t n = bars_.size();
  std::vector<std::string> lines;
  if (room == 0) return lines;
  if (n <= room) {
    for (const auto& bar : bars_) lines.push_back(bar->render(width));
    return lines;
  }
  // Room for room - 1 bars and the line that counts the rest.
  std::vector<bool> finished(n), abandoned(n), shown(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    abandoned[i] = bars_[i]->is_abandoned();
    finished[i] = abandoned[i] || bars_[i]->is_finished();
  }
  std::size_t slots = room - 1;
  auto pick = [&](std::size_t i) {
    if (slots > 0 && !shown[i]) {
      shown[i] = true;
      --slots;
    }
  };
  for (std::size_t i = 0; i < n; ++i)
    if (!finished[i]) pick(i);
  for (std::size_t i = n; i-- > 0;)
    if (abandoned[i]) pick(i);
  for (std::size_t i = n; i-- > 0;)
    if (finished[i]) pick(i);
  std::size_t done = 0, failed = 0, running = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (shown[i]) lines.push_back(bars_[i]->render(width));
    else if (!finished[i]) ++running;
    else if (abandoned[i]) ++failed;
    else ++done;
  }
  std::string rest;
  for (auto [count, word] : {std::pair{done, "完成"}, std::pair{failed, "失败"}, std::pair{running, "进行中"}}) {
    if (count == 0) continue;
    if (!rest.empty()) rest += "，";
    rest += fmt::format("{} 个{}", count, word);
  }
  lines.push_back(util::truncate_to_width(fmt::format("… 另有 {} 个文件：{}", done + failed + running, rest), width));
  return lines;
}

void MultiProgress::draw_locked() {
  std::string out;
  if (drawn_lines_ > 0) out += fmt::format("\x1b[{}A", drawn_lines_);
  std::size_t width = width_ > 1 ? width_ - 1 : 1;  // never wrap: the cursor math counts lines
  const auto lines = frame_locked(width);
  for (const auto& line : lines) {
    out += "\r\x1b[2K";
    out += line;
    out += '\n';
  }
  drawn_lines_ = lines.size();
  dirty_->store(false);
  // Bar lines are made safe where they are built; the cursor moves go raw.
  err_.raw(out);
  err_.flush();
}

void MultiProgress::run(std::stop_token st) {
  std::unique_lock lk(mu_);
  while (!st.stop_requested()) {
    cv_.wait_for(lk, st, std::chrono::milliseconds(100), [] { return false; });
    if (st.stop_requested()) break;
    // Unfinished bars are redrawn each tick so their time estimates move.
    bool running = false;
    for (const auto& b : bars_) running = running || !b->is_finished();
    if (dirty_->load() || running) draw_locked();
  }
}

}  // namespace quarn::tui
