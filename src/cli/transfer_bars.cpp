/*
 * Shows transfer progress as a block of lines that a background thread redraws in place. Transfers
 * update their Bar objects, each guarded by its own mutex, while Bars guards the list and the
 * count of drawn lines with another. Drawing takes the Bars mutex first and then each bar's, so
 * code holding a bar's mutex must not call into Bars.
 */
#include "cli/transfer_bars.h"

#include <fmt/format.h>

#include "tui/progress.h"
#include "tui/terminal.h"
#include "util/text.h"

namespace quarn::cli::transfer {

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);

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
  // Moving to the full length is what separates this from abandoning, which keeps the position
  // reached.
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
  return tui::bar_line(prefix_, message_, position_, length_, eta_ ? &started_ : nullptr, width);
}

Bars::Bars(util::Output& err, bool visible, bool eta) : err_(err), visible_(visible), eta_(eta) {
  if (!visible_) return;
  width_ = tui::terminal_width();
  ticker_ = std::jthread([this](std::stop_token st) {
    std::unique_lock lk(mu_);
    while (!st.stop_requested()) {
      // The predicate stays false, so the wait ends on the 100 ms tick or on a stop request;
      // meanwhile the mutex is released and add() can get in.
      cv_.wait_for(lk, st, kTick, [] { return false; });
      if (st.stop_requested()) break;
      if (!bars_.empty()) draw_locked();
    }
  });
}

Bars::~Bars() {
  if (ticker_.joinable()) {
    ticker_.request_stop();
    // Joined before the last draw, so the two cannot interleave.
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
  // Goes back over the previous block: after drawing two bars and adding a third, it moves up 2
  // lines and writes 3.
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
