#pragma once
// A server on 127.0.0.1 that reads each request head and then runs a script
// on the connection: the misbehaviour of a hostile platform (silence, heads
// or bodies that never end, contradictory lengths). Scripts wait through
// `pause`, which returns false once the server is being torn down, so that no
// script outlives its test.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarn::test {

class HostileServer {
 public:
  using Pause = std::function<bool(std::chrono::milliseconds)>;
  using Script = std::function<void(int fd, const Pause& pause)>;

  explicit HostileServer(Script script);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/x") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Writes all of `s`; false when the peer is gone.
  static bool send_all(int fd, std::string_view s);

  // Scripts: `bytes`, then silence.
  static Script write_then_hold(std::string bytes);
  // `first`, then `piece` every `every`, `count` times (negative: until the
  // client goes or the test ends), then silence.
  static Script drip(std::string first, std::string piece, std::chrono::milliseconds every, int count = -1);
  // `text` one byte at a time, then silence.
  static Script trickle(std::string text, std::chrono::milliseconds every);
  // A 200 head without a length, then spaces as fast as the client reads.
  static Script endless_body();

 private:
  bool wait_readable(int fd, std::chrono::milliseconds ms) const;
  void accept_loop();
  void handle(int conn);

  Script script_;
  int fd_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> conns_;
};

}  // namespace quarn::test
