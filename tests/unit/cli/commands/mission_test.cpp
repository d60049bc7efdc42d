// mission: every command, down to `view config set`, parses into its record
// and, having no run function yet, ends with the not-yet error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Mission : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Mission, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"mission", "list", "-g", "G"}, "mission list"},
      {{"mission", "list", "--group", "G", "-s", "x", "--order-by", "name", "--desc"}, "mission list"},
      {{"mission", "create", "-g", "G", "-n", "M"}, "mission create"},
      {{"mission", "create", "-g", "G", "-n", "M", "-d", "D", "--repos", "a/b,c/d", "--visibility", "secret"},
       "mission create"},
      {{"mission", "delete", "G/M", "-y"}, "mission delete"},
      {{"mission", "fields", "G/M"}, "mission fields"},
      {{"mission", "fields", "G/M", "--type", "pull_requests"}, "mission fields"},
      {{"mission", "resources", "G/M"}, "mission resources"},
      {{"mission", "resources", "G/M", "--filter", "[]", "--fields", "id,title", "--cursor", "c"}, "mission resources"},
      {{"mission", "member", "add", "G/M", "u"}, "mission member add"},
      {{"mission", "member", "add", "G/M", "u", "-r", "Owner"}, "mission member add"},
      {{"mission", "view", "list", "G/M"}, "mission view list"},
      {{"mission", "view", "add", "G/M", "--name", "N", "--type", "board"}, "mission view add"},
      {{"mission", "view", "add", "G/M", "--name", "N", "--type", "board", "--id", "v1"}, "mission view add"},
      {{"mission", "view", "sort", "G/M"}, "mission view sort"},
      {{"mission", "view", "sort", "G/M", "--ids", "b,a"}, "mission view sort"},
      {{"mission", "view", "config", "show", "G/M", "--id", "v1"}, "mission view config show"},
      {{"mission", "view", "config", "set", "G/M"}, "mission view config set"},
      {{"mission", "view", "config", "set", "G/M", "--file", "v.json", "--stdin"}, "mission view config set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words + std::string(" / ") + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Mission, BadLinesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"mission", "list"},
      {"mission", "resources", "G/M", "--type", "pulls", "--filter", "[]"},
      {"mission", "fields", "G/M", "--type", "pulls"},
      {"mission", "view", "config"},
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
