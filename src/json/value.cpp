/*
 * Keeps an object's entries in one vector, in insertion order, and answers key lookups by scanning
 * it from the front. Inserting goes through find first and appends when the key is absent, while
 * sorted_ records what is known of the key order so that sorting can be skipped. Equality of
 * values and of objects call each other, so nested data is compared to its full depth. Reads
 * through a const Value yield a null pointer or one shared null instead of throwing on the wrong
 * kind.
 */
#include "json/value.h"

#include <algorithm>

namespace quarn::json {

Object::Object(const Object&) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(const Object&) = default;
Object& Object::operator=(Object&&) noexcept = default;
Object::~Object() = default;

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Object::Object(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 gives a=3, b=2.
  for (const auto& e : entries) insert_or_assign(e.first, e.second);
}

const Value* Object::find(std::string_view key) const noexcept {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value* Object::find(std::string_view key) noexcept {
  // Walks entries_ directly, since the non-const begin() would reset sorted_ to -1.
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value& Object::insert_or_assign(std::string key, Value value) {
  if (Value* v = find(key)) {
    *v = std::move(value);
    return *v;
  }
  return push_back(std::move(key), std::move(value));
}

Value& Object::push_back(std::string key, Value value) {
  // Comparing with the last key is enough while the list is ascending. Appending "b" after "a"
  // keeps 1, a further "a" makes it 0; equal keys keep 1, and unknown stays unknown.
  if (sorted_ == 1 && !entries_.empty() && key_less(key, entries_.back().first)) sorted_ = 0;
  entries_.emplace_back(std::move(key), std::move(value));
  // The reference lasts until a later append reallocates the vector or an entry is moved or
  // erased.
  return entries_.back().second;
}

Value& Object::operator[](std::string_view key) {
  if (Value* v = find(key)) return *v;
  return push_back(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  // Removing an entry cannot break an ascending order, so sorted_ may stay 1.
  entries_.erase(it);
  return true;
}

void Object::sort_keys() {
  if (keys_sorted()) {
    // Stores what a scan found; keys_sorted is const and cannot.
    sorted_ = 1;
    return;
  }
  sorted_ = 1;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return key_less(a.first, b.first); });
}

bool Object::keys_sorted() const noexcept {
  if (sorted_ >= 0) return sorted_ == 1;
  for (std::size_t i = 1; i < entries_.size(); ++i)
    if (key_less(entries_[i].first, entries_[i - 1].first)) return false;
  return true;
}

bool operator==(const Object& a, const Object& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  // Mostly the keys come in the same order (two reads of one text): a
  // single pass then. The rest is compared by lookup when short and by
  // sorting otherwise, never a search per key through a large object.
  std::size_t same = 0;
  for (; same < n && a.entries_[same].first == b.entries_[same].first; ++same)
    if (!(a.entries_[same].second == b.entries_[same].second)) return false;
  // With keys x, y, z against x, z, y, same stops at 1 and two entries remain to be looked up. At
  // most 16 remain here, so at most 256 key comparisons.
  if (n - same <= 16) {
    for (std::size_t i = same; i < n; ++i) {
      const Object::Entry* o = nullptr;
      for (std::size_t j = same; j < n && !o; ++j)
        if (b.entries_[j].first == a.entries_[i].first) o = &b.entries_[j];
      if (!o || !(o->second == a.entries_[i].second)) return false;
    }
    return true;
  }
  auto sorted_rest = [&](const Object& x) {
    // Sorts pointers, leaving both objects untouched.
    std::vector<const Object::Entry*> v;
    v.reserve(n - same);
    for (std::size_t i = same; i < n; ++i) v.push_back(&x.entries_[i]);
    std::stable_sort(v.begin(), v.end(),
                     [](const Object::Entry* l, const Object::Entry* r) { return key_less(l->first, r->first); });
    return v;
  };
  const auto x = sorted_rest(a), y = sorted_rest(b);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i]->first != y[i]->first || !(x[i]->second == y[i]->second)) return false;
  return true;
}

const Value* Value::find(std::string_view key) const noexcept {
  if (!is_object()) return nullptr;
  return std::get<Object>(v_).find(key);
}

Value* Value::find(std::string_view key) noexcept {
  if (!is_object()) return nullptr;
  return std::get<Object>(v_).find(key);
}

const Value& Value::null_value() noexcept {
  static const Value null;
  return null;
}

const Value& Value::operator[](std::string_view key) const noexcept {
  const Value* v = find(key);
  // An absent key and a stored null look alike here; find tells them apart.
  return v ? *v : null_value();
}

const Value& Value::operator[](std::size_t index) const noexcept {
  if (!is_array()) return null_value();
  const Array& a = std::get<Array>(v_);
  return index < a.size() ? a[index] : null_value();
}

bool operator==(const Value& a, const Value& b) {
  // UInt only holds values above the signed range, so Int and UInt never meet.
  return a.v_ == b.v_;
}

}  // namespace quarn::json
