#include "api/client/transport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "util/text.h"

namespace quarn::api {

// ---- headers ----------------------------------------------------------------

bool header_name_equal(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<std::string_view> find_header(const Headers& h, std::string_view name) noexcept {
  for (const auto& [k, v] : h)
    if (header_name_equal(k, name)) return std::string_view(v);
  return std::nullopt;
}

bool valid_header_name(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (std::isalnum(c)) continue;
    if (std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0) continue;
    return false;
  }
  return true;
}

bool valid_header_value(std::string_view value) noexcept {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::string Response::text() const { return util::repair_utf8(body); }

// ---- errors -----------------------------------------------------------------

std::string_view transport_kind_text(TransportError::Kind k) noexcept {
  switch (k) {
    case TransportError::Kind::Builder: return "builder error";
    case TransportError::Kind::Request: return "error sending request";
    case TransportError::Kind::Redirect: return "error following redirect";
    case TransportError::Kind::Body: return "request or response body error";
    case TransportError::Kind::Decode: return "error decoding response body";
    case TransportError::Kind::Upgrade: return "error upgrading connection";
  }
  return "error sending request";
}

namespace {
std::string transport_text(TransportError::Kind k, const std::string& url) {
  std::string s(transport_kind_text(k));
  if (!url.empty()) {
    s += " for url (";
    s += url;
    s += ')';
  }
  return s;
}
}  // namespace

TransportError::TransportError(Kind kind, std::string url, std::string detail)
    : Error(transport_text(kind, url), detail.empty() ? std::vector<std::string>{} : std::vector<std::string>{detail}),
      kind_(kind),
      url_(std::move(url)),
      detail_(std::move(detail)) {}

// ---- libcurl, loaded on first use --------------------------------------------

namespace {

struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_share_init) share_init = nullptr;
  decltype(&curl_share_setopt) share_setopt = nullptr;
  decltype(&curl_url) url_new = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
  CURLSH* share = nullptr;
  std::string error;  // why loading failed
};

std::array<std::mutex, CURL_LOCK_DATA_LAST> g_share_locks;

void share_lock(CURL*, curl_lock_data data, curl_lock_access, void*) {
  g_share_locks[static_cast<std::size_t>(data) % g_share_locks.size()].lock();
}
void share_unlock(CURL*, curl_lock_data data, void*) {
  g_share_locks[static_cast<std::size_t>(data) % g_share_locks.size()].unlock();
}

template <class F>
bool load_sym(void* lib, const char* name, F& out, std::string& err) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  if (!out) {
    err = std::string("libcurl lacks ") + name;
    return false;
  }
  return true;
}

const Curl& curl() {
  static Curl c;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      c.error = e ? e : "cannot load libcurl.so.4";
      return;
    }
    std::string err;
    bool ok = load_sym(lib, "curl_global_init", c.global_init, err) &&
              load_sym(lib, "curl_easy_init", c.easy_init, err) &&
              load_sym(lib, "curl_easy_setopt", c.easy_setopt, err) &&
              load_sym(lib, "curl_easy_perform", c.easy_perform, err) &&
              load_sym(lib, "curl_easy_getinfo", c.easy_getinfo, err) &&
              load_sym(lib, "curl_easy_cleanup", c.easy_cleanup, err) &&
              load_sym(lib, "curl_easy_strerror", c.easy_strerror, err) &&
              load_sym(lib, "curl_slist_append", c.slist_append, err) &&
              load_sym(lib, "curl_slist_free_all", c.slist_free_all, err) &&
              load_sym(lib, "curl_share_init", c.share_init, err) &&
              load_sym(lib, "curl_share_setopt", c.share_setopt, err) &&
              load_sym(lib, "curl_url", c.url_new, err) && load_sym(lib, "curl_url_set", c.url_set, err) &&
              load_sym(lib, "curl_url_get", c.url_get, err) &&
              load_sym(lib, "curl_url_cleanup", c.url_cleanup, err) && load_sym(lib, "curl_free", c.free, err);
    if (!ok) {
      c.error = err;
      c.easy_init = nullptr;
      return;
    }
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      c.error = "libcurl initialisation failed";
      c.easy_init = nullptr;
      return;
    }
    c.share = c.share_init();
    if (c.share) {
      c.share_setopt(c.share, CURLSHOPT_LOCKFUNC, share_lock);
      c.share_setopt(c.share, CURLSHOPT_UNLOCKFUNC, share_unlock);
      c.share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
      c.share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      c.share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  });
  return c;
}

