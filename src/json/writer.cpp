/*
 * Turns a Value into JSON text, compact or indented, and formats doubles as decimal text. The
 * append functions for values wrap the caller's string in a Sink, and a recursive walk writes
 * brackets, keys and scalars through it. While a Sink lives, the string is longer than the text
 * written; its destructor cuts the string to size, so nothing else may read or change it before
 * then. Doubles take a side path: shortest digits and a decimal exponent are laid out in an
 * ordinary string.
 */
#include "json/writer.h"

#include "json/string_scan.h"
#include "util/utf8_seq.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quarn::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Shortest round-trip digits of a finite, non-zero |d|, and the decimal
// exponent k with |d| = digits * 10^k.
void shortest_digits(double d, std::string& digits, int& k) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t epos = s.find('e');
  std::string_view mant = s.substr(0, epos);
  int exp = 0;
  // from_chars takes a minus sign but no plus sign, so a '+' after the 'e' is stepped over.
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  digits.clear();
  for (char c : mant)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Dropping the point turns the mantissa into an integer, which the exponent must make up for:
  // 1.5e+03 has digits 15 and exp 3, so k = 3 - 2 + 1 = 2, and 15 * 10^2 = 1500.
  k = exp - static_cast<int>(digits.size()) + 1;
}

// Output buffer written through a raw pointer: the writer's hot loop appends
// many tiny pieces, and std::string's per-append bookkeeping dominated.
class Sink {
 public:
  explicit Sink(std::string& s) : s_(s), base_(s.size()) {
    s_.resize(base_ + 64);
    p_ = s_.data() + base_;
    end_ = s_.data() + s_.size();
  }
  ~Sink() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
  }
  void put(char c) {
    reserve(1);
    *p_++ = c;
  }
  void put(const char* d, std::size_t n) {
    reserve(n);
    std::memcpy(p_, d, n);
    p_ += n;
  }
  void put(std::string_view v) { put(v.data(), v.size()); }
  // Unchecked forms, after reserve().
  void raw(char c) { *p_++ = c; }
  void raw(const char* d, std::size_t n) {
    std::memcpy(p_, d, n);
    p_ += n;
  }
  // Returned by reference so that writes through it move the sink itself. The reference stays good
  // across grow(), which updates the same member; a copy of the pointer could dangle.
  char*& cursor() { return p_; }

 private:
  void grow(std::size_t n) {
    // An offset, not a pointer, is kept over the resize, which may move the buffer. With 1000
    // bytes of earlier text, 64 written and n = 1, used is 1064 and the string becomes 1064 +
    // max(257, 64) = 1321 bytes.
    std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    // Grow by what this sink has written so far (doubling its own part),
    // never by the size of text that was in the string before.
    s_.resize(used + std::max(n + 256, used - base_));
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  std::string& s_;
  std::size_t base_;
  char* p_;
  char* end_;
};

void quoted(Sink& out, std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  // Room is made a block of input at a time, for the worst case of that
  // block (every byte \u00XX): reserving it for the whole text at once would
  // fill, and so make resident, six times the text.
  constexpr std::size_t kBlock = 16384;
  // A UTF-8 sequence begun in a block may end up to 3 bytes after it.
  constexpr std::size_t kSlack = 8;
  char*& w = out.cursor();
  out.put('"');
  std::size_t i = 0;
  std::size_t stop = 0;
  while (i < n) {
    if (i >= stop) {
      stop = std::min(n, i + kBlock);
      out.reserve((stop - i) * 6 + kSlack + 1);
    }
    // Plain ASCII without quote or backslash, eight bytes at a time.
    while (i + 8 <= stop) {
      if (detail::special_bytes(p + i)) break;
      std::memcpy(w, p + i, 8);
      w += 8;
      i += 8;
    }
    if (i >= n) break;
    // The fast loop may end exactly at stop with input left. This byte is then past the block, but
    // its output, six bytes at most, fits in the slack.
    unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      *w++ = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // The length left in the whole text is passed, not that in the block, so a sequence crossing
      // the block's end is not taken for a broken one.
      std::size_t len = util::utf8_sequence_length(p + i, n - i);
      if (len) {
        std::memcpy(w, p + i, len);
        w += len;
        i += len;
      } else {
        std::memcpy(w, "\xEF\xBF\xBD", 3);
        w += 3;
        ++i;
      }
      continue;
    }
    *w++ = '\\';
    switch (c) {
      case '"': *w++ = '"'; break;
      case '\\': *w++ = '\\'; break;
      case '\b': *w++ = 'b'; break;
      case '\f': *w++ = 'f'; break;
      case '\n': *w++ = 'n'; break;
      case '\r': *w++ = 'r'; break;
      case '\t': *w++ = 't'; break;
      default:
        *w++ = 'u';
        *w++ = '0';
        *w++ = '0';
        *w++ = kHex[c >> 4];
        *w++ = kHex[c & 0xF];
    }
    ++i;
  }
  out.put('"');
}

