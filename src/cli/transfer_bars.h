#pragma once
// The progress bars of file transfers: one display per command on standard
// error, drawn only when it is a terminal and at most ten times a second.
// Everything from outside (file names, server messages) is made terminal-safe
// before it is drawn; the display's own cursor movements are written as they
// are. Without a terminal the bars take every call and draw nothing.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/io.h"

namespace quarn::cli::transfer {

class Bar {
 public:
  void set_length(std::uint64_t n);
  void set_position(std::uint64_t n);
  void inc(std::uint64_t n);
  // Drawn full with the message, and left on screen.
  void finish_with_message(std::string msg);
  // Left where it stopped with the message.
  void abandon_with_message(std::string msg);

  std::uint64_t position() const;
  bool finished() const;
  // "{prefix} [{bar:30}] {bytes}/{total_bytes} ({eta}) {msg}" cut to `width`.
  std::string render(std::size_t width) const;

 private:
  friend class Bars;
  Bar(std::uint64_t length, std::string prefix, bool eta);
  mutable std::mutex mu_;
  std::uint64_t length_, position_ = 0;
  std::string prefix_, message_;
  bool eta_, finished_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

class Bars {
 public:
  // `eta`: whether bars show the time left.
  Bars(util::Output& err, bool visible, bool eta);
  ~Bars();  // draws the final state
  Bars(const Bars&) = delete;
  Bars& operator=(const Bars&) = delete;

  bool visible() const { return visible_; }
  // `name` is shown as its first 13 characters, "..." and its last 13 when
  // longer than 30 characters.
  std::shared_ptr<Bar> add(std::uint64_t length, const std::string& name);

 private:
  void draw_locked();
  util::Output& err_;
  bool visible_, eta_;
  std::size_t width_ = 100;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<std::shared_ptr<Bar>> bars_;
  std::size_t drawn_ = 0;
  std::jthread ticker_;
};

}  // namespace quarn::cli::transfer
