// The current user, raw files, badges and the free-form request.
#include <gtest/gtest.h>

#include "api/client/special.h"
#include "api/records/badges.h"
#include "api/records/content.h"
#include "api/records/users.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// The fake answers with a 502 first and the record second, so the decoded user can only come from
// a repeated request. Two requests on the count confirm it.
TEST(CurrentUser, DecodesTheIdentityRecord) {
  FakePlatform fake;
  fake.on("GET", "/user",
          std::vector<Reply>{{.status = 502}, {.body = R"({"id":"1","username":"u","nickname":"n","email":"e"})"}});
  User u = get_current_user(client_for(fake));
  EXPECT_EQ(u.username, "u");
  EXPECT_EQ(fake.request_count(), 2u);  // retried like every GET
}

// An absent limit and a limit of 0 are different inputs: the first sends no query, while the
// second is passed on as max_in_byte=0.
TEST(RawFile, QueryOnlyWithALimit) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/raw/main/docs/a%20b.md", Reply{.body = "# hi\n", .content_type = "text/plain"});
  ApiClient c = client_for(fake);
  EXPECT_EQ(get_raw_file(c, "g/r", "main/docs/a b.md"), "# hi\n");
  // Zero must not be folded into "no limit", which a plain truth test on the value would do.
  get_raw_file(c, "g/r", "main/docs/a b.md", 0);
  get_raw_file(c, "g/r", "main/docs/a b.md", 1024);
  auto reqs = fake.requests();
  // The space becomes %20 but the slashes stay, since they separate the ref, the directories and
  // the file name. Escaping the whole string in one go would turn them into %2F and miss the
  // route.
  EXPECT_EQ(reqs[0].target, "/g/r/-/git/raw/main/docs/a%20b.md");
  EXPECT_EQ(reqs[1].query, "max_in_byte=0");
  EXPECT_EQ(reqs[2].query, "max_in_byte=1024");
  fake.on("GET", "/g/r/-/git/raw/main/missing", Reply{.status = 404, .body = "not found"});
  // The 404 body is plain text here, and the status alone has to be enough for the NotFound kind.
  EXPECT_EQ(expect_api_error([&] { get_raw_file(c, "g/r", "main/missing"); }).kind(), ApiError::Kind::NotFound);
}

// The call names no repository. The g/r in the path comes from the client, because client_for
// passes it to create_api_client, and the ref travels in the query instead of the path.
TEST(FileContent, UsesTheClientRepositoryAndRef) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/contents/src", Reply{.body = R"({"type":"tree"})"});
  Content ct = get_file_content(client_for(fake), "src", "v1.0");
  EXPECT_EQ(ct.type, "tree");
  EXPECT_EQ(fake.requests().at(0).query, "ref=v1.0");
}

TEST(Badges, ListAndBranchEncoding) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/badge/list", Reply{.body = R"([{"name":"ci"}])"});
  // The route is registered without a query, yet it answers the call that carries a branch as
  // well, so the branch has to be checked on the recorded requests below.
  fake.on("GET", "/g/r/-/badge/git/abc/ci.json", Reply{.body = R"({"x":1})"});
  ApiClient c = client_for(fake);
  auto badges = list_badges(c, "g/r");
  ASSERT_EQ(badges.size(), 1u);
  EXPECT_EQ(badges[0].name, "ci");
  // The badge comes back as the body text itself, not as a decoded record, hence the comparison
  // with the raw JSON.
  EXPECT_EQ(get_badge(c, "g/r", "abc", "ci.json", "feat/x y"), R"({"x":1})");
  // An empty branch has to behave like an omitted one; both go out to the bare path.
  get_badge(c, "g/r", "abc", "ci.json", "");
  get_badge(c, "g/r", "abc", "ci.json");
  auto reqs = fake.requests();
  // Index 0 is the list request, so the three badge calls sit at 1 to 3. A slash inside a query
  // value is escaped, unlike one in a path: "feat/x y" gives feat%2Fx%20y.
  EXPECT_EQ(reqs[1].query, "branch=feat%2Fx%20y");
  EXPECT_EQ(reqs[2].target, "/g/r/-/badge/git/abc/ci.json");
  EXPECT_EQ(reqs[3].target, "/g/r/-/badge/git/abc/ci.json");
}