// Escapes what a browser's URL parser would escape (WHATWG percent-encode
// sets: in the path C0 controls, space, quote, angle brackets, backtick and
// braces; in the query the same minus backtick and braces, plus the
// apostrophe; every byte outside ASCII, and 0x7F, in both), and drops tabs and
// line breaks and the C0-or-space run at either end as a browser does, so that
// such URLs go out the same way. The authority is left alone; the fragment is
// not sent.
std::string normalise_url(std::string_view raw) {
  std::string url;
  url.reserve(raw.size());
  for (char ch : raw)
    if (ch != '\t' && ch != '\n' && ch != '\r') url += ch;
  auto c0_or_space = [](unsigned char ch) { return ch <= 0x20; };
  std::size_t b = 0, e = url.size();
  while (b < e && c0_or_space(static_cast<unsigned char>(url[b]))) ++b;
  while (e > b && c0_or_space(static_cast<unsigned char>(url[e - 1]))) --e;
  std::string_view u = std::string_view(url).substr(b, e - b);

  std::size_t start = u.find("://");
  start = start == std::string_view::npos ? 0 : u.find_first_of("/?#", start + 3);
  if (start == std::string_view::npos) return std::string(u);
  std::size_t hash = u.find('#', start);
  std::string_view rest = u.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
  std::string out(u.substr(0, start));
  static const char* hexd = "0123456789ABCDEF";
  bool in_query = false;
  for (unsigned char c : rest) {
    if (c == '?' && !in_query) {
      in_query = true;
      out += '?';
      continue;
    }
    bool esc = c < 0x20 || c >= 0x7F || c == ' ' || c == '"' || c == '<' || c == '>';
    if (!esc) esc = in_query ? c == '\'' : (c == '`' || c == '{' || c == '}');
    if (esc) {
      out += '%';
      out += hexd[c >> 4];
      out += hexd[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Transfer {
  const Curl* c = nullptr;
  Response resp;
  BodySink* sink = nullptr;
  bool head_seen = false;     // some status line has arrived
  // The header block of the answer that will not be redirected is complete:
  // from here on a failure concerns the body.
  bool final_head = false;
  bool decided = false;       // the sink was asked
  bool to_sink = false;
  std::exception_ptr failure;  // thrown by a reader or sink
  const Request* req = nullptr;
  std::size_t body_pos = 0;
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    t->resp.headers.clear();
    std::size_t sp = line.find(' ');
    int status = 0;
    if (sp != std::string_view::npos)
      for (std::size_t i = sp + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        status = status * 10 + (line[i] - '0');
    t->resp.status = static_cast<std::uint16_t>(status);
    t->head_seen = true;
    t->final_head = false;
    return size * n;
  }
  if (line.empty()) {
    // End of a header block. An interim (1xx) answer or a redirect that will
    // be followed is not the final head.
    std::uint16_t st = t->resp.status;
    bool followed = (st == 301 || st == 302 || st == 303 || st == 307 || st == 308) &&
                    find_header(t->resp.headers, "Location").has_value();
    t->final_head = st >= 200 && !followed;
    return size * n;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->resp.headers.emplace_back(std::string(name), std::string(value));
  return size * n;
}

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * n);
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
  } else {
    t->resp.body.append(chunk);
  }
  return size * n;
}

std::size_t on_read(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  try {
    return t->req->body_reader(buf, size * n);
  } catch (...) {
    t->failure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

struct SlistGuard {
  const Curl* c;
  curl_slist* list = nullptr;
  ~SlistGuard() {
    if (list) c->slist_free_all(list);
  }
};
struct EasyGuard {
  const Curl* c;
  CURL* h;
  ~EasyGuard() {
    if (h) c->easy_cleanup(h);
  }
};

// Checks that `url` is an absolute http(s) URL the way curl will read it.
void check_url(const Curl& c, const std::string& url) {
  CURLU* u = c.url_new();
  if (!u) throw TransportError(TransportError::Kind::Builder, "", "out of memory");
  CURLUcode rc = c.url_set(u, CURLUPART_URL, url.c_str(), 0);
  std::string scheme;
  if (rc == CURLUE_OK) {
    char* s = nullptr;
    if (c.url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) {
      scheme = s;
      c.free(s);
    }
  }
  c.url_cleanup(u);
  if (rc != CURLUE_OK) throw TransportError(TransportError::Kind::Builder, "", "relative URL without a base or malformed URL: " + url);
  if (scheme != "http" && scheme != "https")
    throw TransportError(TransportError::Kind::Builder, "", "URL scheme is not allowed: " + url);
}

}  // namespace

bool transport_available(std::string* why) {
  const Curl& c = curl();
  if (c.easy_init) return true;
  if (why) *why = c.error;
  return false;
}

Response HttpClient::send(const Request& req) const { return perform(req, nullptr); }
Response HttpClient::send(const Request& req, BodySink& sink) const { return perform(req, &sink); }

Response HttpClient::perform(const Request& req, BodySink* sink) const {
  const Curl& c = curl();
  if (!c.easy_init) throw TransportError(TransportError::Kind::Builder, "", c.error);

  std::string url = normalise_url(req.url);
  check_url(c, url);

  // Header lines: the request's own, then each default the request lacks.
  SlistGuard hdrs{&c};
  bool has_ct = false, has_expect = false;
  auto add = [&](const std::string& name, const std::string& value) {
    if (!valid_header_name(name)) throw TransportError(TransportError::Kind::Builder, "", "invalid HTTP header name");
    if (!valid_header_value(value)) throw TransportError(TransportError::Kind::Builder, "", "failed to parse header value");
    // "Name;" is curl's way of sending a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* next = c.slist_append(hdrs.list, line.c_str());
    if (!next) throw TransportError(TransportError::Kind::Builder, "", "out of memory");
    hdrs.list = next;
    if (header_name_equal(name, "Content-Type")) has_ct = true;
    if (header_name_equal(name, "Expect")) has_expect = true;
  };
  for (const auto& [k, v] : req.headers) add(k, v);
  for (const auto& [k, v] : defaults_)
    if (!find_header(req.headers, k)) add(k, v);
  bool has_body = req.body.has_value() || static_cast<bool>(req.body_reader);
  // curl would otherwise label a body (even an empty POST one) as a form and
  // ask for 100-continue.
  if (!has_ct) hdrs.list = c.slist_append(hdrs.list, "Content-Type:");
  if (!has_expect) hdrs.list = c.slist_append(hdrs.list, "Expect:");

  // A method is an HTTP token, as a header name is.
  if (!valid_header_name(req.method)) throw TransportError(TransportError::Kind::Builder, "", "invalid HTTP method");

  EasyGuard easy{&c, c.easy_init()};
  CURL* h = easy.h;
  if (!h) throw TransportError(TransportError::Kind::Builder, "", "cannot create a transfer");

  Transfer t;
  t.c = &c;
  t.sink = sink;
  t.req = &req;
  char errbuf[CURL_ERROR_SIZE];
  errbuf[0] = 0;

  c.easy_setopt(h, CURLOPT_URL, url.c_str());
  if (c.share) c.easy_setopt(h, CURLOPT_SHARE, c.share);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Idle connections kept in the shared cache; the default (5) would close
  // connections as soon as a few tasks run requests at once.
  c.easy_setopt(h, CURLOPT_MAXCONNECTS, 64L);
  // Paths are sent exactly as built: no squashing of "." or ".." segments.
  c.easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  // A custom Authorization header stays with the host it was meant for.
  c.easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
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

  const std::string& m = req.method;
  if (has_body) {
    c.easy_setopt(h, CURLOPT_POST, 1L);
    if (req.body) {
      c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
      c.easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
    } else {
      c.easy_setopt(h, CURLOPT_READFUNCTION, on_read);
      c.easy_setopt(h, CURLOPT_READDATA, &t);
      c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                    req.body_length ? static_cast<curl_off_t>(*req.body_length) : static_cast<curl_off_t>(-1));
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
  if (rc != CURLE_OK) {
    std::string detail = errbuf[0] ? std::string(errbuf) : std::string(c.easy_strerror(rc));
    TransportError::Kind kind = TransportError::Kind::Request;
    if (rc == CURLE_TOO_MANY_REDIRECTS) kind = TransportError::Kind::Redirect;
    else if (rc == CURLE_UNSUPPORTED_PROTOCOL && t.head_seen) kind = TransportError::Kind::Redirect;
    else if (rc == CURLE_READ_ERROR || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_WRITE_ERROR) kind = TransportError::Kind::Body;
    else if (rc == CURLE_BAD_CONTENT_ENCODING) kind = TransportError::Kind::Decode;
    else if (t.final_head) kind = TransportError::Kind::Body;
    // The URL as sent, or after a redirect the one that was being fetched.
    std::string where = url;
    char* last = nullptr;
    if (c.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last && *last) where = last;
    TransportError err(kind, std::move(where), detail);
    if (kind == TransportError::Kind::Body && t.final_head) err.set_head(t.resp.status, std::move(t.resp.headers));
    throw err;
  }
  if (sink && !t.decided && sink->accept) {
    t.decided = true;
    sink->accept(t.resp);
  }
  long code = 0;
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  if (code > 0) t.resp.status = static_cast<std::uint16_t>(code);
  char* eff = nullptr;
  if (c.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) t.resp.url = eff;
  else t.resp.url = url;
  return std::move(t.resp);
}

}  // namespace quarn::api
