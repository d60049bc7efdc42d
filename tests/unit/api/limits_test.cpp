// Servers that try to hold the client: silence, heads that never end, bodies
// that never end, contradictory lengths, a listener that never completes a
// connection. Each must end at the transport's limits with a transport error.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/transport.h"
#include "support/hostile_server.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using namespace std::chrono_literals;
using testing::elapsed_ms;
using testing::expect_api_error;

// Sets the process-wide limits for one test and puts the old ones back.
class LimitsGuard {
 public:
  explicit LimitsGuard(TransportLimits l) : saved_(transport_limits()) { set_transport_limits(l); }
  ~LimitsGuard() { set_transport_limits(saved_); }

 private:
  TransportLimits saved_;
};

using test::HostileServer;

struct Outcome {
  std::optional<TransportError> error;
  std::optional<Response> response;
  long long ms = 0;
};

Outcome send_to(const std::string& url) {
  Outcome o;
  auto start = std::chrono::steady_clock::now();
  Request req;
  req.url = url;
  try {
    o.response = HttpClient().send(req);
  } catch (const TransportError& e) {
    o.error = e;
  }
  o.ms = elapsed_ms(start);
  return o;
}

// A listener whose accept queue is full: further connection attempts are
// never answered, as with a host that drops them.
class FullBacklog {
 public:
  FullBacklog() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0)
      throw std::runtime_error("backlog: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Connect until an attempt stays pending: the queue is then full.
    for (int i = 0; i < 32 && !full_; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      clients_.push_back(c);
      if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 300) == 0) full_ = true;
    }
  }
  ~FullBacklog() {
    for (int c : clients_) ::close(c);
    ::close(fd_);
  }
  bool full() const { return full_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<int> clients_;
};

TEST(TransportLimits, DefaultsAreThirtySecondsAndABoundedBody) {
  TransportLimits d;
  EXPECT_EQ(d.connect_timeout, 30s);
  EXPECT_EQ(d.idle_timeout, 30s);
  EXPECT_EQ(d.max_body_bytes, std::size_t{64} << 20);
  EXPECT_EQ(transport_limits(), d) << "the process starts with the defaults";
}

