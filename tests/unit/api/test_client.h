#pragma once
// Shared bits of the API client tests: a client pointed at a fake platform and
// a helper that runs a call expected to fail with ApiError.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "api/client/client.h"
#include "support/fake_platform.h"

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

inline long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace quarn::api::testing
