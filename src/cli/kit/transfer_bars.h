#pragma once
// The progress bars of file transfers: one display per command on standard
// error (the terminal layer's multi-bar display), drawn only when it is a
// terminal and at most ten times a second, never taller than the screen.
// Everything from outside (file names, server messages) is made terminal-safe
// before it is drawn; the display's own cursor movements are written as they
// are. Without a terminal the bars take every call and draw nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "tui/progress.h"
#include "util/io.h"

namespace quarn::cli::transfer {

using Bar = tui::ProgressBar;

class Bars {
 public:
  // `eta`: whether bars show the time left.
  Bars(util::Output& err, bool visible, bool eta) : display_(visible, err), eta_(eta) {}

  bool visible() const { return display_.visible(); }
  // `name` is shown as its first 13 characters, "..." and its last 13 when
  // longer than 30 characters.
  std::shared_ptr<Bar> add(std::uint64_t length, const std::string& name) {
    return display_.add(length, tui::short_prefix(name), eta_);
  }

 private:
  tui::MultiProgress display_;  // draws the final state when it goes
  bool eta_;
};

}  // namespace quarn::cli::transfer
