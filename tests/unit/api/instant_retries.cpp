// Every test of this binary starts with retry waits that cost no time; the
// few that check the schedule record it, and one times it for real.
#include <gtest/gtest.h>

#include "test_client.h"

namespace {

class InstantRetries : public ::testing::Environment {
 public:
  void SetUp() override { quarn::util::seams::set_wait(quarn::util::Wait::ApiRetry, quarn::util::seams::no_wait); }
  void TearDown() override { quarn::util::seams::set_wait(quarn::util::Wait::ApiRetry, {}); }
};

[[maybe_unused]] const auto* const kInstantRetries = ::testing::AddGlobalTestEnvironment(new InstantRetries);

}  // namespace