void scalar(Sink& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out.put("null", 4); return;
    case Kind::Bool:
      if (v.as_bool()) out.put("true", 4);
      else out.put("false", 5);
      return;
    case Kind::Int: {
      out.reserve(24);
      char*& w = out.cursor();
      // to_chars writes no terminator and returns the position after the last digit, which becomes
      // the cursor. A 64-bit integer needs at most 20 characters, sign included, so 24 is enough.
      w = std::to_chars(w, w + 24, v.as_int()).ptr;
      return;
    }
    case Kind::UInt: {
      out.reserve(24);
      char*& w = out.cursor();
      w = std::to_chars(w, w + 24, v.as_uint()).ptr;
      return;
    }
    case Kind::Double: {
      // append_double adds at a string's end, and the sink's string has filler there, hence the
      // temporary.
      std::string tmp;
      append_double(tmp, v.as_double());
      out.put(tmp);
      return;
    }
    case Kind::String: quoted(out, v.as_string()); return;
    default: return;
  }
}

void compact_rec(Sink& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Array: {
      out.put('[');
      bool first = true;
      for (const auto& e : v.as_array()) {
        if (!first) out.put(',');
        first = false;
        compact_rec(out, e);
      }
      out.put(']');
      return;
    }
    case Kind::Object: {
      out.put('{');
      bool first = true;
      for (const auto& [k, e] : v.as_object()) {
        if (!first) out.put(',');
        first = false;
        quoted(out, k);
        out.put(':');
        compact_rec(out, e);
      }
      out.put('}');
      return;
    }
    default: scalar(out, v);
  }
}

// indent must not be negative, as the cast would make it a huge size. Level 2 writes a newline and
// four spaces.
void newline_indent(Sink& out, int indent) {
  std::size_t n = static_cast<std::size_t>(indent) * 2;
  out.reserve(n + 1);
  char*& w = out.cursor();
  *w++ = '\n';
  std::memset(w, ' ', n);
  w += n;
}

