// Exchanges on a kept-alive connection: once a request is out, its answer is
// awaited with immediate acknowledgements, so that a server writing head and
// body apart without TCP_NODELAY does not hold the body back until a delayed
// acknowledgement comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/client/transport.h"
#include "client_sockets.h"
#include "support/transfer_server.h"

namespace quarn::api {
namespace {

using test::TransferConn;
using test::TransferRequest;
using test::TransferServer;
using testing::acknowledges_at_once;
using testing::client_sockets_to;

TEST(KeptAliveConnection, EveryAnswerIsAwaitedWithImmediateAcknowledgements) {
  std::mutex mu;
  std::vector<bool> at_once;
  std::size_t sockets = 0;
  bool gave_up = false;
  std::unique_ptr<TransferServer> srv;
  srv = std::make_unique<TransferServer>([&](const TransferRequest& req, TransferConn& conn) {
    conn.read_body(req.content_length);
    // The client switches once its request is out: wait for that, not for a
    // time. Only a client that never switches makes this wait run out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    std::vector<int> fds;
    bool on = false;
    for (;;) {
      fds = client_sockets_to(srv->port());
      on = !fds.empty() && std::all_of(fds.begin(), fds.end(), acknowledges_at_once);
      if (on || std::chrono::steady_clock::now() > deadline) break;
      {
        std::lock_guard lk(mu);
        if (gave_up) break;  // one run-out wait is enough to fail
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      std::lock_guard lk(mu);
      gave_up = gave_up || !on;
      at_once.push_back(on);
      sockets = std::max(sockets, fds.size());
    }
    conn.reply(200, "{}");
  });

  // The shapes of an upload: a lookup, the grant (a body in memory), the
  // bytes (a streamed body), the confirmation.
  HttpClient http;
  std::vector<Request> reqs(5);
  reqs[0].url = reqs[1].url = srv->url("/lookup");
  reqs[2].method = "POST";
  reqs[2].url = srv->url("/grant");
  reqs[2].body = R"({"asset_name":"a.bin"})";
  reqs[3].method = "PUT";
  reqs[3].url = srv->url("/up");
  // Small enough to leave at once: bytes that wait for the server's window
  // and leave within 40 ms of the last answer put the kernel back to waiting.
  const std::uint64_t length = 8 << 10;
  auto left = std::make_shared<std::uint64_t>(length);
  reqs[3].body_length = length;
  reqs[3].body_reader = [left](char* buf, std::size_t max) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(max, *left));
    std::fill_n(buf, n, 'b');
    *left -= n;
    return n;
  };
  reqs[4].method = "POST";
  reqs[4].url = srv->url("/verify");
  for (const auto& r : reqs) EXPECT_EQ(http.send(r).status, 200) << r.url;

  std::lock_guard lk(mu);
  EXPECT_EQ(at_once, std::vector<bool>(reqs.size(), true));
  EXPECT_EQ(sockets, 1u);  // all on one connection
}

}  // namespace
}  // namespace quarn::api
