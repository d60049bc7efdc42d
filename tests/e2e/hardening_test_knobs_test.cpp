// Knobs that only tests need (shorter pauses, a chosen number of workers)
// live in the test build: the shipped program carries not even their names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/run_cli.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShippedBinary, HoldsNoTestKnob) {
  const std::string bin = file_bytes(quarn::test::quarn_bin());
  ASSERT_FALSE(bin.empty());
  for (const char* name : {"QUARN_WATCH_POLL_MS", "QUARN_RERUN_CHECK_MS", "QUARN_WORKER_THREADS",
                           "QUARN_TEST_WATCH_POLL_MS", "QUARN_TEST_RERUN_CHECK_MS"})
    EXPECT_EQ(bin.find(name), std::string::npos) << name;
  // The test build does read its own, so the search above can find them.
  const std::string test_bin = file_bytes(quarn::test::quarn_test_bin());
  for (const char* name : {"QUARN_TEST_WATCH_POLL_MS", "QUARN_TEST_RERUN_CHECK_MS"})
    EXPECT_NE(test_bin.find(name), std::string::npos) << name;
}

}  // namespace