void pretty_rec(Sink& out, const Value& v, int indent, bool sort) {
  switch (v.kind()) {
    case Kind::Array: {
      const Array& a = v.as_array();
      if (a.empty()) {
        out.put("[]", 2);
        return;
      }
      out.put('[');
      bool first = true;
      for (const auto& e : a) {
        if (!first) out.put(',');
        first = false;
        newline_indent(out, indent + 1);
        pretty_rec(out, e, indent + 1, sort);
      }
      newline_indent(out, indent);
      out.put(']');
      return;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      if (o.empty()) {
        out.put("{}", 2);
        return;
      }
      out.put('{');
      auto emit = [&](const Object::Entry& e, bool first) {
        if (!first) out.put(',');
        newline_indent(out, indent + 1);
        quoted(out, e.first);
        out.put(": ", 2);
        pretty_rec(out, e.second, indent + 1, sort);
      };
      if (!sort || o.keys_sorted()) {
        bool first = true;
        for (const auto& e : o) {
          emit(e, first);
          first = false;
        }
      } else {
        std::vector<const Object::Entry*> order;
        order.reserve(o.size());
        for (const auto& e : o) order.push_back(&e);
        auto less = [](const Object::Entry* a, const Object::Entry* b) { return key_less(a->first, b->first); };
        if (order.size() <= 64) {
          // Objects are mostly sorted but for a key or two: a stable
          // insertion sort costs little more than one pass then.
          for (std::size_t i = 1; i < order.size(); ++i) {
            const Object::Entry* x = order[i];
            std::size_t j = i;
            // Larger keys shift right until x fits: for b, c, a the last round moves c, then b,
            // and puts a first. The strict comparison stops at an equal key, which keeps the sort
            // stable.
            while (j > 0 && less(x, order[j - 1])) {
              order[j] = order[j - 1];
              --j;
            }
            order[j] = x;
          }
        } else {
          std::stable_sort(order.begin(), order.end(), less);
        }
        bool first = true;
        for (const auto* e : order) {
          emit(*e, first);
          first = false;
        }
      }
      newline_indent(out, indent);
      out.put('}');
      return;
    }
    default: scalar(out, v);
  }
}

}  // namespace

namespace {
// True when `s` needs no escape and is valid UTF-8, so it can be copied whole.
bool is_plain(std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      if (detail::special_bytes(p + i)) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    // This test must agree with quoted() on what needs an escape, since a true result bypasses it;
    // 0x7F, for instance, passes unchanged in both.
    if (c < 0x20 || c == '"' || c == '\\') return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = util::utf8_sequence_length(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}
}  // namespace

// Text that needs no change is copied straight; other text goes through a Sink. `s` must not point
// into `out`, whose buffer may move as it grows.
void append_quoted(std::string& out, std::string_view s) {
  if (is_plain(s)) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    out.append(s);
    out += '"';
    return;
  }
  Sink sink(out);
  quoted(sink, s);
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // signbit also catches negative zero, which prints as -0.0; a d < 0 test would lose the sign.
  if (std::signbit(d)) out += '-';
  if (d == 0) {
    out += "0.0";
    return;
  }
  std::string digits;
  int k = 0;
  shortest_digits(d, digits, k);
  const int length = static_cast<int>(digits.size());
  // kk is the place of the decimal point counted from the first digit. 1500 (digits 15, k 2) has
  // kk 4 and prints as 1500.0; 0.00015 (digits 15, k -5) has kk -3, so three zeros go between the
  // point and the 15.
  const int kk = length + k;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // k is negative here, so kk is less than length and at least one digit follows the point: 125
    // with k -1 splits at 2 into 12.5.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk), std::string::npos);
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // Reached from 1e16 up and below 1e-5: 1e16 has kk 17 and 1e-6 has kk -5. The exponent is kk -
    // 1 because one digit stands before the point.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

std::string format_double(double d) {
  std::string s;
  append_double(s, d);
  return s;
}

// Very large or small values come out long, as their zeros are written out: 5e-324 has 323 zeros
// between the point and its 5.
std::string format_double_plain(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(d)) out += '-';
  if (d == 0) return out + "0.0";
  std::string digits;
  int k = 0;
  shortest_digits(d, digits, k);
  const int length = static_cast<int>(digits.size());
  const int kk = length + k;
  if (kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (k >= 0) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk), std::string::npos);
  }
  return out;
}

void append_compact(std::string& out, const Value& v) {
  Sink sink(out);
  compact_rec(sink, v);
}

void append_pretty(std::string& out, const Value& v, bool sort_keys, int indent) {
  Sink sink(out);
  pretty_rec(sink, v, indent, sort_keys);
}

std::string write_pretty(const Value& v) {
  std::string out;
  append_pretty(out, v, true);
  out += '\n';
  return out;
}

std::string write_pretty_ordered(const Value& v) {
  std::string out;
  append_pretty(out, v, false);
  out += '\n';
  return out;
}

std::string write_compact(const Value& v) {
  std::string out;
  append_compact(out, v);
  return out;
}

}  // namespace quarn::json
