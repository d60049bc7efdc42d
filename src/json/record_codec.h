#pragma once
// The readers and writers of records, from their member tables. Only the
// files that compile codecs include this: each area's .cpp names its records
// once,
//
//   #include "json/record_codec.h"
//   namespace quarn::api {
//   QUARN_RECORD_CODEC(GPGEmail, GPGSubkey, GPGPublicKey)
//   }
//
// inside the namespace that declares them; everyone else sees the
// declarations QUARN_RECORD made and calls them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.h"

namespace quarn::json {


namespace detail {

// Open-addressing table from key text to member index, built once per record.
struct KeyTable {
  std::vector<std::int32_t> slots;  // -1 empty, else index into keys
  std::vector<std::string_view> keys;
  std::size_t mask = 0;
  void build(std::vector<std::string_view> k);
  int find(std::string_view key) const noexcept;
};

template <class T>
inline constexpr auto fields_v = T::quarn_json_fields();
template <class T>
inline constexpr std::size_t field_count_v = std::tuple_size_v<std::decay_t<decltype(fields_v<T>)>>;

template <class T, std::size_t I>
using field_spec_t = typename std::tuple_element_t<I, std::decay_t<decltype(fields_v<T>)>>::spec;

template <class T, std::size_t I>
void read_member(Reader& r, T& out) {
  constexpr auto& f = std::get<I>(fields_v<T>);
  Member<field_spec_t<T, I>>::read(r, out.*(f.ptr));
}

template <class T>
struct RecordInfo;

template <class T, std::size_t I>
bool write_member(std::string& out, const T& rec, bool first) {
  constexpr auto& f = std::get<I>(fields_v<T>);
  using M = Member<field_spec_t<T, I>>;
  const auto& s = rec.*(f.ptr);
  if (!M::present(s)) return first;
  if (!first) out += ',';
  out += RecordInfo<T>::get().compact_keys[I];
  M::write(out, s);
  return false;
}

template <class T, std::size_t I>
bool pretty_member(std::string& out, const T& rec, int indent, bool first) {
  constexpr auto& f = std::get<I>(fields_v<T>);
  using M = Member<field_spec_t<T, I>>;
  const auto& s = rec.*(f.ptr);
  if (!M::present(s)) return first;
  out += first ? "{" : ",";
  newline_indent(out, indent + 1);
  out += RecordInfo<T>::get().pretty_keys[I];
  M::pretty(out, s, indent + 1);
  return false;
}

template <class T, std::size_t I>
void value_member(const T& rec, Object& o, bool sorted) {
  constexpr auto& f = std::get<I>(fields_v<T>);
  using M = Member<field_spec_t<T, I>>;
  const auto& s = rec.*(f.ptr);
  if (M::present(s)) o.push_back(std::string(f.key), M::to_value(s, sorted));
}

template <class T>
struct RecordInfo {
  static constexpr std::size_t N = field_count_v<T>;
  using ReadFn = void (*)(Reader&, T&);
  using ValueFn = void (*)(const T&, Object&, bool);
  using PrettyFn = bool (*)(std::string&, const T&, int, bool);

  std::array<ReadFn, N> readers{};
  std::array<ValueFn, N> values{};
  std::array<PrettyFn, N> pretties{};
  std::array<std::string_view, N> keys{};
  std::array<std::string, N> compact_keys{};  // "\"key\":"
  std::array<std::string, N> pretty_keys{};   // "\"key\": "
  std::array<bool, N> required{};
  std::array<std::uint16_t, N> sorted_order{};
  bool has_required = false;
  std::size_t required_count = 0;
  KeyTable table;
  std::string expected;      // "struct Name"
  std::string expected_len;  // "struct Name with N elements"

  RecordInfo() {
    fill(std::make_index_sequence<N>{});
    for (std::size_t i = 0; i < N; ++i) {
      append_quoted(compact_keys[i], keys[i]);
      pretty_keys[i] = compact_keys[i] + ": ";
      compact_keys[i] += ':';
    }
    std::vector<std::string_view> k(keys.begin(), keys.end());
    table.build(k);
    for (std::size_t i = 0; i < N; ++i) sorted_order[i] = static_cast<std::uint16_t>(i);
    std::stable_sort(sorted_order.begin(), sorted_order.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return key_less(keys[a], keys[b]); });
    expected = "struct ";
    expected += T::quarn_json_name;
    expected_len = expected + " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
  }
  template <std::size_t... I>
  void fill(std::index_sequence<I...>) {
    ((readers[I] = &read_member<T, I>, values[I] = &value_member<T, I>, pretties[I] = &pretty_member<T, I>,
      keys[I] = std::get<I>(fields_v<T>).key, required[I] = Member<field_spec_t<T, I>>::required),
     ...);
    for (bool b : required)
      if (b) {
        has_required = true;
        ++required_count;
      }
  }
  static const RecordInfo& get() {
    static const RecordInfo info;
    return info;
  }
};

// The reader and writers of one record, from its member table.
template <class T>
struct RecordCodec {
  using Info = RecordInfo<T>;
  static constexpr std::size_t N = Info::N;

