// browse in-process: targets resolved through the platform, the page printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Browse : public HandlerTest {
 protected:
  // The printed page for `args` after "browse --no-browser", on d.example/g/r.
  HandlerResult page(std::vector<std::string> args) {
    std::vector<std::string> line{"--domain", "d.example", "--repo", "g/r", "browse", "--no-browser"};
    line.insert(line.end(), args.begin(), args.end());
    return run(line);
  }
};

TEST_F(Browse, NumberIsAnIssueFirstThenAPullRequest) {
  fake.on("GET", "/g/r/-/issues/7", Reply{.status = 404, .body = "{}"});
  fake.on("GET", "/g/r/-/pulls/7", Reply{.body = "\"any JSON will do\""});
  auto r = page({"7"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "https://d.example/g/r/-/pulls/7\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fake.request_count(), 2u) << "both asked, whatever the first answer";

  // Another failure than "not found" is the command's error.
  fake.on("GET", "/g/r/-/issues/8", Reply{.status = 500, .body = "{}"});
  fake.on("GET", "/g/r/-/pulls/8", Reply{.body = "{}"});
  auto failed = page({"8"});
  EXPECT_EQ(failed.exit, 1);
  EXPECT_EQ(failed.out, "");
}

TEST_F(Browse, PathLookupAsksForTheRefAndReadsTheType) {
  fake.on("GET", "/g/r/-/git/head", Reply{.body = "{\"name\":\"trunk\"}"});
  fake.on("GET", "/g/r/-/git/contents/docs", Reply{.body = "{\"type\":\"tree\"}"});
  EXPECT_EQ(page({"docs"}).out, "https://d.example/g/r/-/tree/trunk/docs\n");
  EXPECT_EQ(fake.requests().back().query, "ref=trunk");
  // A lookup that fails only means "not a directory".
  EXPECT_EQ(page({"README", "--branch", "dev"}).out, "https://d.example/g/r/-/blob/dev/README\n");
}

TEST_F(Browse, HeadWithoutANameFallsBackToHead) {
  fake.on("GET", "/g/r/-/git/head", Reply{.body = "{\"name\":7}"});
  EXPECT_EQ(page({"f.txt:3"}).out, "https://d.example/g/r/-/blob/HEAD/f.txt#L3\n");
}

}  // namespace
}  // namespace quarn::test
