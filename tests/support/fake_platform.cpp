#include "support/fake_platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace quarn::test {

// A linear scan in stored order, so a repeated header yields its first stored value; header_values
// gives them all.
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

// One scripted answer for a method and path. Either `handler` or `replies` is filled; the handler
// wins if it is set.
struct Route {
  std::vector<Reply> replies;
  // Counts the requests answered from `replies` and may run past their end; handle() clamps it
  // when indexing.
  std::size_t next = 0;
  FakePlatform::Handler handler;
  std::string key;  // "METHOD PATH"
  // Tells this route from an earlier or later one under the same key, so that an old handle cannot
  // mark its replacement.
  std::uint64_t id = 0;
  bool used = false;
  bool optional = false;
  std::string file;  // where the test set it up
  int line = 0;
};

// State shared by the test thread and the server's workers. `mu` guards the routes, the replaced
// ones, the ids, the requests and the connections; `server`, `https` and `port` are settled before
// the server thread starts and are read without it.
struct FakePlatform::Impl {
  std::unique_ptr<httplib::Server> server;
  bool https = false;
  std::thread thread;
  std::promise<void> stopped;  // set when the server has shut down its workers
  int port = 0;
  mutable std::mutex mu;
  std::map<std::string, Route> routes;  // "METHOD PATH"
  std::vector<Route> replaced_unused;   // set up anew before any request used them
  std::uint64_t last_id = 0;
  std::vector<RecordedRequest> requests;
  // Client address and port pairs. Requests sent over one kept-alive connection share a pair and
  // so count once.
  std::set<std::pair<std::string, int>> connections;

  // Runs on a server worker, possibly several at a time. It records the request, picks the answer
  // under the lock, then produces and delays it outside the lock.
  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    // "/a?b=1" gives path "/a" and query "b=1". Without a "?", q is npos, so substr takes the
    // whole target as the path and the query stays empty.
    std::size_t q = req.target.find('?');
    r.path = req.target.substr(0, q);
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    // The server library adds these four entries itself; dropping them leaves what the client
    // sent.
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
        r.headers.emplace_back(k, v);
    r.body = req.body;
    r.remote_port = req.remote_port;