// Typed calls turn these statuses into ApiError, but a raw request hands the response back with
// its status, body and headers. The 503 also goes without a retry although the method is GET, so
// two calls leave exactly two requests.
TEST(RawRequest, AnyStatusIsReturnedAndNothingIsRepeated) {
  FakePlatform fake;
  fake.on("GET", "/missing", Reply{.status = 404, .body = "nope", .headers = {{"x-trace-id", "t"}}});
  fake.on("GET", "/busy", Reply{.status = 503, .body = "busy"});
  ApiClient c = client_for(fake);
  Response r = send_raw_request(c, "GET", fake.base_url() + "/missing", {});
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "nope");
  EXPECT_EQ(extract_trace_id(r), "t");
  EXPECT_EQ(send_raw_request(c, "GET", fake.base_url() + "/busy", {}).status, 503);
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST(RawRequest, HeadersBodyAndContentType) {
  FakePlatform fake;
  fake.on("POST", "/x", Reply{.status = 201, .body = "{}"});
  fake.on("DELETE", "/x", Reply{.status = 204});
  ApiClient c = client_for(fake, "secret");
  // Header names match without regard to case, so X-A and x-a are two values of one header and
  // both are kept in order. The caller's Accept must be the only one sent. No content type is
  // given with this body, which makes it application/json.
  send_raw_request(c, "POST", fake.base_url() + "/x", {{"X-A", "1"}, {"x-a", "2"}, {"Accept", "text/plain"}},
                   std::string(R"({"k":1})"));
  // A content type passed as an argument does not replace one in the header list: both go out, the
  // list's value first.
  send_raw_request(c, "POST", fake.base_url() + "/x", {{"Content-Type", "text/csv"}}, std::string("a,b"),
                   std::string("application/octet-stream"));
  // A caller's Authorization takes the place of the client's token instead of joining it, as the
  // single value checked at the end shows.
  send_raw_request(c, "DELETE", fake.base_url() + "/x", {{"Authorization", "Bearer other"}});
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].header_values("X-A"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(reqs[0].header_values("Accept"), std::vector<std::string>{"text/plain"});
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer secret");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[0].body, R"({"k":1})");
  EXPECT_EQ(reqs[1].header_values("Content-Type"), (std::vector<std::string>{"text/csv", "application/octet-stream"}));
  EXPECT_EQ(reqs[1].body, "a,b");
  EXPECT_EQ(reqs[2].method, "DELETE");
  EXPECT_FALSE(reqs[2].header("Content-Type").has_value());
  EXPECT_EQ(reqs[2].header_values("Authorization"), std::vector<std::string>{"Bearer other"});
}

// Each pair fails while the request is being put together, and the error is still of the Network
// kind; is_builder() is what separates it from a failed exchange.
TEST(RawRequest, BadHeaderOrUrlIsARequestBuildingFailure) {
  FakePlatform fake;
  ApiClient c = client_for(fake);
  // In order: a space in a header name, a line break in a header value, a URL without a scheme,
  // and a scheme that is not HTTP.
  for (auto [url, headers] :
       std::vector<std::pair<std::string, Headers>>{{fake.base_url() + "/x", {{"Bad Name", "v"}}},
                                                    {fake.base_url() + "/x", {{"X", "line\nbreak"}}},
                                                    {"relative/path", {}},
                                                    {"ftp://example.com/x", {}}}) {
    ApiError e = expect_api_error([&] { send_raw_request(c, "GET", url, headers); });
    // This has to be an ASSERT, because the next line dereferences transport().
    ASSERT_EQ(e.kind(), ApiError::Kind::Network) << url;
    EXPECT_TRUE(e.transport()->is_builder()) << url;
  }
  // No request reached the server, so the refusals came before anything was sent.
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST(Streaming, BodyReaderUploadAndSinkDownload) {
  FakePlatform fake;
  fake.on("PUT", "/upload", Reply{.status = 200, .body = "stored"});
  fake.on("GET", "/download", Reply{.body = std::string(100000, 'z'), .content_type = "application/octet-stream"});
  fake.on("GET", "/denied", Reply{.status = 403, .body = "no"});
  ApiClient c = client_for(fake);

  std::string data(70000, 'u');
  std::size_t pos = 0;
  Request up;
  up.method = "PUT";
  up.url = fake.base_url() + "/upload";
  up.headers = {{"Content-Type", "application/octet-stream"}};
  up.body_length = data.size();
  // Each call copies at most max bytes and moves pos forward, so the 70000 bytes may leave in
  // several pieces. Once pos reaches the end, n is 0. The lambda holds data and pos by reference,
  // so both must outlive send_request.
  up.body_reader = [&](char* buf, std::size_t max) {
    std::size_t n = std::min(max, data.size() - pos);
    std::copy_n(data.data() + pos, n, buf);
    pos += n;
    return n;
  };
  EXPECT_EQ(send_request(c.raw_client, up).body, "stored");
  EXPECT_EQ(fake.requests().at(0).body, data);

  std::string got;
  // accept sees the response before its body is delivered and decides where that body goes: to
  // write when it returns true, into Response::body when it returns false.
  BodySink sink{.accept = [](const Response& head) { return head.is_success(); },
                .write = [&](std::string_view chunk) { got.append(chunk); }};
  // The method is left at its default, which has to be GET to match the registered routes.
  Request down;
  down.url = fake.base_url() + "/download";
  Response r = send_request(c.raw_client, down, &sink);
  EXPECT_EQ(r.status, 200);
  // Bytes handed to the sink are not kept a second time in the response.
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(got, std::string(100000, 'z'));

  // The same sink and request are used again, so leftovers of the first download must go or the
  // final emptiness check would fail.
  got.clear();
  down.url = fake.base_url() + "/denied";
  Response denied = send_request(c.raw_client, down, &sink);
  EXPECT_EQ(denied.status, 403);
  // A 403 is not a success, so accept declines it; the error text stays readable in the response
  // and got receives nothing.
  EXPECT_EQ(denied.body, "no");
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace quarn::api
