// Label and badge names keep their "/" in the request path, as branches and
// file paths do, and still never move the request with "." or "..".
#include <gtest/gtest.h>

#include "api/client/special.h"
#include "api/ops/pulls.h"
#include "api/ops/repo_labels.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Calls label and badge operations against a fake platform that records what it receives, so the
// checks fall on the escaped request target and not on the arguments. Names with inner slashes
// must arrive as several path segments. Names holding a dot segment must raise an API error before
// anything is sent, and the escaping of other delimiters is checked on a built URL without a
// request.
TEST(LabelPaths, SlashesStaySegments) {
  FakePlatform fake;
  fake.on("PATCH", "/g/r/-/labels/area/ui%20kit", Reply{.body = R"({"name":"area/ui kit"})"});
  fake.on("DELETE", "/g/r/-/pulls/7/labels/kind/bug", Reply{.body = R"({"name":"kind/bug"})"});
  fake.on("GET", "/g/r/-/badge/git/abc/ci/build.svg", Reply{.body = "<svg/>", .content_type = "image/svg+xml"});
  ApiClient c = client_for(fake);
  update_label(c, "g/r", "area/ui kit", UpdateLabelBody{});
  remove_pull_label(c, "g/r", "7", "kind/bug");
  EXPECT_EQ(get_badge(c, "g/r", "abc", "ci/build.svg"), "<svg/>");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].target, "/g/r/-/labels/area/ui%20kit");
  EXPECT_EQ(reqs[1].target, "/g/r/-/pulls/7/labels/kind/bug");
  EXPECT_EQ(reqs[2].target, "/g/r/-/badge/git/abc/ci/build.svg");
}

TEST(LabelPaths, DotSegmentsAndDelimitersAreStillRefusedOrEscaped) {
  FakePlatform fake;
  ApiClient c = client_for(fake);
  // The dot segments stand alone, at the start, in the middle and at the end of a name.
  for (const char* name : {"..", "a/..", "../x", "a/./b", "."}) {
    EXPECT_EQ(expect_api_error([&] { update_label(c, "g/r", name, UpdateLabelBody{}); }).kind(), ApiError::Kind::Api)
        << name;
    EXPECT_EQ(expect_api_error([&] { get_badge(c, "g/r", "abc", name); }).kind(), ApiError::Kind::Api) << name;
  }
  // No route is registered here, so a count of zero shows that the errors came from the client and
  // not from an answer.
  EXPECT_EQ(fake.request_count(), 0u);
  // "%" is escaped too, so a name counts as raw text: "d%e" becomes "d%25e".
  EXPECT_EQ(update_label.url(c, "g/r", "a?b#c/d%e"), fake.base_url() + "/g/r/-/labels/a%3Fb%23c/d%25e");
}

}  // namespace
}  // namespace quarn::api