// The one test of the waits in real time, at short injected limits; the
// servers run side by side so that the whole table takes about one limit.
TEST(TransportLimits, EveryStuckExchangeEndsAtTheInjectedLimits) {
  LimitsGuard limits(TransportLimits{
      .connect_timeout = 300ms, .idle_timeout = 2000ms, .max_body_bytes = 1 << 20, .max_head_bytes = 64 * 1024});
  using Kind = TransportError::Kind;
  struct Case {
    std::string name;
    HostileServer::Script script;
    std::optional<Kind> kind;  // none: the exchange succeeds
    std::string detail;        // part of the error's detail
    bool timed = false;        // ended by a clock, so not before the limit
  };
  std::vector<Case> cases;
  cases.push_back(
      {"silent after accepting", HostileServer::write_then_hold(""), Kind::Request, "nothing received for 2 s", true});
  cases.push_back({"half a head", HostileServer::write_then_hold("HTTP/1.1 200 OK\r\nContent-Le"), Kind::Request,
                   "nothing received", true});
  cases.push_back({"status line one byte at a time", HostileServer::trickle("HTTP/1.1 200 OK\r\n", 100ms),
                   Kind::Request, "timed out", true});
  cases.push_back({"header lines that never end", HostileServer::drip("HTTP/1.1 200 OK\r\n", "X-Drip: 1\r\n", 50ms),
                   Kind::Request, "response head not complete within 2 s", true});
  cases.push_back({"body that stops",
                   HostileServer::write_then_hold("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":"), Kind::Body,
                   "nothing received for 2 s", true});
  cases.push_back(
      {"two lengths",
       HostileServer::write_then_hold("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello"),
       Kind::Request, "conflicting Content-Length headers"});
  cases.push_back({"one length listed twice",
                   HostileServer::write_then_hold("HTTP/1.1 200 OK\r\nContent-Length: 5, 7\r\n\r\nhello"),
                   Kind::Request, "conflicting Content-Length headers"});
  cases.push_back(
      {"endless body", HostileServer::endless_body(), Kind::Decode, "response body larger than 1048576 bytes"});
  cases.push_back({"endless interim answers", HostileServer::drip("", "HTTP/1.1 100 Continue\r\n\r\n", 0ms),
                   Kind::Request, "response head larger than 65536 bytes"});
  cases.push_back({"slow but moving body",
                   HostileServer::drip("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n", "x", 300ms, 8), std::nullopt,
                   ""});

  std::vector<std::unique_ptr<HostileServer>> servers;
  for (auto& c : cases) servers.push_back(std::make_unique<HostileServer>(c.script));
  FullBacklog backlog;
  ASSERT_TRUE(backlog.full()) << "no listener with a full queue could be made";

  std::vector<Outcome> outcomes(cases.size());
  Outcome connect;
  {
    std::vector<std::jthread> runs;
    for (std::size_t i = 0; i < cases.size(); ++i)
      runs.emplace_back([&, i] { outcomes[i] = send_to(servers[i]->url()); });
    runs.emplace_back([&] { connect = send_to(backlog.url()); });
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto& o = outcomes[i];
    SCOPED_TRACE(c.name);
    EXPECT_LT(o.ms, 15000) << "held far past the limits";
    if (!c.kind) {
      ASSERT_TRUE(o.response.has_value()) << (o.error ? o.error->chain() : "");
      EXPECT_EQ(o.response->body, "xxxxxxxx");
      EXPECT_GT(o.ms, 2000) << "the drip outlasts the idle limit and still completes";
      continue;
    }
    ASSERT_TRUE(o.error.has_value()) << "no error";
    EXPECT_EQ(o.error->kind(), *c.kind) << o.error->chain();
    EXPECT_NE(o.error->detail().find(c.detail), std::string::npos) << o.error->detail();
    EXPECT_EQ(o.error->url(), servers[i]->url());
    if (c.timed) EXPECT_GE(o.ms, 2000);
    // An answer whose body broke off keeps its head, so the API client can
    // tell the status; an unfinished head has none to keep.
    EXPECT_EQ(o.error->has_head(), *c.kind == Kind::Body || *c.kind == Kind::Decode);
  }
  ASSERT_TRUE(connect.error.has_value());
  EXPECT_EQ(connect.error->kind(), Kind::Request) << connect.error->chain();
  // A loaded kernel may still take the connection despite the full queue;
  // then the idle limit ends it instead of the connect limit.
  if (connect.error->detail().find("Timeout") != std::string::npos) EXPECT_GE(connect.ms, 250);
  EXPECT_LT(connect.ms, 15000);
}

// Through the API client the oversized body is a network error in the
// program's words, not retried, and never an exhausted memory.
TEST(TransportLimits, OversizedBodyOfADecodedReplyIsANetworkError) {
  LimitsGuard limits(TransportLimits{.max_body_bytes = 1 << 20});
  std::atomic<int> requests{0};
  HostileServer server([&](int fd, const HostileServer::Pause& pause) {
    ++requests;
    HostileServer::endless_body()(fd, pause);
  });
  ApiClient c = create_api_client(server.url(""), "", "tok", "g/r");
  ApiError e = expect_api_error([&] { get_json<json::Value>(c, server.url("/user")); });
  ASSERT_EQ(e.kind(), ApiError::Kind::Network);
  EXPECT_EQ(std::string(e.what()), "网络错误：error decoding response body for url (" + server.url("/user") + ")");
  EXPECT_EQ(requests.load(), 1);
}

// A body streamed to a sink is the caller's to bound: a download larger than
// the in-memory limit arrives whole.
TEST(TransportLimits, StreamedBodiesAreNotCapped) {
  LimitsGuard limits(TransportLimits{.max_body_bytes = 64 * 1024});
  const std::size_t size = 1 << 20;
  HostileServer server([&](int fd, const HostileServer::Pause&) {
    HostileServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
    HostileServer::send_all(fd, std::string(size, 'z'));
  });
  std::size_t got = 0;
  BodySink sink{.accept = [](const Response&) { return true; }, .write = [&](std::string_view s) { got += s.size(); }};
  Request req;
  req.url = server.url();
  Response r = HttpClient().send(req, sink);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(got, size);
}

}  // namespace
}  // namespace quarn::api
