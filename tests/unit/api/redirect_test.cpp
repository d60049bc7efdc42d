// Redirects as HTTP defines them: which method and body the next request
// carries, and which headers stay behind when the redirect leaves the origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/client/transport.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::RecordedRequest;
using test::Reply;

// Runs HttpClient against local FakePlatform servers that answer with redirects, then reads back
// the requests those servers recorded. Replies are registered before the client sends, and the
// checks compare the final response or error with what arrived at the servers. Where a redirect
// crosses origins, a second FakePlatform stands for the other one, so its own record shows which
// headers reached it or that nothing did. send() builds the plain requests, with a JSON content
// type only when there is a body; tests that need other headers or a body reader fill in a Request
// themselves.
Response send(const HttpClient& client, const std::string& method, const std::string& url,
              std::optional<std::string> body = std::nullopt) {
  Request req;
  req.method = method;
  req.url = url;
  if (body) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = std::move(body);
  }
  return client.send(req);
}

TEST(Redirects, MethodAndBodyFollowTheStatus) {
  // In these rows 303 turns the method into GET and drops the body, 307 and 308 keep both, and 301
  // and 302 rewrite only POST. So POST with 302 arrives as GET with no body, while PATCH with 302
  // arrives as PATCH with its body.
  struct Case {
    std::string method;
    int status;
    std::string next_method;  // what the followed request uses
    bool body_kept;
  } cases[] = {
      {"PATCH", 303, "GET", false},  {"DELETE", 303, "GET", false}, {"POST", 303, "GET", false},
      {"PUT", 303, "GET", false},    {"POST", 302, "GET", false},   {"POST", 301, "GET", false},
      {"PATCH", 302, "PATCH", true}, {"PUT", 301, "PUT", true},     {"DELETE", 307, "DELETE", true},
      {"POST", 307, "POST", true},   {"PUT", 308, "PUT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    // A fresh server for each case, so that reqs[0] and reqs[1] below are this case's first
    // request and its followed one.
    FakePlatform fake;
    fake.on(c.method, "/a", Reply{.status = c.status, .headers = {{"Location", "/b?n=1"}}});
    fake.on(c.next_method, "/b", Reply{.status = 200, .body = R"({"ok":true})"});
    Response r = send(HttpClient(), c.method, fake.base_url() + "/a", R"({"x":1})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.url, fake.base_url() + "/b?n=1");
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].method, c.next_method);
    EXPECT_EQ(reqs[1].query, "n=1");
    if (c.body_kept) {
      EXPECT_EQ(reqs[1].body, R"({"x":1})");
      EXPECT_EQ(reqs[1].header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(reqs[1].body, "");
      EXPECT_FALSE(reqs[1].header("Content-Type").has_value());
      // Either no Content-Length or a value of "0" passes, since both announce an empty body.
      EXPECT_FALSE(reqs[1].header("Content-Length").has_value() && reqs[1].header("Content-Length") != "0");
    }
  }
}

TEST(Redirects, CredentialsStayWithTheFirstOrigin) {
  FakePlatform other;
  other.on("GET", "/landing", Reply{.body = "{}"});
  FakePlatform fake;
  // Two hops in one send: /same leads to /there on the same server, and /there leads to /landing
  // on the other. The first hop must keep the token and the second must lose it.
  fake.on("GET", "/same", Reply{.status = 302, .headers = {{"Location", "/there"}}});
  fake.on(
      "GET", "/there",
      Reply{.status = 307, .headers = {{"Location", "http://127.0.0.1:" + std::to_string(other.port()) + "/landing"}}});
  // The token is set on the client while the cookie and proxy credentials are set on the request,
  // so headers from both sources are checked.
  HttpClient client(Headers{{"Authorization", "Bearer secret"}});
  Request req;
  req.url = fake.base_url() + "/same";
  req.headers = {{"Cookie", "s=1"}, {"Proxy-Authorization", "Basic x"}, {"X-Kept", "1"}};
  EXPECT_EQ(client.send(req).status, 200);
  auto here = fake.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[1].header("Authorization"), "Bearer secret") << "same origin keeps the token";
  auto there = other.requests();
  ASSERT_EQ(there.size(), 1u);
  for (const char* h : {"Authorization", "Cookie", "Proxy-Authorization"})
    EXPECT_FALSE(there[0].header(h).has_value()) << h;
  EXPECT_EQ(there[0].header("X-Kept"), "1");
}

