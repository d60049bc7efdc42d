#pragma once
// Typed records over JSON. One declaration gives the struct, its reader (object
// form and array form, straight from the pull reader) and its writers (a Value
// for output, sorted pretty text, compact text for request bodies).
//
//   QUARN_RECORD(Label, "Label",
//     (color, "color", std::string),
//     (id, "id", std::int64_t),
//     (tags, "tags", std::vector<quarn::json::Value>),
//     (owner, "owner", quarn::json::Required<std::string>))
//
// Each member is (c++ name, JSON key, value spec). A spec T gives an
// std::optional<T> member; Required<T> gives a plain T that must be present;
// LenientInt, LenientBool and LenientTextList give the lenient readers; a
// NullableTime spec gives std::optional<NullableTime>. Value specs: std::string,
// std::int64_t, double, bool, Value, NullableTime, another record,
// std::vector<X>, std::map<std::string, X>, std::optional<X>, and the
// enumerations declared with QUARN_TEXT_ENUM / QUARN_CODE_ENUM. Other types can
// be added by specialising quarn::json::Codec<T> with static
// `T read(Reader&)`, `void write(std::string&, const T&)` and
// `Value to_value(const T&, bool sorted)` (and `pretty(out, v, indent)` for
// containers).
//
// Entry points: decode<T>(text), decode_value<T>(value), to_value(v),
// to_value_ordered(v), encode_pretty(v), encode_compact(v).
//
// A record's codec is compiled in one file: the .cpp of its area names it in
// QUARN_RECORD_CODEC(Label, ...) after including json/record_codec.h. A use
// of a record whose codec no file compiles fails at link time, naming
// quarn_json_read (or _write, _pretty, _value) of that record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "util/pp.h"

