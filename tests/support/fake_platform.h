#pragma once
// A scripted stand-in for the platform's HTTP API on 127.0.0.1.
//
//   FakePlatform fake;
//   fake.on("GET", "/g/r/-/labels", Reply{.status = 200, .body = "[]"});
//   auto client = api::create_api_client(fake.base_url(), fake.web_url(), "tok", "g/r");
//   ...
//   EXPECT_EQ(fake.requests()[0].query, "page=1");
//
// base_url() is "http://api.localhost:PORT" (libcurl resolves *.localhost to
// loopback). Given a TestCertificates, the fake speaks HTTPS instead and its
// URLs start with "https://"; a client trusts it through the authority's
// certificate (SSL_CERT_FILE) or folder (SSL_CERT_DIR). Routes match the method and the raw request path exactly as
// sent (percent escapes included, query excluded). A route answers with its replies in order and repeats the last one;
// an unscripted request gets 404 with the body "no route: METHOD PATH". Every request is recorded.
//
// A route no request used fails the running test when the fake is destroyed
// (or when the route is set up anew), at the line that set it up, naming its
// method and path: a request sent to the wrong place then fails the test that
// scripted the right one. `.optional()` on what `on` returns exempts a route
// whose request truly may not come.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

struct RecordedRequest {
  std::string method;
  std::string path;    // raw, as sent
  std::string query;   // raw text after "?" (empty when none)
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remote_port = -1;

  // First value of a header (name without regard to case).
  std::optional<std::string> header(const std::string& name) const;
  std::vector<std::string> header_values(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
};

// A throwaway certificate authority and a server certificate it signed for
// localhost, *.localhost, api.localhost and 127.0.0.1, made afresh as PEM
// files in a folder of the test's own (the key readable by its owner alone).
struct TestCertificates {
  std::filesystem::path ca_cert;      // the authority: what a client is told to trust
  std::filesystem::path ca_dir;       // a folder holding ca_cert under its subject-hash name
  std::filesystem::path server_cert;  // the leaf, valid from an hour ago for a day
  std::filesystem::path server_key;

  // Throws std::runtime_error when a step fails.
  static TestCertificates generate(const std::filesystem::path& dir);
};

// A port on 127.0.0.1 held for the object's lifetime by a socket bound to it
// that never listens: connecting there is refused, and the system gives the
// port to no one else, yet a FakePlatform can still be started on it.
class ReservedPort {
 public:
  ReservedPort();  // throws std::runtime_error when no port can be had
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class FakePlatform {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  FakePlatform();                   // a free port
  explicit FakePlatform(int port);  // a given port (say, a ReservedPort a client already tried)
  // HTTPS with the certificate and key of `tls` (port 0: a free one).
  explicit FakePlatform(const TestCertificates& tls, int port = 0);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  int port() const;
  std::string base_url() const;  // http://api.localhost:PORT (https:// over TLS)
  std::string web_url() const;   // http://localhost:PORT/ (https:// over TLS)
  bool is_https() const;

  // What `on` set up, for marking it.
  class RouteHandle {
   public:
    // The route may go unused without failing the test.
    RouteHandle& optional();

   private:
    friend class FakePlatform;
    RouteHandle(FakePlatform* fake, std::uint64_t id) : fake_(fake), id_(id) {}
    FakePlatform* fake_;
    std::uint64_t id_;
  };

  RouteHandle on(const std::string& method, const std::string& path, Reply reply,
                 std::source_location where = std::source_location::current());
  RouteHandle on(const std::string& method, const std::string& path, std::vector<Reply> replies,
                 std::source_location where = std::source_location::current());
  RouteHandle on(const std::string& method, const std::string& path, Handler handler,
                 std::source_location where = std::source_location::current());

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Distinct client connections seen so far.
  std::size_t connection_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarn::test
