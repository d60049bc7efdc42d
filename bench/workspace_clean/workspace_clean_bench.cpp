// `workspace clean` over 150 closed workspaces against a server that answers
// each deletion after 50 ms.
// Goal: wall time close to 150 x 50 ms / 10 = 750 ms, and never more than 10
// deletions in flight. "Close to" is checked as the median of five runs at
// most 1.25x the 750 ms, the quarter that issue_edit's "close to" allows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "api/client/client.h"
#include "cli/async_main.h"
#include "util/error.h"
#include "util/io.h"

namespace {

// Five times over, main runs the `workspace clean` command line in this process against a loopback
// HTTP server living on its own threads, and times each run. The server lists the closed
// workspaces in pages of 100, sleeps through each deletion and keeps atomic counts of deletions
// under way, their highest number and those finished. The counts are reset before a run and read
// after the command returns. A run with the wrong number of deletions ends the benchmark, and the
// median time and the worst peak decide the exit status.
constexpr int kWorkspaces = 150;
constexpr auto kDeleteDelay = std::chrono::milliseconds(50);

// A small HTTP/1.1 server with keep-alive: one thread per connection.
class Server {
 public:
  Server() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 128) != 0) {
      std::perror("bind/listen");
      std::exit(1);
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because accept_loop uses fd_ as soon as the thread runs.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  // The order matters. Shutting the listening socket down wakes the blocked accept, and joining
  // the acceptor means no connection or worker can be added afterwards. Only then are the
  // connections shut down, which makes each waiting recv return so that its worker can be joined.
  // Holding mu_ during the joins cannot deadlock, as serve never takes it.
  ~Server() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    std::lock_guard lk(mu_);
    for (int c : conns_) ::shutdown(c, SHUT_RDWR);
    for (auto& t : workers_) t.join();
  }

  int port() const { return port_; }
  int peak() const { return peak_.load(); }
  int deletions() const { return deletions_.load(); }
  // in_flight_ is left alone, since each deletion takes back its own increment.
  void reset() {
    peak_ = 0;
    deletions_ = 0;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      // Without this, small replies could be held back by the kernel and the delay would count as
      // time of the command.
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lk(mu_);
      conns_.push_back(c);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  // Pages count from 1: page 1 holds workspaces 0 to 99, page 2 holds 100 to 149, and page 3 has
  // first = 200 above last = 150, so its list is empty while the total stays 150.
  static std::string page_body(int page) {
    const int first = (page - 1) * 100, last = std::min(kWorkspaces, first + 100);
    std::string list;
    for (int i = first; i < last; ++i) {
      if (!list.empty()) list += ',';
      // The deletion names a workspace by its build number (`sn`).
      list += "{\"slug\":\"g/r" + std::to_string(i) + "\",\"pipeline_id\":\"p-" + std::to_string(i) + "\",\"sn\":\"b-" +
              std::to_string(i) + "\",\"status\":\"closed\"}";
    }
    return "{\"list\":[" + list + "],\"total\":" + std::to_string(kWorkspaces) + "}";
  }

  void serve(int c) {
    // Lives as long as the connection, so bytes of a following request that arrive early are kept
    // for the next turn of the loop.
    std::string buf;
    char chunk[8192];
    for (;;) {
      std::size_t head_end;
      while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) return ::close(c), void();
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      std::string head = buf.substr(0, head_end);
      std::size_t length = 0;
      // The search starts at the first line break, so the request line is skipped. The last header
      // has no line break after it in `head`; the huge count this gives substr is cut at the end
      // of the string.
      for (std::size_t p = 0; (p = head.find("\r\n", p)) != std::string::npos;) {
        p += 2;
        std::string line = head.substr(p, head.find("\r\n", p) - p);
        if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0)
          length = std::stoul(line.substr(15));
      }
      // The 4 is the blank line's "\r\n\r\n". The body is read in full even though it is not used,
      // or its bytes would be taken for the next request.
      while (buf.size() < head_end + 4 + length) {
        ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) return ::close(c), void();
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      buf.erase(0, head_end + 4 + length);
      std::string body;
      if (head.starts_with("GET /workspace/list")) {
        auto p = head.find("page=");
        body = page_body(p == std::string::npos ? 1 : std::atoi(head.c_str() + p + 5));
      } else if (head.starts_with("POST /workspace/delete")) {
        int now = ++in_flight_;
        // Raises peak_ to `now` unless it is already as high. With now = 7 and p = 5, if another
        // thread stores 8 first, the exchange fails, p becomes 8 and the loop ends with 8 kept.
        for (int p = peak_.load(); now > p && !peak_.compare_exchange_weak(p, now);) {}
        std::this_thread::sleep_for(kDeleteDelay);
        // Lowered before the reply is sent, so a deletion the client starts on receiving it never
        // overlaps this one in the count.
        --in_flight_;
        ++deletions_;
        body = "{\"code\":0}";
      } else {
        body = "{}";
      }
      std::string resp =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n\r\n" + body;
      if (::send(c, resp.data(), resp.size(), MSG_NOSIGNAL) < 0) return ::close(c), void();
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<int> conns_;
  std::vector<std::thread> workers_;
  std::atomic<int> in_flight_{0}, peak_{0}, deletions_{0};
};

}  // namespace

int main() {
  Server server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  std::vector<double> runs;
  int worst_peak = 0;
  for (int i = 0; i < 5; ++i) {
    server.reset();
    quarn::util::StringOutput out, err;
    quarn::util::StringInput in;
    // A new client for each run, made before the clock starts so that its construction is not
    // timed.
    auto client = quarn::api::create_api_client(base, base, "tok", "g/r");
    auto t0 = std::chrono::steady_clock::now();
    try {
      quarn::cli::run_command_line({"workspace", "clean"}, {&out, &err, &in}, std::move(client));
    } catch (const quarn::Error& e) {
      std::fprintf(stderr, "clean failed: %s\n", e.chain().c_str());
      return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Checked before the time is kept, because a run that skipped deletions would look fast.
    if (server.deletions() != kWorkspaces) {
      std::fprintf(stderr, "only %d deletions\n", server.deletions());
      return 1;
    }
    runs.push_back(ms);
    worst_peak = std::max(worst_peak, server.peak());
  }
  std::sort(runs.begin(), runs.end());
  // Ten at a time makes 15 waves of 50 ms, so 750 ms; the bound below is 937.5 ms.
  const double ideal = kWorkspaces * 50.0 / 10;
  std::printf("workspace clean, %d workspaces, %lld ms per deletion, 5 runs\n", kWorkspaces,
              static_cast<long long>(kDeleteDelay.count()));
  std::printf("  wall time: min %.0f ms, median %.0f ms, max %.0f ms (bound-limited ideal %.0f ms, ratio %.2f)\n",
              runs.front(), runs[runs.size() / 2], runs.back(), ideal, runs[runs.size() / 2] / ideal);
  std::printf("  most deletions in flight at once: %d (goal: at most 10)\n", worst_peak);
  bench::Goals goals;
  goals.check(runs[runs.size() / 2] <= 1.25 * ideal,
              fmt::format("wall time close to {:.0f} ms (median {:.0f} ms, bound 1.25 x = {:.0f} ms)", ideal,
                          runs[runs.size() / 2], 1.25 * ideal));
  goals.check(worst_peak <= 10, fmt::format("at most 10 deletions in flight ({} at once)", worst_peak));
  return goals.finish();
}
