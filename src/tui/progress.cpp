#include "tui/progress.h"

#include <cstdio>

#include <fmt/format.h>

#include "tui/terminal.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::tui {
namespace {

constexpr std::string_view kSpinnerFrames[] = {"⠁", "⠂", "⠄", "⡀", "⢀", "⠠", "⠐", "⠈"};
constexpr std::size_t kBarWidth = 30;

std::string format_eta(std::chrono::steady_clock::duration elapsed, std::uint64_t pos, std::uint64_t len) {
  if (pos == 0 || pos >= len) return "0s";
  double secs = std::chrono::duration<double>(elapsed).count();
  double left = secs * static_cast<double>(len - pos) / static_cast<double>(pos);
  auto s = static_cast<std::uint64_t>(left + 0.5);
  if (s < 60) return fmt::format("{}s", s);
  if (s < 3600) return fmt::format("{}m", s / 60);
  return fmt::format("{}h", s / 3600);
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
  std::string line = "\x1b[36m" + util::terminal_safe(prefix) + "\x1b[0m [" + bar + "] " +
                     format_binary_bytes(position) + "/" + format_binary_bytes(length);
  if (started) line += " (" + format_eta(std::chrono::steady_clock::now() - *started, pos, length) + ")";
  line += ' ';
  line += util::terminal_safe(message);
  return util::truncate_to_width(line, width);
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
    ticker_ = std::jthread([this](std::stop_token st) { run(st); });
  }
}

Spinner::~Spinner() { finish_and_clear(); }

void Spinner::set_message(std::string message) {
  std::lock_guard lk(mu_);
  message_ = std::move(message);
  if (visible_ && !finished_) draw_locked();
}

void Spinner::draw_locked() {
  std::string line = "\r\x1b[2K";
  line += kSpinnerFrames[tick_ % std::size(kSpinnerFrames)];
  line += ' ';
  // The line's own cursor moves go out raw; only the message is from outside.
  line += util::truncate_to_width(util::terminal_safe(message_), width_ > 3 ? width_ - 3 : 1);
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
    ticker_ = std::jthread([this](std::stop_token st) { run(st); });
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
  out += util::terminal_safe(line);
  out += '\n';
  err_.raw(out);
  drawn_lines_ = 0;
  draw_locked();
}

void MultiProgress::draw_locked() {
  std::string out;
  if (drawn_lines_ > 0) out += fmt::format("\x1b[{}A", drawn_lines_);
  std::size_t width = width_ > 1 ? width_ - 1 : 1;  // never wrap: the cursor math counts lines
  for (const auto& bar : bars_) {
    out += "\r\x1b[2K";
    out += bar->render(width);
    out += '\n';
  }
  drawn_lines_ = bars_.size();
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
