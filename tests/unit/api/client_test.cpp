// The client's construction, default headers, bodies and decoding.
#include <gtest/gtest.h>

#include "api/client/client.h"
#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "api/records/git.h"
#include "api/records/users.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Only the API base is trimmed: its three trailing slashes go, while the web address keeps its
// single one.
TEST(CreateApiClient, StoresFieldsAndStripsEveryTrailingSlash) {
  ApiClient c = create_api_client("https://api.example.com///", "https://example.com/", "t", "g/sub/r");
  EXPECT_EQ(c.base_url, "https://api.example.com");
  EXPECT_EQ(c.web_url, "https://example.com/");
  EXPECT_EQ(c.token, "t");
  EXPECT_EQ(c.repo, "g/sub/r");
}

// The token becomes part of a header line, so a newline, carriage return, DEL or \x01 is refused
// at construction. The error is of kind Auth and has no trace id, since no answer exists to take
// one from.
TEST(CreateApiClient, TokenWithControlCharacterFailsBeforeAnyRequest) {
  for (std::string bad : {std::string("ab\ncd"), std::string("a\x7f"), std::string("a\rb"), std::string("x\x01")}) {
    ApiError e = expect_api_error([&] { create_api_client("http://api.x/", "http://x/", bad, ""); });
    EXPECT_EQ(e.kind(), ApiError::Kind::Auth);
    EXPECT_EQ(e.detail(), "failed to parse header value");
    EXPECT_FALSE(e.trace_id().has_value());
    EXPECT_EQ(std::string(e.what()), "认证失败：failed to parse header value");
  }
  // A tab and bytes above 0x7F are acceptable in a header value.
  EXPECT_NO_THROW(create_api_client("http://api.x/", "http://x/", "a\tb\xc3\xa9", ""));
}

// One scripted reply serves both requests. An empty token must leave the Authorization header out
// altogether, not send a bare "Bearer", while Accept is the same either way.
TEST(CreateApiClient, DefaultHeadersWithAndWithoutToken) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"main"})"});

  get_head(client_for(fake, "secret"), "g/r");
  get_head(client_for(fake, ""), "g/r");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header("Accept"), "application/vnd.quarn.api+json");
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer secret");
  EXPECT_FALSE(reqs[0].header("User-Agent").has_value());
  EXPECT_EQ(reqs[1].header("Accept"), "application/vnd.quarn.api+json");
  EXPECT_FALSE(reqs[1].header("Authorization").has_value());
}

TEST(CreateApiClient, RawClientSendsNoPlatformHeaders) {
  FakePlatform fake;
  fake.on("GET", "/file", Reply{.body = "x"});
  ApiClient c = client_for(fake, "secret");
  Request req;
  req.url = fake.base_url() + "/file";
  Response r = c.raw_client.send(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "x");
  auto sent = fake.requests().at(0);
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_FALSE(sent.header("Authorization").has_value());
}

