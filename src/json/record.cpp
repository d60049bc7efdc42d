/*
 * Turns JSON text into typed record members and back, driven by a run-time table of members.
 * RecordLayout holds that table: read_into walks an object or an array with the Reader and hands
 * the value of a known member to that member's read function, at its byte offset in the record.
 * The writers walk the same table in declaration or key order. The lenient readers, the time
 * reader and the enum message builders serve the codecs of single members. An error without a
 * position of its own travels as Unpositioned to the enclosing container, which moves the reader
 * on before it reports.
 */
#include "json/record_codec.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace quarn::json::detail {

namespace {

constexpr std::string_view kLenientIntExpected = "integer, string containing integer, empty string, or null";
constexpr std::string_view kLenientBoolExpected =
    "bool, string \"0\"/\"1\"/\"true\"/\"false\"/\"\", integer 0/1, or null";
// Compared as exact text, so the same instant written in another form counts as an ordinary time.
constexpr std::string_view kZeroTime = "0001-01-01T00:00:00Z";
constexpr std::string_view kUntagged = "data did not match any variant of untagged enum Repr";

// Decodes one UTF-8 code point at s[i] (assumed valid, as the reader checked).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  if ((c >> 5) == 0x6 && i + 1 < s.size()) {
    len = 2;
    return static_cast<char32_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
  }
  if ((c >> 4) == 0xE && i + 2 < s.size()) {
    len = 3;
    return static_cast<char32_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
  }
  if ((c >> 3) == 0x1E && i + 3 < s.size()) {
    len = 4;
    return static_cast<char32_t>(((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                                 (s[i + 3] & 0x3F));
  }
  // A stray continuation byte or a cut-off sequence lands here. The length of 1 keeps a forward
  // scan moving, and U+FFFD is not white space, so trimming stops at it.
  len = 1;
  return 0xFFFD;
}

// The 0x2000 range ends at U+200A, so the zero width space U+200B is kept as text.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims Unicode white space at both ends.
std::string_view trim_unicode(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t len = 1;
    char32_t c = decode_at(s, b, len);
    if (!is_unicode_space(c)) break;
    b += len;
  }
  std::size_t e = s.size();
  while (e > b) {
    // step back to the start of the previous code point
    std::size_t p = e - 1;
    while (p > b && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
    std::size_t len = 1;
    char32_t c = decode_at(s, p, len);
    if (!is_unicode_space(c)) break;
    e = p;
  }
  return s.substr(b, e - b);
}

// Decimal i64 parse with the standard library's reasons, checked left to right.
bool parse_i64(std::string_view s, std::int64_t& out, std::string& reason) {
  std::size_t i = 0;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    i = 1;
  }
  // Empty text and a lone sign both end here; without this check they would read as 0.
  if (i == s.size()) {
    reason = "invalid digit found in string";
    return false;
  }
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') {
      reason = "invalid digit found in string";
      return false;
    }
    int d = c - '0';
    // Negative numbers are built by subtracting digits, so -9223372036854775808 parses although
    // its positive counterpart does not fit.
    if (__builtin_mul_overflow(v, 10, &v) ||
        (neg ? __builtin_sub_overflow(v, d, &v) : __builtin_add_overflow(v, d, &v))) {
      reason = neg ? "number too small to fit in target type" : "number too large to fit in target type";
      return false;
    }
  }
  out = v;
  return true;
}

std::string number_description(const Number& n) {
  if (n.kind == Number::Int) return "integer `" + std::to_string(n.i) + "`";
  if (n.kind == Number::UInt) return "integer `" + std::to_string(n.u) + "`";
  return "floating point `" + format_double_plain(n.d) + "`";
}

// A container where a scalar was wanted: the container's opening bracket is
// consumed before the message is given, as the reader of any value does.
[[noreturn]] void container_invalid(Reader& r, Peek p, std::string_view expected) {
  std::string m = "invalid type: ";
  m += p == Peek::Array ? "sequence" : "map";
  m += ", expected ";
  m += expected;
  if (p == Peek::Array) {
    r.begin_array();
    r.fail_in_array(m);
  }
  r.begin_object();
  r.fail_in_object(m);
}

}  // namespace