// Another port of the same host is another origin too.
TEST(Redirects, AnotherPortIsAnotherOrigin) {
  FakePlatform other;
  other.on("GET", "/p", Reply{.body = "{}"});
  FakePlatform fake;
  fake.on("GET", "/a", Reply{.status = 301, .headers = {{"Location", other.base_url() + "/p"}}});
  HttpClient client(Headers{{"Authorization", "Bearer secret"}});
  EXPECT_EQ(send(client, "GET", fake.base_url() + "/a").status, 200);
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Authorization").has_value());
}

TEST(Redirects, RefusedTargetsAreRedirectErrors) {
  FakePlatform other;
  // Names a server that is really listening, so the zero request count at the end shows that the
  // target was refused before anything was sent to it.
  std::string userinfo = "http://u:p@127.0.0.1:" + std::to_string(other.port()) + "/x";
  for (std::string location : {userinfo, std::string("ftp://127.0.0.1/x"), std::string("file:///etc/passwd")}) {
    FakePlatform fake;
    fake.on("GET", "/a", Reply{.status = 302, .headers = {{"Location", location}}});
    try {
      send(HttpClient(), "GET", fake.base_url() + "/a");
      ADD_FAILURE() << "followed " << location;
    } catch (const TransportError& e) {
      EXPECT_EQ(e.kind(), TransportError::Kind::Redirect) << location << ": " << e.chain();
      EXPECT_TRUE(std::string(e.what()).starts_with("error following redirect for url (")) << e.what();
    }
  }
  EXPECT_EQ(other.request_count(), 0u);
}

// A streamed body cannot be read twice: a redirect that would repeat it fails
// rather than sending an empty or partial body.
TEST(Redirects, StreamedBodyIsNotRepeated) {
  FakePlatform fake;
  fake.on("PUT", "/up", Reply{.status = 307, .headers = {{"Location", "/up2"}}});
  std::string data = "payload";
  std::size_t pos = 0;
  Request req;
  req.method = "PUT";
  req.url = fake.base_url() + "/up";
  req.body_length = data.size();
  // pos only moves forward and nothing rewinds it. With max 4 the seven bytes come out as 4, then
  // 3, then 0, after which a second send would find nothing left to read.
  req.body_reader = [&](char* buf, std::size_t max) {
    std::size_t n = std::min(max, data.size() - pos);
    std::copy_n(data.data() + pos, n, buf);
    pos += n;
    return n;
  };
  try {
    HttpClient().send(req);
    ADD_FAILURE() << "no error";
  } catch (const TransportError& e) {
    EXPECT_EQ(e.kind(), TransportError::Kind::Redirect);
  }
  EXPECT_EQ(fake.request_count(), 1u);
}

// The body of a redirect answer is dropped, however large.
TEST(Redirects, LargeRedirectBodyIsDroppedAndFollowed) {
  FakePlatform fake;
  // The body is 307200 bytes of 'r'; the exact match on the final body below shows that none of
  // them end up in the response.
  fake.on("GET", "/a", Reply{.status = 302, .body = std::string(300 * 1024, 'r'), .headers = {{"Location", "/b"}}});
  fake.on("GET", "/b", Reply{.body = R"({"b":1})"});
  Response r = send(HttpClient(), "GET", fake.base_url() + "/a");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"b":1})");
}

}  // namespace
}  // namespace quarn::api
