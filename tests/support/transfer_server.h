#pragma once
// A bare HTTP/1.1 server on 127.0.0.1 for transfers that the scripted fake
// cannot play: bodies of any size streamed from a buffer, bodies read and
// dropped, and connections cut or held open halfway. One thread per
// connection; the handler decides everything about each exchange.
//
//   TransferServer srv([](const TransferRequest& req, TransferConn& conn) {
//     conn.send_head(200, 1000);
//     conn.send_fill(500);   // half of the promised body...
//     conn.close();          // ...then the connection is cut
//   });
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quarn::test {

struct TransferRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t content_length = 0;

  std::string header(const std::string& name) const;  // "" when absent
};

class TransferConn {
 public:
  explicit TransferConn(int fd) : fd_(fd) {}
  // Reads up to `n` bytes of the request body (fewer at its end) and drops
  // them; returns how many arrived.
  std::uint64_t read_body(std::uint64_t n);
  // Reads and keeps the whole body (small bodies only).
  std::string read_body_text(std::uint64_t n);
  // "HTTP/1.1 {status} X", Content-Length, extra header lines, blank line.
  bool send_head(int status, std::uint64_t length, const std::string& extra_headers = "");
  // `n` bytes of filler ("0123...") in large writes; false once the peer is gone.
  bool send_fill(std::uint64_t n);
  bool send_text(const std::string& s);
  // A whole answer with a text body.
  bool reply(int status, const std::string& body, const std::string& content_type = "application/json");
  // Blocks until the peer closes its side (or the server stops).
  void wait_peer_gone();
  // Cuts the connection: nothing further is read or answered.
  void close();
  bool closed() const { return fd_ < 0; }

 private:
  friend class TransferServer;
  int fd_;
  std::string pending_;  // bytes read past the head
};

class TransferServer {
 public:
  using Handler = std::function<void(const TransferRequest&, TransferConn&)>;
  explicit TransferServer(Handler handler);
  ~TransferServer();
  TransferServer(const TransferServer&) = delete;
  TransferServer& operator=(const TransferServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;  // http://127.0.0.1:PORT{path}
  std::size_t exchanges() const { return exchanges_.load(); }

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> exchanges_{0};
  std::mutex mu_;
  std::vector<int> conns_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace quarn::test