namespace quarn::json {

// ---- member specs ----------------------------------------------------------

template <class T>
struct Required {
  using type = T;
};
// Integer also read from a numeric string ("" and null are absent).
struct LenientInt {};
// Boolean also read from "1"/"0"/"true"/"false"/... and from integers.
struct LenientBool {};
// List whose elements of any JSON type each become one text.
struct LenientTextList {};

// A time that the platform sends either as a string or as {time, valid}.
struct NullableTime {
  std::optional<std::string> time;
  std::optional<bool> valid;
  bool operator==(const NullableTime&) const = default;
};

// The time to show: only one whose flag says valid (an absent or null flag
// does not).
inline std::optional<std::string> shown_time(const std::optional<NullableTime>& t) {
  if (t && t->valid == true) return t->time;
  return std::nullopt;
}

namespace detail {

// Raised where the message gets its position from the enclosing container
// (the container consumes its closing bracket first, then reports).
struct Unpositioned {
  std::string reason;
};

[[noreturn]] void throw_unpositioned(std::string reason);

std::optional<std::int64_t> read_lenient_int(Reader& r);
std::optional<bool> read_lenient_bool(Reader& r);
std::optional<std::vector<std::string>> read_lenient_text_list(Reader& r);
NullableTime read_nullable_time(Reader& r);
std::string value_to_text(const Value& v);
// Puts the keys of every object inside `v` in ascending byte order.
void sort_keys_deep(Value& v);
std::int64_t read_i64(Reader& r);
void append_int(std::string& out, std::int64_t v);

std::string enum_unknown_variant(std::string_view got, const std::string_view* texts, std::size_t n);
std::string code_enum_invalid(std::int64_t got, const std::int64_t* codes, std::size_t n);

// The member table is a template of its own (quarn_json_each<>), built only
// where a codec or a query needs it; asking whether T is a record must not
// build it.
template <class T>
concept IsRecord = requires {
  T::quarn_json_name;
};
template <class T>
concept IsTextEnum = std::is_enum_v<T> && requires {
  quarn_json_enum_texts(static_cast<T*>(nullptr));
};
template <class T>
concept IsCodeEnum = requires {
  T::quarn_json_codes;
  T{}.code;
};

inline void newline_indent(std::string& out, int indent) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

}  // namespace detail

// ---- codecs: how one present value is read and written ---------------------

template <class T, class Enable = void>
struct Codec;

namespace detail {
template <class T>
concept HasPretty = requires(std::string& o, const T& v) {
  Codec<T>::pretty(o, v, 0);
};
// Pretty text of one value at nesting level `indent`; scalars read the same
// compact or pretty.
template <class T>
void pretty_any(std::string& out, const T& v, int indent) {
  if constexpr (HasPretty<T>) Codec<T>::pretty(out, v, indent);
  else Codec<T>::write(out, v);
}
}  // namespace detail

template <>
struct Codec<std::string> {
  static std::string read(Reader& r) {
    if (r.peek() != Peek::String) r.invalid_type("a string");
    return r.read_string();
  }
  static void write(std::string& out, const std::string& v) { append_quoted(out, v); }
  static Value to_value(const std::string& v, bool) { return Value(v); }
};

template <>
struct Codec<bool> {
  static bool read(Reader& r) {
    Peek p = r.peek();
    if (p != Peek::True && p != Peek::False) r.invalid_type("a boolean");
    return r.read_bool();
  }
  static void write(std::string& out, bool v) { out += v ? "true" : "false"; }
  static Value to_value(bool v, bool) { return Value(v); }
};

template <>
struct Codec<std::int64_t> {
  static std::int64_t read(Reader& r) { return detail::read_i64(r); }
  static void write(std::string& out, std::int64_t v) { detail::append_int(out, v); }
  static Value to_value(std::int64_t v, bool) { return Value(v); }
};

template <>
struct Codec<double> {
  static double read(Reader& r) {
    if (r.peek() != Peek::Number) r.invalid_type("f64");
    Number n = r.read_number();
    if (n.kind == Number::Int) return static_cast<double>(n.i);
    if (n.kind == Number::UInt) return static_cast<double>(n.u);
    return n.d;
  }
  static void write(std::string& out, double v) { append_double(out, v); }
  static Value to_value(double v, bool) { return Value(v); }
};

template <>
struct Codec<Value> {
  static Value read(Reader& r) { return r.read_value(); }
  static void write(std::string& out, const Value& v) { append_compact(out, v); }
  static void pretty(std::string& out, const Value& v, int indent) { append_pretty(out, v, true, indent); }
  // The output form holds the objects of a kept value with sorted keys too.
  static Value to_value(const Value& v, bool sorted) {
    Value out = v;
    if (sorted) detail::sort_keys_deep(out);
    return out;
  }
};

template <>
struct Codec<NullableTime> {
  static NullableTime read(Reader& r) { return detail::read_nullable_time(r); }
  static void write(std::string& out, const NullableTime& v) {
    out += '{';
    if (v.time) {
      out += "\"time\":";
      append_quoted(out, *v.time);
    }
    if (v.valid) {
      if (v.time) out += ',';
      out += *v.valid ? "\"valid\":true" : "\"valid\":false";
    }
    out += '}';
  }
  static void pretty(std::string& out, const NullableTime& v, int indent) {
    append_pretty(out, to_value(v, true), true, indent);
  }
  static Value to_value(const NullableTime& v, bool) {
    Object o;
    if (v.time) o.push_back("time", *v.time);
    if (v.valid) o.push_back("valid", *v.valid);
    return Value(std::move(o));
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(Reader& r) {
    if (r.peek() == Peek::Null) {
      r.read_null();
      return std::nullopt;
    }
    return Codec<T>::read(r);
  }
  static void write(std::string& out, const std::optional<T>& v) {
    if (v) Codec<T>::write(out, *v);
    else out += "null";
  }
  static void pretty(std::string& out, const std::optional<T>& v, int indent) {
    if (v) detail::pretty_any(out, *v, indent);
    else out += "null";
  }
  static Value to_value(const std::optional<T>& v, bool sorted) { return v ? Codec<T>::to_value(*v, sorted) : Value(); }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::vector<T> read(Reader& r) {
    if (r.peek() != Peek::Array) r.invalid_type("a sequence");
    std::vector<T> out;
    r.begin_array();
    bool guessed = false;
    try {
      while (r.array_next()) {
        if constexpr (detail::IsRecord<T>) {
          const std::size_t before = r.offset();
          Codec<T>::read_into(r, out.emplace_back());
          if (out.size() == 1) guessed = reserve_like_first(out, r, r.offset() - before);
        } else {
          out.push_back(Codec<T>::read(r));
        }
      }
    } catch (detail::Unpositioned& e) {
      r.fail_in_array(e.reason);
    }
    if (guessed) {
      // The bytes after the list are free again for the lists that follow.
      r.set_reserved_until(r.offset());
      // A first element much smaller than the rest guessed too long a list.
      if (out.capacity() / 2 > out.size()) out.shrink_to_fit();
    }
    return out;
  }
  // Large lists of records are mostly alike: guess the length from the size
  // of the first element, so that the list is not moved again and again while
  // it grows. The bytes left in the text are all the guess knows of, so one
  // list at a time claims them until it ends (a list nested in one that
  // guessed does not guess again), and the guess never reserves more than a
  // few bytes per byte left. True when it reserved.
  static bool reserve_like_first(std::vector<T>& out, Reader& r, std::size_t first_bytes) {
    const std::size_t left = r.text().size() - r.offset();
    if (left < 4096 || r.offset() < r.reserved_until()) return false;
    std::size_t guess = left / (first_bytes + 1) + 2;
    const std::size_t cap = left * 4 / sizeof(T) + 2;
    out.reserve(std::min(guess, cap));
    r.set_reserved_until(r.text().size());
    return true;
  }

  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      Codec<T>::write(out, e);
    }
    out += ']';
  }
  static void pretty(std::string& out, const std::vector<T>& v, int indent) {
    if (v.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      detail::newline_indent(out, indent + 1);
      detail::pretty_any(out, e, indent + 1);
    }
    detail::newline_indent(out, indent);
    out += ']';
  }
  static Value to_value(const std::vector<T>& v, bool sorted) {
    Array a;
    a.reserve(v.size());
    for (const auto& e : v) a.push_back(Codec<T>::to_value(e, sorted));
    return Value(std::move(a));
  }
};

