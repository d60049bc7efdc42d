/*
 * Reads JSON text by moving one cursor, i_, over it: the next byte selects a typed read, and
 * strings, numbers and containers are checked as they are consumed. Callers either pull values
 * piece by piece, opening a container and stepping through it until the step returns false, or
 * have a whole Value tree built by parse. The pieces share first_ (no comma due yet), depth_left_
 * (nesting still allowed) and scratch_ (the last unescaped string). Bad input throws a JsonError
 * whose line and column are worked out only at that point.
 */
#include "json/reader.h"

#include "util/utf8_seq.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "json/string_scan.h"
#include "json/writer.h"

namespace quarn::json {

namespace {

std::string position_message(const std::string& reason, std::size_t line, std::size_t column) {
  std::string m = reason;
  m += " at line ";
  m += std::to_string(line);
  m += " column ";
  m += std::to_string(column);
  return m;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit; callers test for a negative result before using it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does not check the code point itself. Callers pass four hex digits with surrogates already dealt
// with, U+FFFD, or a combined pair, which ends at 0x10FFFF. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

using util::debug_quote;

std::string describe_number(const Number& n) {
  switch (n.kind) {
    case Number::Int: return "integer `" + std::to_string(n.i) + "`";
    case Number::UInt: return "integer `" + std::to_string(n.u) + "`";
    case Number::Double: break;
  }
  return "floating point `" + format_double_plain(n.d) + "`";
}

}  // namespace

// The base class is initialised first, so the message is formed while reason is still whole; only
// then is it moved into reason_.
JsonError::JsonError(std::string reason, std::size_t line, std::size_t column)
    : Error(position_message(reason, line, column)), reason_(std::move(reason)), line_(line), column_(column) {}

namespace {
// Covers all 256 byte values, so a lookup needs no range test. Bytes that can't start a value stay
// Other. End is not in the table, since the end of the text is not a byte.
constexpr std::array<Peek, 256> make_peek_table() {
  std::array<Peek, 256> t{};
  for (auto& p : t) p = Peek::Other;
  t['n'] = Peek::Null;
  t['t'] = Peek::True;
  t['f'] = Peek::False;
  t['"'] = Peek::String;
  t['['] = Peek::Array;
  t['{'] = Peek::Object;
  t['-'] = Peek::Number;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = Peek::Number;
  return t;
}
constexpr std::array<Peek, 256> kTable = make_peek_table();
}  // namespace

// A built-in array can't be initialised from a std::array, so the macros spell out its elements:
// four blocks of 64, starting at 0, 64, 128 and 192.
const Peek Reader::kPeekTable[256] = {
#define QUARN_P(i) kTable[i]
#define QUARN_P8(i)                                                                                           \
  QUARN_P(i), QUARN_P(i + 1), QUARN_P(i + 2), QUARN_P(i + 3), QUARN_P(i + 4), QUARN_P(i + 5), QUARN_P(i + 6), \
      QUARN_P(i + 7)
#define QUARN_P64(i)                                                                                    \
  QUARN_P8(i), QUARN_P8(i + 8), QUARN_P8(i + 16), QUARN_P8(i + 24), QUARN_P8(i + 32), QUARN_P8(i + 40), \
      QUARN_P8(i + 48), QUARN_P8(i + 56)
    QUARN_P64(0), QUARN_P64(64), QUARN_P64(128), QUARN_P64(192)
#undef QUARN_P64
#undef QUARN_P8
#undef QUARN_P
};

void Reader::fail_at(std::size_t index, std::string_view reason) const {
  index = std::min(index, s_.size());
  std::size_t line = 1;
  std::size_t start = 0;
  const char* base = s_.data();
  for (const char* p = base; p < base + index;) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(base + index - p));
    if (!nl) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    start = static_cast<std::size_t>(p - base);
  }
  throw JsonError(std::string(reason), line, index - start);
}

// For bytes already consumed: i_ is then just past the culprit.
void Reader::fail(std::string_view reason) const { fail_at(i_, reason); }
// For a byte only looked at: reports the position as if it had been consumed, without moving i_.
void Reader::fail_peek(std::string_view reason) const { fail_at(std::min(s_.size(), i_ + 1), reason); }
// Points at the colon of the latest key that object_next read, so a complaint about a key can
// still be placed after its value has been consumed.
void Reader::fail_at_key(std::string_view reason) const { fail_at(key_colon_, reason); }

