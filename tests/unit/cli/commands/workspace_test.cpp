// workspace: every command parses into its record and, having no run
// function yet, ends with the not-yet error before sending anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Workspace : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Workspace, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"workspace", "list"}, "workspace list"},
      {{"workspace", "list", "-s", "all", "-r", "group/repo", "-b", "main"}, "workspace list"},
      {{"workspace", "view", "--sn", "7"}, "workspace view"},
      {{"workspace", "start"}, "workspace start"},
      {{"workspace", "start", "-b", "dev", "-t", "v1", "--open"}, "workspace start"},
      {{"workspace", "stop"}, "workspace stop"},
      {{"workspace", "stop", "-p", "1", "--sn", "2"}, "workspace stop"},
      {{"workspace", "delete", "--sn", "2"}, "workspace delete"},
      {{"workspace", "clean"}, "workspace clean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
  EXPECT_EQ(run({"workspace", "view"}).exit, 2);
}

}  // namespace
}  // namespace quarn::test