template <class T>
struct Codec<std::map<std::string, T>> {
  static std::map<std::string, T> read(Reader& r) {
    if (r.peek() != Peek::Object) r.invalid_type("a map");
    std::map<std::string, T> out;
    r.begin_object();
    std::string_view key;
    try {
      while (r.object_next(key)) {
        std::string k(key);
        out.insert_or_assign(std::move(k), Codec<T>::read(r));  // the later value wins
      }
    } catch (detail::Unpositioned& e) {
      r.fail_in_object(e.reason);
    }
    return out;
  }
  static void write(std::string& out, const std::map<std::string, T>& m) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) out += ',';
      first = false;
      append_quoted(out, k);
      out += ':';
      Codec<T>::write(out, v);
    }
    out += '}';
  }
  static void pretty(std::string& out, const std::map<std::string, T>& m, int indent) {
    if (m.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {  // std::map orders keys bytewise already
      if (!first) out += ',';
      first = false;
      detail::newline_indent(out, indent + 1);
      append_quoted(out, k);
      out += ": ";
      detail::pretty_any(out, v, indent + 1);
    }
    detail::newline_indent(out, indent);
    out += '}';
  }
  static Value to_value(const std::map<std::string, T>& m, bool sorted) {
    Object o;
    o.reserve(m.size());
    for (const auto& [k, v] : m) o.push_back(k, Codec<T>::to_value(v, sorted));
    return Value(std::move(o));
  }
};