// The last unit is never spent: a depth_left_ of 3 lets two containers nest and refuses the third.
// Each successful call must be matched by a leave() at the closing bracket.
void Reader::enter() {
  if (depth_left_ <= 1) fail_peek("recursion limit exceeded");
  --depth_left_;
}

// The caller has consumed the first letter. The byte is taken before it is compared, so a mismatch
// is reported on the wrong letter itself: nulx fails at column 4. What follows the word is not
// looked at; in nullx the x is left to the next read or to finish().
void Reader::expect_ident(const char* rest) {
  for (const char* p = rest; *p; ++p) {
    if (i_ >= s_.size()) fail("EOF while parsing a value");
    char c = s_[i_++];
    if (c != *p) fail("expected ident");
  }
}

void Reader::read_null() {
  if (peek() != Peek::Null) fail_peek("expected value");
  ++i_;
  expect_ident("ull");
  first_ = false;
}

bool Reader::read_bool() {
  Peek p = peek();
  if (p == Peek::True) {
    ++i_;
    expect_ident("rue");
    first_ = false;
    return true;
  }
  if (p == Peek::False) {
    ++i_;
    expect_ident("alse");
    first_ = false;
    return false;
  }
  fail_peek("expected value");
}

Number Reader::read_number() {
  if (peek() != Peek::Number) fail_peek("expected value");
  first_ = false;
  return parse_number_body();
}

// Walks the number once, checking the grammar and collecting the integer digits in sig. Whole
// numbers come straight from sig: Int when they fit the signed range, UInt up to UINT64_MAX. A
// fraction, an exponent or a larger integer makes the scanned bytes go through from_chars instead
// and gives a Double.
Number Reader::parse_number_body() {
  const std::size_t n = s_.size();
  const std::size_t start = i_;
  bool neg = false;
  if (s_[i_] == '-') {
    neg = true;
    ++i_;
  }
  if (i_ >= n) fail("EOF while parsing a value");
  std::uint64_t sig = 0;
  bool overflow = false;
  char c = s_[i_];
  // A leading zero must stand alone: 0, 0.5 and 0e1 pass, 01 does not.
  if (c == '0') {
    ++i_;
    if (i_ < n && is_digit(s_[i_])) fail_peek("invalid number");
  } else if (c >= '1' && c <= '9') {
    while (i_ < n && is_digit(s_[i_])) {
      unsigned d = static_cast<unsigned>(s_[i_] - '0');
      if (!overflow) {
        // Tests before multiplying, so sig never wraps. With sig at 1844674407370955161, a next
        // digit of 5 gives exactly UINT64_MAX and passes, while 6 sets overflow. The remaining
        // digits are still consumed, as the conversion to double needs the whole number.
        if (sig > (UINT64_MAX - d) / 10) overflow = true;
        else sig = sig * 10 + d;
      }
      ++i_;
    }
  } else {
    ++i_;
    fail("invalid number");
  }
  bool is_float = overflow;
  if (i_ < n && s_[i_] == '.') {
    is_float = true;
    ++i_;
    std::size_t digits = 0;
    while (i_ < n && is_digit(s_[i_])) {
      ++i_;
      ++digits;
    }
    // At least one digit must follow the point: 1. at the end of the text is an early end, 1.x an
    // invalid number.
    if (digits == 0) {
      if (i_ < n) fail_peek("invalid number");
      fail_peek("EOF while parsing a value");
    }
  }
  if (i_ < n && (s_[i_] == 'e' || s_[i_] == 'E')) {
    is_float = true;
    ++i_;
    if (i_ < n && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    if (i_ >= n) fail("EOF while parsing a value");
    if (!is_digit(s_[i_])) {
      ++i_;
      fail("invalid number");
    }
    while (i_ < n && is_digit(s_[i_])) ++i_;
  }
  Number out;
  if (!is_float) {
    if (neg) {
      // -0 and values beyond the signed range become floats, as the platform's
      // own reader does.
      if (sig == 0 || sig > static_cast<std::uint64_t>(INT64_MAX) + 1) {
        out.kind = Number::Double;
        out.d = -static_cast<double>(sig);
      } else {
        out.kind = Number::Int;
        // Negates in unsigned arithmetic, so 9223372036854775808 becomes INT64_MIN without a
        // signed overflow.
        out.i = static_cast<std::int64_t>(0 - sig);
      }
    } else if (sig <= static_cast<std::uint64_t>(INT64_MAX)) {
      out.kind = Number::Int;
      out.i = static_cast<std::int64_t>(sig);
    } else {
      out.kind = Number::UInt;
      out.u = sig;
    }
    return out;
  }
  out.kind = Number::Double;
  const char* b = s_.data() + start;
  const char* e = s_.data() + i_;
  double d = 0;
  auto res = std::from_chars(b, e, d);
  // from_chars reports too large and too small alike and leaves d untouched. strtod tells them
  // apart: 1e400 comes back infinite and is refused, 1e-400 comes back as zero and is accepted.
  // The copy supplies the terminating null that strtod needs.
  if (res.ec == std::errc::result_out_of_range) {
    std::string copy(b, e);
    errno = 0;
    d = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(d)) fail("number out of range");
  } else if (res.ec != std::errc() || res.ptr != e) {
    fail("invalid number");
  }
  if (std::isinf(d)) fail("number out of range");
  out.d = d;
  return out;
}

