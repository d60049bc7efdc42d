// ApiError texts, trace ids, the status mapping and the debug form.
#include <gtest/gtest.h>

#include "api/client/error.h"
#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "api/records/git.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Builds an answer by hand, so header and status rules can be checked without a server.
Response response(std::uint16_t status, Headers headers, std::string body = "") {
  Response r;
  r.status = status;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// Names match in any letter case, and the first of two duplicates wins. An empty value still
// counts as present and a tab is allowed, but one DEL or non-ASCII byte makes the whole id absent
// instead of being cut out or replaced.
TEST(ExtractTraceId, RulesForTheHeaderValue) {
  struct Case {
    Headers headers;
    std::optional<std::string> want;
  } cases[] = {
      {{}, std::nullopt},
      {{{"X-Trace-Id", "abc-1"}}, "abc-1"},
      {{{"x-trace-id", "first"}, {"X-TRACE-ID", "second"}}, "first"},
      {{{"x-trace-id", ""}}, ""},
      {{{"x-trace-id", "a\tb c"}}, "a\tb c"},
      {{{"x-trace-id", "caf\xc3\xa9"}}, std::nullopt},
      {{{"x-trace-id", "a\x7f"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_trace_id(response(500, c.headers)), c.want);
}

// A 401 drops the server's body for fixed advice on setting the token. A 404 uses the body alone
// as its text, so an empty body gives an empty message. The other statuses here quote both number
// and body.
TEST(MapHttpError, EachStatusClass) {
  ApiError a = map_http_error(response(401, {{"x-trace-id", "t1"}}, R"({"message":"bad"})"));
  EXPECT_EQ(a.kind(), ApiError::Kind::Auth);
  EXPECT_EQ(std::string(a.what()),
            "认证失败：QUARN_TOKEN 缺失或无效。请设置：export QUARN_TOKEN=\"your_token\"\ntrace_id: t1");

  ApiError n = map_http_error(response(404, {}));
  EXPECT_EQ(n.kind(), ApiError::Kind::NotFound);
  EXPECT_EQ(std::string(n.what()), "");

  ApiError h = map_http_error(response(500, {{"x-trace-id", "t"}}, "x"));
  EXPECT_EQ(h.kind(), ApiError::Kind::HttpStatus);
  EXPECT_EQ(h.status(), 500);
  EXPECT_EQ(std::string(h.what()), "API 请求失败 (HTTP 500): x\ntrace_id: t");

  // A trace id that is present but empty still adds its line; an absent one adds nothing.
  ApiError empty_trace = map_http_error(response(409, {{"x-trace-id", ""}}, "conflict"));
  EXPECT_EQ(std::string(empty_trace.what()), "API 请求失败 (HTTP 409): conflict\ntrace_id: ");

  // The invalid byte is already replaced in the stored body, not just when the text is printed.
  ApiError bad_utf8 = map_http_error(response(400, {}, "a\xff"));
  EXPECT_EQ(bad_utf8.body(), "a\xef\xbf\xbd");
  EXPECT_FALSE(bad_utf8.trace_id().has_value());
}

TEST(ApiErrorText, MainPrintsTheChain) {
  // What main prints is message then causes; Network repeats the transport
  // error's own text as its first cause.
  ApiError net = ApiError::network(TransportError(TransportError::Kind::Request, "http://h/x", "Connection refused"));
  // The message alone leaves out the reason; "Connection refused" shows up only in the chain.
  EXPECT_EQ(std::string(net.what()), "网络错误：error sending request for url (http://h/x)");
  EXPECT_EQ(net.chain(),
            "网络错误：error sending request for url (http://h/x): error sending request for url (http://h/x): "
            "Connection refused");
  // The text appears twice in the chain, once after the prefix in the message and once as the
  // cause.
  ApiError url = ApiError::url("relative URL without a base");
  EXPECT_EQ(url.chain(), "URL 解析错误：relative URL without a base: relative URL without a base");
  EXPECT_EQ(std::string(ApiError::api("重试次数用尽").what()), "重试次数用尽");
  // Caught as the program's general error, the text stays the same.
  try {
    // Caught by reference to the base, so the object is not sliced. The trace line belongs to the
    // message itself, which is why it follows a newline and not a colon.
    throw ApiError::not_found("missing", "tr");
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.chain(), "missing\ntrace_id: tr");
  }
}

// An optional trace id prints as Some("...") or None, and a struct-like form lists its fields by
// name, while Api shows just its quoted text.
TEST(ApiErrorDebug, VariantNameAndFieldsInOrder) {
  EXPECT_EQ(ApiError::http_status(500, "x", "t").debug(),
            R"(HttpStatus { status: 500, body: "x", trace_id: Some("t") })");
  EXPECT_EQ(ApiError::auth("m").debug(), R"(Auth { message: "m", trace_id: None })");
  // The expected text is a raw literal, so its \n is a backslash and a letter: the debug form
  // escapes the real newline.
  EXPECT_EQ(ApiError::not_found("a\"b\n", std::nullopt).debug(), R"(NotFound { body: "a\"b\n", trace_id: None })");
  EXPECT_EQ(ApiError::api("重试次数用尽").debug(), R"(Api("重试次数用尽"))");
  EXPECT_TRUE(
      ApiError::network(TransportError(TransportError::Kind::Builder, "", "x")).debug().starts_with("Network("));
}

TEST(TransportErrors, TextsNameTheKindAndUrl) {
  test::ReservedPort reserved;  // a base that refuses
  int port = reserved.port();
  ApiClient c = create_api_client("http://api.localhost:" + std::to_string(port), "", "", "");
  ApiError e = expect_api_error([&] { delete_release(c, "g/r", "1"); });
  ASSERT_EQ(e.kind(), ApiError::Kind::Network);
  std::string url = "http://api.localhost:" + std::to_string(port) + "/g/r/-/releases/1";
  EXPECT_EQ(std::string(e.what()), "网络错误：error sending request for url (" + url + ")");
  // The reason below the transport text is required, but its wording is left unchecked.
  ASSERT_GE(e.causes().size(), 2u);
  EXPECT_EQ(e.causes()[0], "error sending request for url (" + url + ")");

  // A URL that cannot be parsed is a request-building failure, never sent.
  ApiClient bad = create_api_client("not a url", "", "", "");
  ApiError b = expect_api_error([&] { delete_release(bad, "g/r", "1"); });
  ASSERT_EQ(b.kind(), ApiError::Kind::Network);
  ASSERT_TRUE(b.transport().has_value());
  EXPECT_TRUE(b.transport()->is_builder());
  EXPECT_TRUE(std::string(b.what()).starts_with("网络错误：builder error")) << b.what();
}

// The relative Location resolves to the same route, so each hop is counted by the one fake. FAIL
// returns from the test if send gives an answer, so the checks after the handler run only once the
// error was caught.
TEST(TransportErrors, TooManyRedirects) {
  FakePlatform fake;
  fake.on("GET", "/loop", Reply{.status = 302, .headers = {{"Location", "/loop"}}});
  Request req;
  req.url = fake.base_url() + "/loop";
  ApiClient c = client_for(fake);
  try {
    c.client.send(req);
    FAIL() << "no error";
  } catch (const TransportError& e) {
    EXPECT_EQ(e.kind(), TransportError::Kind::Redirect);
    EXPECT_TRUE(std::string(e.what()).starts_with("error following redirect for url (")) << e.what();
  }
  // The first send and ten redirects.
  EXPECT_EQ(fake.request_count(), 11u);
}

// The redirect leads to a second server on its own port. The name "x" comes from that server's
// reply, which proves the redirect was followed; the token must appear in the first request and
// not in the second.
TEST(Redirects, AuthorizationStaysWithItsHost) {
  FakePlatform other;
  other.on("GET", "/landing", Reply{.body = R"({"name":"x"})"});
  FakePlatform fake;
  fake.on(
      "GET", "/g/r/-/git/head",
      Reply{.status = 302, .headers = {{"Location", "http://127.0.0.1:" + std::to_string(other.port()) + "/landing"}}});
  HeadRef h = get_head(client_for(fake, "secret"), "g/r");
  EXPECT_EQ(h.name, "x");
  auto sent = other.requests().at(0);
  EXPECT_FALSE(sent.header("Authorization").has_value());
  EXPECT_EQ(fake.requests().at(0).header("Authorization"), "Bearer secret");
}

}  // namespace
}  // namespace quarn::api
