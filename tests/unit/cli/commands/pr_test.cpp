// pr in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Pr : public HandlerTest {};

TEST_F(Pr, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"pr", "update", "5", "--set-labels", "x", "--add-reviewer", "a,b"}, "pr edit"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.out, "") << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n") << c.words;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