// Whether the escape at i_ is the trailing half of a pair that `cp` leads.
bool Reader::low_surrogate_follows(std::uint32_t cp) const noexcept {
  // Looks ahead without moving i_. A cp above 0xDBFF is itself a trailing half and can't lead a
  // pair. The length test comes before any indexing, because the whole escape takes six bytes.
  if (cp > 0xDBFF || s_.size() - i_ < 6 || s_[i_] != '\\' || s_[i_ + 1] != 'u') return false;
  std::uint32_t lo = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    int h = hex_value(s_[i_ + k]);
    if (h < 0) return false;
    lo = lo * 16 + static_cast<std::uint32_t>(h);
  }
  return lo >= 0xDC00 && lo <= 0xDFFF;
}

// Returns a view into the input when the string has no escapes, otherwise into scratch_, which the
// next string with an escape overwrites. Invalid UTF-8 is only noted on the way and reported at
// the closing quote, so a control character, a bad escape or a missing quote later in the string
// is reported in its place.
std::string_view Reader::parse_string_body() {
  // i_ is at the opening quote.
  const std::size_t n = s_.size();
  const char* data = s_.data();
  ++i_;
  const std::size_t start = i_;
  bool bad_utf8 = false;
  // Fast path: no escapes. Plain ASCII is skipped eight bytes at a time; the
  // lowest flagged byte of a word is always a real stop (borrows only carry
  // upwards), so the scan jumps straight to it.
  std::size_t i = i_;
  while (true) {
    while (i + 8 <= n) {
      std::uint64_t special = detail::special_bytes(data + i);
      if (special) {
        // On a little-endian machine the first byte in memory is the lowest of the word, so the
        // lowest set bit divided by 8 is its offset: bit 23 gives 2, the third byte. Elsewhere i
        // stays put and the code below steps over plain bytes one at a time.
        if constexpr (std::endian::native == std::endian::little)
          i += static_cast<std::size_t>(__builtin_ctzll(special)) / 8;
        break;
      }
      i += 8;
    }
    if (i >= n) {
      i_ = i;
      fail("EOF while parsing a string");
    }
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '"') {
      std::string_view v(data + start, i - start);
      i_ = i + 1;
      if (bad_utf8) fail("invalid unicode code point");
      return v;
    }
    if (c == '\\') break;
    if (c < 0x20) {
      i_ = i + 1;
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = util::utf8_sequence_length(reinterpret_cast<const unsigned char*>(data + i), n - i);
    if (len == 0) {
      // Moves on by a single byte, so a closing quote right after a broken sequence is still seen.
      bad_utf8 = true;
      ++i;
    } else {
      i += len;
    }
  }
  // Everything between the opening quote and this backslash has been scanned, so it is copied
  // unchanged and decoding resumes at the backslash. A bad_utf8 noted so far stays in force.
  i_ = i;
  // Slow path: unescape into the scratch buffer.
  scratch_.assign(data + start, i_ - start);
  while (true) {
    if (i_ >= n) fail("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(data[i_]);
    if (c == '"') {
      ++i_;
      if (bad_utf8) fail("invalid unicode code point");
      return scratch_;
    }
    if (c == '\\') {
      ++i_;
      if (i_ >= n) fail("EOF while parsing a string");
      char e = data[i_++];
      switch (e) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': {
          // Reads four hex digits at i_. On a bad digit i_ is put just past it, so in 12G4 the
          // error falls on the G. Fewer than four remaining bytes count as the end of the text,
          // whatever they are.
          auto hex4 = [&]() -> std::uint32_t {
            if (n - i_ < 4) {
              i_ = n;
              fail("EOF while parsing a string");
            }
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
              int h = hex_value(data[i_ + k]);
              if (h < 0) {
                i_ += static_cast<std::size_t>(k) + 1;
                fail("invalid escape");
              }
              v = v * 16 + static_cast<std::uint32_t>(h);
            }
            i_ += 4;
            return v;
          };
          std::uint32_t cp = hex4();
          if (options_.lone_surrogates && cp >= 0xD800 && cp <= 0xDFFF && !low_surrogate_follows(cp)) {
            // What follows, an escape included, is read on its own.
            append_utf8(scratch_, 0xFFFD);
            break;
          }
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape");
          // A leading half must be followed at once by the escape of a trailing half. Each check
          // consumes the byte it rejects, so the error position includes it.
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i_ >= n) fail("EOF while parsing a string");
            if (data[i_] != '\\') {
              ++i_;
              fail("unexpected end of hex escape");
            }
            ++i_;
            if (i_ >= n) fail("EOF while parsing a string");
            if (data[i_] != 'u') {
              ++i_;
              fail("unexpected end of hex escape");
            }
            ++i_;
            std::uint32_t lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("lone leading surrogate in hex escape");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          append_utf8(scratch_, cp);
          break;
        }
        default: fail("invalid escape");
      }
      continue;
    }
    if (c < 0x20) {
      ++i_;
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      scratch_ += static_cast<char>(c);
      ++i_;
      continue;
    }
    std::size_t len = util::utf8_sequence_length(reinterpret_cast<const unsigned char*>(data + i_), n - i_);
    if (len == 0) {
      // The bad byte is left out of scratch_, which does no harm because the string is refused at
      // its closing quote.
      bad_utf8 = true;
      ++i_;
    } else {
      scratch_.append(data + i_, len);
      i_ += len;
    }
  }
}

