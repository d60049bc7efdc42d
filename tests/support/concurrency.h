#pragma once
// Helpers of the tests of concurrent runners: threads that meet under a
// generous deadline, and a count of operations in flight.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quarn::test {

// Threads that meet: arrive() returns once `count` have arrived, or false
// when the generous deadline passes first.
class Meeting {
 public:
  explicit Meeting(int count) : count_(count) {}
  bool arrive() {
    std::unique_lock lk(mu_);
    ++arrived_;
    cv_.notify_all();
    return cv_.wait_for(lk, std::chrono::seconds(600), [&] { return arrived_ >= count_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_;
  int arrived_ = 0;
};

// Counts operations in flight and remembers the highest count seen.
struct InFlight {
  std::atomic<int> now{0};
  std::atomic<int> peak{0};
  void enter() {
    int n = ++now;
    for (int p = peak.load(); n > p && !peak.compare_exchange_weak(p, n);) {}
  }
  void leave() { --now; }
};

}  // namespace quarn::test
