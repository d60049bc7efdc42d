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
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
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

// One member as the record codec sees it: its key, where it lives in the
// record, and the readers and writers of its type (shared by every member of
// that type), which take the member's address.
struct MemberEntry {
  std::string_view key;
  bool required = false;
  std::size_t offset = 0;
  void (*read)(Reader&, void* member) = nullptr;
  bool (*present)(const void* member) = nullptr;
  void (*write)(std::string&, const void* member) = nullptr;
  void (*pretty)(std::string&, const void* member, int indent) = nullptr;
  Value (*value)(const void* member, bool sorted) = nullptr;
};

// Everything about a record that does not depend on its type, built once
// per record: keys with their quotes, the look-up table, the sorted order.
// The work over a record is here too, so each record adds only its member
// entries (record.cpp).
class RecordLayout {
 public:
  RecordLayout(std::string_view name, std::vector<MemberEntry> members);

  void read_into(Reader& r, void* out) const;
  void write(std::string& out, const void* rec) const;
  // Keys in ascending order, the same as writing to_value.
  void pretty(std::string& out, const void* rec, int indent) const;
  Value to_value(const void* rec, bool sorted) const;

 private:
  std::vector<MemberEntry> members_;
  std::vector<std::string> compact_keys_;  // "\"key\":"
  std::vector<std::string> pretty_keys_;   // "\"key\": "
  std::vector<std::uint16_t> sorted_order_;
  bool has_required_ = false;
  KeyTable table_;
  std::string expected_;      // "struct Name"
  std::string expected_len_;  // "struct Name with N elements"
};

// The readers and writers of a member of spec Spec, at the member's address.
template <class Spec>
struct MemberThunks {
  using M = Member<Spec>;
  using S = typename M::storage;
  static S& at(void* m) { return *std::launder(static_cast<S*>(m)); }
  static const S& at(const void* m) { return *std::launder(static_cast<const S*>(m)); }

  static void read(Reader& r, void* m) { M::read(r, at(m)); }
  static bool present(const void* m) { return M::present(at(m)); }
  static void write(std::string& out, const void* m) { M::write(out, at(m)); }
  static void pretty(std::string& out, const void* m, int indent) { M::pretty(out, at(m), indent); }
  static Value value(const void* m, bool sorted) { return M::to_value(at(m), sorted); }
};

// Where the member lives: its distance from the start of a record of the type.
template <class T, class Spec>
std::size_t member_offset(const T& probe, const FieldDesc<T, Spec>& f) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*(f.ptr))) -
                                  reinterpret_cast<const char*>(&probe));
}

template <class T, class Spec>
MemberEntry member_entry(const T& probe, const FieldDesc<T, Spec>& f) {
  using Th = MemberThunks<Spec>;
  return {f.key,     Member<Spec>::required, member_offset(probe, f), &Th::read, &Th::present, &Th::write, &Th::pretty,
          &Th::value};
}

template <class T>
const RecordLayout& record_layout() {
  static const RecordLayout layout = [] {
    const T probe{};
    std::vector<MemberEntry> members;
    T::quarn_json_each([&](const auto& f) { members.push_back(member_entry(probe, f)); });
    return RecordLayout(T::quarn_json_name, std::move(members));
  }();
  return layout;
}

}  // namespace detail

}  // namespace quarn::json

#define QUARN_RECORD_CODEC_ONE_(c, T)                                                                                  \
  void quarn_json_read(::quarn::json::Reader& r, T& v) { ::quarn::json::detail::record_layout<T>().read_into(r, &v); } \
  void quarn_json_write(::std::string& out, const T& v) { ::quarn::json::detail::record_layout<T>().write(out, &v); }  \
  void quarn_json_pretty(::std::string& out, const T& v, int indent) {                                                 \
    ::quarn::json::detail::record_layout<T>().pretty(out, &v, indent);                                                 \
  }                                                                                                                    \
  ::quarn::json::Value quarn_json_value(const T& v, bool sorted) {                                                     \
    return ::quarn::json::detail::record_layout<T>().to_value(&v, sorted);                                             \
  }

// QUARN_RECORD_CODEC(Type, ...): the codecs of the named records, in the
// namespace that declares them.
#define QUARN_RECORD_CODEC(...) QUARN_PP_FOR_EACH(QUARN_RECORD_CODEC_ONE_, _, __VA_ARGS__)
