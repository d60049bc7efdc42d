// What one request costs the transport, counted at two numbers of requests
// in flight: the calls that tell a request's connection and the transfer
// handles made must not follow how many others run beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/client/transport.h"
#include "client_sockets.h"
#include "support/transfer_server.h"

namespace quarn::api {
namespace {
std::atomic<std::size_t> g_socket_lookups{0};
std::atomic<std::size_t> g_handles_made{0};
}  // namespace

// In place of the library's weak definition: the counts the tests read.
void note_transport_call(TransportCall call) noexcept {
  (call == TransportCall::socket_lookup ? g_socket_lookups : g_handles_made).fetch_add(1);
}

namespace {

using test::TransferConn;
using test::TransferRequest;
using test::TransferServer;
using testing::acknowledges_at_once;
using testing::client_sockets_to;

constexpr int kRounds = 4;

struct Tally {
  std::size_t requests = 0;
  std::size_t socket_lookups = 0;
  std::size_t handles_made = 0;
  // Rounds in which every request in flight was awaited with immediate
  // acknowledgements on its own connection.
  int rounds_awaited_at_once = 0;

  double lookups_per_request() const { return static_cast<double>(socket_lookups) / static_cast<double>(requests); }
};

// `in_flight` threads of their own, each sending kRounds requests one after
// another on one client. The server answers a round only once all of its
// requests are in, so that `in_flight` of them are out at once; the last to
// arrive first waits until every client socket to the server acknowledges
// at once (the client marks the connection its request went out on).
Tally run_in_flight(int in_flight) {
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0;
  int awaited_at_once = 0;
  std::unique_ptr<TransferServer> srv;
  srv = std::make_unique<TransferServer>([&](const TransferRequest&, TransferConn& conn) {
    std::unique_lock lk(mu);
    const int mine = arrived++;
    const int round_full = (mine / in_flight + 1) * in_flight;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    if (arrived == round_full) {
      lk.unlock();
      bool on = false;
      while (!on && std::chrono::steady_clock::now() < deadline) {
        int at_once = 0;
        for (int fd : client_sockets_to(srv->port())) at_once += acknowledges_at_once(fd) ? 1 : 0;
        on = at_once >= in_flight;
        if (!on) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      lk.lock();
      awaited_at_once += on ? 1 : 0;
      cv.notify_all();
    } else {
      cv.wait_until(lk, deadline, [&] { return arrived >= round_full; });
    }
    lk.unlock();
    conn.reply(200, "{}");
  });

  g_socket_lookups = 0;
  g_handles_made = 0;
  HttpClient http;
  Request req;
  req.url = srv->url("/x");
  std::atomic<std::size_t> ok{0};
  // A round starts once every answer of the one before is in, so that each
  // thread finds a connection of its own in the cache.
  std::barrier round_ends(in_flight);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < in_flight; ++t)
      threads.emplace_back([&] {
        for (int r = 0; r < kRounds; ++r) {
          if (http.send(req).status == 200) ++ok;
          round_ends.arrive_and_wait();
        }
      });
  }
  Tally out{ok.load(), g_socket_lookups.load(), g_handles_made.load(), 0};
  std::lock_guard lk(mu);
  out.rounds_awaited_at_once = awaited_at_once;
  return out;
}

TEST(RequestCost, ASocketLookupPerRequestDoesNotGrowWithTheRequestsInFlight) {
  const Tally few = run_in_flight(2);
  const Tally many = run_in_flight(32);
  ASSERT_EQ(few.requests, 2u * kRounds);
  ASSERT_EQ(many.requests, 32u * kRounds);
  EXPECT_LE(many.lookups_per_request(), few.lookups_per_request())
      << "socket look-ups: " << few.socket_lookups << " for " << few.requests << " requests with 2 in flight, "
      << many.socket_lookups << " for " << many.requests << " with 32";
  // Each connection in flight is still told apart from the others.
  EXPECT_EQ(few.rounds_awaited_at_once, kRounds);
  EXPECT_EQ(many.rounds_awaited_at_once, kRounds);
}

TEST(RequestCost, AThreadsRequestsShareOneTransferHandle) {
  for (int in_flight : {1, 8}) {
    const Tally t = run_in_flight(in_flight);
    ASSERT_EQ(t.requests, static_cast<std::size_t>(in_flight * kRounds));
    EXPECT_EQ(t.handles_made, static_cast<std::size_t>(in_flight)) << in_flight << " in flight";
  }
}

}  // namespace
}  // namespace quarn::api
