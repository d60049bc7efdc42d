/*
 * Lets a benchmark time a client against answers made on the same machine. The constructor binds a
 * listening socket and starts an acceptor thread, which gives each connection its own worker
 * thread. A worker reads a request head, calls the handler and writes the body back, then waits
 * for the next request until the client closes or the socket fails. Workers share the handler and
 * the atomic counters, so handler calls from different connections can overlap. The destructor
 * ends the acceptor first, then the workers.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the benchmarks: keep-alive,
// GET only, answers from a callback, and accounts for the time it spends on
// each answer (an optional injected delay included) and for the connections
// it accepted. Shared by bench_one_request and bench_repo_list.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

class LoopbackServer {
 public:
  // (path, query) -> body; the answer is 200 application/json.
  using Handler = std::function<std::string(const std::string& path, const std::string& query)>;

  LoopbackServer(Handler h, std::chrono::microseconds delay = {}) : handler_(std::move(h)), delay_(delay) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so the kernel picks a free one; getsockname reads it back for port().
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
    // Started in the body, not the initializer list: the loop uses mu_, clients_ and workers_,
    // which are declared after acceptor_.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    // Set before the shutdown, so accept_loop sees it when accept4 fails and returns instead of
    // retrying.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Once the acceptor has ended, no client or worker can be added. Holding mu_ over the joins
    // below cannot deadlock, as serve never takes it.
    acceptor_.join();
    std::lock_guard lk(mu_);
    for (int c : clients_) ::shutdown(c, SHUT_RDWR);
    for (auto& t : workers_) t.join();
  }

  int port() const { return port_; }
  // Server-side time of every answer so far, and the connections accepted.
  double served_us() const { return served_ns_.load() / 1000.0; }
  long answers() const { return answers_.load(); }
  long connections() const { return connections_.load(); }
  // A connection opened before the reset is not counted again, however many answers it still
  // carries.
  void reset_counters() {
    served_ns_ = 0;
    answers_ = 0;
    connections_ = 0;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++connections_;
      std::lock_guard lk(mu_);
      clients_.push_back(c);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    std::string buf;
    char chunk[16384];
    for (;;) {
      // The last read may have brought in the next request too, so the buffer is searched before
      // the socket is read.
      auto end = buf.find("\r\n\r\n");
      while (end == std::string::npos) {
        ssize_t n = ::read(c, chunk, sizeof chunk);
        if (n <= 0) {
          ::close(c);
          return;
        }
        buf.append(chunk, static_cast<std::size_t>(n));
        end = buf.find("\r\n\r\n");
      }
      // The clock starts once the head is complete, so waiting for the client is not counted.
      auto t0 = std::chrono::steady_clock::now();
      std::string head = buf.substr(0, end);
      buf.erase(0, end + 4);
      auto sp1 = head.find(' ');
      // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving the target "/a?x=1", the path
      // "/a" and the query "x=1".
      auto sp2 = head.find(' ', sp1 + 1);
      std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
      auto q = target.find('?');
      std::string path = target.substr(0, q);
      std::string query = q == std::string::npos ? "" : target.substr(q + 1);
      std::string body = handler_(path, query);
      if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
      std::string resp = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body;
      std::size_t off = 0;
      // write may accept only part of a large answer, so the rest is sent from off.
      while (off < resp.size()) {
        ssize_t n = ::write(c, resp.data() + off, resp.size() - off);
        if (n <= 0) {
          ::close(c);
          return;
        }
        off += static_cast<std::size_t>(n);
      }
      served_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
      ++answers_;
    }
  }

  Handler handler_;
  std::chrono::microseconds delay_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long long> served_ns_{0};
  std::atomic<long> answers_{0};
  std::atomic<long> connections_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
};

}  // namespace bench
