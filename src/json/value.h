#pragma once
// The free JSON value: what `parse` returns, what records turn into for output,
// and what the path filter walks. Integers stay apart from floats so that 3 and
// 3.0 print as they came; objects keep insertion order and allow lookup.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarn::json {

class Value;
using Array = std::vector<Value>;

// Ascending byte order of key texts (what sorted output uses). Keys are short
// and mostly differ early, so a byte loop beats a library compare call.
inline bool key_less(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object };

// JSON object: an ordered list of (key, value) entries with lookup by key.
// Lookup is a linear scan, which is what the small objects of API answers want.
class Object {
 public:
  using Entry = std::pair<std::string, Value>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  Object() = default;
  Object(std::initializer_list<Entry> entries);
  // Out of line, as Value's are: the entries are copied, moved and destroyed
  // by code made once, not in every file that holds an Object.
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;

  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Sets `key`; an existing entry keeps its place and takes the new value.
  Value& insert_or_assign(std::string key, Value value);
  // Appends without looking for an existing key (the caller knows it is new).
  Value& push_back(std::string key, Value value);
  // The value under `key`, inserting null at the end when absent.
  Value& operator[](std::string_view key);
  bool erase(std::string_view key);
  void reserve(std::size_t n);
  // Reorders the entries by ascending byte order of their keys (stable).
  void sort_keys();
  bool keys_sorted() const noexcept;

  // Mutable access may reorder or rename entries, so it forgets that the keys
  // were known to be sorted.
  std::vector<Entry>& entries() noexcept {
    sorted_ = -1;
    return entries_;
  }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Entry> entries_;
  // What is known of the key order, kept up as entries are appended so that
  // the sorted writer need not check: 1 ascending, 0 not, -1 unknown.
  signed char sorted_ = 1;
};

class Value {
 public:
  Value() noexcept : v_(nullptr) {}
  Value(std::nullptr_t) noexcept : v_(nullptr) {}
  Value(bool b) noexcept : v_(b) {}
  Value(int i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  // Unsigned values above the signed range are kept as UInt.
  Value(unsigned long u) noexcept { set_unsigned(u); }
  Value(unsigned long long u) noexcept { set_unsigned(u); }
  Value(double d) noexcept : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) noexcept : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) noexcept : v_(std::move(a)) {}
  Value(Object o) noexcept : v_(std::move(o)) {}
  // Out of line: the variant's copy, move and destruction over every kind are
  // made once, in value.cpp, rather than in each file that passes a Value on.
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  bool is_null() const noexcept { return kind() == Kind::Null; }
  bool is_bool() const noexcept { return kind() == Kind::Bool; }
  bool is_int() const noexcept { return kind() == Kind::Int; }
  bool is_uint() const noexcept { return kind() == Kind::UInt; }
  // A whole number (Int or UInt).
  bool is_integer() const noexcept { return is_int() || is_uint(); }
  bool is_double() const noexcept { return kind() == Kind::Double; }
  bool is_number() const noexcept { return is_integer() || is_double(); }
  bool is_string() const noexcept { return kind() == Kind::String; }
  bool is_array() const noexcept { return kind() == Kind::Array; }
  bool is_object() const noexcept { return kind() == Kind::Object; }

  // Accessors: the caller checks the kind first (std::bad_variant_access otherwise).
  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Object member lookup; nullptr when this is no object or the key is absent.
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  // Object member or array element, or a shared null when there is none.
  const Value& operator[](std::string_view key) const noexcept;
  const Value& operator[](std::size_t index) const noexcept;
  const Value& operator[](const char* key) const noexcept { return (*this)[std::string_view(key)]; }

  // Number equality compares Int and UInt by value; 1 and 1.0 differ.
  friend bool operator==(const Value& a, const Value& b);

  static const Value& null_value() noexcept;

 private:
  void set_unsigned(unsigned long long u) noexcept {
    if (u <= static_cast<unsigned long long>(INT64_MAX)) v_ = static_cast<std::int64_t>(u);
    else v_ = static_cast<std::uint64_t>(u);
  }
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v_;
};

// Defined here, where Value is complete.
inline std::size_t Object::size() const noexcept { return entries_.size(); }
inline bool Object::empty() const noexcept { return entries_.empty(); }
inline Object::iterator Object::begin() noexcept {
  sorted_ = -1;
  return entries_.begin();
}
inline Object::iterator Object::end() noexcept {
  sorted_ = -1;
  return entries_.end();
}
inline Object::const_iterator Object::begin() const noexcept { return entries_.begin(); }
inline Object::const_iterator Object::end() const noexcept { return entries_.end(); }
inline void Object::reserve(std::size_t n) { entries_.reserve(n); }

}  // namespace quarn::json
