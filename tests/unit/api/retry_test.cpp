// The GET retry schedule and the single send of every other method.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "api/records/git.h"
#include "test_client.h"
#include "util/log.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using test::ReservedPort;
using testing::client_for;
using testing::elapsed_ms;
using testing::expect_api_error;
using testing::RealRetryWaits;
using testing::RetryWaits;
using Waits = std::vector<long long>;

// Checks how API calls behave when the server fails, by request count, recorded waits, resulting
// ApiError and the log text captured from stderr. A GET that meets a 5xx answer or a failed
// connection is tried up to four times, with waits of 100, 500 and 1000 ms between tries, while
// PATCH and DELETE go out once. RetryWaits records the waits and can run a callback at each; one
// test uses RealRetryWaits and measures the clock. Both the recorder and the stderr capture must
// be in place before the call under test. count_of steps one character past each match, so
// overlapping matches count too.
std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

class Retry : public ::testing::Test {
 protected:
  // The retry messages are logged at WARN and several tests count them on stderr, so the filter
  // has to let that level through before each test body runs.
  void SetUp() override { log::set_filter("warn"); }
};

// The one test that sits out the schedule in real time.
TEST_F(Retry, Get5xxIsSentFourTimesAndEndsWithTheLastAnswer) {
  RealRetryWaits real;
  FakePlatform fake;
  // Each answer has its own body, so the error text shows which one it was built from: "last" and
  // t4 belong to the fourth, not to the first failure.
  fake.on("GET", "/g/r/-/git/head",
          std::vector<Reply>{{.status = 503, .body = "a", .headers = {{"x-trace-id", "t1"}}},
                             {.status = 502, .body = "b"},
                             {.status = 500, .body = "c"},
                             {.status = 503, .body = "last", .headers = {{"x-trace-id", "t4"}}}});
  ApiClient c = client_for(fake);
  ::testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  ApiError e = expect_api_error([&] { get_head(c, "g/r"); });
  long long ms = elapsed_ms(start);
  std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(fake.request_count(), 4u);
  // The three waits add up to 100 + 500 + 1000 = 1600 ms. Only a lower bound is checked, because
  // the requests themselves take time as well.
  EXPECT_GE(ms, 1600);
  EXPECT_EQ(e.kind(), ApiError::Kind::HttpStatus);
  EXPECT_EQ(e.status(), 503);
  EXPECT_EQ(std::string(e.what()), "API 请求失败 (HTTP 503): last\ntrace_id: t4");
  // One line per wait, not per attempt: four sends have three waits between them.
  EXPECT_EQ(count_of(err, "quarn_api::client"), 3u) << err;
  EXPECT_NE(err.find("WARN quarn_api::client: 请求失败，100ms 后第 1 次重试..."), std::string::npos) << err;
  EXPECT_NE(err.find("请求失败，500ms 后第 2 次重试..."), std::string::npos);
  EXPECT_NE(err.find("请求失败，1000ms 后第 3 次重试..."), std::string::npos);
  EXPECT_EQ(err.find("Bearer"), std::string::npos);
}

TEST_F(Retry, GetRecoversAfterTwoServerErrors) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/head",
          std::vector<Reply>{{.status = 500}, {.status = 500}, {.status = 200, .body = R"({"name":"main"})"}});
  RetryWaits waits;
  ::testing::internal::CaptureStderr();
  HeadRef h = get_head(client_for(fake), "g/r");
  std::string err = ::testing::internal::GetCapturedStderr();
  // The 200 on the third attempt ends the schedule, so the 1000 ms wait is never asked for.
  EXPECT_EQ(waits.waits(), (Waits{100, 500}));
  EXPECT_EQ(h.name, "main");
  EXPECT_EQ(fake.request_count(), 3u);
  EXPECT_EQ(count_of(err, "次重试"), 2u);
}

