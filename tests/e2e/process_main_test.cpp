// The process main runs the command on its own thread: what the command
// fans out goes through the one bounded runner, whose calling thread takes
// part, so nothing waits for a thread the system will not make.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <fmt/format.h>

#include "support/process_limits.h"
#include "support/run_cli.h"
#include "support/text_compare.h"

namespace quarn::test {
namespace {

// Run as a user whose processes may number 1 (ulimit -u): no thread and no
// child can be made, and the command still runs whole.
TEST(ProcessMain, ACommandRunsWhenNoThreadCanBeMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  TempHome home;
  const uid_t uid = lone_uid();
  ASSERT_EQ(::chown(home.path().c_str(), uid, uid), 0);
  auto r = run_program({"prlimit", "--nproc=1:1", "setpriv", fmt::format("--reuid={}", uid),
                        fmt::format("--regid={}", uid), "--clear-groups", "--", quarn_bin(), "config", "list"},
                       home.env(), {}, home.str());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TEXT_EQ(r.out,
                 "domain = quarn.dev (default)\n"
                 "git_protocol = https (default)\n"
                 "templates.gitignore_repo = halm/quarnctl/gitignore-templates (default)\n"
                 "templates.license_repo = halm/quarnctl/license-templates (default)\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quarn::test
