/*
 * Serves scripted connections on a loopback port, with one thread that accepts and another for
 * each connection. A connection's thread collects input until the blank line that ends a request
 * head, or until input stops, then runs the script and closes the socket. The threads share a stop
 * pipe that carries no data: closing its write end makes the read end report a hangup to every
 * poll from then on. The mutex guards the list of connection threads, which the acceptor fills and
 * the destructor empties.
 */
#include "support/hostile_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quarn::test {

using namespace std::chrono_literals;

HostileServer::HostileServer(Script script) : script_(std::move(script)) {
  if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("hostile server: no pipe");
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero here, so the kernel picks a free one, and getsockname below reads back
  // which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("hostile server: cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

HostileServer::~HostileServer() {
  ::close(stop_[1]);  // wakes every pause and the accept loop
  // The acceptor must end first: it is the only thread that adds to conns_, so after this join the
  // swap catches every connection thread.
  acceptor_.join();
  std::vector<std::thread> conns;
  {
    std::lock_guard lk(mu_);
    conns.swap(conns_);
  }
  for (auto& t : conns) t.join();
  ::close(fd_);
  ::close(stop_[0]);
}

bool HostileServer::send_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HostileServer::wait_readable(int fd, std::chrono::milliseconds ms) const {
  pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  ::poll(p, 2, static_cast<int>(ms.count()));
  // poll reports POLLHUP though only POLLIN was asked for, so the closed pipe shows here.
  return p[1].revents == 0;
}

void HostileServer::accept_loop() {
  while (true) {
    if (!wait_readable(fd_, 60s)) return;
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    std::lock_guard lk(mu_);
    conns_.emplace_back([this, conn] { handle(conn); });
  }
}

void HostileServer::handle(int conn) {
  std::string in;
  char buf[4096];
  while (in.find("\r\n\r\n") == std::string::npos) {
    if (!wait_readable(conn, 10s)) break;
    ssize_t n = ::read(conn, buf, sizeof buf);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  Pause pause = [this](std::chrono::milliseconds ms) {
    pollfd p{stop_[0], POLLIN, 0};
    // Zero means the full time passed; the hangup makes poll return 1 at once, so the script sees
    // false.
    return ::poll(&p, 1, static_cast<int>(ms.count())) == 0;
  };
  script_(conn, pause);
  ::close(conn);
}

HostileServer::Script HostileServer::write_then_hold(std::string bytes) {
  return [bytes](int fd, const Pause& pause) {
    send_all(fd, bytes);
    while (pause(1s)) {}
  };
}

HostileServer::Script HostileServer::drip(std::string first, std::string piece, std::chrono::milliseconds every,
                                          int count) {
  return [=](int fd, const Pause& pause) {
    if (!send_all(fd, first)) return;
    for (int i = 0; count < 0 || i < count; ++i)
      if (!pause(every) || !send_all(fd, piece)) return;
    while (pause(1s)) {}
  };
}

HostileServer::Script HostileServer::trickle(std::string text, std::chrono::milliseconds every) {
  return [=](int fd, const Pause& pause) {
    for (char c : text)
      if (!pause(every) || !send_all(fd, std::string(1, c))) return;
    while (pause(1s)) {}
  };
}

HostileServer::Script HostileServer::endless_body() {
  return [](int fd, const Pause& pause) {
    if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[")) return;
    std::string chunk(64 * 1024, ' ');
    // A zero wait only looks at the stop pipe, so the chunks follow each other without delay.
    while (pause(0ms))
      if (!send_all(fd, chunk)) return;
  };
}

}  // namespace quarn::test
