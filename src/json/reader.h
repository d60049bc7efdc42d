#pragma once
// Pull reader over JSON text. Records decode straight from it without building
// a Value first; `parse` builds a Value with the same reader. Every error is a
// JsonError whose message ends with " at line L column C".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace quarn::json {

class JsonError : public quarn::Error {
 public:
  JsonError(std::string reason, std::size_t line, std::size_t column);
  // The message without the position suffix.
  const std::string& reason() const noexcept { return reason_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }

 private:
  std::string reason_;
  std::size_t line_;
  std::size_t column_;
};

// What the next value is, judged by its first character.
enum class Peek : std::uint8_t { Null, True, False, Number, String, Array, Object, End, Other };

struct Number {
  enum Kind : std::uint8_t { Int, UInt, Double };
  Kind kind = Int;
  std::int64_t i = 0;   // Int: the value
  std::uint64_t u = 0;  // UInt: a whole number above the signed range
  double d = 0;         // Double: a fraction, an exponent, or a whole number beyond 64 bits
};

// How far a reader departs from strict JSON; the defaults depart nowhere.
struct ReadOptions {
  // A `\u` escape of half a surrogate pair with no other half (as JavaScript
  // writers emit for a lone UTF-16 unit) reads as U+FFFD instead of failing.
  bool lone_surrogates = false;
};

class Reader {
 public:
  // Nesting levels counted from 1; 127 are accepted and opening a 128th fails.
  // Only containers that are read count; `skip_value` has no limit.
  static constexpr int kMaxDepth = 128;

  explicit Reader(std::string_view text) noexcept : s_(text) {}
  Reader(std::string_view text, ReadOptions options) noexcept : s_(text), options_(options) {}

  // Skips white space and tells what comes next.
  Peek peek() {
    skip_ws();
    if (i_ >= s_.size()) return Peek::End;
    return kPeekTable[static_cast<unsigned char>(s_[i_])];
  }

  // Scalars. Each expects the value that `peek` announced and fails with the
  // reader's syntax message otherwise.
  void read_null();
  bool read_bool();
  Number read_number();
  // Valid until the next call on this reader (may point into an internal buffer).
  std::string_view read_string_view();
  std::string read_string();

  // Containers. `begin_*` consumes the opening bracket (counting depth);
  // `array_next` / `object_next` return false after consuming the closing one.
  void begin_array();
  bool array_next();
  void begin_object();
  // Reads the next key and its colon into `key` (valid until the next call).
  bool object_next(std::string_view& key);

  // Skips one well-formed value of any kind, however deep (its nesting is not
  // counted against the depth limit).
  void skip_value();
  // The same, telling how many containers deep the value nests (0 for a scalar).
  std::size_t skip_value_nested();
  // Reads one value into a Value (repeated keys: the later value wins).
  Value read_value();
  // Only white space may remain.
  void finish();

  // Errors. `fail` reports at the last consumed character, `fail_peek` at the
  // next one.
  [[noreturn]] void fail(std::string_view reason) const;
  [[noreturn]] void fail_peek(std::string_view reason) const;
  // "invalid type: <what comes next>, expected <expected>": consumes the
  // offending scalar first, as the position of this message is after it.
  [[noreturn]] void invalid_type(std::string_view expected);
  // The description of the value that comes next, consuming a scalar
  // ("integer `5`", "string \"x\"", "sequence", ...). Arrays and objects are
  // not consumed.
  std::string describe_next();
  // Reports `reason` as the enclosing container would after a member failed:
  // the closing bracket (or a following comma of an array) is consumed first.
  [[noreturn]] void fail_in_array(std::string_view reason);
  [[noreturn]] void fail_in_object(std::string_view reason);
  // Reports at the end of the last key read by `object_next` (before its colon).
  [[noreturn]] void fail_at_key(std::string_view reason) const;
  // After the last wanted element of an array: the array must close here
  // ("trailing characters" otherwise).
  void end_array_exact();
  // After the only member of an object: the object must close here.
  void end_object_exact();

  // A reader of the value at `offset` of this same text (one passed over
  // before), with `depth_left` levels still open to it: its errors name their
  // place in the whole text.
  Reader at(std::size_t offset, int depth_left) const {
    Reader r(s_, options_);
    r.i_ = offset;
    r.depth_left_ = depth_left;
    return r;
  }

  std::size_t offset() const noexcept { return i_; }
  std::string_view text() const noexcept { return s_; }
  int depth_left() const noexcept { return depth_left_; }
  void enter();  // counts one nesting level; "recursion limit exceeded" beyond the limit
  void leave() noexcept { ++depth_left_; }

  // The text before this offset is spoken for by a list that reserved room
  // from it (record.h): a list that starts there reserves nothing, so no byte
  // of the text is counted twice.
  std::size_t reserved_until() const noexcept { return reserved_until_; }
  void set_reserved_until(std::size_t at) noexcept { reserved_until_ = at; }

 private:
  void skip_ws() noexcept {
    const std::size_t n = s_.size();
    while (i_ < n) {
      char c = s_[i_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++i_;
      else break;
    }
  }
  static const Peek kPeekTable[256];
  void expect_ident(const char* rest);
  std::string_view parse_string_body();
  bool low_surrogate_follows(std::uint32_t cp) const noexcept;
  Number parse_number_body();
  Value read_value_inner();
  bool next_entry(char close, std::string_view eof_reason, std::string_view sep_reason);
  [[noreturn]] void fail_at(std::size_t index, std::string_view reason) const;

  std::string_view s_;
  ReadOptions options_;
  std::size_t i_ = 0;
  int depth_left_ = kMaxDepth;
  bool first_ = false;  // the container just opened has had no element yet
  std::size_t key_colon_ = 0;
  std::size_t reserved_until_ = 0;
  std::string scratch_;
};

// Parses one whole JSON text (white space around it allowed).
Value parse(std::string_view text);
Value parse(std::string_view text, ReadOptions options);

// Describes a value as decode errors do ("integer `5`", "floating point `2.0`",
// "string \"x\"", "boolean `true`", "null", "sequence", "map").
std::string describe(const Value& v);

}  // namespace quarn::json