// Text enumerations: a string equal to one of the texts, or an object holding
// exactly one member, a text with the value null ({"Text": null}).
template <class E>
requires detail::IsTextEnum<E>
struct Codec<E> {
  static constexpr auto texts() { return quarn_json_enum_texts(static_cast<E*>(nullptr)); }
  static E from_index(std::size_t i) { return static_cast<E>(i); }
  static E read(Reader& r) {
    Peek p = r.peek();
    if (p == Peek::String) {
      std::string_view s = r.read_string_view();
      constexpr auto t = texts();
      for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == s) return from_index(i);
      r.fail(detail::enum_unknown_variant(s, t.data(), t.size()));
    }
    if (p == Peek::Object) {
      r.begin_object();
      std::string_view key;
      if (!r.object_next(key)) r.fail("expected value");
      std::string k(key);
      E e{};
      {
        constexpr auto t = texts();
        std::size_t i = 0;
        for (; i < t.size(); ++i)
          if (t[i] == k) break;
        if (i == t.size()) r.fail_at_key(detail::enum_unknown_variant(k, t.data(), t.size()));
        e = from_index(i);
      }
      // A unit variant carries nothing: its value is null and only null.
      if (r.peek() != Peek::Null) r.fail_peek("expected value");
      r.read_null();
      r.end_object_exact();
      return e;
    }
    if (p == Peek::End) r.fail_peek("EOF while parsing a value");
    r.fail_peek("expected value");
  }
  static std::string_view text(E e) { return texts()[static_cast<std::size_t>(e)]; }
  static void write(std::string& out, E e) { append_quoted(out, text(e)); }
  static Value to_value(E e, bool) { return Value(text(e)); }
};

// Integer-coded enumerations: a whole number among the declared codes.
template <class E>
requires detail::IsCodeEnum<E>
struct Codec<E> {
  static E read(Reader& r) {
    std::int64_t v = detail::read_i64(r);
    for (auto c : E::quarn_json_codes)
      if (c == v) return E{v};
    detail::throw_unpositioned(detail::code_enum_invalid(v, E::quarn_json_codes.data(), E::quarn_json_codes.size()));
  }
  static void write(std::string& out, const E& e) { detail::append_int(out, e.code); }
  static Value to_value(const E& e, bool) { return Value(e.code); }
};

// ---- members ---------------------------------------------------------------

template <class Spec>
struct Member {
  using storage = std::optional<Spec>;
  static constexpr bool required = false;
  static void read(Reader& r, storage& s) {
    if (r.peek() == Peek::Null) {
      r.read_null();
      s.reset();
    } else if constexpr (detail::IsRecord<Spec>) {
      Codec<Spec>::read_into(r, s.emplace());
    } else {
      s = Codec<Spec>::read(r);
    }
  }
  static bool present(const storage& s) { return s.has_value(); }
  static void write(std::string& out, const storage& s) { Codec<Spec>::write(out, *s); }
  static void pretty(std::string& out, const storage& s, int indent) { detail::pretty_any(out, *s, indent); }
  static Value to_value(const storage& s, bool sorted) { return Codec<Spec>::to_value(*s, sorted); }
};

template <class T>
struct Member<Required<T>> {
  using storage = T;
  static constexpr bool required = true;
  static void read(Reader& r, storage& s) { s = Codec<T>::read(r); }
  static bool present(const storage&) { return true; }
  static void write(std::string& out, const storage& s) { Codec<T>::write(out, s); }
  static void pretty(std::string& out, const storage& s, int indent) { detail::pretty_any(out, s, indent); }
  static Value to_value(const storage& s, bool sorted) { return Codec<T>::to_value(s, sorted); }
};

template <>
struct Member<LenientInt> {
  using storage = std::optional<std::int64_t>;
  static constexpr bool required = false;
  static void read(Reader& r, storage& s) { s = detail::read_lenient_int(r); }
  static bool present(const storage& s) { return s.has_value(); }
  static void write(std::string& out, const storage& s) { detail::append_int(out, *s); }
  static void pretty(std::string& out, const storage& s, int) { write(out, s); }
  static Value to_value(const storage& s, bool) { return Value(*s); }
};

template <>
struct Member<LenientBool> {
  using storage = std::optional<bool>;
  static constexpr bool required = false;
  static void read(Reader& r, storage& s) { s = detail::read_lenient_bool(r); }
  static bool present(const storage& s) { return s.has_value(); }
  static void write(std::string& out, const storage& s) { out += *s ? "true" : "false"; }
  static void pretty(std::string& out, const storage& s, int) { write(out, s); }
  static Value to_value(const storage& s, bool) { return Value(*s); }
};

