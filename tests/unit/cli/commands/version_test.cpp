// version through the runtime: the long version text on standard output.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"
#include "cli/kit/version_text.h"

namespace quarn::test {
namespace {

class Version : public HandlerTest {};

TEST_F(Version, PrintsTheLongVersionLikeTheFlag) {
  auto r = run({"version"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "quarnctl " + cli::cli_long_version_text() + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(run({"--version"}).out, r.out);
}

}  // namespace
}  // namespace quarn::test
