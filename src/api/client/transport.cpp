#include "api/client/transport.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/client/curl_library.h"
#include "api/client/request_url.h"

namespace quarn::api {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_limits_mu;
TransportLimits g_limits;

std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

bool redirect_status(std::uint16_t st) { return st == 301 || st == 302 || st == 303 || st == 307 || st == 308; }

// What one request of a redirect chain sends.
struct Hop {
  std::string method;
  std::string url;
  Headers headers;                    // request headers and the defaults, in sending order
  const std::string* body = nullptr;  // in-memory body
  bool reader = false;                // Request::body_reader supplies the body
};

// A redirect answer's body is read and dropped up to this size, so that the
// connection can be reused; beyond it the connection is given up.
constexpr std::size_t kRedirectBodyDiscard = 64 * 1024;

std::atomic<std::uint64_t> g_transfers{0};

struct Transfer {
  const Curl* c = nullptr;
  std::uint64_t id = ++g_transfers;
  curl_socket_t socket = CURL_SOCKET_BAD;  // the connection this request went out on
  std::vector<curl_socket_t> opened;       // sockets libcurl opened for this request
  TransportLimits limits;
  Response resp;
  BodySink* sink = nullptr;
  const Request* req = nullptr;
  std::string url;             // this hop's URL
  bool head_seen = false;      // some status line has arrived
  bool head_complete = false;  // a non-interim header block has ended
  // The header block of the answer that will not be redirected is complete:
  // from here on a failure concerns the body.
  bool final_head = false;
  bool decided = false;  // the sink was asked
  bool to_sink = false;
  std::exception_ptr failure;  // thrown by a reader or sink
  std::size_t reads = 0;       // body_reader calls that returned bytes

  // Redirect to follow: the resolved Location (empty: none).
  std::optional<ParsedUrl> next;
  std::size_t discarded = 0;
  bool abandoned = false;  // the redirect body was cut short on purpose

  // Refusals decided inside a callback.
  std::optional<TransportError> refusal;
  bool too_large = false;

  std::size_t head_bytes = 0;
  std::optional<std::string> content_length;