template <>
struct Member<LenientTextList> {
  using storage = std::optional<std::vector<std::string>>;
  static constexpr bool required = false;
  static void read(Reader& r, storage& s) { s = detail::read_lenient_text_list(r); }
  static bool present(const storage& s) { return s.has_value(); }
  static void write(std::string& out, const storage& s) { Codec<std::vector<std::string>>::write(out, *s); }
  static void pretty(std::string& out, const storage& s, int indent) {
    Codec<std::vector<std::string>>::pretty(out, *s, indent);
  }
  static Value to_value(const storage& s, bool sorted) { return Codec<std::vector<std::string>>::to_value(*s, sorted); }
};

template <class Spec>
using member_t = typename Member<Spec>::storage;

// One declared member: its key and where it lives in the record.
template <class Record, class Spec>
struct FieldDesc {
  using spec = Spec;
  std::string_view key;
  member_t<Spec> Record::*ptr;
};

// ---- records ---------------------------------------------------------------

// A record's reader and writers are compiled once, in the .cpp of the area
// that declares it (QUARN_RECORD_CODEC, json/record_codec.h): QUARN_RECORD
// declares them beside the struct as functions found by argument-dependent
// lookup, so a file that only reads or prints a record compiles none of its
// member tables.
template <class T>
requires detail::IsRecord<T>
struct Codec<T> {
  static T read(Reader& r) {
    T out{};
    quarn_json_read(r, out);
    return out;
  }
  // Reads into a default-constructed record (saves a move of large records).
  static void read_into(Reader& r, T& out) { quarn_json_read(r, out); }
  static void write(std::string& out, const T& rec) { quarn_json_write(out, rec); }
  // Pretty text with keys in ascending order, the same as writing to_value.
  static void pretty(std::string& out, const T& rec, int indent) { quarn_json_pretty(out, rec, indent); }
  static Value to_value(const T& rec, bool sorted) { return quarn_json_value(rec, sorted); }
};

// ---- entry points ----------------------------------------------------------

// Reads one value of type T at the reader's position.
template <class T>
T read(Reader& r) {
  try {
    return Codec<T>::read(r);
  } catch (detail::Unpositioned& e) {
    r.fail(e.reason);
  }
}

// Decodes a whole JSON text as T (a record, a std::vector of records, Value, ...).
// Throws JsonError.
template <class T>
T decode(std::string_view text) {
  Reader r(text);
  T v = read<T>(r);
  r.finish();
  return v;
}

// Decodes T from an already parsed value (through its compact text).
template <class T>
T decode_value(const Value& v) {
  return decode<T>(write_compact(v));
}

// The output form: a Value whose objects list their keys in ascending order.
template <class T>
Value to_value(const T& v) {
  return Codec<T>::to_value(v, true);
}
// The same with record members in declaration order.
template <class T>
Value to_value_ordered(const T& v) {
  return Codec<T>::to_value(v, false);
}
// Sorted pretty text with a final newline, straight from the record: the same
// as write_pretty(to_value(v)) without building the Value.
template <class T>
std::string encode_pretty(const T& v) {
  std::string out;
  detail::pretty_any(out, v, 0);
  out += '\n';
  return out;
}

// Compact text in declaration order, absent members left out (request bodies).
template <class T>
std::string encode_compact(const T& v) {
  std::string out;
  Codec<T>::write(out, v);
  return out;
}

// "struct Name" as decode errors write it.
template <class T>
requires detail::IsRecord<T> std::string_view type_name() { return T::quarn_json_name; }

// The wire text of a text enumeration member, and the reverse look-up.
template <class E>
requires detail::IsTextEnum<E> std::string_view enum_text(E e) { return Codec<E>::text(e); }
template <class E>
requires detail::IsTextEnum<E> std::optional<E> enum_from_text(std::string_view s) {
  constexpr auto t = Codec<E>::texts();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == s) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace quarn::json

// ---- declaration macros ----------------------------------------------------

