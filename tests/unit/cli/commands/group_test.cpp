// The group commands in-process: none has a handler yet, so each line ends
// with the not-yet error naming the command it chose; the month check of
// `group volume` happens in the parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Group : public HandlerTest {};

TEST_F(Group, EachLineReachesItsCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  const Case cases[] = {
      {{"group", "view", "G", "-w"}, "group show"},
      {{"group", "update-logo", "G", "logo.png"}, "group logo"},
      {{"group", "sub-groups", "G", "-s", "x"}, "group sub-groups"},
      {{"group", "settings", "update", "G", "--npc-price-limit", "-5"}, "group settings update"},
      {{"group", "member", "rm", "G", "U", "-y"}, "group member remove"},
      {{"group", "member", "list", "G", "-L", "-1", "--page", "-2"}, "group member list"},
      {{"group", "collaborator", "update", "G", "U", "-r", "Guest"}, "group collaborator update"},
      {{"group", "volume", "--month", "2024-05"}, "group volume"},
      {{"group", "volume", "G", "--month", "202412"}, "group volume"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Group, VolumeMonthIsRefusedByTheParser) {
  struct Case {
    std::string month;
    std::string reason;
  };
  const Case cases[] = {
      {"2024-13", "月份 `2024-13` 无效，月份应为 01 到 12"},
      {"202400", "月份 `202400` 无效，月份应为 01 到 12"},
      {"2024-1", "月份 `2024-1` 格式无效，应为 YYYY-MM 或 YYYYMM"},
      {"2024/05", "月份 `2024/05` 格式无效，应为 YYYY-MM 或 YYYYMM"},
      {"20245", "月份 `20245` 格式无效，应为 YYYY-MM 或 YYYYMM"},
  };
  for (const auto& c : cases) {
    auto r = run({"group", "volume", "--month", c.month});
    EXPECT_EQ(r.exit, 2) << c.month;
    EXPECT_EQ(r.err.rfind("error: invalid value '" + c.month + "' for '--month <YYYY-MM>': " + c.reason + "\n", 0), 0u)
        << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
