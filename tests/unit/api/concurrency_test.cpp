// One client shared by tasks running at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/ops/git.h"
#include "api/records/git.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;

TEST(SharedClient, ConcurrentRequestsAllSucceedOverPooledConnections) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"main"})", .delay = std::chrono::milliseconds(2)});
  fake.on("GET", "/q", Reply{.body = "[1,2]"});
  const ApiClient c = client_for(fake);
  constexpr int kThreads = 6, kEach = 15;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        if (get_head(c, "g/r").name == "main") ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kThreads * kEach);
  EXPECT_EQ(fake.request_count(), static_cast<std::size_t>(kThreads * kEach));
  // Connections are pooled: at most one per simultaneous request, not one per request.
  EXPECT_LE(fake.connection_count(), static_cast<std::size_t>(kThreads));

  // The query-pair form of get_json_with_query keeps the given order.
  auto v =
      get_json_with_query<std::vector<std::int64_t>>(c, fake.base_url() + "/q", QueryPairs{{"z", "1"}, {"a", "x y"}});
  EXPECT_EQ(v, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(fake.requests().back().query, "z=1&a=x+y");
}

}  // namespace
}  // namespace quarn::api