std::string_view Reader::read_string_view() {
  if (peek() != Peek::String) fail_peek("expected value");
  first_ = false;
  return parse_string_body();
}

// Copies at once, so the result outlives later reads that reuse scratch_.
std::string Reader::read_string() { return std::string(read_string_view()); }

// enter() runs before the bracket is consumed, so a depth error is reported on the bracket itself.
// Setting first_ tells next_entry that no comma is due.
void Reader::begin_array() {
  if (peek() != Peek::Array) fail_peek("expected value");
  enter();
  ++i_;
  first_ = true;
}

// Steps to the next entry of the open container that `close` ends: false
// once the close is consumed; otherwise true at the entry's first byte, past
// the separating comma (there is none before the first entry).
bool Reader::next_entry(char close, std::string_view eof_reason, std::string_view sep_reason) {
  skip_ws();
  const std::size_t n = s_.size();
  if (i_ >= n) fail_peek(eof_reason);
  if (s_[i_] == close) {
    ++i_;
    leave();
    // One flag serves all levels: the container just closed was itself an entry of the one around
    // it, so that one now expects a comma or its own close.
    first_ = false;
    return false;
  }
  // A comma in first place is not caught here: in [,1] the caller is sent to the comma, and
  // reading a value there fails.
  if (first_) {
    first_ = false;
    return true;
  }
  if (s_[i_] != ',') fail_peek(sep_reason);
  ++i_;
  skip_ws();
  if (i_ >= n) fail_peek("EOF while parsing a value");
  // Refuses [1,], where the close follows a comma.
  if (s_[i_] == close) fail_peek("trailing comma");
  return true;
}

