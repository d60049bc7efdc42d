// Every in-process command test starts with retry waits that cost no time;
// the real schedule is timed once, in the API client's own tests.
#include <gtest/gtest.h>

#include <chrono>

#include "api/client/client.h"

namespace {

class InstantRetries : public ::testing::Environment {
 public:
  void SetUp() override {
    quarn::api::set_retry_wait([](std::chrono::milliseconds) {});
  }
  void TearDown() override { quarn::api::set_retry_wait({}); }
};

[[maybe_unused]] const auto* const kInstantRetries = ::testing::AddGlobalTestEnvironment(new InstantRetries);

}  // namespace
