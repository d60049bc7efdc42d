// Arguments that can be refused are judged before the first request: a run
// refused after a POST went out would, when retried, send it twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class JudgedFirst : public HandlerTest {};

// Every command taking a filter refuses a bad one with the filter's own
// error and sends nothing: the global option, api's own, with and without
// pages, for reads and for writes.
TEST_F(JudgedFirst, ABadFilterIsRefusedBeforeAnyRequest) {
  struct Filter {
    std::string expression;
    std::string error;
  };
  const std::vector<Filter> filters = {
      {".[0][0]", "错误: 非法 mini-jq 路径 `.[0][0]`：数组遍历仅支持字段后的 `[]`\n\n"},
      {"name",
       "错误: mini-jq 表达式 `name` 缺少前导 `.`；仅支持 `.field` / `.a.b` / `.x,.y` / `.items[]` / "
       "`.[].field`，复杂查询请 pipe 到外部 `jq`\n\n"},
      {".a,.b..c", "错误: 非法 mini-jq 路径 `.b..c`：字段路径不能为空\n\n"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"api", "-X", "POST", "/x", "-f", "a=b"},
      {"api", "--paginate", "/x"},
      {"--jq", "{}", "api", "-X", "POST", "/x", "-f", "a=b"},
      {"--jq", "{}", "issue", "create", "-t", "t", "-b", "b"},
      {"--jq", "{}", "issue", "list"},
      {"--jq", "{}", "repo", "view", "g/r"},
      {"--jq", "{}", "release", "list"},
  };
  for (const auto& f : filters)
    for (auto args : commands) {
      for (auto& a : args)
        if (a == "{}") a = f.expression;
      if (args.front() == "api") args.insert(args.end(), {"--jq", f.expression});
      SCOPED_TRACE(testing::PrintToString(args));
      auto r = run(args);
      EXPECT_EQ(r.exit, 1) << r.out;
      EXPECT_EQ(r.err, f.error);
      EXPECT_EQ(fake.request_count(), 0u);
    }
}

}  // namespace
}  // namespace quarn::test