// Besides the container readers, the read<T> entry point catches this, for a value that no
// container encloses.
void throw_unpositioned(std::string reason) { throw Unpositioned{std::move(reason)}; }

void append_int(std::string& out, std::int64_t v) {
  // The longest i64, -9223372036854775808, takes 20 characters, so to_chars cannot run out of room
  // and its error code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The number is consumed before its kind is judged, so the range and type errors are placed after
// it. A number with a fraction or an exponent is refused even when it is whole, such as 5.0 or
// 1e3.
std::int64_t read_i64(Reader& r) {
  if (r.peek() != Peek::Number) r.invalid_type("i64");
  Number n = r.read_number();
  if (n.kind == Number::Int) return n.i;
  if (n.kind == Number::UInt) r.fail("invalid value: integer `" + std::to_string(n.u) + "`, expected i64");
  r.fail("invalid type: floating point `" + format_double_plain(n.d) + "`, expected i64");
}

// Null and blank strings mean absent. " 42 " reads as 42, while "1.5" fails with "parse 1.5 as
// i64: invalid digit found in string".
std::optional<std::int64_t> read_lenient_int(Reader& r) {
  Peek p = r.peek();
  switch (p) {
    case Peek::Null: r.read_null(); return std::nullopt;
    case Peek::Number: {
      Number n = r.read_number();
      if (n.kind == Number::Int) return n.i;
      if (n.kind == Number::UInt) r.fail("u64 " + std::to_string(n.u) + " overflows i64");
      r.fail("invalid type: " + number_description(n) + ", expected " + std::string(kLenientIntExpected));
    }
    case Peek::String: {
      // `t` may point into the reader's own buffer, so it must be used up before the reader is
      // called again.
      std::string_view t = trim_unicode(r.read_string_view());
      if (t.empty()) return std::nullopt;
      std::int64_t v = 0;
      std::string reason;
      if (!parse_i64(t, v, reason)) r.fail("parse " + std::string(t) + " as i64: " + reason);
      return v;
    }
    case Peek::True:
    // invalid_type and container_invalid do not return, so these cases do not fall through to the
    // next.
    case Peek::False: r.invalid_type(kLenientIntExpected);
    case Peek::Array:
    case Peek::Object: container_invalid(r, p, kLenientIntExpected);
    case Peek::End: r.fail_peek("EOF while parsing a value");
    case Peek::Other: break;
  }
  r.fail_peek("expected value");
}

// Null is absent, but a blank string is false, unlike in read_lenient_int where both are absent. A
// bare whole number is true when it is not zero, so 2 reads as true while the string "2" fails.
std::optional<bool> read_lenient_bool(Reader& r) {
  Peek p = r.peek();
  switch (p) {
    case Peek::Null: r.read_null(); return std::nullopt;
    case Peek::True:
    case Peek::False: return r.read_bool();
    case Peek::Number: {
      Number n = r.read_number();
      if (n.kind == Number::Int) return n.i != 0;
      if (n.kind == Number::UInt) return n.u != 0;
      r.fail("invalid type: " + number_description(n) + ", expected " + std::string(kLenientBoolExpected));
    }
    case Peek::String: {
      std::string_view t = trim_unicode(r.read_string_view());
      // Just these spellings count; a mixed form such as "tRUE" is an error.
      if (t == "1" || t == "true" || t == "TRUE" || t == "True") return true;
      if (t == "0" || t == "false" || t == "FALSE" || t == "False" || t.empty()) return false;
      r.fail("expected bool-like string, got " + std::string(t));
    }
    case Peek::Array:
    case Peek::Object: container_invalid(r, p, kLenientBoolExpected);
    case Peek::End: r.fail_peek("EOF while parsing a value");
    case Peek::Other: break;
  }
  r.fail_peek("expected value");
}

void sort_keys_deep(Value& v) {
  if (v.is_array()) {
    for (Value& e : v.as_array()) sort_keys_deep(e);
  } else if (v.is_object()) {
    Object& o = v.as_object();
    for (auto& e : o.entries()) sort_keys_deep(e.second);
    o.sort_keys();
  }
}

// Strings come out without quotes and null becomes empty text, so the result is not always JSON.
// The object {"b":1,"a":2} gives {"a":2,"b":1}.
std::string value_to_text(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return std::string();
    case Kind::Bool: return v.as_bool() ? "true" : "false";
    case Kind::Int: return std::to_string(v.as_int());
    case Kind::UInt: return std::to_string(v.as_uint());
    case Kind::Double: return format_double(v.as_double());
    case Kind::String: return v.as_string();
    case Kind::Array:
    case Kind::Object: {
      // A kept JSON value holds its objects with sorted keys, so its text
      // lists them sorted too.
      Value sorted = v;
      // Sorting works in place and `v` is const, hence the copy.
      sort_keys_deep(sorted);
      return write_compact(sorted);
    }
  }
  return std::string();
}

