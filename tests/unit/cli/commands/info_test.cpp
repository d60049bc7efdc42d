// info in-process: the views and the masked token.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the info views against the fake and picks out single values with --jq, or searches the text
// view. SetUp answers the user lookup for the whole fixture, and marks it optional because the
// configuration view must send no request.
class Info : public HandlerTest {
 protected:
  // The configuration view asks for nothing.
  void SetUp() override {
    fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"alice","nickname":"A","email":"a@x"})"}).optional();
  }
};

// The mask counts characters: a token of multi-byte characters is never cut
// inside one.
TEST_F(Info, TokenMaskCutsByCharacters) {
  // Up to eight characters become one star each; a longer token keeps its first and last four.
  // "abcdefghi" has nine, so only the e is hidden. "日本語" is nine bytes but three characters, hence
  // three stars.
  struct Case {
    std::string token;
    std::string masked;
  } cases[] = {
      {"abcdefghi", "abcd…fghi"},  {"12345678", "********"},          {"日本語", "***"},
      {"αβγδεζηθικ", "αβγδ…ηθικ"}, {"ab令牌cdefg令", "ab令牌…efg令"},
  };
  for (const auto& c : cases) {
    auto r = run({"info", "auth", "--jq", ".token_masked"}, {.token = c.token});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.masked + "\n") << c.token;
  }
}

TEST_F(Info, AuthViewTextShowsTheUserAndSummary) {
  auto r = run({"--domain", "d.example", "info", "auth"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* piece : {"Domain", "d.example", "Logged in as", "alice", "***", "quarnctl auth status"})
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Info, BareInfoRunsTheOverview) {
  // The overview also fetches the repository in focus. Plain `info` and `info overview` have to
  // give the same object.
  fake.on("GET", "/g/r", Reply{.body = R"({"path":"g/r","license":"MIT"})"});
  auto bare = run({"info", "--jq", ".repo.license"});
  ASSERT_EQ(bare.exit, 0) << bare.err;
  EXPECT_EQ(bare.out, "MIT\n");
  EXPECT_EQ(run({"info", "overview", "--jq", ".user.username"}).out, "alice\n");
}

TEST_F(Info, ConfigViewSendsNothing) {
  auto r = run({"--domain", "d.example", "info", "config", "--jq", ".domain"});
  EXPECT_EQ(r.out, "d.example\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