bool Reader::array_next() { return next_entry(']', "EOF while parsing a list", "expected `,` or `]`"); }

void Reader::begin_object() {
  if (peek() != Peek::Object) fail_peek("expected value");
  enter();
  ++i_;
  first_ = true;
}

// On true, i_ is past the colon and the caller must read or skip exactly one value before the next
// call. The key may lie in scratch_, so it has to be copied if it is needed after that value is
// read. Repeated keys are handed out each time they occur.
bool Reader::object_next(std::string_view& key) {
  if (!next_entry('}', "EOF while parsing an object", "expected `,` or `}`")) return false;
  if (s_[i_] != '"') fail_peek("key must be a string");
  key = parse_string_body();
  skip_ws();
  key_colon_ = i_;
  if (i_ >= s_.size()) fail_peek("EOF while parsing an object");
  if (s_[i_] != ':') fail_peek("expected `:`");
  ++i_;
  return true;
}

// For a caller that has read all the elements it wants: anything but the close is an error. After
// two elements, [1,2,] is reported as a trailing comma and [1,2,3] as trailing characters, placed
// on the 3.
void Reader::end_array_exact() {
  skip_ws();
  const std::size_t n = s_.size();
  if (i_ >= n) fail_peek("EOF while parsing a list");
  char c = s_[i_];
  if (c == ']') {
    ++i_;
    leave();
    first_ = false;
    return;
  }
  if (c == ',') {
    ++i_;
    skip_ws();
    if (i_ < n && s_[i_] == ']') fail_peek("trailing comma");
  }
  fail_peek("trailing characters");
}

// Accepts nothing but the closing brace, so a comma with further entries fails as well.
void Reader::end_object_exact() {
  skip_ws();
  if (i_ >= s_.size()) fail("EOF while parsing an object");
  if (s_[i_] != '}') fail("expected value");
  ++i_;
  leave();
  first_ = false;
}

// Always throws. It first steps over a close, or over a comma and the whitespace after it, so the
// position lies beyond the element just read.
void Reader::fail_in_array(std::string_view reason) {
  skip_ws();
  if (i_ < s_.size()) {
    if (s_[i_] == ']') {
      ++i_;
    } else if (s_[i_] == ',') {
      ++i_;
      skip_ws();
    }
  }
  fail(reason);
}

// Always throws. Only a closing brace is stepped over; at a comma the position stays in front of
// it.
void Reader::fail_in_object(std::string_view reason) {
  skip_ws();
  if (i_ < s_.size() && s_[i_] == '}') ++i_;
  fail(reason);
}

// Scalars are consumed, arrays and objects are left unopened. A malformed scalar throws its own
// syntax error from here, so no description is returned for it.
std::string Reader::describe_next() {
  switch (peek()) {
    case Peek::Null: read_null(); return "null";
    case Peek::True:
    case Peek::False: return read_bool() ? "boolean `true`" : "boolean `false`";
    case Peek::Number: return describe_number(read_number());
    case Peek::String: return "string " + debug_quote(read_string_view());
    case Peek::Array: return "sequence";
    case Peek::Object: return "map";
    case Peek::End: fail_peek("EOF while parsing a value");
    case Peek::Other: break;
  }
  fail_peek("expected value");
}

void Reader::invalid_type(std::string_view expected) {
  // Must come before fail(), because it moves i_ past a scalar. A lone true is therefore reported
  // at column 4, while an opening bracket at the start of the text is reported at column 0.
  std::string d = describe_next();
  std::string m = "invalid type: ";
  m += d;
  m += ", expected ";
  m += expected;
  fail(m);
}

