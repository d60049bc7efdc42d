#pragma once
// Spinners and progress bars on standard error. They draw only when standard
// error is a terminal; otherwise every operation works but draws nothing, so
// callers follow the same steps either way.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarn::util {
class Output;
}

namespace quarn::tui {

// A name for a bar prefix: longer than 30 characters it becomes its first 13
// characters, "..." and its last 13.
std::string short_prefix(std::string_view name);

// Bytes in binary units: "512 B", "1.50 KiB", "3.00 MiB", ...
std::string format_binary_bytes(std::uint64_t bytes);

// The time left when `pos` of `len` took `elapsed`, rounded to the second:
// "Ns" below a minute, "Nm" below an hour, then "Nh"; "0s" when nothing
// or everything is done.
std::string format_eta(std::chrono::steady_clock::duration elapsed, std::uint64_t pos, std::uint64_t len);

// One bar line "{prefix:.cyan} [{bar:30}] {bytes}/{total_bytes} ({eta}) {msg}"
// at most `width` columns and one line; `prefix` and `message` are shown in
// their one-line form (util::terminal_line) and measured as that.
// Without `started` the "({eta})" part is left out. A line too wide loses
// the middle of its prefix first, so the bar and its message stay in view;
// only a message too long for any prefix is cut at its end.
std::string bar_line(std::string_view prefix, std::string_view message, std::uint64_t position, std::uint64_t length,
                     const std::chrono::steady_clock::time_point* started, std::size_t width);

// "{spinner} {msg}" redrawn every 120 ms by a thread of its own.
class Spinner {
 public:
  explicit Spinner(std::string message);
  Spinner(std::string message, bool visible);
  // Draws on `err` (tests capture it).
  Spinner(std::string message, bool visible, util::Output& err);
  ~Spinner();  // finishes and clears
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  void set_message(std::string message);
  // Stops the ticker and removes the line from the terminal.
  void finish_and_clear();

 private:
  void run(std::stop_token st);
  void draw_locked();

  bool visible_;
  util::Output& err_;
  std::size_t width_ = 100;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::string message_;
  std::size_t tick_ = 0;
  bool finished_ = false;
  std::jthread ticker_;
};

class MultiProgress;

// One bar of a MultiProgress (or a hidden bar). Thread-safe.
class ProgressBar {
 public:
  // A bar that belongs to no display and never draws.
  static std::shared_ptr<ProgressBar> hidden(std::uint64_t length = 0);

  void set_length(std::uint64_t length);
  void set_position(std::uint64_t position);
  void inc(std::uint64_t delta);
  void set_message(std::string message);
  // Drawn full and left on screen with the message.
  void finish_with_message(std::string message);
  // Left where it stopped, on screen, with the message.
  void abandon_with_message(std::string message);

  std::uint64_t position() const;
  std::uint64_t length() const;
  bool is_finished() const;
  // Finished through abandon_with_message.
  bool is_abandoned() const;

  // A line for a terminal `width` columns wide (for tests and the display).
  std::string render(std::size_t width) const;

 private:
  friend class MultiProgress;
  ProgressBar(std::shared_ptr<std::atomic<bool>> dirty, std::uint64_t length, std::string prefix, bool show_eta);
  void touch();

  // Shared with the display, so a bar may outlive it safely.
  std::shared_ptr<std::atomic<bool>> dirty_;
  mutable std::mutex mu_;
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::string prefix_;
  std::string message_;
  bool show_eta_;
  bool finished_ = false;
  bool abandoned_ = false;
  std::chrono::steady_clock::time_point started_;
};

// One display holding the bars of a command. Bars use the template
// "{prefix:.cyan} [{bar:30}] {bytes}/{total_bytes} ({eta}) {msg}" (without
// "({eta})" when `show_eta` is off), drawn with "=", ">" and " ".
//
// A frame never takes more than the terminal's rows less one: a taller one
// would scroll, and the move back up to redraw it would stop at the top row
// and draw over the wrong lines. When the bars do not fit, the frame shows the
// bars still running, then the failed ones, then the latest finished, in the
// order they were added, and one last line counts the others.
class MultiProgress {
 public:
  MultiProgress();  // visible when standard error is a terminal
  explicit MultiProgress(bool visible);
  // Draws on `err` (tests capture it). The terminal's size is read once:
  // COLUMNS and LINES when set, else the window's size.
  MultiProgress(bool visible, util::Output& err);
  ~MultiProgress();  // draws the final state and stops
  MultiProgress(const MultiProgress&) = delete;
  MultiProgress& operator=(const MultiProgress&) = delete;

  bool visible() const { return visible_; }

  // `prefix` is shown as given; pass short_prefix(name) for file names.
  std::shared_ptr<ProgressBar> add(std::uint64_t length, std::string prefix, bool show_eta = true);

  // Prints a line above the bars (a status line while bars run); on the
  // terminal it is shown in its one-line form.
  void println(std::string_view line);

 private:
  void run(std::stop_token st);
  void draw_locked();

  // The lines of one frame, each at most `width` columns.
  std::vector<std::string> frame_locked(std::size_t width) const;

  bool visible_;
  util::Output& err_;
  std::size_t width_ = 100;
  std::size_t rows_ = 24;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<std::shared_ptr<ProgressBar>> bars_;
  std::size_t drawn_lines_ = 0;
  std::shared_ptr<std::atomic<bool>> dirty_ = std::make_shared<std::atomic<bool>>(false);
  std::jthread ticker_;
};

}  // namespace quarn::tui