// Null gives no list, while [] gives a list that is present and empty. [1, "a", null, true]
// becomes "1", "a", "" and "true".
std::optional<std::vector<std::string>> read_lenient_text_list(Reader& r) {
  Peek p = r.peek();
  if (p == Peek::Null) {
    r.read_null();
    return std::nullopt;
  }
  if (p != Peek::Array) r.invalid_type("a sequence");
  std::vector<std::string> out;
  r.begin_array();
  while (r.array_next()) {
    // A string is taken straight from the reader; going through a Value would give the same text
    // at more cost.
    if (r.peek() == Peek::String) out.push_back(r.read_string());
    else out.push_back(value_to_text(r.read_value()));
  }
  return out;
}

// A plain string counts as valid unless it is the zero time, which becomes no time with the flag
// false. An object keeps what it says, so {} leaves both parts unset, and shown_time then shows
// nothing.
NullableTime read_nullable_time(Reader& r) {
  Peek p = r.peek();
  if (p == Peek::String) {
    std::string s = r.read_string();
    if (s == kZeroTime) return NullableTime{std::nullopt, false};
    return NullableTime{std::move(s), true};
  }
  if (p == Peek::Object) {
    NullableTime t;
    // A wrong member only clears this flag. Reading goes on to the closing brace, so the error is
    // raised once the whole object is consumed.
    bool ok = true;
    bool seen_time = false;
    bool seen_valid = false;
    r.begin_object();
    std::string_view key;
    while (r.object_next(key)) {
      if (key == "time") {
        Peek v = r.peek();
        // A second "time" spoils the object even when it is null, because seen_time is set
        // whatever the first one held.
        if (seen_time || (v != Peek::Null && v != Peek::String)) {
          ok = false;
          // The unwanted value must still be consumed, or the next object_next would start in the
          // middle of it.
          r.skip_value();
        } else if (v == Peek::Null) {
          r.read_null();
        } else {
          t.time = r.read_string();
        }
        seen_time = true;
      } else if (key == "valid") {
        Peek v = r.peek();
        if (seen_valid || (v != Peek::Null && v != Peek::True && v != Peek::False)) {
          ok = false;
          r.skip_value();
        } else if (v == Peek::Null) {
          r.read_null();
        } else {
          t.valid = r.read_bool();
        }
        seen_valid = true;
      } else {
        r.skip_value();
      }
    }
    if (!ok) throw_unpositioned(std::string(kUntagged));
    return t;
  }
  // Consumes the value before throwing, since the enclosing container goes on from the reader's
  // position when it reports.
  r.skip_value();
  throw_unpositioned(std::string(kUntagged));
}

