// The page walk: page size 100, stop on a short page, first error wins.
#include <gtest/gtest.h>

#include <map>

#include "api/client/special.h"
#include "api/ops/git.h"
#include "api/records/git.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using testing::client_for;
using testing::expect_api_error;
using test::FakePlatform;
using test::RecordedRequest;
using test::Reply;

// A commit list of `total` entries served 100 (or page_size) at a time.
std::string commits_page(int total, int page, int size) {
  std::string body = "[";
  for (int i = (page - 1) * size; i < std::min(total, page * size); ++i) {
    if (body.size() > 1) body += ',';
    body += "{\"sha\":\"c" + std::to_string(i) + "\"}";
  }
  return body + "]";
}

std::map<std::string, std::string> parse_query(const std::string& q) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < q.size()) {
    std::size_t amp = q.find('&', start);
    std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    std::size_t eq = pair.find('=');
    out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

void serve_commits(FakePlatform& fake, int total) {
  fake.on("GET", "/g/r/-/git/commits", [total](const RecordedRequest& r) {
    auto q = parse_query(r.query);
    return Reply{.body = commits_page(total, std::stoi(q["page"]), std::stoi(q["page_size"]))};
  });
}

TEST(Paginate, WalksUntilAShortPage) {
  struct Case {
    int total;
    std::size_t requests;
  } cases[] = {{0, 1}, {50, 1}, {100, 2}, {250, 3}, {500, 6}};
  for (const auto& c : cases) {
    FakePlatform fake;
    serve_commits(fake, c.total);
    auto commits = list_all_commits(client_for(fake), "g/r");
    ASSERT_EQ(commits.size(), static_cast<std::size_t>(c.total));
    for (int i = 0; i < c.total; ++i) EXPECT_EQ(commits[i].sha, "c" + std::to_string(i));
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), c.requests) << c.total;
    for (std::size_t i = 0; i < reqs.size(); ++i)
      EXPECT_EQ(reqs[i].query, "page=" + std::to_string(i + 1) + "&page_size=100");
  }
}

TEST(Paginate, FiveSequentialPagesShareOneConnection) {
  FakePlatform fake;
  serve_commits(fake, 450);
  auto commits = list_all_commits(client_for(fake), "g/r");
  EXPECT_EQ(commits.size(), 450u);
  EXPECT_EQ(fake.request_count(), 5u);
  EXPECT_EQ(fake.connection_count(), 1u);
}

TEST(Paginate, FailureOnALaterPageDiscardsEverything) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/commits", [](const RecordedRequest& r) {
    if (parse_query(r.query)["page"] == "2") return Reply{.status = 403, .body = "denied", .headers = {{"x-trace-id", "p2"}}};
    return Reply{.body = commits_page(1000, 1, 100)};
  });
  ApiError e = expect_api_error([&] { list_all_commits(client_for(fake), "g/r"); });
  EXPECT_EQ(e.status(), 403);
  EXPECT_EQ(std::string(e.what()), "API 请求失败 (HTTP 403): denied\ntrace_id: p2");
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST(Paginate, CallbackAndQueryForms) {
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  auto all = paginate([&](std::int64_t page, std::int64_t size) {
    calls.emplace_back(page, size);
    return std::vector<int>(page < 3 ? 100 : 7, static_cast<int>(page));
  });
  EXPECT_EQ(all.size(), 207u);
  EXPECT_EQ(all.back(), 3);
  EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 100}, {2, 100}, {3, 100}}));

  std::vector<std::string> seen;
  auto items = paginate_all(ListCommitsQuery{.sha = "dev", .page = 9}, [&](const ListCommitsQuery& q) {
    seen.push_back(form_encode(query_pairs(q)));
    return std::vector<int>(q.page == 1 ? 100 : 0);
  });
  EXPECT_EQ(items.size(), 100u);
  EXPECT_EQ(seen, (std::vector<std::string>{"sha=dev&page=1&page_size=100", "sha=dev&page=2&page_size=100"}));
}

}  // namespace
}  // namespace quarn::api
