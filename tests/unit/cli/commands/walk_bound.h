#pragma once
// The bound of every page walk in this test program: page_walks_test.cpp
// links its own walk_hold_bytes in place of the library's weak one, so that a
// test meets the bound in a few pages. The shipped program has no such knob.
#include <cstddef>

namespace quarn::test {

// 0 puts the shipped bound back.
void set_walk_bound(std::size_t bytes);

// A bound for one scope.
struct ScopedWalkBound {
  explicit ScopedWalkBound(std::size_t bytes) { set_walk_bound(bytes); }
  ~ScopedWalkBound() { set_walk_bound(0); }
  ScopedWalkBound(const ScopedWalkBound&) = delete;
  ScopedWalkBound& operator=(const ScopedWalkBound&) = delete;
};

}  // namespace quarn::test
