#include "cli/transfer_bars.h"

#include <fmt/format.h>

#include "tui/progress.h"
#include "tui/terminal.h"
#include "util/text.h"

namespace quarn::cli::transfer {

namespace {

constexpr std::size_t kBarWidth = 30;
constexpr auto kTick = std::chrono::milliseconds(100);

std::string eta_text(std::chrono::steady_clock::duration elapsed, std::uint64_t pos, std::uint64_t len) {
  if (pos == 0 || pos >= len) return "0s";
  double secs = std::chrono::duration<double>(elapsed).count();
  auto s = static_cast<std::uint64_t>(secs * static_cast<double>(len - pos) / static_cast<double>(pos) + 0.5);
  if (s < 60) return fmt::format("{}s", s);
  if (s < 3600) return fmt::format("{}m", s / 60);
  return fmt::format("{}h", s / 3600);
}

}  // namespace

Bar::Bar(std::uint64_t length, std::string prefix, bool eta) : length_(length), prefix_(std::move(prefix)), eta_(eta) {}

void Bar::set_length(std::uint64_t n) {
  std::lock_guard lk(mu_);
  length_ = n;
}
void Bar::set_position(std::uint64_t n) {
  std::lock_guard lk(mu_);
  position_ = n;
}
void Bar::inc(std::uint64_t n) {
  std::lock_guard lk(mu_);
  position_ += n;
}
void Bar::finish_with_message(std::string msg) {
  std::lock_guard lk(mu_);
  message_ = std::move(msg);
  position_ = length_;
  finished_ = true;
}
void Bar::abandon_with_message(std::string msg) {
  std::lock_guard lk(mu_);
  message_ = std::move(msg);
  finished_ = true;
}
std::uint64_t Bar::position() const {
  std::lock_guard lk(mu_);
  return position_;
}
bool Bar::finished() const {
  std::lock_guard lk(mu_);
  return finished_;
}

std::string Bar::render(std::size_t width) const {
  std::lock_guard lk(mu_);
  std::uint64_t pos = position_ < length_ ? position_ : length_;
  std::size_t fill =
      length_ == 0
          ? kBarWidth
          : static_cast<std::size_t>(static_cast<long double>(pos) * kBarWidth / static_cast<long double>(length_));
  std::string bar(fill, '=');
  if (fill < kBarWidth) {
    bar += '>';
    bar.append(kBarWidth - fill - 1, ' ');
  }
  std::string line = "\x1b[36m" + util::terminal_safe(prefix_) + "\x1b[0m [" + bar + "] " +
                     tui::format_binary_bytes(position_) + "/" + tui::format_binary_bytes(length_);
  if (eta_) line += " (" + eta_text(std::chrono::steady_clock::now() - started_, pos, length_) + ")";
  line += ' ';
  line += util::terminal_safe(message_);
  return util::truncate_to_width(line, width);
}

Bars::Bars(util::Output& err, bool visible, bool eta) : err_(err), visible_(visible), eta_(eta) {
  if (!visible_) return;
  width_ = tui::terminal_width();
  ticker_ = std::jthread([this](std::stop_token st) {
    std::unique_lock lk(mu_);
    while (!st.stop_requested()) {
      cv_.wait_for(lk, st, kTick, [] { return false; });
      if (st.stop_requested()) break;
      if (!bars_.empty()) draw_locked();
    }
  });
}

Bars::~Bars() {
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  if (visible_) {
    std::lock_guard lk(mu_);
    if (!bars_.empty()) draw_locked();
  }
}

std::shared_ptr<Bar> Bars::add(std::uint64_t length, const std::string& name) {
  auto bar = std::shared_ptr<Bar>(new Bar(length, tui::short_prefix(name), eta_));
  if (visible_) {
    std::lock_guard lk(mu_);
    bars_.push_back(bar);
  }
  return bar;
}

void Bars::draw_locked() {
  std::string out;
  if (drawn_ > 0) out += fmt::format("\x1b[{}A", drawn_);
  std::size_t width = width_ > 1 ? width_ - 1 : 1;  // never wrap: the cursor math counts lines
  for (const auto& b : bars_) {
    out += "\r\x1b[2K";
    out += b->render(width);
    out += '\n';
  }
  drawn_ = bars_.size();
  err_.raw(out);
  err_.flush();
}

}  // namespace quarn::cli::transfer
