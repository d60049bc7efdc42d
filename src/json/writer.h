#pragma once
// JSON text out of a Value. Output for people is pretty (two-space indent,
// sorted keys, final newline); request bodies are compact. Strings that are not
// valid UTF-8 are written with U+FFFD in place of each bad sequence.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "json/value.h"

namespace quarn::json {

// Pretty, object keys in ascending byte order, with a final newline.
std::string write_pretty(const Value& v);
// Pretty, object keys in insertion order, with a final newline.
std::string write_pretty_ordered(const Value& v);
// Compact, insertion order, no final newline.
std::string write_compact(const Value& v);

// Appending forms, for callers that build one big buffer.
// `indent` is the nesting level the value starts at (for embedding).
void append_pretty(std::string& out, const Value& v, bool sort_keys = true, int indent = 0);
void append_compact(std::string& out, const Value& v);

// Text handed on in pieces as it is written, so that a large output is never
// held whole: writers append to text() and call spill() between values; a
// piece goes to `put` once it passes kPiece bytes, the rest at flush().
class TextSink {
 public:
  static constexpr std::size_t kPiece = std::size_t{64} << 10;
  explicit TextSink(std::function<void(std::string_view)> put) : put_(std::move(put)) {}
  std::string& text() noexcept { return text_; }
  void spill() {
    if (text_.size() >= kPiece) flush();
  }
  void flush() {
    if (text_.empty()) return;
    put_(text_);
    text_.clear();
  }

 private:
  std::function<void(std::string_view)> put_;
  std::string text_;
};

// A JSON string literal (quotes included) for `s`.
void append_quoted(std::string& out, std::string_view s);
// A number as the writer writes it: shortest text that reads back to the same
// double, always with a decimal point or an exponent (3.0, 1.5, 1e16, 1e-7);
// non-finite values are written as null.
void append_double(std::string& out, double d);
std::string format_double(double d);
// The same digits without exponent, as decode messages show a float
// (1e16 gives 10000000000000000.0).
std::string format_double_plain(double d);

}  // namespace quarn::json
