#include "support/fake_platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace quarn::test {

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::header_values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) out.push_back(v);
  return out;
}

struct Route {
  std::vector<Reply> replies;
  std::size_t next = 0;
  FakePlatform::Handler handler;
};

struct FakePlatform::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mu;
  std::map<std::string, Route> routes;  // "METHOD PATH"
  std::vector<RecordedRequest> requests;
  std::set<std::pair<std::string, int>> connections;

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    std::size_t q = req.target.find('?');
    r.path = req.target.substr(0, q);
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") r.headers.emplace_back(k, v);
    r.body = req.body;
    r.remote_port = req.remote_port;

    Reply reply;
    Handler handler;
    bool found = false;
    {
      std::lock_guard lock(mu);
      requests.push_back(r);
      connections.emplace(req.remote_addr, req.remote_port);
      auto it = routes.find(r.method + " " + r.path);
      if (it != routes.end()) {
        found = true;
        Route& route = it->second;
        if (route.handler) {
          handler = route.handler;
        } else if (!route.replies.empty()) {
          reply = route.replies[std::min(route.next, route.replies.size() - 1)];
          ++route.next;
        }
      }
    }
    if (handler) reply = handler(r);
    if (!found) {
      reply.status = 404;
      reply.body = "no route: " + r.method + " " + r.path;
      reply.content_type = "text/plain";
    }
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.headers.emplace(k, v);
    if (!reply.body.empty() || reply.status != 204) res.set_content(reply.body, reply.content_type.c_str());
  }

  void start(int wanted) {
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(5);
    auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server.Get(".*", h);
    server.Post(".*", h);
    server.Put(".*", h);
    server.Patch(".*", h);
    server.Delete(".*", h);
    server.Options(".*", h);
    if (wanted > 0) {
      if (!server.bind_to_port("127.0.0.1", wanted)) throw std::runtime_error("fake platform: cannot bind port");
      port = wanted;
    } else {
      port = server.bind_to_any_port("127.0.0.1");
      if (port <= 0) throw std::runtime_error("fake platform: cannot bind");
    }
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

namespace {
// Requests to 127.0.0.1 must never go through a proxy of the outer environment.
void drop_proxy_environment() {
  for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(v);
}
}  // namespace

FakePlatform::FakePlatform() : FakePlatform(0) {}

FakePlatform::FakePlatform(int port) : impl_(std::make_unique<Impl>()) {
  drop_proxy_environment();
  impl_->start(port);
}

FakePlatform::~FakePlatform() {
  // The server's workers sit out the keep-alive time of connections the
  // client still holds in its cache; rather than wait for that, the stopped
  // server is left to wind down on its own (its state must outlive it).
  impl_->server.stop();
  impl_->thread.detach();
  (void)impl_.release();
}

int FakePlatform::port() const { return impl_->port; }
std::string FakePlatform::base_url() const { return "http://api.localhost:" + std::to_string(impl_->port); }
std::string FakePlatform::web_url() const { return "http://localhost:" + std::to_string(impl_->port) + "/"; }

void FakePlatform::on(const std::string& method, const std::string& path, Reply reply) {
  on(method, path, std::vector<Reply>{std::move(reply)});
}

void FakePlatform::on(const std::string& method, const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(impl_->mu);
  Route r;
  r.replies = std::move(replies);
  impl_->routes[method + " " + path] = std::move(r);
}

void FakePlatform::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mu);
  Route r;
  r.handler = std::move(handler);
  impl_->routes[method + " " + path] = std::move(r);
}

std::vector<RecordedRequest> FakePlatform::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

std::size_t FakePlatform::request_count() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests.size();
}

std::size_t FakePlatform::connection_count() const {
  std::lock_guard lock(impl_->mu);
  return impl_->connections.size();
}

int FakePlatform::unused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

}  // namespace quarn::test
