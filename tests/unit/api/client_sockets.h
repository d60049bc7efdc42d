#pragma once
// The client ends of a loopback server's connections, found in this process
// (client and server run in it), and whether the kernel acknowledges at once
// on one of them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace quarn::api::testing {

inline int local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port)
                                                                                                  : -1;
}

inline int peer_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port)
                                                                                                  : -1;
}

// The client ends, in this process, of the connections the server on `port`
// holds open (not those a client may still cache to an earlier server that
// had the same port).
inline std::vector<int> client_sockets_to(int port) {
  std::vector<int> clients;
  for (int fd = 0; fd < 1024; ++fd)
    if (local_port(fd) == port && peer_port(fd) > 0) clients.push_back(peer_port(fd));
  std::vector<int> out;
  for (int fd = 0; fd < 1024; ++fd)
    if (peer_port(fd) == port && std::find(clients.begin(), clients.end(), local_port(fd)) != clients.end())
      out.push_back(fd);
  return out;
}

// Whether the kernel acknowledges at once on `fd` (not waiting to send the
// acknowledgement with data of its own).
inline bool acknowledges_at_once(int fd) {
  int on = 0;
  socklen_t len = sizeof on;
  return ::getsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, &len) == 0 && on != 0;
}

}  // namespace quarn::api::testing
