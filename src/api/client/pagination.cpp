#include "api/client/pagination.h"

#include <malloc.h>

#include <fmt/format.h>

#include "json/value.h"
#include "util/error.h"

namespace quarn::api {

// Weak, so that a test program's own definition, linked beside the library,
// takes its place; the shipped program links only this one.
__attribute__((weak)) std::size_t walk_hold_bytes() { return kWalkHoldBytes; }

std::string bound_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return bytes % kMiB == 0 ? fmt::format("{} MiB", bytes / kMiB) : fmt::format("{} 字节", bytes);
}

void throw_over_bound(std::string_view message, std::size_t bound, std::int64_t page) {
  throw Error(fmt::format(fmt::runtime(message), bound_text(bound), page));
}

namespace detail {

void give_back_freed_pages() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

std::size_t value_heap(const json::Value& root) {
  // A stack of its own: the reader bounds a value's depth, but this need not
  // rely on it.
  std::size_t bytes = 0;
  std::vector<const json::Value*> todo{&root};
  while (!todo.empty()) {
    const json::Value* v = todo.back();
    todo.pop_back();
    if (v->is_string()) {
      bytes += text_heap(v->as_string());
    } else if (v->is_array()) {
      const auto& a = v->as_array();
      bytes += heap_block(a.capacity() * sizeof(json::Value));
      for (const auto& e : a) todo.push_back(&e);
    } else if (v->is_object()) {
      const auto& entries = v->as_object().entries();
      bytes += heap_block(entries.capacity() * sizeof(json::Object::Entry));
      for (const auto& [key, e] : entries) {
        bytes += text_heap(key);
        todo.push_back(&e);
      }
    }
  }
  return bytes;
}

}  // namespace detail
}  // namespace quarn::api
