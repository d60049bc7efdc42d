#pragma once
// The clock of this test program: the real one, or a fixed time for the
// scope of a FixedClock, so that ages ("约 25 年前") and day counts can be
// stated as text. fixed_clock.cpp puts its util::unix_now in place of the
// library's weak one; the shipped program has no such knob.
#include <cstdint>

namespace quarn::test {

class FixedClock {
 public:
  explicit FixedClock(std::int64_t unix_seconds);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace quarn::test
