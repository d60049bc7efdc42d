// commit: every command is declared but has no handler yet. Each line below
// parses, fills its record and ends with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Commit : public HandlerTest {};

TEST_F(Commit, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"commit", "list", "--page", "-2", "-L", "9223372036854775807"}, "commit list"},
      {{"commit", "show", "main"}, "commit show"},
      {{"commit", "changed-files", "a..b", "-o", "out"}, "commit changed-files"},
      {{"commit", "annotation", "list", "--batch", "a,b", "--batch", "c"}, "commit annotation list"},
      {{"commit", "annotation", "set", "X", "a=1", "b=2=3"}, "commit annotation set"},
      {{"commit", "annotation", "rm", "X", "k", "-y"}, "commit annotation delete"},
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