    Reply reply;
    Handler handler;
    bool found = false;
    {
      // Held only for recording and choosing. The handler is copied out and called after release,
      // so it may call requests() without deadlock, and a slow reply does not hold up other
      // requests. Recording first also makes a request visible to the test while its reply is
      // still delayed.
      std::lock_guard lock(mu);
      requests.push_back(r);
      connections.emplace(req.remote_addr, req.remote_port);
      auto it = routes.find(r.method + " " + r.path);
      if (it != routes.end()) {
        found = true;
        Route& route = it->second;
        route.used = true;
        if (route.handler) {
          handler = route.handler;
        } else if (!route.replies.empty()) {
          // With two replies, successive requests get index 0, 1, 1 and so on. An empty list skips
          // this branch and leaves the default Reply: status 200 with an empty body.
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
    // A 204 without a body gets no content type; any other status gets one even when its body is
    // empty.
    if (!reply.body.empty() || reply.status != 204) res.set_content(reply.body, reply.content_type.c_str());
  }

  // Registers a route, replacing any under the same key; the new one starts again at its first
  // reply. Returns a handle bound to the new id.
  FakePlatform::RouteHandle add(FakePlatform* self, const std::string& method, const std::string& path, Route r,
                                std::source_location where) {
    std::lock_guard lock(mu);
    r.id = ++last_id;
    r.file = where.file_name();
    r.line = static_cast<int>(where.line());
    r.key = method + " " + path;
    // A copy, because `r` is moved from on both paths below.
    const std::string key = r.key;
    auto it = routes.find(key);
    if (it != routes.end()) {
      // The old route is kept for the final report only if it still owes a request. Once here it
      // can no longer be exempted, since optional() searches `routes` alone.
      if (!it->second.used && !it->second.optional) replaced_unused.push_back(std::move(it->second));
      it->second = std::move(r);
    } else {
      it = routes.emplace(key, std::move(r)).first;
    }
    return FakePlatform::RouteHandle(self, it->second.id);
  }

  // Fails the running test once per route that no request used, at the line
  // that set it up. A skipped test sent nothing on purpose.
  void report_unused() {
    if (::testing::Test::IsSkipped()) return;
    // Needed even during destruction: when the wait for shutdown times out, a worker may still be
    // in handle().
    std::lock_guard lock(mu);
    auto report = [](const Route& r, const char* how) {
      ADD_FAILURE_AT(r.file.c_str(), r.line)
          << "fake platform: no request used the route " << r.key << how
          << " (delete it, or mark it .optional() if its request truly may not come)";
    };
    for (const auto& r : replaced_unused) report(r, " before it was set up anew");
    for (const auto& [key, r] : routes)
      if (!r.used && !r.optional) report(r, "");
  }

  // Binds and starts serving; a `wanted` of 0 means any free port. Binding happens on the caller's
  // thread, so a failure throws to the test and `port` is known before any request can arrive.
  void start(int wanted) {
    // Already set when the TLS constructor put an HTTPS server here.
    if (!server) server = std::make_unique<httplib::Server>();
    server->set_keep_alive_max_count(1000);
    server->set_tcp_nodelay(true);
    server->set_keep_alive_timeout(5);
    auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // One handler takes every path, so matching is left to `routes`. The library sends HEAD
    // requests to the Get handlers too, but they are looked up under "HEAD".
    server->Get(".*", h);
    server->Post(".*", h);
    server->Put(".*", h);
    server->Patch(".*", h);
    server->Delete(".*", h);
    server->Options(".*", h);
    if (wanted > 0) {
      if (!server->bind_to_port("127.0.0.1", wanted)) throw std::runtime_error("fake platform: cannot bind port");
      port = wanted;
    } else {
      port = server->bind_to_any_port("127.0.0.1");
      if (port <= 0) throw std::runtime_error("fake platform: cannot bind");
    }
    // The promise is fulfilled after the listen call returns, which lets the destructor wait with
    // a time limit, something a plain join cannot do. The wait below ensures that a later stop()
    // meets a server that is running.
    thread = std::thread([this] {
      server->listen_after_bind();
      stopped.set_value();
    });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

namespace {
// Requests to 127.0.0.1 must never go through a proxy of the outer environment.
void drop_proxy_environment() {
  // Changes the environment of the whole process, so child processes started afterwards inherit it
  // without these variables too.
  for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(v);
}
}  // namespace

// ---- throwaway certificates ---------------------------------------------------

namespace {

[[noreturn]] void tls_fail(const std::string& what) { throw std::runtime_error("test certificates: " + what); }

// Sole owner of an OpenSSL object, freed on every exit including a throw from tls_fail. It may
// hold null, which callers check through get().
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  explicit Owned(T* v) : p(v) {}
  ~Owned() {
    if (p) Free(p);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* get() const { return p; }
};
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Cert = Owned<X509, X509_free>;
using Bio = Owned<BIO, BIO_free_all>;

// Writes the whole of `data`, replacing earlier content. `mode` applies only when open creates the
// file, and is reduced by the umask.
void write_private(const std::filesystem::path& path, const std::string& data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) tls_fail("cannot create " + path.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < data.size()) {
    // A write may take only part of the data, so the loop goes on from `done`; an interrupted call
    // is simply retried.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      tls_fail("cannot write " + path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) tls_fail("cannot write " + path.string());
}

// The pointer leads into the BIO's own memory, so the text is copied out before the BIO is freed.
std::string bio_text(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string cert_pem(X509* x) {
  Bio b(BIO_new(BIO_s_mem()));
  if (!b.get() || PEM_write_bio_X509(b.get(), x) != 1) tls_fail("cannot encode a certificate");
  return bio_text(b.get());
}

std::string key_pem(EVP_PKEY* k) {
  Bio b(BIO_new(BIO_s_mem()));
  if (!b.get() || PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    tls_fail("cannot encode a key");
  return bio_text(b.get());
}

// `x` needs its public key set first, because the "hash" identifier is computed from it. For
// "keyid:always" the issuer must already carry its subject key identifier.
void add_ext(X509* x, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) tls_fail(std::string("cannot make the extension ") + OBJ_nid2sn(nid));
  int ok = X509_add_ext(x, ext, -1);
  // X509_add_ext stores a copy, so this one is freed whether or not adding worked.
  X509_EXTENSION_free(ext);
  if (ok != 1) tls_fail(std::string("cannot add the extension ") + OBJ_nid2sn(nid));
}

// A fresh certificate for `key` named `cn`, valid from an hour ago for a day,
// with a random serial; issuer and extensions are the caller's.
X509* new_cert(EVP_PKEY* key, const std::string& cn) {
  X509* x = X509_new();
  if (!x) tls_fail("out of memory");
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) tls_fail("no random bytes");
  serial[0] &= 0x7F;  // a positive number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  // Version 2 is the encoded value for X.509 v3, which extensions require. The chain stops at the
  // first failure, so all failures share the cleanup below. The caller owns the returned
  // certificate.
  bool ok = bn && X509_set_version(x, 2) == 1 && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x)) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(x), 86400) != nullptr && X509_set_pubkey(x, key) == 1 &&
            X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0) == 1;
  BN_free(bn);
  if (!ok) {
    X509_free(x);
    tls_fail("cannot fill a certificate");
  }
  return x;
}

EVP_PKEY* new_key() {
  EVP_PKEY* k = EVP_EC_gen("P-256");
  if (!k) tls_fail("cannot make a key");
  return k;
}

}  // namespace

