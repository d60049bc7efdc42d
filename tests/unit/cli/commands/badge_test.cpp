// badge: every command parses into its record (negative numbers, the format
// word) and, having no run function yet, ends with the not-yet error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Badge : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Badge, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"badge", "get", "latest", "ci/x"}, "badge get"},
      {{"badge", "get", "latest", "ci/x", "-f", "json", "-B", "dev", "-o", "b.svg", "-w"}, "badge get"},
      {{"badge", "get", "abc", "ci/x", "--format", "svg"}, "badge get"},
      {{"badge", "list"}, "badge list"},
      {{"badge", "upload", "--key", "k", "--sha", "s", "--message", "m"}, "badge upload"},
      {{"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--value", "-3", "-l", "https://x", "--latest"},
       "badge upload"},
      {{"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--value", "9223372036854775807"}, "badge upload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Badge, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"badge", "get", "latest", "ci/x", "-f", "xml"},
      {"badge", "upload", "--key", "k", "--sha", "s"},
      {"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--value", "9223372036854775808"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
