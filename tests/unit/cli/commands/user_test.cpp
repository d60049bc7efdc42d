// The user commands in-process: none has a handler yet, so each line ends
// with the not-yet error naming the command it chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class User : public HandlerTest {};

TEST_F(User, EachLineReachesItsCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  const Case cases[] = {
      {{"user", "me"}, "user me"},
      {{"user", "followers", "-L", "4294967295"}, "user followers"},
      {{"user", "following", "bob"}, "user following"},
      {{"user", "starred-repos", "bob", "--order-by", "stared_time"}, "user starred-repos"},
      {{"user", "activity-detail", "-t", "commit", "-r", "g/r", "-d", "202601"}, "user activity-detail"},
      {{"user", "update", "--readme-repo", "u/r"}, "user update"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(User, RequiredOptionsAreUsageErrors) {
  auto r = run({"user", "activity-detail", "-t", "commit", "-r", "g/r"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("--date <DATE>"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarn::test
