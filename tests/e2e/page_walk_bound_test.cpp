// The shipped program's page walks against a platform whose pages never
// repeat (one that ignores `page` and changes a counter in every item): under
// a 1 GiB address space each ends at the walk's own bound with its clear
// error, not with the allocator failing, and asks for nothing after it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "e2e/cmd_fixture.h"
#include "e2e/e2e_support.h"

namespace {

using quarn::test::CliResult;
using quarn::test::CmdFixture;
using quarn::test::RecordedRequest;
using quarn::test::Reply;

class PageWalkBound : public CmdFixture {
 protected:
  // The shipped quarnctl under a 1 GiB address space.
  CliResult limited(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"",
                                     quarn::test::quarn_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    return quarn::test::run_program(argv, env, {}, repo.str());
  }
};

TEST_F(PageWalkBound, EndlessPagesEndAtTheShippedBound) {
  std::atomic<long> served{0};
  // Far past the bound the platform answers an empty page, so that a walk
  // without one ends (and fails the test) instead of running on.
  fake.on("GET", "/user/stared-repos", [&served](const RecordedRequest&) {
    const long n = ++served;
    return Reply{.body = n > 40000 ? "[]" : quarn::test::endless_repo_page(n)};
  });
  struct Case {
    std::vector<std::string> args;
    std::string error_head, error_tail;
  };
  const Case cases[] = {
      {{"--json", "user", "starred-repos"}, "错误: 分页结果超过上限 256 MiB（page=", "）；请缩小查询范围\n\n"},
      {{"api", "/user/stared-repos", "--paginate"},
       "错误: --paginate 合并的响应超过上限 256 MiB（page=",
       "）；请缩小查询范围，或用 page 参数分段获取\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    served = 0;
    auto r = limited(c.args);
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    if (!r.err.starts_with(c.error_head) || !r.err.ends_with(c.error_tail)) {
      ADD_FAILURE() << r.err.substr(0, 300);
      continue;
    }
    const long met = std::stol(r.err.substr(c.error_head.size()));
    EXPECT_EQ(served.load(), met) << "pages asked after the bound was met";
    EXPECT_LT(met, 40000);
  }
}

}  // namespace