TestCertificates TestCertificates::generate(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  unsigned char tag[4];
  if (RAND_bytes(tag, sizeof tag) != 1) tls_fail("no random bytes");
  char hex[9];
  // Four bytes make eight hex digits, plus the terminator: nine characters.
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", tag[0], tag[1], tag[2], tag[3]);

  // The authority: a distinct name each time, so two of them in one test
  // never stand in for each other.
  Key ca_key(new_key());
  Cert ca(new_cert(ca_key.get(), std::string("fake platform test CA ") + hex));
  // Issuer and subject are the same name, which makes the authority self-issued.
  if (X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1) tls_fail("cannot name the issuer");
  // A path length of 0 lets this authority sign server certificates but no further authority
  // beneath it.
  add_ext(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  add_ext(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_ext(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers the names and extensions; a change after it
  // would invalidate the certificate.
  if (X509_sign(ca.get(), ca_key.get(), EVP_sha256()) <= 0) tls_fail("cannot sign the authority");

  Key leaf_key(new_key());
  Cert leaf(new_cert(leaf_key.get(), "localhost"));
  if (X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get())) != 1) tls_fail("cannot name the issuer");
  add_ext(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_ext(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_ext(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_ext(leaf.get(), ca.get(), NID_subject_key_identifier, "hash");
  add_ext(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Covers the host names used by base_url() and web_url() as well as the bare address.
  add_ext(leaf.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,DNS:*.localhost,DNS:api.localhost,IP:127.0.0.1");
  if (X509_sign(leaf.get(), ca_key.get(), EVP_sha256()) <= 0) tls_fail("cannot sign the server certificate");

  TestCertificates out;
  out.ca_cert = dir / "ca.pem";
  out.ca_dir = dir / "ca.d";
  out.server_cert = dir / "server.pem";
  out.server_key = dir / "server-key.pem";
  std::string ca_text = cert_pem(ca.get());
  write_private(out.ca_cert, ca_text, 0644);
  std::filesystem::create_directories(out.ca_dir);
  char hashed[32];
  // OpenSSL looks up a certificate in a folder by its subject hash: eight hex digits and a
  // counter, where ".0" is the first with that hash.
  std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca.get()));
  write_private(out.ca_dir / hashed, ca_text, 0644);
  write_private(out.server_cert, cert_pem(leaf.get()), 0644);
  write_private(out.server_key, key_pem(leaf_key.get()), 0600);
  return out;
}

FakePlatform::FakePlatform() : FakePlatform(0) {}

FakePlatform::FakePlatform(int port) : impl_(std::make_unique<Impl>()) {
  drop_proxy_environment();
  impl_->start(port);
}

// The HTTPS server must be in place before start(), which would otherwise create a plain one.
FakePlatform::FakePlatform(const TestCertificates& tls, int port) : impl_(std::make_unique<Impl>()) {
  drop_proxy_environment();
  auto server = std::make_unique<httplib::SSLServer>(tls.server_cert.c_str(), tls.server_key.c_str());
  if (!server->is_valid()) throw std::runtime_error("fake platform: cannot load the TLS certificate or key");
  impl_->server = std::move(server);
  impl_->https = true;
  impl_->start(port);
}

namespace {

// Shuts down, from the server's side, every connection this process accepted
// on 127.0.0.1:`port`. Each descriptor is duplicated before it is looked at,
// so a number closed and reused meanwhile is never touched by mistake.
void shut_down_served_connections(int port) {
  // If the folder cannot be opened, the error code is set and the loop has nothing to visit.
  // Numbers are gathered before any is duplicated, since duplicating adds entries to the folder
  // being listed.
  std::error_code ec;
  std::vector<int> fds;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = e.path().filename().string();
    char* end = nullptr;
    long fd = std::strtol(name.c_str(), &end, 10);
    if (end && *end == '\0') fds.push_back(static_cast<int>(fd));
  }
  for (int fd : fds) {
    // Shutdown acts on the connection behind both descriptors, so the worker sees its end, while
    // closing `own` leaves the worker's descriptor open.
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) continue;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    int type = 0;
    socklen_t tlen = sizeof type;
    // Matching the local port selects the server's ends only. With the server on 40000 and a
    // client on 51000, the client's socket has local port 51000 and is passed over.
    if (::getsockname(own, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET &&
        ntohs(local.sin_port) == port && ::getsockopt(own, SOL_SOCKET, SO_TYPE, &type, &tlen) == 0 &&
        type == SOCK_STREAM) {
      sockaddr_in peer{};
      socklen_t plen = sizeof peer;
      // Only accepted connections have a peer; a listening socket has none.
      if (::getpeername(own, reinterpret_cast<sockaddr*>(&peer), &plen) == 0) ::shutdown(own, SHUT_RDWR);
    }
    ::close(own);
  }
}

}  // namespace

// Asks the server to stop, then alternates between ending connections and waiting 20 ms, for up to
// about 30 seconds. The sweep is repeated to catch connections that an earlier pass missed.
FakePlatform::~FakePlatform() {
  auto done = impl_->stopped.get_future();
  impl_->server->stop();
  // A client of this process may still hold a keep-alive connection in its
  // pool, and the worker serving it would sit out the keep-alive time: end
  // those connections from this side so the workers finish now. (Clients in
  // other processes have exited by now, which closes theirs.)
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    shut_down_served_connections(impl_->port);
    if (done.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
      impl_->thread.join();
      impl_->report_unused();
      return;
    }
  } while (std::chrono::steady_clock::now() < deadline);
  // Must precede the release below, after which `impl_` is null.
  impl_->report_unused();
  // Something still holds a worker: leave the stopped server to wind down on
  // its own, its state outliving it.
  impl_->thread.detach();
  (void)impl_.release();
}

int FakePlatform::port() const { return impl_->port; }
std::string FakePlatform::base_url() const {
  return std::string(impl_->https ? "https" : "http") + "://api.localhost:" + std::to_string(impl_->port);
}
std::string FakePlatform::web_url() const {
  return std::string(impl_->https ? "https" : "http") + "://localhost:" + std::to_string(impl_->port) + "/";
}
bool FakePlatform::is_https() const { return impl_->https; }

FakePlatform::RouteHandle FakePlatform::on(const std::string& method, const std::string& path, Reply reply,
                                           std::source_location where) {
  return on(method, path, std::vector<Reply>{std::move(reply)}, where);
}

FakePlatform::RouteHandle FakePlatform::on(const std::string& method, const std::string& path,
                                           std::vector<Reply> replies, std::source_location where) {
  Route r;
  r.replies = std::move(replies);
  return impl_->add(this, method, path, std::move(r), where);
}

// The handler runs on a server worker, once per matching request. Requests on separate connections
// can call it at the same time, so state it shares with the test needs its own guard.
FakePlatform::RouteHandle FakePlatform::on(const std::string& method, const std::string& path, Handler handler,
                                           std::source_location where) {
  Route r;
  r.handler = std::move(handler);
  return impl_->add(this, method, path, std::move(r), where);
}

FakePlatform::RouteHandle& FakePlatform::RouteHandle::optional() {
  // Finds the route by id, so a handle whose route has been replaced changes nothing. The handle
  // points at its FakePlatform and must not be used after that is destroyed.
  std::lock_guard lock(fake_->impl_->mu);
  for (auto& [key, r] : fake_->impl_->routes)
    if (r.id == id_) r.optional = true;
  return *this;
}

// Returns a copy taken under the lock; requests arriving later do not show up in it.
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

ReservedPort::ReservedPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("reserved port: no socket");
  // The fake server binds with SO_REUSEPORT too, which lets it share the port
  // with this socket; a port the system picks for a bind or a connect never
  // lands on one that is bound.
  int yes = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then reads the chosen port back into `addr`.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd_);
    throw std::runtime_error("reserved port: cannot bind");
  }
  port_ = ntohs(addr.sin_port);
}

ReservedPort::~ReservedPort() { ::close(fd_); }

}  // namespace quarn::test