// The wording depends on the count: two texts give "expected `a` or `b`", three give "expected one
// of `a`, `b`, `c`".
std::string enum_unknown_variant(std::string_view got, const std::string_view* texts, std::size_t n) {
  std::string m = "unknown variant `";
  m += got;
  m += "`, expected ";
  if (n == 0) {
    m += "no variants";
  } else if (n == 1) {
    m += "`";
    m += texts[0];
    m += "`";
  } else if (n == 2) {
    m += "`";
    m += texts[0];
    m += "` or `";
    m += texts[1];
    m += "`";
  } else {
    m += "one of ";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) m += ", ";
      m += "`";
      m += texts[i];
      m += "`";
    }
  }
  return m;
}

// For 7 against the codes 0, 1, 2 this gives "invalid value: 7, expected one of: 0, 1, 2".
std::string code_enum_invalid(std::int64_t got, const std::int64_t* codes, std::size_t n) {
  std::string m = "invalid value: " + std::to_string(got) + ", expected one of: ";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) m += ", ";
    m += std::to_string(codes[i]);
  }
  return m;
}

namespace {
// The 32-bit FNV-1a hash. The unsigned multiplication wraps on purpose.
std::uint32_t hash_key(std::string_view k) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : k) h = (h ^ c) * 16777619u;
  return h;
}
}  // namespace

// Open addressing with linear probing. A slot holds an index into `keys`, or -1 when free. The
// keys are views, so the text behind them must outlive the table.
void KeyTable::build(std::vector<std::string_view> k) {
  keys = std::move(k);
  // The size is a power of two, so that `mask` can stand in for a modulo, and more than twice the
  // key count: 5 keys need at least 11 slots and get 16.
  std::size_t size = 4;
  while (size < keys.size() * 2 + 1) size *= 2;
  mask = size - 1;
  slots.assign(size, -1);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::size_t s = hash_key(keys[i]) & mask;
    while (slots[s] >= 0) s = (s + 1) & mask;
    slots[s] = static_cast<std::int32_t>(i);
  }
}

// Returns the member index, or -1 for an unknown key. The search ends because build leaves free
// slots in the table.
int KeyTable::find(std::string_view key) const noexcept {
  std::size_t s = hash_key(key) & mask;
  while (true) {
    std::int32_t idx = slots[s];
    if (idx < 0) return -1;
    // Different keys can share a slot or a probe run, so the text itself has to be compared.
    if (keys[static_cast<std::size_t>(idx)] == key) return idx;
    s = (s + 1) & mask;
  }
}

// QUARN_RECORD takes at most as many members as its preprocessor loop.
constexpr std::size_t kMaxMembers = 128;

RecordLayout::RecordLayout(std::string_view name, std::vector<MemberEntry> members) : members_(std::move(members)) {
  const std::size_t n = members_.size();
  // read_into keeps its `seen` flags in a fixed array of kMaxMembers, and a larger record would
  // index past it.
  if (n > kMaxMembers) throw std::logic_error("a record of more than 128 members");
  std::vector<std::string_view> keys;
  keys.reserve(n);
  compact_keys_.resize(n);
  pretty_keys_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back(members_[i].key);
    append_quoted(compact_keys_[i], members_[i].key);
    // Must come before the colon is added to the compact form: the key id gives "id": with a
    // trailing space here and "id": without one below.
    pretty_keys_[i] = compact_keys_[i] + ": ";
    compact_keys_[i] += ':';
    if (members_[i].required) has_required_ = true;
  }
  // build takes its own copy of the list, so `keys` is still there for the sort below.
  table_.build(keys);
  sorted_order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) sorted_order_[i] = static_cast<std::uint16_t>(i);
  std::stable_sort(sorted_order_.begin(), sorted_order_.end(),
                   [&](std::uint16_t a, std::uint16_t b) { return key_less(keys[a], keys[b]); });
  expected_ = "struct ";
  expected_ += name;
  expected_len_ = expected_ + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// `out` must point to a record of the type whose offsets the table holds. Members that the input
