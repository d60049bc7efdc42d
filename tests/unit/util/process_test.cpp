#include "util/process.h"

#include <gtest/gtest.h>

#include "util/error.h"

namespace quarn::util {
namespace {

TEST(Process, CapturesOutputErrorAndStatus) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "printf out; printf err >&2; exit 3"};
  auto r = run_process(o);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.signaled);
}

TEST(Process, FeedsStandardInputLargerThanAPipe) {
  SpawnOptions o;
  o.argv = {"wc", "-c"};
  o.stdin_data = std::string(1 << 20, 'x');
  auto r = run_process(o);
  EXPECT_EQ(std::stoul(r.out), 1u << 20);
}

TEST(Process, ArgumentsAreNeverReadByAShell) {
  SpawnOptions o;
  o.argv = {"printf", "%s", "a b; echo injected $(id)"};
  auto r = run_process(o);
  EXPECT_EQ(r.out, "a b; echo injected $(id)");
}

TEST(Process, UncapturedStreamsCanGoToDevNull) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "exec 3>&1; readlink /proc/self/fd/3 >&2"};
  o.capture_stdout = false;
  o.stdout_null = true;
  auto r = run_process(o);
  EXPECT_EQ(r.err, "/dev/null\n");
}

TEST(Process, MissingProgramIsAnError) {
  SpawnOptions o;
  o.argv = {"quarn-no-such-program-here"};
  EXPECT_THROW(run_process(o), Error);
}

TEST(Process, SignalIsReported) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "kill -TERM $$"};
  auto r = run_process(o);
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.status, 128 + 15);
}

}  // namespace
}  // namespace quarn::util
