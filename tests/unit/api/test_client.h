#pragma once
// Shared bits of the API client tests: a client pointed at a fake platform, a
// helper that runs a call expected to fail with ApiError, and the retry waits.
//
// Retry waits cost no time in this binary (instant_retries.cpp installs that
// for every test); RetryWaits records them, and RealRetryWaits brings the
// real sleeps back for the one test that times the schedule. All of them go
// through the API client's wait of util/test_seams.h.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "api/client/client.h"
#include "support/fake_platform.h"
#include "util/test_seams.h"

namespace quarn::api::testing {

inline ApiClient client_for(const test::FakePlatform& fake, const std::string& token = "tok") {
  return create_api_client(fake.base_url() + "/", fake.web_url(), token, "g/r");
}

// Runs `f`, which must throw ApiError, and returns that error.
inline ApiError expect_api_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e;
  }
  ADD_FAILURE() << "no ApiError was thrown";
  return ApiError::api("<none>");
}

// For its scope, records every retry wait (in milliseconds) instead of
// sleeping, and runs `on_wait` (given the wait's index from 0) before returning.
class RetryWaits {
 public:
  using OnWait = std::function<void(std::size_t index, std::chrono::milliseconds)>;
  explicit RetryWaits(OnWait on_wait = {}) : on_wait_(std::move(on_wait)) {
    util::seams::set_wait(util::Wait::ApiRetry, [this](std::chrono::milliseconds d) {
      std::size_t index;
      {
        std::lock_guard lock(mu_);
        index = waits_.size();
        waits_.push_back(d.count());
      }
      if (on_wait_) on_wait_(index, d);
      return std::chrono::milliseconds(0);
    });
  }
  ~RetryWaits() { util::seams::set_wait(util::Wait::ApiRetry, util::seams::no_wait); }
  RetryWaits(const RetryWaits&) = delete;
  RetryWaits& operator=(const RetryWaits&) = delete;

  std::vector<long long> waits() const {
    std::lock_guard lock(mu_);
    return waits_;
  }

 private:
  OnWait on_wait_;
  mutable std::mutex mu_;
  std::vector<long long> waits_;
};

// For its scope, retry waits are real sleeps again.
class RealRetryWaits {
 public:
  RealRetryWaits() { util::seams::set_wait(util::Wait::ApiRetry, {}); }
  ~RealRetryWaits() { util::seams::set_wait(util::Wait::ApiRetry, util::seams::no_wait); }
  RealRetryWaits(const RealRetryWaits&) = delete;
  RealRetryWaits& operator=(const RealRetryWaits&) = delete;
};

inline long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace quarn::api::testing
