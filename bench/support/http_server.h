/*
 * Answers HTTP requests inside the benchmark process by calling a handler for each one. The
 * constructor binds a free port and starts the accepting thread, which gives each connection a
 * thread running serve: read a request, call the handler, wait, write the answer, add to the
 * counters. The handler runs on these threads, so several connections can call it at the same
 * time; the counters are atomic because those threads and the benchmark's own share them.
 */
#pragma once
// The one small HTTP/1.1 server of the benchmarks, on 127.0.0.1: keep-alive,
// one thread per connection, request bodies read and dropped, each answer held
// back by a chosen delay. It accounts for the time it spent answering (the
// delay included), the answers it gave and the connections it accepted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct Answer {
  int status = 200;
  std::string body;
  std::chrono::microseconds delay{0};
};

// GET-style routes: handler(path, query) -> a 200 body, every answer after `delay`.
struct GetRoutes {
  std::function<std::string(const std::string& path, const std::string& query)> handler;
  std::chrono::microseconds delay{};
};

class HttpServer {
 public:
  // route(method, target) -> answer
  explicit HttpServer(std::function<Answer(const std::string&, const std::string&)> route) : route_(std::move(route)) {
    start();
  }
  // Wraps a handler of path and query as a route and delegates to the other constructor, which
  // starts the server. /a?b=1 splits into /a and b=1; without a question mark the whole target is
  // the path and the query is empty.
  explicit HttpServer(GetRoutes get)
      : HttpServer([get = std::move(get)](const std::string&, const std::string& target) {
          const auto q = target.find('?');
          const std::string path = target.substr(0, q);
          const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
          return Answer{200, get.handler(path, query), get.delay};
        }) {}
  ~HttpServer() {
    // The order matters: stop_ is set first, then the shutdown wakes a blocked accept with an
    // error so that the join can return. Once the acceptor is joined, workers_ no longer grows.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    std::lock_guard lock(mu_);
    for (auto& t : workers_) t.detach();
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  long connections() const { return connections_.load(); }
  long answers() const { return answers_.load(); }
  // Time from a request's arrival to its answer, summed.
  double served_us() const { return static_cast<double>(busy_us_.load()); }
  double busy_ms() const { return served_us() / 1000.0; }
  void reset_counters() {
    connections_ = 0;
    answers_ = 0;
    busy_us_ = 0;
  }

 private:
  void start() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, which asks the kernel for a free one; getsockname below reads back its
    // choice.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0) {
      std::perror("bind/listen");
      std::exit(1);
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the new thread uses fd_, stop_, mu_ and workers_ at once.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  void accept_loop() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++connections_;
      std::lock_guard lock(mu_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    // Bytes received but not yet consumed. It lives across requests, so whatever arrives beyond
    // one request is kept as the start of the next.
    std::string buf;
    char chunk[65536];
    for (;;) {
      std::size_t head_end;
      while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::read(c, chunk, sizeof chunk);
        if (n <= 0) {
          ::close(c);
          return;
        }
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      const auto t0 = std::chrono::steady_clock::now();
      const std::string head = buf.substr(0, head_end);
      std::size_t body_len = 0;
      // Each step jumps to the line after a CRLF, so the request line is skipped. The header name
      // with its colon is 15 characters, matched in upper or lower case; without that header the
      // length stays 0.
      for (std::size_t p = 0; (p = head.find("\r\n", p)) != std::string::npos;) {
        p += 2;
        std::string line = head.substr(p, head.find("\r\n", p) - p);
        if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0)
          body_len = std::strtoul(line.c_str() + 15, nullptr, 10);
      }
      // The 4 is the CRLFCRLF after the head: with head_end at 100 and a body of 20 bytes, buf
      // must hold 124.
      while (buf.size() < head_end + 4 + body_len) {
        ssize_t n = ::read(c, chunk, sizeof chunk);
        if (n <= 0) {
          ::close(c);
          return;
        }
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      const std::string method = head.substr(0, head.find(' '));
      const auto sp = head.find(' ');
      // In "GET /a HTTP/1.1" the blanks are at 3 and 6, so the 2 characters from position 4 give
      // /a.
      const std::string target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      buf.erase(0, head_end + 4 + body_len);
      Answer a = route_(method, target);
      std::this_thread::sleep_for(a.delay);
      std::string out = "HTTP/1.1 " + std::to_string(a.status) +
                        " OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: " +
                        std::to_string(a.body.size()) + "\r\n\r\n" + a.body;
      for (std::size_t off = 0; off < out.size();) {
        ssize_t n = ::write(c, out.data() + off, out.size() - off);
        if (n <= 0) {
          ::close(c);
          return;
        }
        off += static_cast<std::size_t>(n);
      }
      ++answers_;
      // Summed over the connections, so answers that overlap can add up to more than the wall
      // time.
      busy_us_ += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    }
  }

  std::function<Answer(const std::string&, const std::string&)> route_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> connections_{0};
  std::atomic<long> answers_{0};
  std::atomic<long long> busy_us_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
};

}  // namespace bench