// leaves out keep the value they had on entry.
void RecordLayout::read_into(Reader& r, void* out) const {
  const std::size_t n = members_.size();
  Peek p = r.peek();
  if (p == Peek::Object) {
    bool seen[kMaxMembers] = {};
    r.begin_object();
    std::string_view key;
    // Keys mostly arrive in declaration order: try the one after the last match first.
    std::size_t next = 0;
    try {
      while (r.object_next(key)) {
        // With members a, b, c and the input keys a, c, the guess after a is b; it fails, the
        // table finds c, and `next` becomes 3, which the bound check keeps from being used as an
        // index.
        int idx = (next < n && members_[next].key == key) ? static_cast<int>(next) : table_.find(key);
        if (idx < 0) {
          r.skip_value();
          continue;
        }
        const auto i = static_cast<std::size_t>(idx);
        // Repeats fail for declared keys only; an unknown key may repeat, as it is skipped before
        // this check. The check comes before the value is read, so the first value is not
        // overwritten.
        if (seen[i]) r.fail_at_key("duplicate field `" + std::string(key) + "`");
        seen[i] = true;
        next = i + 1;
        members_[i].read(r, static_cast<char*>(out) + members_[i].offset);
      }
    } catch (Unpositioned& e) {
      // Only Unpositioned is caught; a JsonError from a member already has its place and passes
      // through unchanged.
      r.fail_in_object(e.reason);
    }
    // Runs after the closing brace is consumed and names the first missing member in declaration
    // order.
    if (has_required_)
      for (std::size_t i = 0; i < n; ++i)
        if (members_[i].required && !seen[i]) r.fail("missing field `" + std::string(members_[i].key) + "`");
    return;
  }
  if (p == Peek::Array) {
    r.begin_array();
    try {
      // The array form matches elements to members by position, in declaration order.
      for (std::size_t i = 0; i < n; ++i) {
        if (!r.array_next()) {
          // A short array is accepted when the members it leaves out are all optional. With three
          // members, [1] fails with "invalid length 1" if the second or third is required.
          for (std::size_t j = i; j < n; ++j)
            if (members_[j].required) r.fail("invalid length " + std::to_string(i) + ", expected " + expected_len_);
          return;
        }
        members_[i].read(r, static_cast<char*>(out) + members_[i].offset);
      }
    } catch (Unpositioned& e) {
      r.fail_in_array(e.reason);
    }
    r.end_array_exact();
    return;
  }
  r.invalid_type(expected_);
}

void RecordLayout::write(std::string& out, const void* rec) const {
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const MemberEntry& m = members_[i];
    const void* member = static_cast<const char*>(rec) + m.offset;
    // Absent members leave no trace, not even null, and must be passed over before the comma is
    // written.
    if (!m.present(member)) continue;
    if (!first) out += ',';
    first = false;
    out += compact_keys_[i];
    m.write(out, member);
  }
  out += '}';
}

void RecordLayout::pretty(std::string& out, const void* rec, int indent) const {
  bool first = true;
  for (std::uint16_t i : sorted_order_) {
    const MemberEntry& m = members_[i];
    const void* member = static_cast<const char*>(rec) + m.offset;
    if (!m.present(member)) continue;
    // The opening brace waits for the first present member, so that a record with none can be
    // written as {} on one line.
    out += first ? "{" : ",";
    first = false;
    newline_indent(out, indent + 1);
    out += pretty_keys_[i];
    m.pretty(out, member, indent + 1);
  }
  if (first) {
    out += "{}";
    return;
  }
  newline_indent(out, indent);
  out += '}';
}

// `sorted` is also passed down to the member values, so nested records follow the same order.
Value RecordLayout::to_value(const void* rec, bool sorted) const {
  Object o;
  o.reserve(members_.size());
  auto add = [&](std::size_t i) {
    const MemberEntry& m = members_[i];
    const void* member = static_cast<const char*>(rec) + m.offset;
    if (m.present(member)) o.push_back(std::string(m.key), m.value(member, sorted));
  };
  if (sorted) {
    for (std::uint16_t i : sorted_order_) add(i);
  } else {
    for (std::size_t i = 0; i < members_.size(); ++i) add(i);
  }
  return Value(std::move(o));
}

}  // namespace quarn::json::detail