  // Reads into a default-constructed record (saves a move of large records).
  static void read_into(Reader& r, T& out) {
    const Info& info = Info::get();
    Peek p = r.peek();
    if (p == Peek::Object) {
      std::array<bool, N> seen{};
      r.begin_object();
      std::string_view key;
      // Keys mostly arrive in declaration order: try the one after the last match first.
      std::size_t next = 0;
      try {
        while (r.object_next(key)) {
          int idx = (next < N && info.keys[next] == key) ? static_cast<int>(next) : info.table.find(key);
          if (idx < 0) {
            r.skip_value();
            continue;
          }
          if (seen[idx]) r.fail_at_key("duplicate field `" + std::string(key) + "`");
          seen[idx] = true;
          next = static_cast<std::size_t>(idx) + 1;
          info.readers[idx](r, out);
        }
      } catch (detail::Unpositioned& e) {
        r.fail_in_object(e.reason);
      }
      if (info.has_required)
        for (std::size_t i = 0; i < N; ++i)
          if (info.required[i] && !seen[i]) r.fail("missing field `" + std::string(info.keys[i]) + "`");
      return;
    }
    if (p == Peek::Array) {
      r.begin_array();
      try {
        for (std::size_t i = 0; i < N; ++i) {
          if (!r.array_next()) {
            for (std::size_t j = i; j < N; ++j)
              if (info.required[j]) r.fail("invalid length " + std::to_string(i) + ", expected " + info.expected_len);
            return;
          }
          info.readers[i](r, out);
        }
      } catch (detail::Unpositioned& e) {
        r.fail_in_array(e.reason);
      }
      r.end_array_exact();
      return;
    }
    r.invalid_type(info.expected);
  }

  static void write(std::string& out, const T& rec) {
    out += '{';
    write_members(out, rec, std::make_index_sequence<N>{});
    out += '}';
  }
  template <std::size_t... I>
  static void write_members(std::string& out, const T& rec, std::index_sequence<I...>) {
    bool first = true;
    ((first = detail::write_member<T, I>(out, rec, first)), ...);
    (void)first;
  }

  // Pretty text with keys in ascending order, the same as writing to_value.
  static void pretty(std::string& out, const T& rec, int indent) {
    const Info& info = Info::get();
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) first = info.pretties[info.sorted_order[i]](out, rec, indent, first);
    if (first) {
      out += "{}";
      return;
    }
    detail::newline_indent(out, indent);
    out += '}';
  }

  static Value to_value(const T& rec, bool sorted) {
    const Info& info = Info::get();
    Object o;
    o.reserve(N);
    if (sorted) {
      for (std::size_t i = 0; i < N; ++i) info.values[info.sorted_order[i]](rec, o, true);
    } else {
      for (std::size_t i = 0; i < N; ++i) info.values[i](rec, o, false);
    }
    return Value(std::move(o));
  }
};

}  // namespace detail

}  // namespace quarn::json

#define QUARN_RECORD_CODEC_ONE_(c, T)                                                                       \
  void quarn_json_read(::quarn::json::Reader& r, T& v) { ::quarn::json::detail::RecordCodec<T>::read_into(r, v); } \
  void quarn_json_write(::std::string& out, const T& v) { ::quarn::json::detail::RecordCodec<T>::write(out, v); }  \
  void quarn_json_pretty(::std::string& out, const T& v, int indent) {                                     \
    ::quarn::json::detail::RecordCodec<T>::pretty(out, v, indent);                                         \
  }                                                                                                         \
  ::quarn::json::Value quarn_json_value(const T& v, bool sorted) {                                         \
    return ::quarn::json::detail::RecordCodec<T>::to_value(v, sorted);                                     \
  }

// QUARN_RECORD_CODEC(Type, ...): the codecs of the named records, in the
// namespace that declares them.
#define QUARN_RECORD_CODEC(...) QUARN_JSON_PP_FOR_EACH(QUARN_RECORD_CODEC_ONE_, _, __VA_ARGS__)