namespace {

// One flag per open container of a skipped value (set: an object). The first
// 64 levels need no allocation, which is all that ordinary bodies reach.
class OpenStack {
 public:
  bool empty() const noexcept { return n_ == 0; }
  std::size_t size() const noexcept { return n_; }
  // Levels 0 to 63 live in first_, level 64 is bit 0 of more_[0]. The bit is written for arrays
  // too, because pop() leaves the old flag behind and a reused level must not inherit it.
  void push(bool object) {
    std::size_t w = n_ / 64;
    if (w > 0 && w > more_.size()) more_.push_back(0);
    std::uint64_t& word = w == 0 ? first_ : more_[w - 1];
    std::uint64_t bit = std::uint64_t{1} << (n_ % 64);
    word = object ? (word | bit) : (word & ~bit);
    ++n_;
  }
  // Needs a non-empty stack, since n_ - 1 would wrap at zero.
  bool top() const noexcept {
    std::size_t at = n_ - 1;
    std::uint64_t word = at < 64 ? first_ : more_[at / 64 - 1];
    return (word >> (at % 64)) & 1;
  }
  void pop() noexcept { --n_; }

 private:
  std::size_t n_ = 0;
  std::uint64_t first_ = 0;
  std::vector<std::uint64_t> more_;
};

}  // namespace

void Reader::skip_value() { skip_value_nested(); }

// Returns how deep the skipped value nests: 0 for a scalar, 1 for an empty array, 2 for [[1],2].
std::size_t Reader::skip_value_nested() {
  // Skipped values are checked but never built, so their nesting is walked
  // without recursion and not counted against the depth limit.
  OpenStack open;
  std::size_t deepest = 0;
  // Each round takes one scalar or one opening bracket, then the inner loop moves on from there.
  // In [[1],2] the 1 is followed by a close, which pops the inner array; the outer array then
  // steps to the 2 and a new round begins. The value is complete once no container is open.
  while (true) {
    switch (peek()) {
      case Peek::Null: read_null(); break;
      case Peek::True:
      case Peek::False: read_bool(); break;
      case Peek::Number: read_number(); break;
      case Peek::String:
        first_ = false;
        parse_string_body();
        break;
      case Peek::Array:
      case Peek::Object:
        open.push(s_[i_] == '{');
        deepest = std::max(deepest, open.size());
        ++i_;
        first_ = true;
        break;
      case Peek::End: fail_peek("EOF while parsing a value");
      case Peek::Other: fail_peek("expected value");
    }
    // Close what ends here; stop at the next element still to be skipped.
    while (!open.empty()) {
      std::string_view key;
      if (open.top() ? object_next(key) : array_next()) break;
      --depth_left_;  // the close counted a leave for a level that was never entered
      open.pop();
    }
    if (open.empty()) return deepest;
  }
}