TEST_F(Retry, ConnectFailuresAreRetriedUntilTheServerAnswers) {
  // Nothing listens at first; the server comes up during the second wait, so
  // the third attempt is the first one answered.
  ReservedPort port;
  ApiClient c = create_api_client("http://api.localhost:" + std::to_string(port.port()), "", "", "");
  // Declared ahead of waits, whose callback fills it by reference, so it is destroyed after waits
  // and outlives that callback.
  std::unique_ptr<FakePlatform> fake;
  RetryWaits waits([&](std::size_t index, std::chrono::milliseconds) {
    // The index counts from zero: 0 is the 100 ms wait and 1 the 500 ms wait. Attempts one and two
    // find no server, and the one started here answers attempt three.
    if (index != 1) return;
    fake = std::make_unique<FakePlatform>(port.port());
    fake->on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"late"})"});
  });
  ::testing::internal::CaptureStderr();
  std::optional<HeadRef> h;
  // Catching here lets the test reach GetCapturedStderr even when the call fails, so the log can
  // be printed with the failure.
  try {
    h = get_head(c, "g/r");
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(h.has_value()) << err;
  EXPECT_EQ(h->name, "late");
  EXPECT_EQ(waits.waits(), (Waits{100, 500}));
  // The server did not exist during the first two attempts, so it has seen only the third.
  EXPECT_EQ(fake->request_count(), 1u);
  EXPECT_NE(err.find("100ms 后第 1 次重试"), std::string::npos) << err;
  EXPECT_NE(err.find("500ms 后第 2 次重试"), std::string::npos) << err;
  EXPECT_EQ(count_of(err, "次重试"), 2u) << err;
}

TEST_F(Retry, ConnectFailureFourTimesIsNetwork) {
  ReservedPort port;
  ApiClient c = create_api_client("http://api.localhost:" + std::to_string(port.port()), "", "", "");
  RetryWaits waits;
  ::testing::internal::CaptureStderr();
  ApiError e = expect_api_error([&] { get_head(c, "g/r"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.kind(), ApiError::Kind::Network);
  EXPECT_EQ(waits.waits(), (Waits{100, 500, 1000}));
  EXPECT_EQ(count_of(err, "次重试"), 3u);
}

TEST_F(Retry, ClientErrorsAreNotRetried) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/head", Reply{.status = 404, .body = "nope"});
  fake.on("GET", "/g/r/-/releases/latest", Reply{.status = 401});
  ApiClient c = client_for(fake);
  EXPECT_EQ(expect_api_error([&] { get_head(c, "g/r"); }).kind(), ApiError::Kind::NotFound);
  EXPECT_EQ(expect_api_error([&] { get_latest_release(c, "g/r"); }).kind(), ApiError::Kind::Auth);
  // Two calls and two requests in total, so neither the 404 nor the 401 led to a second send.
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST_F(Retry, OtherMethodsAreSentOnce) {
  FakePlatform fake;
  fake.on("PATCH", "/g/r/-/releases/1", Reply{.status = 503, .body = "busy"});
  fake.on("DELETE", "/g/r/-/releases/1", Reply{.status = 500, .body = "busy"});
  ApiClient c = client_for(fake);
  ApiError e = expect_api_error([&] { update_release(c, "g/r", "1", UpdateReleaseBody{}); });
  EXPECT_EQ(e.kind(), ApiError::Kind::HttpStatus);
  EXPECT_EQ(e.status(), 503);
  EXPECT_EQ(expect_api_error([&] { delete_release(c, "g/r", "1"); }).status(), 500);
  EXPECT_EQ(fake.request_count(), 2u);
  // A DELETE to a dead port is one failed attempt, with no wait.
  ReservedPort port;
  ApiClient dead = create_api_client("http://api.localhost:" + std::to_string(port.port()), "", "", "");
  // No server is there to count requests at the dead port, so the empty list of waits is what
  // shows that no retry was scheduled.
  RetryWaits waits;
  EXPECT_EQ(expect_api_error([&] { delete_release(dead, "g/r", "1"); }).kind(), ApiError::Kind::Network);
  EXPECT_EQ(waits.waits(), Waits{});
}

TEST_F(Retry, RequestBuildingFailureIsNeverRetried) {
  ApiClient c = create_api_client("::bad::", "", "", "");
  RetryWaits waits;
  ::testing::internal::CaptureStderr();
  ApiError e = expect_api_error([&] { get_head(c, "g/r"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  // The same kind as a failed connection, so the kind alone can't tell the two apart; the empty
  // waits and the log without a retry message do.
  EXPECT_EQ(e.kind(), ApiError::Kind::Network);
  EXPECT_EQ(waits.waits(), Waits{});
  EXPECT_EQ(err.find("重试"), std::string::npos);
}

}  // namespace
}  // namespace quarn::api
