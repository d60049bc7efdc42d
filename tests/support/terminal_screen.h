#pragma once
// A terminal of fixed size for tests of what a live display draws. It obeys
// the few controls such displays write (CR, LF, ESC[nA, ESC[2K, ESC[J; colour
// sequences take no room) and notes what garbles a real screen: a cursor move
// above the top row (the terminal stops there, so the next frame lands on the
// wrong lines) and a line wider than the screen (it wraps, and the line count
// no longer matches). Lines that scroll off the top are kept, as a terminal's
// scroll-back would keep them.
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/unicode_width.h"
#include "util/text.h"

namespace quarn::test {

class TerminalScreen {
 public:
  TerminalScreen(std::size_t columns, std::size_t rows) : columns_(columns), rows_(rows, std::string()) {}

  // Starts with the cursor on the bottom row, as after earlier output.
  void cursor_to_bottom() { row_ = rows_.size() - 1; }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < bytes.size() && !((bytes[j] >= 'A' && bytes[j] <= 'Z') || (bytes[j] >= 'a' && bytes[j] <= 'z'))) ++j;
        if (j == bytes.size()) break;
        control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      if (c == '\r') {
        check_width();
        col_ = 0;
      } else if (c == '\n') {  // a terminal's output processing makes it CR LF
        col_ = 0;
        line_feed();
      } else {
        std::string& line = rows_[row_];
        if (line.size() < col_) line.resize(col_, ' ');
        line.replace(col_, 1, 1, c);
        ++col_;
      }
      ++i;
    }
  }

  bool moved_above_top() const { return moved_above_top_; }
  bool wrapped() {
    check_width();
    return wrapped_;
  }
  // What the screen shows, top to bottom (empty rows included).
  const std::vector<std::string>& rows() const { return rows_; }
  // The scroll-back and the screen, empty lines left out.
  std::vector<std::string> all_lines() const {
    std::vector<std::string> out;
    for (const auto* part : {&scrolled_, &rows_})
      for (const auto& l : *part)
        if (!l.empty()) out.push_back(l);
    return out;
  }

 private:
  void control(std::string_view params, char final) {
    check_width();
    std::size_t n = 0;
    for (char d : params)
      if (d >= '0' && d <= '9') n = n * 10 + static_cast<std::size_t>(d - '0');
    if (final == 'A') {
      if (n == 0) n = 1;
      if (n > row_) moved_above_top_ = true;
      row_ = n > row_ ? 0 : row_ - n;
    } else if (final == 'K') {
      rows_[row_].clear();
    } else if (final == 'J') {
      rows_[row_].resize(std::min(rows_[row_].size(), col_));
      for (std::size_t r = row_ + 1; r < rows_.size(); ++r) rows_[r].clear();
    }
    // 'm' (colours) and anything else: no effect on the layout.
  }

  // Measured at line ends only: a character's bytes arrive one at a time.
  void check_width() {
    if (terminal_width(rows_[row_]) > columns_) wrapped_ = true;
  }

  void line_feed() {
    check_width();
    if (row_ + 1 < rows_.size()) {
      ++row_;
      return;
    }
    scrolled_.push_back(rows_.front());
    rows_.erase(rows_.begin());
    rows_.emplace_back();
  }

  std::size_t columns_;
  std::vector<std::string> rows_;
  std::vector<std::string> scrolled_;
  std::size_t row_ = 0;
  std::size_t col_ = 0;
  bool moved_above_top_ = false;
  bool wrapped_ = false;
};

// Makes the program in this process see a terminal `columns` wide and `rows`
// high (through COLUMNS and LINES) for the object's lifetime.
class ScopedTerminalSize {
 public:
  ScopedTerminalSize(std::size_t columns, std::size_t rows) {
    set("COLUMNS", columns, old_columns_);
    set("LINES", rows, old_lines_);
  }
  ~ScopedTerminalSize() {
    restore("COLUMNS", old_columns_);
    restore("LINES", old_lines_);
  }
  ScopedTerminalSize(const ScopedTerminalSize&) = delete;
  ScopedTerminalSize& operator=(const ScopedTerminalSize&) = delete;

 private:
  static void set(const char* name, std::size_t value, std::optional<std::string>& old) {
    if (const char* v = std::getenv(name)) old = v;
    ::setenv(name, std::to_string(value).c_str(), 1);
  }
  static void restore(const char* name, const std::optional<std::string>& old) {
    if (old) ::setenv(name, old->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> old_columns_, old_lines_;
};

}  // namespace quarn::test