namespace {

// Repeated keys inside one object: keep the first place, take the last value.
void dedupe_keys(Object& o) {
  // Both ways below give the same result: a:1, b:2, a:3 becomes a:3, b:2. An object without
  // repeats is left untouched.
  const auto& e = std::as_const(o).entries();
  const std::size_t n = e.size();
  if (n < 2) return;
  // Up to 16 entries need at most 120 key comparisons, so the usual small object is checked
  // without any allocation.
  if (n <= 16) {
    bool dup = false;
    for (std::size_t a = 1; a < n && !dup; ++a)
      for (std::size_t b = 0; b < a; ++b)
        if (e[a].first == e[b].first) {
          dup = true;
          break;
        }
    if (!dup) return;
    Object rebuilt;
    rebuilt.reserve(n);
    for (auto& kv : o.entries()) rebuilt.insert_or_assign(std::move(kv.first), std::move(kv.second));
    o = std::move(rebuilt);
    return;
  }
  // For each entry, the first entry of its key (itself when it is the
  // first); made only once a repeat is found.
  std::vector<std::uint32_t> first;
  // Sort key hashes, not keys: repeats show among equal neighbours, and
  // only those are ordered by their text (entry order kept among equal
  // keys, so the earliest leads), never compared pair by pair.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> h;
  h.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The hash only brings equal keys next to each other. Different keys that share a hash are
    // told apart by their text below, so a collision costs time but never merges them.
    std::uint64_t x = 1469598103934665603ull;
    for (unsigned char c : e[k].first) x = (x ^ c) * 1099511628211ull;
    h.emplace_back(x, static_cast<std::uint32_t>(k));
  }
  // Orders by hash, then by entry index, which is the entry order the stable sort below preserves
  // among equal keys.
  std::sort(h.begin(), h.end());
  for (std::size_t b = 0, end = 0; b < n; b = end) {
    for (end = b + 1; end < n && h[end].first == h[b].first;) ++end;
    // A hash that occurs once can't belong to a repeated key, so its text is never compared.
    if (end - b == 1) continue;
    std::stable_sort(h.begin() + static_cast<std::ptrdiff_t>(b), h.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](const auto& x, const auto& y) { return key_less(e[x.second].first, e[y.second].first); });
    // Passes the earliest index along a run of equal keys: for entries 3, 9 and 20, first[9] takes
    // 3 from first[3], and first[20] takes 3 from first[9].
    for (std::size_t k = b + 1; k < end; ++k)
      if (e[h[k].second].first == e[h[k - 1].second].first) {
        if (first.empty()) {
          first.resize(n);
          for (std::size_t i = 0; i < n; ++i) first[i] = static_cast<std::uint32_t>(i);
        }
        first[h[k].second] = first[h[k - 1].second];
      }
  }
  if (first.empty()) return;
  // Each first entry takes its place in order; a repeat moves its value there.
  std::vector<std::uint32_t> place(n);
  Object rebuilt;
  rebuilt.reserve(n);
  auto& entries = o.entries();
  for (std::size_t k = 0; k < n; ++k) {
    if (first[k] == k) {
      place[k] = static_cast<std::uint32_t>(rebuilt.size());
      rebuilt.push_back(std::move(entries[k].first), std::move(entries[k].second));
    } else {
      // The first entry of a key has a smaller index than its repeats, so its place is already
      // set. Repeats come in entry order, each replacing the value before it, and the last one
      // stays.
      rebuilt.entries()[place[first[k]]].second = std::move(entries[k].second);
    }
  }
  o = std::move(rebuilt);
}

}  // namespace

// Recurses once per nested container; begin_array and begin_object bound that depth through
// enter().
Value Reader::read_value_inner() {
  switch (peek()) {
    case Peek::Null: read_null(); return Value();
    case Peek::True:
    case Peek::False: return Value(read_bool());
    case Peek::Number: {
      Number num = read_number();
      if (num.kind == Number::Int) return Value(num.i);
      if (num.kind == Number::UInt) return Value(static_cast<unsigned long long>(num.u));
      return Value(num.d);
    }
    case Peek::String: return Value(std::string(read_string_view()));
    case Peek::Array: {
      begin_array();
      Array a;
      while (array_next()) a.push_back(read_value_inner());
      return Value(std::move(a));
    }
    case Peek::Object: {
      begin_object();
      Object o;
      std::string_view key;
      while (object_next(key)) {
        // The copy is needed because reading the value may overwrite scratch_, where the key can
        // lie.
        std::string k(key);
        o.push_back(std::move(k), read_value_inner());
      }
      // Entries are appended unchecked and repeats resolved once at the close, which spares a
      // lookup for every key.
      dedupe_keys(o);
      return Value(std::move(o));
    }
    case Peek::End: fail_peek("EOF while parsing a value");
    case Peek::Other: break;
  }
  fail_peek("expected value");
}

Value Reader::read_value() { return read_value_inner(); }

// Only whitespace may remain. Without this call 1 2 would be accepted as 1; with it the 2 is
// reported at column 3.
void Reader::finish() {
  skip_ws();
  if (i_ < s_.size()) fail_peek("trailing characters");
}

Value parse(std::string_view text) { return parse(text, ReadOptions{}); }

Value parse(std::string_view text, ReadOptions options) {
  Reader r(text, options);
  Value v = r.read_value();
  r.finish();
  return v;
}

// Words a finished Value as describe_next() words unread input, so both kinds of type error read
// alike. Nothing is consumed and no position is involved.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Int: return "integer `" + std::to_string(v.as_int()) + "`";
    case Kind::UInt: return "integer `" + std::to_string(v.as_uint()) + "`";
    case Kind::Double: return "floating point `" + format_double_plain(v.as_double()) + "`";
    case Kind::String: return "string " + debug_quote(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

}  // namespace quarn::json
