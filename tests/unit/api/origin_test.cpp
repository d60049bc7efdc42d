// The origin of a request as the sending parser reads it, and the refusal of
// URLs that parsers read differently.
#include <gtest/gtest.h>

#include <string>

#include "api/client/error.h"
#include "api/client/origin.h"
#include "api/client/transport.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::expect_api_error;

// Checks how a URL is reduced to scheme, host and port, how two URLs are compared by these, and
// that ambiguous URLs are refused before anything is sent. Reading normalises: scheme and host
// become lower case, a final dot of the host and surrounding blanks go, and a missing port becomes
// 443 or 80. The comparison builds on that reading, so a URL without an origin makes it throw. The
// last test puts the same rule to HttpClient itself, with a fake platform counting arrivals.
TEST(RequestOrigin, IsSchemeHostAndPortAsTheTransportReadsThem) {
  struct Case {
    std::string url;
    Origin want;
  } cases[] = {
      {"https://api.example.com/a/b?c#d", {"https", "api.example.com", 443}},
      {"HTTPS://API.Example.COM:443", {"https", "api.example.com", 443}},
      {"http://api.example.com", {"http", "api.example.com", 80}},
      {"https://api.example.com.:8443/x", {"https", "api.example.com", 8443}},
      {"  https://api.example.com/x\t\n", {"https", "api.example.com", 443}},
      {"http://[::1]:8080/x", {"http", "[::1]", 8080}},
      {"http://127.0.0.1:18443/x", {"http", "127.0.0.1", 18443}},
  };
  for (const auto& c : cases) {
    Origin o;
    ASSERT_NO_THROW(o = request_origin(c.url)) << c.url;
    EXPECT_EQ(o, c.want) << c.url << " gave " << o.text();
  }
  // The text form spells out the default port.
  EXPECT_EQ(request_origin("https://h.example/").text(), "https://h.example:443");
}

// Each of these would let a hand-written check and libcurl disagree about
// the host, or names no web host at all: none has an origin.
TEST(RequestOrigin, RefusesUserInformationBackslashesAndOtherSchemes) {
  const char* refused[] = {
      "https://api.example.com\\@127.0.0.1:18443/x",  // libcurl: user "api.example.com\"
      "https://api.example.com\\.evil.example/x",
      "https://api.example.com\t@127.0.0.1/x",  // the tab is dropped before sending
      "https://user@api.example.com/x",
      "https://user:pw@api.example.com/x",
      "https://:pw@api.example.com/x",
      "https://api.example.com%40127.0.0.1@evil.example/",
      "ftp://api.example.com/x",
      "file:///etc/passwd",
      "/user",
      "not a url",
  };
  // A refusal must be an ApiError of kind Url with the common prefix; the URL is streamed to tell
  // which entry failed.
  for (const char* url : refused) {
    ApiError e = expect_api_error([&] { request_origin(url); });
    EXPECT_EQ(e.kind(), ApiError::Kind::Url) << url;
    EXPECT_TRUE(std::string(e.what()).starts_with("URL 解析错误：")) << e.what();
  }
  // The message also names the cause: user information here, the backslash in the next check.
  EXPECT_NE(std::string(expect_api_error([] { request_origin("https://u@h.example/"); }).what()).find("用户信息"),
            std::string::npos);
  EXPECT_NE(std::string(expect_api_error([] { request_origin("https://h.example\\@x/"); }).what()).find("反斜杠"),
            std::string::npos);
}

TEST(SameOrigin, ComparesAllThreeParts) {
  EXPECT_TRUE(same_origin("https://api.example.com/x?y", "https://api.example.com"));
  // Equal after normalising: case is ignored and :443 is the https default.
  EXPECT_TRUE(same_origin("https://API.example.com:443/x", "https://api.example.com/"));
  EXPECT_FALSE(same_origin("http://api.example.com/x", "https://api.example.com"));
  EXPECT_FALSE(same_origin("https://api.example.com:8443/x", "https://api.example.com"));
  // The host must match whole; a shared beginning is not enough.
  EXPECT_FALSE(same_origin("https://api.example.com.evil.example/x", "https://api.example.com"));
  EXPECT_FALSE(same_origin("https://127.0.0.1/x", "https://api.example.com"));
  // An unreadable URL throws instead of answering false.
  EXPECT_THROW(same_origin("https://api.example.com\\@127.0.0.1/x", "https://api.example.com"), ApiError);
}

// The transport itself never sends such a URL, token or not.
TEST(AmbiguousUrl, IsNeverSent) {
  FakePlatform fake;
  HttpClient client(Headers{{"Authorization", "Bearer secret"}});
  std::string port = std::to_string(fake.port());
  for (std::string url : {"http://api.example\\@127.0.0.1:" + port + "/x", "http://u:p@127.0.0.1:" + port + "/x"}) {
    Request req;
    req.url = url;
    try {
      client.send(req);
      ADD_FAILURE() << "sent " << url;
    } catch (const TransportError& e) {
      // The error has to be of the builder kind; another TransportError, such as a failed
      // connection, does not count as a refusal.
      EXPECT_TRUE(e.is_builder()) << url << ": " << e.what();
    }
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::api
