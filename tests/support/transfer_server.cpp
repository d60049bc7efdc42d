/*
 * A small HTTP/1.1 server on the loopback interface, whose answers come from a handler. One thread
 * accepts connections and gives each its own thread, which reads a request head, parses it and
 * calls the handler, then goes round for the next request on the same connection. Bytes received
 * past a head wait in pending_, and the body readers drain those before they touch the socket. A
 * handler has to read the whole body, since whatever it leaves is parsed as the next head.
 */
#include "support/transfer_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quarn::test {

namespace {

bool iequal(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a peer that has gone into an error return; a SIGPIPE would end
    // the whole test process.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

const std::string& filler() {
  static const std::string f = [] {
    std::string s(1 << 20, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('0' + i % 10);
    return s;
  }();
  return f;
}

}  // namespace

// The first match wins, and an absent header looks the same as an empty one.
std::string TransferRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (iequal(k, name)) return v;
  return "";
}

// Discards the bytes and returns how many came: fewer than n when the peer ends the stream or the
// socket fails.
std::uint64_t TransferConn::read_body(std::uint64_t n) {
  std::uint64_t got = 0;
  std::uint64_t from_pending = std::min<std::uint64_t>(n, pending_.size());
  pending_.erase(0, from_pending);
  got += from_pending;
  static thread_local std::string buf(1 << 20, '\0');
  while (got < n && fd_ >= 0) {
    // Never asks for more than is still due: with n = 1000 and 100 bytes from pending_, at most
    // 900, so a following request stays in the socket.
    ssize_t r = ::recv(fd_, buf.data(), std::min<std::uint64_t>(buf.size(), n - got), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::uint64_t>(r);
  }
  return got;
}

std::string TransferConn::read_body_text(std::uint64_t n) {
  std::string out = pending_.substr(0, std::min<std::uint64_t>(n, pending_.size()));
  pending_.erase(0, out.size());
  char buf[65536];
  while (out.size() < n && fd_ >= 0) {
    ssize_t r = ::recv(fd_, buf, std::min<std::uint64_t>(sizeof buf, n - out.size()), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}

// The length is announced as given and not compared with what is sent later. Each extra header
// must end in CRLF, because the blank line follows directly.
bool TransferConn::send_head(int status, std::uint64_t length, const std::string& extra_headers) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(length) + "\r\n" +
                  extra_headers + "\r\n";
  return send_text(h);
}

// The digits restart with every 1 MiB block: byte 1048575 is '5' and byte 1048576 is '0' again.
bool TransferConn::send_fill(std::uint64_t n) {
  const std::string& f = filler();
  while (n > 0) {
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, f.size()));
    if (fd_ < 0 || !write_all(fd_, f.data(), k)) return false;
    n -= k;
  }
  return true;
}

bool TransferConn::send_text(const std::string& s) { return fd_ >= 0 && write_all(fd_, s.data(), s.size()); }

bool TransferConn::reply(int status, const std::string& body, const std::string& content_type) {
  return send_head(status, body.size(), "Content-Type: " + content_type + "\r\n") && send_text(body);
}

// Drops whatever still arrives and returns once the stream ends or fails; a poll that times out
// just goes round again.
void TransferConn::wait_peer_gone() {
  char c;
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, 200);
    if (r < 0 && errno != EINTR) return;
    if (r > 0) {
      ssize_t n = ::recv(fd_, &c, 1, 0);
      if (n <= 0) return;
    }
  }
}

void TransferConn::close() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    // Until serve() closes it, the number stays taken, so no new connection can get it while
    // conns_ still lists it.
    fd_ = -1;  // the server closes the descriptor itself
  }
}

TransferServer::TransferServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 128) != 0)
    throw std::runtime_error("bind/listen");
  // Port 0 in the bind let the kernel pick a free port; this reads back which one.
  socklen_t len = sizeof a;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TransferServer::~TransferServer() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  // Once the acceptor has ended, threads_ can no longer grow, so the loop below walks it without
  // the lock.
  acceptor_.join();
  {
    // Wakes threads blocked in recv. The lock must be released before the joins, as serve() takes
    // it on its way out.
    std::lock_guard lk(mu_);
    for (int fd : conns_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : threads_) t.join();
}

std::string TransferServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TransferServer::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lk(mu_);
    // Listed before its thread starts, so that the thread's own removal finds it.
    conns_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void TransferServer::serve(int fd) {
  TransferConn conn(fd);
  std::string buf;
  char chunk[65536];
  while (!stopping_ && !conn.closed()) {
    // The head: up to the blank line.
    std::size_t end;
    // May already hold a complete next head, in which case nothing is received first.
    buf = std::move(conn.pending_);
    conn.pending_.clear();
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        conn.close();
        break;
      }
      buf.append(chunk, static_cast<std::size_t>(r));
    }
    if (conn.closed()) break;
    TransferRequest req;
    std::string head = buf.substr(0, end);
    conn.pending_ = buf.substr(end + 4);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    auto sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    // For "POST /a?b=1 HTTP/1.1" the spaces are at 4 and 11, which gives the target "/a?b=1" and
    // the path "/a".
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    req.path = req.target.substr(0, req.target.find('?'));
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      std::size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string v = line.substr(colon + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        req.headers.emplace_back(line.substr(0, colon), v);
      }
      pos = e + 2;
    }
    std::string cl = req.header("Content-Length");
    req.content_length = cl.empty() ? 0 : std::stoull(cl);
    ++exchanges_;
    handler_(req, conn);
  }
  // Unlisted and closed under one lock, so the destructor never shuts down a number that has since
  // been reused.
  std::lock_guard lk(mu_);
  conns_.erase(std::remove(conns_.begin(), conns_.end(), fd), conns_.end());
  ::close(fd);
}

}  // namespace quarn::test
