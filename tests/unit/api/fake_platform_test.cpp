// The fake platform's own check: a scripted route that no request used fails
// the test that set it up, at the line that did, naming method and path.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/client/transport.h"
#include "support/fake_platform.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::RecordedRequest;
using test::Reply;

struct Failure {
  std::string file;
  int line;
  std::string message;
};

// Runs `body` (which sets up and drops a fake) and returns the failures it
// reported, instead of letting them fail this test.
std::vector<Failure> failures_of(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  std::vector<Failure> out;
  for (int i = 0; i < results.size(); ++i) {
    const auto& r = results.GetTestPartResult(i);
    out.push_back({r.file_name() ? r.file_name() : "", r.line_number(), r.message()});
  }
  return out;
}

void send(const FakePlatform& fake, const std::string& method, const std::string& path) {
  Request req;
  req.method = method;
  req.url = fake.base_url() + path;
  if (method != "GET") req.body = "";
  (void)testing::client_for(fake).raw_client.send(req);
}

TEST(FakePlatformUnusedRoutes, AnUnusedRouteFailsAtItsLineNamingMethodAndPath) {
  int line = 0;
  auto failures = failures_of([&] {
    FakePlatform fake;
    fake.on("GET", "/g/r/-/labels", Reply{.body = "[]"});
    fake.on("DELETE", "/g/r/-/labels/bug", Reply{.status = 204}), line = __LINE__;
    send(fake, "GET", "/g/r/-/labels");
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].file, __FILE__);
  EXPECT_EQ(failures[0].line, line);
  EXPECT_NE(failures[0].message.find("no request used the route DELETE /g/r/-/labels/bug"), std::string::npos)
      << failures[0].message;
}

// The fault the check is for: the code sends another method or path than the
// test scripted, and the scripted route goes unused.
TEST(FakePlatformUnusedRoutes, AWrongMethodOrPathFailsTheScriptedRoute) {
  struct Case {
    const char* method;
    const char* path;
  };
  for (const Case c : {Case{"POST", "/g/r/-/issues/1/assignees"}, Case{"DELETE", "/g/r/-/issues/1/assignee"},
                       Case{"DELETE", "/g/r/-/issues/1/assignees/"}}) {
    auto failures = failures_of([&] {
      FakePlatform fake;
      fake.on("DELETE", "/g/r/-/issues/1/assignees", Reply{.status = 204});
      send(fake, c.method, c.path);
    });
    ASSERT_EQ(failures.size(), 1u) << c.method << " " << c.path;
    EXPECT_NE(failures[0].message.find("DELETE /g/r/-/issues/1/assignees "), std::string::npos) << failures[0].message;
  }
}

TEST(FakePlatformUnusedRoutes, UsedAndOptionalRoutesPass) {
  auto failures = failures_of([] {
    FakePlatform fake;
    fake.on("GET", "/user", Reply{.body = "{}"});
    fake.on("PUT", "/x", {Reply{.status = 500}, Reply{.status = 200}});
    fake.on("PATCH", "/h", [](const RecordedRequest&) { return Reply{}; });
    fake.on("GET", "/maybe", Reply{}).optional();
    fake.on("POST", "/maybe", [](const RecordedRequest&) { return Reply{}; }).optional();
    send(fake, "GET", "/user");
    send(fake, "PUT", "/x");
    send(fake, "PATCH", "/h");
  });
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures[0].message;
}

TEST(FakePlatformUnusedRoutes, ARouteSetUpAnewBeforeAnyUseIsReported) {
  int line = 0;
  auto failures = failures_of([&] {
    FakePlatform fake;
    fake.on("GET", "/a", Reply{.body = "1"}), line = __LINE__;
    fake.on("GET", "/a", Reply{.body = "2"});
    send(fake, "GET", "/a");
    // Used, then answered otherwise: nothing to report.
    fake.on("GET", "/b", Reply{.body = "1"});
    send(fake, "GET", "/b");
    fake.on("GET", "/b", Reply{.body = "2"});
    send(fake, "GET", "/b");
    // An optional route set up anew is not reported either.
    fake.on("GET", "/c", Reply{}).optional();
    fake.on("GET", "/c", Reply{});
    send(fake, "GET", "/c");
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].line, line);
  EXPECT_NE(failures[0].message.find("GET /a before it was set up anew"), std::string::npos) << failures[0].message;
}

// A handle kept past a second set-up of its route marks nothing.
TEST(FakePlatformUnusedRoutes, AStaleHandleMarksNothing) {
  auto failures = failures_of([] {
    FakePlatform fake;
    auto first = fake.on("GET", "/a", Reply{});
    send(fake, "GET", "/a");
    fake.on("GET", "/a", Reply{});
    first.optional();
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].message.find("GET /a"), std::string::npos) << failures[0].message;
}

}  // namespace
}  // namespace quarn::api
