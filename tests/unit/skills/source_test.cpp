// Skill sources: parsing the user's text and choosing the ref to fetch from.
#include "skills/source.h"

#include <gtest/gtest.h>

#include <string>

#include "api/client/client.h"
#include "support/fake_platform.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

// Returns only the outermost message, without causes. "<parsed>" equals no expected text, so a
// source that is accepted by mistake fails the comparison.
std::string error_of(std::string_view src) {
  try {
    parse_skill_source(src);
  } catch (const Error& e) {
    return e.message();
  }
  return "<parsed>";
}

TEST(SkillSource, ParsesPathsAndAddresses) {
  // Asked of the code under test instead of spelled out, so the cases hold whatever default host
  // it gives.
  const std::string def = default_skill_host();
  struct Case {
    std::string in;
    SkillSource want;
  };
  // Outer spaces, empty segments and repeated ".git" endings are dropped. A ref needs text after
  // the "@": "r@main" splits in two, while "r@" stays whole as the repo name. An address replaces
  // the default host and keeps its port.
  const Case cases[] = {
      {"  o/g/r  ", {def, "o", "g", "r", std::nullopt}},
      {"o//g/r.git/", {def, "o", "g", "r", std::nullopt}},
      {"o/g/r.git.git", {def, "o", "g", "r", std::nullopt}},
      {"o/g/r@main", {def, "o", "g", "r", "main"}},
      {"o/g/r@release-2", {def, "o", "g", "r", "release-2"}},
      {"o/g/r@", {def, "o", "g", "r@", std::nullopt}},
      {"https://h.example:8443/o/g/r.git@main", {"h.example:8443", "o", "g", "r", "main"}},
      {"http://h/o/g/r", {"h", "o", "g", "r", std::nullopt}},
      // An "@" in the host part is no ref (its text after it holds a "/").
      {"https://u:pw@h/o/g/r", {"u:pw@h", "o", "g", "r", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_skill_source(c.in), c.want);
  }
  // The path form leaves out both host and ref, so it can name the repo in a request whatever ref
  // was asked for.
  EXPECT_EQ(format_skill_repo_path(parse_skill_source("o/g/r@v1")), "o/g/r");
}

TEST(SkillSource, RefusalsNameTheCause) {
  const std::string def = default_skill_host();
  EXPECT_EQ(error_of("   "), "空 source 输入");
  EXPECT_EQ(error_of("o/g r"), "source 含空白字符：'o/g r'（QUARN 路径不应含空格）");
  // U+3000, the ideographic space, is refused like an ASCII one, so the check must look at code
  // points and not single bytes.
  EXPECT_EQ(error_of("o/g\u3000r"), "source 含空白字符：'o/g\u3000r'（QUARN 路径不应含空格）");
  EXPECT_EQ(error_of("https:///o/g/r"), "URL 缺 host：'https:///o/g/r'");
  EXPECT_EQ(error_of("https://h"), "URL 缺仓库路径：'https://h'");
  EXPECT_EQ(error_of("https://h/"), "URL 缺仓库路径：'https://h/'");
  EXPECT_EQ(error_of("o/r"),
            "source 'o/r' 是两段路径（GitHub 风格），但 QUARN 仓库需要**三段** 'owner/group/repo'。\n\n"
            "提示：检查是否漏写 group 段。例如：'owner/repo' → 'owner/group/repo'");
  EXPECT_EQ(error_of("@word"),
            "source '@word' 是短名（缺 owner/group/repo 三段路径）。\n\n"
            "提示：quarnctl skill 暂不支持短名 (无 registry)，请用完整路径，如 "
            "'halm/quarnctl/quarnctl-skills' 或 'https://" +
                def + "/halm/quarnctl/quarnctl-skills'");
  // A ref holding "/" is not split off in this form: the text divides into o, g, r@feature and x,
  // which makes four segments where three are needed.
  EXPECT_NE(error_of("o/g/r@feature/x").find("拆出 4 段"), std::string::npos);
  EXPECT_NE(error_of("o/g/r/skills/x").find("拆出 5 段"), std::string::npos);
  // An upper-case scheme is no scheme: five segments.
  EXPECT_NE(error_of("HTTPS://h/o/g/r").find("拆出 5 段"), std::string::npos);
}

TEST(SkillSource, DisplayHostDropsCredentials) {
  // The text up to the "@" goes, but the port stays. The parser keeps credentials in the host, so
  // they have to be dropped before it is shown.
  EXPECT_EQ(display_host("u:pw@h.example:8443"), "h.example:8443");
  EXPECT_EQ(display_host("h.example"), "h.example");
}

// Each test gets a new fixture and with it a new fake platform, so routes and the request count
// never carry over from another test.
class RefResolution : public ::testing::Test {
 protected:
  api::ApiClient client() { return api::create_api_client(fake.base_url(), fake.web_url(), "tok", ""); }
  test::FakePlatform fake;
};

TEST_F(RefResolution, ExplicitRefIsTrimmedWithoutRequests) {
  EXPECT_EQ(resolve_skill_ref(client(), "o/g/r", std::string("  v2  ")), "v2");
  // No request means that an explicit ref is taken at its word, without asking whether it exists.
  EXPECT_EQ(fake.request_count(), 0u);
  try {
    resolve_skill_ref(client(), "o/g/r", std::string("   "));
    FAIL() << "blank ref accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "显式 ref 不能为空字符串");
  }
  // A blank ref is an error and does not fall through to the latest release; the count shows that
  // no lookup began.
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RefResolution, LatestReleaseThenDefaultBranch) {
  fake.on("GET", "/o/g/r/-/releases/latest", {.body = R"({"tag_name":"v1.4"})"});
  EXPECT_EQ(resolve_skill_ref(client(), "o/g/r", std::nullopt), "v1.4");

  // A release with an empty tag name counts as no release, so the branch from git/head is used and
  // the empty text is not returned.
  fake.on("GET", "/o/g/e/-/releases/latest", {.body = R"({"tag_name":""})"});
  fake.on("GET", "/o/g/e/-/git/head", {.body = R"({"name":"trunk"})"});
  EXPECT_EQ(resolve_skill_ref(client(), "o/g/e", std::nullopt), "trunk");

  // No releases (404): the default branch, no error.
  fake.on("GET", "/o/g/n/-/git/head", {.body = R"({"name":"main"})"});
  EXPECT_EQ(resolve_skill_ref(client(), "o/g/n", std::nullopt), "main");
}

TEST_F(RefResolution, HeadFailures) {
  try {
    // No route is set for this repo, so both lookups fail. A failed release lookup is tolerated,
    // but the default branch is the last resort, and its failure is thrown with the underlying
    // cause attached.
    resolve_skill_ref(client(), "o/g/x", std::nullopt);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "get_head 失败：无法解析 'o/g/x' 的默认分支");
    EXPECT_FALSE(e.causes().empty());
  }
  // Here the request succeeds but the answer has no name, which earns a message of its own,
  // distinct from a failed request.
  fake.on("GET", "/o/g/y/-/git/head", {.body = R"({"protected":true})"});
  try {
    resolve_skill_ref(client(), "o/g/y", std::nullopt);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "API 返回的 HeadRef 缺 name 字段或为空");
  }
}

}  // namespace
}  // namespace quarn::skills
