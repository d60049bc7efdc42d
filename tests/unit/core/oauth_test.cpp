/*
 * Drives the OAuth device login against a fake server: asking for a device code, polling for the
 * token, refreshing it, and the whole flow with its wrapped errors. The server tests script
 * replies for a method and path, make the call, then inspect the recorded requests, the token or
 * the thrown error. Polling takes its clock and its sleep from the test, and that clock advances
 * only by what the loop sleeps, so minutes pass at once and the waits can be compared exactly. The
 * closing tests cover expiry arithmetic and the limits of decoding.
 */
#include "core/oauth.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/token.h"
#include "support/fake_platform.h"

using namespace quarn::core;
using quarn::test::FakePlatform;
using quarn::test::Reply;

namespace {

Reply json(int status, std::string body) { return Reply{.status = status, .body = std::move(body)}; }
Reply pending() { return json(400, R"({"error":"authorization_pending"})"); }
Reply token_reply() {
  return json(200, R"({"access_token":"acc","token_type":"bearer","expires_in":3600,"refresh_token":"ref"})");
}

// A clock that moves only when the loop sleeps; records every sleep.
struct FakeTiming {
  std::chrono::steady_clock::time_point t{};
  std::vector<long> sleeps;
  // The callbacks capture `this`, so the object must stay in place and outlive the poll that uses
  // them.
  PollTiming timing() {
    PollTiming p;
    p.now = [this] { return t; };
    p.sleep = [this](std::chrono::seconds s) {
      sleeps.push_back(static_cast<long>(s.count()));
      t += s;
    };
    return p;
  }
};

DeviceCodeResponse code(std::uint64_t expires_in, std::optional<std::uint64_t> interval) {
  DeviceCodeResponse c;
  c.device_code = "dev-1";
  c.user_code = "ABCD";
  c.verification_uri = "https://x/verify";
  c.expires_in = {expires_in};
  // Left unset, the interval stands for a server that sent none, and polling then starts at 5
  // seconds.
  if (interval) c.interval = WireSeconds{*interval};
  return c;
}

std::string base(const FakePlatform& f) { return f.web_url(); }  // trailing "/" is trimmed

TEST(OAuthDeviceCode, SendsFormWithOwnUserAgentOnly) {
  FakePlatform fake;
  fake.on(
      "POST", "/oauth2/device/auth",
      json(
          200,
          R"({"device_code":"d","user_code":"U","verification_uri":"https://v","expires_in":300,"interval":2,"extra":1})"));
  // The reply's unknown `extra` member must be ignored, and the blank in the client name has to
  // reach the server form-encoded as `+`.
  auto c = request_device_code(base(fake), "my client");
  EXPECT_EQ(c.device_code, "d");
  EXPECT_EQ(c.interval, WireSeconds{2});
  EXPECT_FALSE(c.verification_uri_complete);
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.body, "client_id=my+client");
  EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
  // A missing header becomes an empty string, for which the prefix search does not return 0, so
  // absence fails the check as well.
  EXPECT_EQ(req.header("User-Agent").value_or("").rfind("quarnctl/", 0), 0u);
  EXPECT_FALSE(req.header("Authorization"));
  // Accept may be absent or generic; only a value that mentions quarn fails.
  EXPECT_FALSE(req.header("Accept").has_value() && req.header("Accept")->find("quarn") != std::string::npos);
}

TEST(OAuthDeviceCode, StatusAndParseErrors) {
  FakePlatform fake;
  fake.on("POST", "/oauth2/device/auth", json(500, "boom"));
  try {
    request_device_code(base(fake), "c");
    FAIL();
  } catch (const OAuthError& e) {
    EXPECT_EQ(e.kind(), OAuthError::Kind::BadStatus);
    EXPECT_EQ(e.message(), "OAuth 服务端返回 HTTP 500：boom");
  }
  FakePlatform fake2;
  // The status is 200, so the missing `user_code` has to surface as a parse error and not as a bad
  // status.
  fake2.on("POST", "/oauth2/device/auth", json(200, R"({"device_code":"d"})"));
  try {
    request_device_code(base(fake2), "c");
    FAIL();
  } catch (const OAuthError& e) {
    EXPECT_EQ(e.kind(), OAuthError::Kind::Parse);
    EXPECT_NE(e.message().find("OAuth 响应解析失败：missing field `user_code`"), std::string::npos) << e.message();
  }
}

TEST(OAuthDeviceCode, UnreachableServerIsHttpError) {
  quarn::test::ReservedPort dead;
  auto url = "http://localhost:" + std::to_string(dead.port());
  try {
    request_device_code(url, "c");
    FAIL();
  } catch (const OAuthError& e) {
    EXPECT_EQ(e.kind(), OAuthError::Kind::Http);
    EXPECT_EQ(e.message().rfind("OAuth HTTP 请求失败：", 0), 0u) << e.message();
  }
}

TEST(OAuthPoll, SlowDownRaisesIntervalForGood) {
  FakePlatform fake;
  auto slow = json(400, R"({"error":"slow_down"})");
  fake.on("POST", "/oauth2/token", std::vector<Reply>{pending(), slow, slow, slow, token_reply()});
  FakeTiming ft;
  auto tok = poll_device_token(base(fake), code(600, std::nullopt), "cid", ft.timing());
  EXPECT_EQ(tok.access_token, "acc");
  EXPECT_EQ(tok.refresh_token, "ref");
  EXPECT_EQ(tok.expires_in, WireSeconds{3600});
  // The loop sleeps before each request. It waits 5 and gets pending, waits 5 and gets slow_down,
  // and from there each slow_down adds 5 for good: 10, 15, then 20 before the token arrives.
  EXPECT_EQ(ft.sleeps, (std::vector<long>{5, 5, 10, 15, 20}));
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.body,
            "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=dev-1&client_id=cid");
}

TEST(OAuthPoll, DeadlineIsTheShorterOfLifetimeAndThreeMinutes) {
  FakePlatform fake;
  // A single scripted reply answers every request, so only the deadline can end this loop.
  fake.on("POST", "/oauth2/token", pending());
  FakeTiming ft;
  try {
    // The lifetime of 600 seconds is cut to 180, and the poll that falls right on that limit is
    // still sent.
    poll_device_token(base(fake), code(600, 60), "c", ft.timing());
    FAIL();
  } catch (const OAuthError& e) {
    EXPECT_EQ(e.kind(), OAuthError::Kind::Timeout);
  }
  EXPECT_EQ(fake.request_count(), 3u);  // at 60, 120 and 180 seconds

  FakeTiming ft2;
  FakePlatform fake2;
  // A lifetime of 0 has run out before the first wait, so the call must throw without sleeping or
  // sending anything.
  EXPECT_THROW(poll_device_token(base(fake2), code(0, 2), "c", ft2.timing()), OAuthError);
  EXPECT_EQ(fake2.request_count(), 0u);
  EXPECT_TRUE(ft2.sleeps.empty());
}

// A reply that ends polling, with the error kind and the exact message it must turn into.
struct EndCase {
  const char* name;
  Reply reply;
  OAuthError::Kind kind;
  const char* text;
};

TEST(OAuthPoll, FinalAnswers) {
  // The denied reply has no description, so its message stops at the colon. The HTML body has the
  // same status 400 as a pending answer but holds no OAuth error, so it is reported by status and
  // body.
  const EndCase cases[] = {
      {"denied", json(400, R"({"error":"access_denied"})"), OAuthError::Kind::AccessDenied, "用户拒绝了授权："},
      {"expired", json(400, R"({"error":"expired_token","error_description":"late"})"), OAuthError::Kind::ExpiredToken,
       "device_code 已过期：late"},
      {"other", json(401, R"({"error":"invalid_client","error_description":"who"})"), OAuthError::Kind::OAuth,
       "OAuth 错误：invalid_client - who"},
      {"html", Reply{.status = 400, .body = "<html>bad</html>", .content_type = "text/html"},
       OAuthError::Kind::BadStatus, "OAuth 服务端返回 HTTP 400：<html>bad</html>"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    // Pending comes first, so a count of 2 shows both that polling went on after it and that it
    // stopped at the final answer.
    fake.on("POST", "/oauth2/token", std::vector<Reply>{pending(), c.reply});
    FakeTiming ft;
    try {
      poll_device_token(base(fake), code(100, 1), "c", ft.timing());
      // Recorded without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.name;
    } catch (const OAuthError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
      EXPECT_EQ(e.message(), c.text) << c.name;
    }
    EXPECT_EQ(fake.request_count(), 2u) << c.name;
  }
}

// A token without a lifetime is refused, not taken as one that never expires.
TEST(OAuthPoll, SuccessWithoutExpiryIsParseError) {
  FakePlatform fake;
  fake.on("POST", "/oauth2/token", json(200, R"({"access_token":"a"})"));
  FakeTiming ft;
  try {
    poll_device_token(base(fake), code(100, 1), "c", ft.timing());
    FAIL();
  } catch (const OAuthError& e) {
    EXPECT_EQ(e.kind(), OAuthError::Kind::Parse);
    EXPECT_NE(e.message().find("missing field `expires_in`"), std::string::npos) << e.message();
  }
}

TEST(OAuthRefresh, SendsRefreshFormAndMapsEveryErrorCode) {
  FakePlatform fake;
  fake.on("POST", "/oauth2/token",
          std::vector<Reply>{json(200, R"({"access_token":"new","expires_in":10})"), pending()});
  auto tok = refresh_oauth_token(base(fake), "r&t", "cid");
  EXPECT_EQ(tok.access_token, "new");
  EXPECT_FALSE(tok.refresh_token);
  // The `&` inside the refresh token must be sent as `%26`, or the server would read it as the
  // start of another field.
  EXPECT_EQ(fake.requests().at(0).body, "grant_type=refresh_token&refresh_token=r%26t&client_id=cid");
  try {
    refresh_oauth_token(base(fake), "r", "cid");
    FAIL();
  } catch (const OAuthError& e) {
    // Outside the poll loop a pending answer is no signal to wait and becomes an ordinary OAuth
    // error; without a description the message ends after the dash.
    EXPECT_EQ(e.message(), "OAuth 错误：authorization_pending - ");
  }
}

TEST(OAuthFlow, OpensCompleteLinkAndReturnsToken) {
  FakePlatform fake;
  fake.on(
      "POST", "/oauth2/device/auth",
      json(
          200,
          R"({"device_code":"d","user_code":"U","verification_uri":"https://v","verification_uri_complete":"https://v?c=U","expires_in":30,"interval":1})"));
  fake.on("POST", "/oauth2/token", std::vector<Reply>{pending(), token_reply()});
  std::vector<std::string> opened;
  FakeTiming ft;
  auto tok = run_device_flow_at(
      base(fake), "c", [&](const std::string& u) { opened.push_back(u); }, ft.timing());
  EXPECT_EQ(tok.access_token, "acc");
  // The complete link takes the place of the plain one and is opened once, even though two polls
  // follow.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://v?c=U"}));
}

TEST(OAuthFlow, OpenerFailureDoesNotStopAndOnlyWebLinksAreOpened) {
  // No complete link is sent, so `verification_uri` itself is the candidate. A file URL or a text
  // that looks like an option must not reach the opener, which could act on a local file or read
  // it as a flag.
  for (std::string uri : {"https://v", "file:///etc/passwd", "--help"}) {
    FakePlatform fake;
    fake.on("POST", "/oauth2/device/auth",
            json(200, R"({"device_code":"d","user_code":"U","verification_uri":")" + uri + R"(","expires_in":30})"));
    fake.on("POST", "/oauth2/token", token_reply());
    int calls = 0;
    FakeTiming ft;
    auto tok = run_device_flow_at(
        base(fake), "c",
        [&](const std::string&) {
          ++calls;
          // The flow has to swallow this error and go on polling, since the user can still open
          // the link by hand.
          throw quarn::Error("无法打开浏览器：exit status: 3");
        },
        ft.timing());
    EXPECT_EQ(tok.access_token, "acc");
    EXPECT_EQ(calls, uri == "https://v" ? 1 : 0) << uri;
  }
}

TEST(OAuthFlow, PhaseErrorsAreWrapped) {
  FakePlatform fake;
  fake.on("POST", "/oauth2/device/auth", json(503, "down"));
  try {
    // No timing is passed because the device request fails before any polling starts.
    run_device_flow_at(base(fake), "c", [](const std::string&) {});
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "请求设备码失败：OAuth 服务端返回 HTTP 503：down");
  }
  FakePlatform fake2;
  // The code is issued but has a lifetime of 0, so the failure belongs to the polling phase and
  // must carry that phase's prefix.
  fake2.on("POST", "/oauth2/device/auth",
           json(200, R"({"device_code":"d","user_code":"U","verification_uri":"https://v","expires_in":0})"));
  try {
    FakeTiming ft;
    run_device_flow_at(
        base(fake2), "c", [](const std::string&) {}, ft.timing());
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "授权失败：等待授权超时");
  }
}

TEST(OAuthExpiry, SaturatesAtLargestValue) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(expires_at_from(std::numeric_limits<std::uint64_t>::max()), kMax);
  // The input itself fits, but adding the current time would overflow, so the cap has to hold for
  // the sum and not just for the argument.
  EXPECT_EQ(expires_at_from(static_cast<std::uint64_t>(kMax)), kMax);
  // Reading the clock before and after the call brackets the result, so a second that ticks over
  // in between does not fail the test.
  auto before = now_unix_secs();
  auto at = expires_at_from(3600);
  EXPECT_GE(at, before + 3600);
  EXPECT_LE(at, now_unix_secs() + 3600);
}

TEST(OAuthRecords, LargeUnsignedSecondsAndNegativeRejected) {
  // The largest unsigned 64-bit value; reading it through a signed integer or a double would lose
  // it.
  auto t = quarn::json::decode<OAuthToken>(R"({"access_token":"a","expires_in":18446744073709551615})");
  EXPECT_EQ(t.expires_in.value, std::numeric_limits<std::uint64_t>::max());
  EXPECT_THROW(quarn::json::decode<OAuthToken>(R"({"access_token":"a","expires_in":-1})"), quarn::json::JsonError);
  // A repeated field is refused here, not settled by taking the later value.
  EXPECT_THROW(quarn::json::decode<OAuthToken>(R"({"access_token":"a","expires_in":1,"expires_in":2})"),
               quarn::json::JsonError);
}

}  // namespace
