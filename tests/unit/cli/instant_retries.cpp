// Every in-process command test starts with retry waits that cost no time;
// the real schedule is timed once, in the API client's own tests.
#include <gtest/gtest.h>

#include "util/test_seams.h"

namespace {

class InstantRetries : public ::testing::Environment {
 public:
  void SetUp() override { quarn::util::seams::set_wait(quarn::util::Wait::ApiRetry, quarn::util::seams::no_wait); }
  void TearDown() override { quarn::util::seams::set_wait(quarn::util::Wait::ApiRetry, {}); }
};

[[maybe_unused]] const auto* const kInstantRetries = ::testing::AddGlobalTestEnvironment(new InstantRetries);

}  // namespace
