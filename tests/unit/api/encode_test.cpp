// Path parameters and queries as they reach the URL.
#include <gtest/gtest.h>

#include "api/client/encode.h"
#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "api/ops/repo_labels.h"
#include "api/records/content.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Single means one path segment, so "a/b" becomes "a%2Fb"; Multi keeps the slash as a separator.
// The percent sign is itself escaped, so "%2e%2e" turns into "%252e%252e" and cannot be read as a
// dot segment. Three dots are an ordinary name, and an empty value passes here as MultiOpt.
TEST(PathParam, EscapesWhatWouldChangeTheTarget) {
  struct Case {
    std::string in;
    SegmentKind kind;
    std::string want;
  } cases[] = {
      {"x#y", SegmentKind::Single, "x%23y"},
      {"a b", SegmentKind::Single, "a%20b"},
      {"100%", SegmentKind::Single, "100%25"},
      {"%2e%2e", SegmentKind::Single, "%252e%252e"},
      {"q?x=1", SegmentKind::Multi, "q%3Fx=1"},
      {"a/b", SegmentKind::Single, "a%2Fb"},
      {"a/b", SegmentKind::Multi, "a/b"},
      {"feature/x y", SegmentKind::Multi, "feature/x%20y"},
      {"a\\b", SegmentKind::Single, "a%5Cb"},
      {"tab\there\n", SegmentKind::Single, "tab%09here%0A"},
      {"中文", SegmentKind::Single, "%E4%B8%AD%E6%96%87"},
      {"v1.0...", SegmentKind::Single, "v1.0..."},
      {"...", SegmentKind::Multi, "..."},
      {"g/sub/r", SegmentKind::Multi, "g/sub/r"},
      {"a:b@c!$&'()*+,;=~", SegmentKind::Single, "a:b@c!$&'()*+,;=~"},
      {"", SegmentKind::MultiOpt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_path_param(c.in, c.kind, "参数"), c.want) << c.in;
}

// URL parsers resolve dot segments, so "docs/../../secret" would reach another path. The value is
// checked at its slashes even for Single, where the slash would be escaped anyway: "./x" is
// refused there too. Empty values get a message of their own.
TEST(PathParam, RefusesDotSegmentsAndEmptyValues) {
  struct Case {
    std::string in;
    SegmentKind kind;
    std::string message;
  } cases[] = {
      {"../..", SegmentKind::Single, "标签名 \"../..\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"..", SegmentKind::Single, "标签名 \"..\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {".", SegmentKind::Multi, "标签名 \".\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"docs/../../secret", SegmentKind::MultiOpt,
       "标签名 \"docs/../../secret\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"g/./r", SegmentKind::Multi, "标签名 \"g/./r\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"g/./r", SegmentKind::Single, "标签名 \"g/./r\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"./x", SegmentKind::Single, "标签名 \"./x\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址"},
      {"", SegmentKind::Single, "标签名不能为空"},
      {"", SegmentKind::Multi, "标签名不能为空"},
  };
  for (const auto& c : cases) {
    // The label passed in opens the message, which tells the user which parameter was refused.
    ApiError e = expect_api_error([&] { encode_path_param(c.in, c.kind, "标签名"); });
    EXPECT_EQ(e.kind(), ApiError::Kind::Api) << c.in;
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// Refusal comes while the address is being built, so the request count is still 0 after all four
// calls.
TEST(PathParam, RefusedParameterSendsNothing) {
  FakePlatform fake;
  ApiClient c = client_for(fake);
  ApiError e = expect_api_error([&] { delete_release(c, "g/r", "../.."); });
  EXPECT_EQ(std::string(e.what()), "Release ID \"../..\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址");
  // The label table's rows escape the same way.
  EXPECT_EQ(expect_api_error([&] { update_label.url(c, "g/r", ".."); }).kind(), ApiError::Kind::Api);
  // The repository path goes through the same check: it may not be empty, nor hide a dot segment
  // after a good prefix.
  EXPECT_EQ(expect_api_error([&] { delete_release(c, "", "1"); }).kind(), ApiError::Kind::Api);
  EXPECT_EQ(expect_api_error([&] { delete_release(c, "g/r/..", "1"); }).kind(), ApiError::Kind::Api);
  EXPECT_EQ(fake.request_count(), 0u);
}

// Routes are scripted in escaped form, so a value escaped twice or decoded on the way would match
// none of them. In the content path the slash after "docs" stays while the space becomes %20.
TEST(PathParam, EscapedPathsArriveAsSent) {
  FakePlatform fake;
  fake.on("DELETE", "/g/r/-/releases/x%23y", Reply{.status = 204});
  fake.on("DELETE", "/g/r/-/releases/a%20b/assets/100%25", Reply{.status = 204});
  fake.on("GET", "/g/r/-/git/contents/docs/a%20b.md", Reply{.body = "{}"});
  ApiClient c = client_for(fake);
  delete_release(c, "g/r", "x#y");
  delete_release_asset(c, "g/r", "a b", "100%");
  get_content(c, "g/r", "docs/a b.md", GetContentQuery{});
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].target, "/g/r/-/releases/x%23y");
  EXPECT_EQ(reqs[1].target, "/g/r/-/releases/a%20b/assets/100%25");
  EXPECT_EQ(reqs[2].target, "/g/r/-/git/contents/docs/a%20b.md");
}

// Form rules differ from path rules: a space becomes "+", so a real plus must become %2B. The
// asterisk stays and the tilde turns into %7E.
TEST(FormEncode, WhatwgFormRules) {
  EXPECT_EQ(form_encode({{"keyword", "a b&c=d"}, {"x*-._", "~/+%"}}), "keyword=a+b%26c%3Dd&x*-._=%7E%2F%2B%25");
  EXPECT_EQ(form_encode({{"k", "中"}}), "k=%E4%B8%AD");
  EXPECT_EQ(form_encode({}), "");
  // An empty query adds no question mark.
  EXPECT_EQ(with_query("u", ""), "u");
  EXPECT_EQ(with_query("u", "a=1"), "u?a=1");
}

// The reverse of the form rules for two characters: the tilde stays and the asterisk becomes %2A.
// A slash is escaped as well.
TEST(Rfc3986, KeepsOnlyUnreserved) { EXPECT_EQ(percent_encode_rfc3986("feat/x y~-._*"), "feat%2Fx%20y~-._%2A"); }

}  // namespace
}  // namespace quarn::api