#define QUARN_JSON_STRIP_(...) __VA_ARGS__
#define QUARN_JSON_MEMBER_(c, f) QUARN_JSON_MEMBER_X_((QUARN_JSON_STRIP_ f))
#define QUARN_JSON_MEMBER_X_(args) QUARN_JSON_MEMBER_I_ args
#define QUARN_JSON_MEMBER_I_(n, k, ...) ::quarn::json::member_t<__VA_ARGS__> n{};
#define QUARN_JSON_FIELD_(c, f) QUARN_JSON_FIELD_X_((c, QUARN_JSON_STRIP_ f))
#define QUARN_JSON_FIELD_X_(args) QUARN_JSON_FIELD_I_ args
#define QUARN_JSON_VISIT_(c, f) quarn_visit_(QUARN_JSON_FIELD_(c, f));
#define QUARN_JSON_FIELD_I_(T, n, k, ...) \
  ::quarn::json::FieldDesc<T, __VA_ARGS__> { k, &T::n }

// QUARN_RECORD(Type, "TypeName", (member, "key", Spec), ...): the struct and
// the declarations of its codec; QUARN_RECORD_CODEC(Type) in one .cpp
// defines the codec (json/record_codec.h). The member table (each member in
// turn through quarn_json_each) is a template so that a file including the
// declaration does not build it.
#define QUARN_RECORD(Type, Name, ...)                               \
  struct Type {                                                     \
    QUARN_PP_FOR_EACH(QUARN_JSON_MEMBER_, Type, __VA_ARGS__)        \
    static constexpr ::std::string_view quarn_json_name = Name;     \
    template <class QuarnSelf_ = Type, class QuarnVisit_>           \
    static void quarn_json_each(QuarnVisit_&& quarn_visit_) {       \
      QUARN_PP_FOR_EACH(QUARN_JSON_VISIT_, QuarnSelf_, __VA_ARGS__) \
    }                                                               \
    bool operator==(const Type&) const = default;                   \
  };                                                                \
  void quarn_json_read(::quarn::json::Reader&, Type&);              \
  void quarn_json_write(::std::string&, const Type&);               \
  void quarn_json_pretty(::std::string&, const Type&, int);         \
  ::quarn::json::Value quarn_json_value(const Type&, bool)

#define QUARN_JSON_ENUM_NAME_(c, f) QUARN_JSON_ENUM_NAME_X_((QUARN_JSON_STRIP_ f))
#define QUARN_JSON_ENUM_NAME_X_(args) QUARN_JSON_ENUM_NAME_I_ args
#define QUARN_JSON_ENUM_NAME_I_(n, t) n
#define QUARN_JSON_ENUM_TEXT_(c, f) QUARN_JSON_ENUM_TEXT_X_((QUARN_JSON_STRIP_ f))
#define QUARN_JSON_ENUM_TEXT_X_(args) QUARN_JSON_ENUM_TEXT_I_ args
#define QUARN_JSON_ENUM_TEXT_I_(n, t) ::std::string_view(t)

// QUARN_TEXT_ENUM(Type, (Variant, "wire text"), ...): an enum class read and
// written as its texts, in variant order.
#define QUARN_TEXT_ENUM(Type, ...)                                                          \
  enum class Type { QUARN_PP_FOR_EACH_COMMA(QUARN_JSON_ENUM_NAME_, Type, __VA_ARGS__) };    \
  [[maybe_unused]] constexpr auto quarn_json_enum_texts(Type*) {                            \
    return ::std::array{QUARN_PP_FOR_EACH_COMMA(QUARN_JSON_ENUM_TEXT_, Type, __VA_ARGS__)}; \
  }

// QUARN_CODE_ENUM(Type, 0, 1, 2): an integer code restricted to the listed values.
#define QUARN_CODE_ENUM(Type, ...)                                                                           \
  struct Type {                                                                                              \
    ::std::int64_t code = 0;                                                                                 \
    static constexpr ::std::array<::std::int64_t, QUARN_PP_NARG(__VA_ARGS__)> quarn_json_codes{__VA_ARGS__}; \
    bool operator==(const Type&) const = default;                                                            \
  }
