// label: every command is declared but has no handler yet. Each line below
// parses, fills its record and ends with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Label : public HandlerTest {};

TEST_F(Label, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"label", "list", "--keyword", "bug", "-L", "100"}, "label list"},
      {{"label", "create", "bug", "-c", "ff0000"}, "label create"},
      {{"label", "update", "old", "--new-name", "new"}, "label edit"},
      {{"label", "delete", "bug", "-y"}, "label delete"},
      {{"label", "issue-list", "12"}, "label issue-list"},
      {{"label", "pr-list", "12"}, "label pull-list"},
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