  // Idle and head clocks.
  Clock::time_point start = Clock::now();
  Clock::time_point activity = start;
  Clock::time_point upload_at = start;
  curl_off_t last_dl = 0, last_ul = 0;
  enum class Stall { None, Idle, Head } stall = Stall::None;
};

std::string_view trim_ows(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// The one length a Content-Length value states ("5" or "5, 5"), or none when
// its members disagree or are not numbers.
std::optional<std::string> single_length(std::string_view v) {
  std::optional<std::string> out;
  while (true) {
    std::size_t comma = v.find(',');
    std::string_view item = trim_ows(v.substr(0, comma));
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    while (item.size() > 1 && item.front() == '0') item.remove_prefix(1);
    if (out && *out != item) return std::nullopt;
    out = std::string(item);
    if (comma == std::string_view::npos) return out;
    v.remove_prefix(comma + 1);
  }
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  t->activity = Clock::now();
  t->head_bytes += len;
  if (t->head_bytes > t->limits.max_head_bytes) {
    t->refusal = TransportError(TransportError::Kind::Request, t->url,
                                "response head larger than " + std::to_string(t->limits.max_head_bytes) + " bytes");
    return 0;
  }
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    t->resp.headers.clear();
    t->content_length.reset();
    std::size_t sp = line.find(' ');
    int status = 0;
    if (sp != std::string_view::npos)
      for (std::size_t i = sp + 1; i < line.size() && i < sp + 4 && std::isdigit(static_cast<unsigned char>(line[i]));
           ++i)
        status = status * 10 + (line[i] - '0');
    t->resp.status = static_cast<std::uint16_t>(status);
    t->head_seen = true;
    t->final_head = false;
    t->head_complete = false;
    t->next.reset();
    return len;
  }
  if (line.empty()) {
    // End of a header block. An interim (1xx) answer or a redirect that will
    // be followed is not the final head.
    std::uint16_t st = t->resp.status;
    if (st < 200) return len;
    t->head_complete = true;
    if (redirect_status(st)) {
      if (auto loc = find_header(t->resp.headers, "Location")) {
        ParsedUrl next = parse_url(*t->c, std::string(*loc), &t->url);
        // An unreadable Location leaves the answer as it is.
        if (next.ok) t->next = std::move(next);
      }
    }
    t->final_head = !t->next.has_value();
    return len;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  std::string_view name = line.substr(0, colon);
  std::string_view value = trim_ows(line.substr(colon + 1));
  if (header_name_equal(name, "Content-Length")) {
    // Two lengths leave the end of the body to the reader's guess, which a
    // server in the middle can use to smuggle a second answer.
    auto stated = single_length(value);
    if (!stated || (t->content_length && *t->content_length != *stated)) {
      t->refusal = TransportError(TransportError::Kind::Request, t->url, "conflicting Content-Length headers");
      return 0;
    }
    t->content_length = stated;
  }
  t->resp.headers.emplace_back(std::string(name), std::string(value));
  return len;
}

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  t->activity = Clock::now();
  if (t->next) {
    t->discarded += len;
    if (t->discarded > kRedirectBodyDiscard) {
      t->abandoned = true;
      return 0;
    }
    return len;
  }
  std::string_view chunk(data, len);
  if (t->sink && !t->decided) {
    t->decided = true;
    try {
      t->to_sink = t->sink->accept ? t->sink->accept(t->resp) : true;
    } catch (...) {
      t->failure = std::current_exception();
      return 0;
    }
  }
  if (t->to_sink) {
    try {
      if (t->sink->write) t->sink->write(chunk);
    } catch (...) {
      t->failure = std::current_exception();
      return 0;
    }
    return len;
  }
  if (t->resp.body.size() + chunk.size() > t->limits.max_body_bytes) {
    t->too_large = true;
    return 0;
  }
  try {
    // Room for the stated length at once: a large body grown by doubling
    // would be held twice while it is copied.
    if (t->resp.body.empty() && t->content_length && t->content_length->size() < 20) {
      const std::size_t stated = std::stoull(*t->content_length);
      if (stated <= t->limits.max_body_bytes) t->resp.body.reserve(stated);
    }
    t->resp.body.append(chunk);
  } catch (const std::bad_alloc&) {
    t->too_large = true;
    return 0;
  }
  return len;
}

std::size_t on_read(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  try {
    std::size_t got = t->req->body_reader(buf, size * n);
    if (got > 0) ++t->reads;
    return got;
  } catch (...) {
    t->failure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  // The whole request is out and the answer's head is awaited: acknowledge
  // what arrives at once. On a kept-alive connection the kernel would hold
  // the acknowledgement back (40 ms), and a server that writes head and body
  // apart without TCP_NODELAY holds the body until it comes: 40 ms added to
  // every exchange after the first (the grant and the confirmation of each
  // upload among them). Set again at each call, as the kernel leaves this
  // mode by itself.
  if (!t->head_complete && ulnow >= ultotal && t->socket != CURL_SOCKET_BAD) {
    int one = 1;
    ::setsockopt(t->socket, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
  }
  auto now = Clock::now();
  if (ulnow != t->last_ul) {
    t->last_ul = ulnow;
    t->upload_at = now;
    t->activity = now;
  }
  if (dlnow != t->last_dl) {
    t->last_dl = dlnow;
    t->activity = now;
  }
  if (now - t->activity > t->limits.idle_timeout) {
    t->stall = Transfer::Stall::Idle;
    return 1;
  }
  // A head is sent in one go; one that trickles in line by line is a server
  // holding the client, whatever its pace.
  if (!t->head_complete && now - std::max(t->start, t->upload_at) > t->limits.idle_timeout) {
    t->stall = Transfer::Stall::Head;
    return 1;
  }
  return 0;
}

constexpr long kStreamedReceiveBuffer = 512L << 10;

// The sockets libcurl opened and has not closed, so that a request can tell
// the one it goes out on (libcurl names only its addresses). The request
// that opens a socket knows it; from its first request on, a connection is
// found again by the addresses libcurl states for it. Either way a request
// costs a lookup in a table, however many connections are open.
struct OpenSocket {
  std::uint64_t opener = 0;  // the transfer that opened it
  std::string key;           // its addresses, once a request has gone out on it
};
std::mutex g_sockets_mu;
std::unordered_map<curl_socket_t, OpenSocket> g_sockets;
std::unordered_map<std::string, curl_socket_t> g_socket_of;

int on_socket_open(void* user, curl_socket_t fd, curlsocktype purpose) {
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  auto* t = static_cast<Transfer*>(user);
  try {
    t->opened.push_back(fd);
    std::lock_guard lk(g_sockets_mu);
    OpenSocket& entry = g_sockets[fd];
    // A number closed behind libcurl's back no longer names that connection.
    if (auto k = g_socket_of.find(entry.key); k != g_socket_of.end() && k->second == fd) g_socket_of.erase(k);
    entry = OpenSocket{t->id, {}};
  } catch (const std::bad_alloc&) {
    // Not told apart, the connection only goes without quick acknowledgements.
  }
  return CURL_SOCKOPT_OK;
}

int on_socket_close(void*, curl_socket_t fd) {
  {
    std::lock_guard lk(g_sockets_mu);
    if (auto it = g_sockets.find(fd); it != g_sockets.end()) {
      if (auto k = g_socket_of.find(it->second.key); k != g_socket_of.end() && k->second == fd) g_socket_of.erase(k);
      g_sockets.erase(it);
    }
  }
  return ::close(fd);
}

int port_of(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

bool has_ports(curl_socket_t fd, int local_port, int peer_port) {
  note_transport_call(TransportCall::socket_lookup);
  sockaddr_storage local{}, peer{};
  socklen_t ll = sizeof local, pl = sizeof peer;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) == 0 && port_of(local) == local_port &&
         ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) == 0 && port_of(peer) == peer_port;
}

// Called for a new and for a reused connection alike, right before the
// request goes out.
int on_request_ready(void* user, char* peer_ip, char* local_ip, int peer_port, int local_port) {
  auto* t = static_cast<Transfer*>(user);
  try {
    std::string key = std::string(peer_ip ? peer_ip : "") + ' ' + std::to_string(peer_port) + ' ' +
                      (local_ip ? local_ip : "") + ' ' + std::to_string(local_port);
    std::lock_guard lk(g_sockets_mu);
    // A new connection is a socket this request opened that no request has
    // gone out on yet: of those still open (a number closed may be another's
    // socket by now) the only one, or of several (addresses tried side by
    // side) the one with these ports.
    auto fresh = [&](curl_socket_t fd) {
      auto it = g_sockets.find(fd);
      return it != g_sockets.end() && it->second.opener == t->id && it->second.key.empty();
    };
    curl_socket_t fd = CURL_SOCKET_BAD;
    std::size_t candidates = 0;
    for (curl_socket_t c : t->opened)
      if (fresh(c)) {
        fd = c;
        ++candidates;
      }
    if (candidates > 1) {
      fd = CURL_SOCKET_BAD;
      for (curl_socket_t c : t->opened)
        if (fresh(c) && has_ports(c, local_port, peer_port)) {
          fd = c;
          break;
        }
    }
    if (fd != CURL_SOCKET_BAD) {
      g_sockets[fd].key = key;
      g_socket_of[std::move(key)] = fd;
    } else if (auto it = g_socket_of.find(key); it != g_socket_of.end()) {
      fd = it->second;
    }
    t->socket = fd;
  } catch (const std::bad_alloc&) {
    // As above: the request goes out all the same.
  }
  return CURL_PREREQFUNC_OK;
}

constexpr long kThreadConnections = 2;

// One transfer handle per thread, reset between its requests. libcurl runs
// a handle on a multi handle of its own, kept with it, whose connection cache
// holds the connections of that handle's requests: the thread's. Made and
// cleaned up for each request, they would bring libcurl's machinery with
// them every time (a socket pair to wake the multi handle, and at clean-up
// three changes of the SIGPIPE action under a lock every thread of the
// process takes); and a cache shared by every thread is walked whole, under
// its lock, at the end of every request and to find a connection for the
// next: costs that grow with the requests in flight.
struct IdleHandle {
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  CURL* h = nullptr;
  ~IdleHandle() {
    if (h) cleanup(h);  // closes the thread's connections
  }
};
thread_local IdleHandle t_idle;

class EasyHandle {
 public:
  explicit EasyHandle(const Curl& c) : c_(c), h_(std::exchange(t_idle.h, nullptr)) {
    if (h_) return;
    h_ = c.easy_init();
    if (h_) note_transport_call(TransportCall::handle_made);
  }
  ~EasyHandle() {
    if (!h_) return;
    if (t_idle.h) {
      c_.easy_cleanup(h_);  // a request sent from inside another's callback
      return;
    }
    // Reset now, so that no option points at this request once it is gone;
    // without signals, as every request runs (SIGPIPE is ignored process-wide,
    // names are looked up on a thread of their own), so that cleaning it up
    // changes no signal action either.
    c_.easy_reset(h_);
    c_.easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
    t_idle.cleanup = c_.easy_cleanup;
    t_idle.h = h_;
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  CURL* get() const noexcept { return h_; }

 private:
  const Curl& c_;
  CURL* h_;
};

struct SlistGuard {
  const Curl* c;
  curl_slist* list = nullptr;
  ~SlistGuard() {
    if (list) c->slist_free_all(list);
  }
};

// One request of the chain. Returns the answer (with t.next set when it is a
// redirect to follow) or throws TransportError.
void perform_hop(const Curl& c, const Hop& hop, Transfer& t) {
  SlistGuard hdrs{&c};
  // Appended after the last node: curl walks from the node it is given to
  // the end, so appending to the head would cost the length of the list each time.
  curl_slist* last = nullptr;
  auto append = [&](const char* line) {
    curl_slist* got = c.slist_append(last, line);
    if (!got) throw TransportError(TransportError::Kind::Builder, "", "out of memory");
    if (!last) hdrs.list = got;
    last = last ? last->next : got;
  };
  bool has_ct = false, has_expect = false;
  for (const auto& [name, value] : hop.headers) {
    if (!valid_header_name(name)) throw TransportError(TransportError::Kind::Builder, "", "invalid HTTP header name");
    if (!valid_header_value(value))
      throw TransportError(TransportError::Kind::Builder, "", "failed to parse header value");
    // "Name;" is curl's way of sending a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    append(line.c_str());
    if (header_name_equal(name, "Content-Type")) has_ct = true;
    if (header_name_equal(name, "Expect")) has_expect = true;
  }
  // curl would otherwise label a body (even an empty POST one) as a form and
  // ask for 100-continue.
  if (!has_ct) append("Content-Type:");
  if (!has_expect) append("Expect:");

  EasyHandle easy(c);
  CURL* h = easy.get();
  if (!h) throw TransportError(TransportError::Kind::Builder, "", "cannot create a transfer");
  char errbuf[CURL_ERROR_SIZE];
  errbuf[0] = 0;

  c.easy_setopt(h, CURLOPT_URL, hop.url.c_str());
  if (c.share) c.easy_setopt(h, CURLOPT_SHARE, c.share);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed by the caller, which knows how the method changes.
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // The connections a thread keeps: one request runs at a time on it, and a
  // download or an upload alternates between the API and a storage host.
  c.easy_setopt(h, CURLOPT_MAXCONNECTS, kThreadConnections);
  // Paths are sent exactly as built: no squashing of "." or ".." segments.
  c.easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.limits.connect_timeout.count()));
  c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  c.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  // The OpenSSL variables that point the trust store elsewhere (a corporate
  // authority, say) are honoured as OpenSSL-based tools do; servers are still
  // verified, only against that bundle or folder.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) c.easy_setopt(h, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) c.easy_setopt(h, CURLOPT_CAPATH, dir);
  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &t);
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &t);
  c.easy_setopt(h, CURLOPT_HTTPHEADER, hdrs.list);
  c.easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, on_socket_open);
  c.easy_setopt(h, CURLOPT_SOCKOPTDATA, &t);
  c.easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, on_socket_close);
  c.easy_setopt(h, CURLOPT_PREREQFUNCTION, on_request_ready);
  c.easy_setopt(h, CURLOPT_PREREQDATA, &t);
  // A body streamed to disk is received in 512 KiB reads rather than the
  // 16 KiB default, a thirtieth of the system calls: a large download keeps
  // pace with curl. Bodies kept in memory keep the default.
  if (t.sink) c.easy_setopt(h, CURLOPT_BUFFERSIZE, kStreamedReceiveBuffer);

  const std::string& m = hop.method;
  if (hop.body || hop.reader) {
    c.easy_setopt(h, CURLOPT_POST, 1L);
    if (hop.body) {
      c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
      c.easy_setopt(h, CURLOPT_POSTFIELDS, hop.body->data());
    } else {
      c.easy_setopt(h, CURLOPT_READFUNCTION, on_read);
      c.easy_setopt(h, CURLOPT_READDATA, &t);
      c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                    t.req->body_length ? static_cast<curl_off_t>(*t.req->body_length) : static_cast<curl_off_t>(-1));
    }
    if (m != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  } else if (m == "GET") {
    c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    c.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (m == "POST" || m == "PUT" || m == "PATCH") {
    // Methods with a payload announce an empty one (Content-Length: 0), so
    // that a server does not wait for a body that never comes.
    c.easy_setopt(h, CURLOPT_POST, 1L);
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    c.easy_setopt(h, CURLOPT_POSTFIELDS, "");
    if (m != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  } else {
    c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  CURLcode rc = c.easy_perform(h);
  if (t.failure) std::rethrow_exception(t.failure);
  if (t.refusal) throw *t.refusal;
  if (rc != CURLE_OK && !(t.abandoned && t.next)) {
    using Kind = TransportError::Kind;
    std::string detail = errbuf[0] ? std::string(errbuf) : std::string(c.easy_strerror(rc));
    Kind kind = Kind::Request;
    bool keep_head = false;
    if (t.stall == Transfer::Stall::Idle) {
      detail = "timed out: nothing received for " + duration_text(t.limits.idle_timeout);
      kind = t.final_head ? Kind::Body : Kind::Request;
      keep_head = t.final_head;
    } else if (t.stall == Transfer::Stall::Head) {
      detail = "timed out: response head not complete within " + duration_text(t.limits.idle_timeout);
    } else if (t.too_large) {
      detail = "response body larger than " + std::to_string(t.limits.max_body_bytes) + " bytes";
      kind = Kind::Decode;
      keep_head = true;
    } else if (rc == CURLE_READ_ERROR || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_WRITE_ERROR) {
      kind = Kind::Body;
      keep_head = t.final_head;
    } else if (rc == CURLE_BAD_CONTENT_ENCODING) {
      kind = Kind::Decode;
    } else if (t.final_head) {
      kind = Kind::Body;
      keep_head = true;
    }
    TransportError err(kind, hop.url, detail);
    if (keep_head && t.final_head) err.set_head(t.resp.status, std::move(t.resp.headers));
    throw err;
  }
  if (t.next) return;
  if (t.sink && !t.decided && t.sink->accept) {
    t.decided = true;
    t.sink->accept(t.resp);
  }
  long code = 0;
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  if (code > 0) t.resp.status = static_cast<std::uint16_t>(code);
  t.resp.url = hop.url;
}

// Headers that carry credentials: not sent on once a redirect leaves the origin.
bool credential_header(std::string_view name) {
  return header_name_equal(name, "Authorization") || header_name_equal(name, "Cookie") ||
         header_name_equal(name, "Proxy-Authorization");
}

// Headers that describe a body: dropped with it.
bool body_header(std::string_view name) {
  return header_name_equal(name, "Content-Type") || header_name_equal(name, "Content-Length") ||
         header_name_equal(name, "Content-Encoding") || header_name_equal(name, "Transfer-Encoding");
}

template <class Pred>
void drop_headers(Headers& h, Pred pred) {
  std::erase_if(h, [&](const auto& kv) { return pred(kv.first); });
}

constexpr int kMaxRedirects = 10;

}  // namespace

// Weak, so that a test program's own definition, linked beside the library,
// takes its place; the shipped program links only this one.
__attribute__((weak)) void note_transport_call(TransportCall) noexcept {}

TransportLimits transport_limits() {
  std::lock_guard lk(g_limits_mu);
  return g_limits;
}

void set_transport_limits(const TransportLimits& limits) {
  std::lock_guard lk(g_limits_mu);
  g_limits = limits;
}

Response HttpClient::send(const Request& req) const { return perform(req, nullptr); }
Response HttpClient::send(const Request& req, BodySink& sink) const { return perform(req, &sink); }

Response HttpClient::perform(const Request& req, BodySink* sink) const {
  const Curl& c = curl();
  if (!c.easy_init) throw TransportError(TransportError::Kind::Builder, "", c.error);

  Hop hop;
  hop.url = normalise_url(req.url);
  check_url(c, hop.url);
  // A method is an HTTP token, as a header name is.
  if (!valid_header_name(req.method)) throw TransportError(TransportError::Kind::Builder, "", "invalid HTTP method");
  hop.method = req.method;
  // The request's own headers, then each default the request lacks.
  hop.headers = req.headers;
  for (const auto& [k, v] : defaults_)
    if (!find_header(req.headers, k)) hop.headers.emplace_back(k, v);
  if (req.body) hop.body = &*req.body;
  else if (req.body_reader) hop.reader = true;

  const std::string first_origin = origin_key(parse_url(c, hop.url));
  const TransportLimits limits = transport_limits();
  bool left_origin = false;
  for (int redirects = 0;; ++redirects) {
    Transfer t;
    t.c = &c;
    t.limits = limits;
    t.sink = sink;
    t.req = &req;
    t.url = hop.url;
    perform_hop(c, hop, t);
    if (!t.next) return std::move(t.resp);

    ParsedUrl next = std::move(*t.next);
    if (!web_scheme(next.scheme))
      throw TransportError(TransportError::Kind::Redirect, next.url, "URL scheme is not allowed");
    if (!next.user.empty() || !next.password.empty())
      throw TransportError(TransportError::Kind::Redirect, next.url, "redirect location carries user information");
    if (redirects == kMaxRedirects)
      throw TransportError(TransportError::Kind::Redirect, hop.url,
                           "too many redirects (" + std::to_string(kMaxRedirects) + ")");
    std::uint16_t st = t.resp.status;
    bool to_get = (st == 303 && hop.method != "HEAD") || ((st == 301 || st == 302) && hop.method == "POST");
    if (to_get) {
      hop.method = "GET";
      hop.body = nullptr;
      hop.reader = false;
      drop_headers(hop.headers, body_header);
    } else if (hop.reader && t.reads > 0) {
      throw TransportError(TransportError::Kind::Redirect, next.url, "the streamed request body cannot be sent again");
    }
    if (!left_origin && origin_key(next) != first_origin) {
      left_origin = true;
      drop_headers(hop.headers, credential_header);
    }
    hop.url = next.url;
  }
}

}  // namespace quarn::api