// Fields left unset do not appear in the body, and quotes inside a value are escaped. Comparing
// the whole list of Content-Type values also catches the header being sent twice.
TEST(Bodies, JsonBodyBytesAndContentType) {
  FakePlatform fake;
  fake.on("PATCH", "/g/r/-/releases/7", Reply{.body = "{}"});
  UpdateReleaseBody b;
  b.draft = false;
  b.name = "v1 \"final\"";
  update_release(client_for(fake), "g/r", "7", b);
  auto sent = fake.requests().at(0);
  EXPECT_EQ(sent.method, "PATCH");
  EXPECT_EQ(sent.body, R"({"draft":false,"name":"v1 \"final\""})");
  EXPECT_EQ(sent.header_values("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_FALSE(sent.header("Expect").has_value());
}

// An empty body reads as JSON null, which a generic Value accepts. A list refuses it, although the
// literal word null in the next test gives an empty list: the two cases are kept apart on purpose
// of the decoding rules, not by status.
TEST(Decode, EmptySuccessBodyIsNull) {
  FakePlatform fake;
  fake.on("GET", "/v", Reply{.body = ""});
  ApiClient c = client_for(fake);
  EXPECT_TRUE(get_json<json::Value>(c, fake.base_url() + "/v").is_null());
  ApiError e = expect_api_error([&] { get_json<std::vector<HeadRef>>(c, fake.base_url() + "/v"); });
  EXPECT_EQ(e.kind(), ApiError::Kind::Json);
  EXPECT_TRUE(std::string(e.what()).starts_with("JSON 解析错误：invalid type: null, expected a sequence")) << e.what();
}

// The same bytes end in three ways by target type: a list comes out empty, a record with an
// optional name comes out without it, and a record with required members fails, naming `id`.
TEST(Decode, NullWordBetweenSpacesGivesEmptyListOrEmptyRecord) {
  FakePlatform fake;
  fake.on("GET", "/v", Reply{.body = "  null \n"});
  ApiClient c = client_for(fake);
  EXPECT_TRUE(get_json<std::vector<HeadRef>>(c, fake.base_url() + "/v").empty());
  HeadRef h = get_json<HeadRef>(c, fake.base_url() + "/v");
  EXPECT_FALSE(h.name.has_value());
  // Every member of the current-user record is required.
  ApiError e = expect_api_error([&] { get_json<User>(c, fake.base_url() + "/v"); });
  EXPECT_EQ(e.kind(), ApiError::Kind::Json);
  EXPECT_NE(std::string(e.what()).find("missing field `id`"), std::string::npos) << e.what();
}

// The number 5 stands where a string is expected. The reader's text is kept in detail(), follows
// the prefix in what(), and is repeated as the first cause, so all three must agree. The chain has
// no trace_id line.
TEST(Decode, UndecodableBodyIsJsonErrorWithReaderTextAsCause) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name": 5})"});
  ApiError e = expect_api_error([&] { get_head(client_for(fake), "g/r"); });
  ASSERT_EQ(e.kind(), ApiError::Kind::Json);
  EXPECT_EQ(std::string(e.what()), "JSON 解析错误：" + e.detail());
  ASSERT_FALSE(e.causes().empty());
  EXPECT_EQ(e.causes()[0], e.detail());
  EXPECT_NE(e.detail().find("invalid type: integer `5`, expected a string"), std::string::npos) << e.detail();
  EXPECT_EQ(e.chain().find("trace_id"), std::string::npos);
}

TEST(Decode, TextBodyReplacesInvalidUtf8) {
  FakePlatform fake;
  // The literal is split because a \x escape takes in every hex digit that follows, and "b" is
  // one.
  fake.on("GET", "/t",
          Reply{.body = "a\xff"
                        "b",
                .content_type = "text/plain"});
  // The single byte 0xFF becomes U+FFFD, which is the three bytes EF BF BD; its neighbours are
  // untouched.
  EXPECT_EQ(get_text(client_for(fake), fake.base_url() + "/t"),
            "a\xef\xbf\xbd"
            "b");
}

// A delete is judged by status alone, so a 200 whose body is not JSON passes just as a bare 204
// does. A failing status still keeps its body for the caller, here "gone".
TEST(DeleteNoContent, AnySuccessStatusWithoutReadingTheBody) {
  FakePlatform fake;
  fake.on("DELETE", "/g/r/-/releases/1", Reply{.status = 204});
  fake.on("DELETE", "/g/r/-/releases/2", Reply{.status = 200, .body = "not json at all"});
  fake.on("DELETE", "/g/r/-/releases/3", Reply{.status = 404, .body = "gone"});
  ApiClient c = client_for(fake);
  EXPECT_NO_THROW(delete_release(c, "g/r", "1"));
  EXPECT_NO_THROW(delete_release(c, "g/r", "2"));
  ApiError e = expect_api_error([&] { delete_release(c, "g/r", "3"); });
  EXPECT_EQ(e.kind(), ApiError::Kind::NotFound);
  EXPECT_EQ(e.body(), "gone");
}

// Unlike a delete, an update decodes its answer: an empty body counts as null and passes, any JSON
// shape passes, and plain "ok" is a Json error in spite of the success status.
TEST(UpdateRelease, EmptyOrAnyJsonBodyIsSuccessButTextIsNot) {
  FakePlatform fake;
  fake.on("PATCH", "/g/r/-/releases/1", Reply{.body = ""});
  fake.on("PATCH", "/g/r/-/releases/2", Reply{.body = R"({"anything":[1,2]})"});
  fake.on("PATCH", "/g/r/-/releases/3", Reply{.body = "ok", .content_type = "text/plain"});
  ApiClient c = client_for(fake);
  EXPECT_NO_THROW(update_release(c, "g/r", "1", UpdateReleaseBody{}));
  EXPECT_NO_THROW(update_release(c, "g/r", "2", UpdateReleaseBody{}));
  EXPECT_EQ(expect_api_error([&] { update_release(c, "g/r", "3", UpdateReleaseBody{}); }).kind(), ApiError::Kind::Json);
  // With no field set the request still carries an empty JSON object, not an empty body.
  EXPECT_EQ(fake.requests().at(0).body, "{}");
}

}  // namespace
}  // namespace quarn::api
