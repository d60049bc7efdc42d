/*
 * Answers unix_now from two atomics while a FixedClock is alive, and from the system clock
 * otherwise.
 */
#include "fixed_clock.h"

#include <atomic>
#include <chrono>

#include "util/time.h"

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<std::int64_t> g_seconds{0};
}  // namespace

// In place of the library's weak definition (see fixed_clock.h).
quarn::util::UnixTime quarn::util::unix_now() {
  if (g_fixed.load()) return {g_seconds.load(), 0};
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return {ns / 1'000'000'000, static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

namespace quarn::test {

FixedClock::FixedClock(std::int64_t unix_seconds) {
  // The time goes in before the flag, so a thread that sees the flag also gets this time.
  g_seconds = unix_seconds;
  g_fixed = true;
}

// Returns to the real clock, even inside the scope of an outer FixedClock.
FixedClock::~FixedClock() { g_fixed = false; }

}  // namespace quarn::test
