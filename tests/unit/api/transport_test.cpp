// Exchanges that break off midway, redirects that fail, and raw URLs as they
// go out on the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "api/client/special.h"
#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "api/records/git.h"
#include "test_client.h"
#include "util/log.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Answers each connection on 127.0.0.1 with raw bytes and closes it, so a test
// can send what a well-behaved server never would: a body shorter than its
// Content-Length.
class RawServer {
 public:
  explicit RawServer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so parallel
    // test runs do not collide on a fixed number.
    a.sin_port = 0;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("raw server: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because serve() uses fd_ at once. The socket is already listening, so a client
    // may connect even before the first accept.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the flag is set first, then shutdown wakes the blocked accept so that
  // serve() can return, then the thread is joined. The descriptor is closed only after the join,
  // since its number could otherwise be reused while the thread still holds it.
  ~RawServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int requests() const { return requests_; }

 private:
  // Handles one connection at a time and gives each a single answer, whatever was asked. A
  // repeated request therefore shows up as another count in requests_.
  void serve() {
    while (!stop_) {
      int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) return;
      // The whole request (head and announced body) is read first, so that
      // closing sends FIN rather than a reset.
      std::string in;
      char buf[4096];
      // npos means the end of the head has not been seen yet; afterwards need is the total size of
      // the request in bytes.
      std::size_t need = std::string::npos;
      while (true) {
        std::size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
          std::size_t cl = 0;
          std::size_t p = in.find("Content-Length:");
          if (p == std::string::npos) p = in.find("content-length:");
          // 15 is the length of "Content-Length:", and stoul skips the space after it. Requiring p
          // < end keeps a match inside the body from being taken for the header.
          if (p != std::string::npos && p < end) cl = std::stoul(in.substr(p + 15));
          // With the blank line at offset 100 and a length of 5, need is 100 + 4 + 5 = 109.
          // Without a length header, cl stays 0 and the request ends with its head.
          need = end + 4 + cl;
        }
        if (need != std::string::npos && in.size() >= need) break;
        ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
      }
      // Raised before the answer is written, so a caller that has received its answer finds its
      // request already counted.
      ++requests_;
      std::size_t off = 0;
      while (off < answer_.size()) {
        // write may take fewer bytes than offered, so the loop goes on from off until the whole
        // answer is out.
        ssize_t n = ::write(conn, answer_.data() + off, answer_.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::shutdown(conn, SHUT_WR);
      ::close(conn);
    }
  }

  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  // Both counters are shared between the test's thread and the serving thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A head announcing 100 body bytes, then 4 of them and the end of the connection.
std::string truncated(int status) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Type: application/json\r\nContent-Length: 100\r\nx-trace-id: tt\r\n\r\n{\"na";
}

ApiClient client_at(const RawServer& s) { return create_api_client(s.base_url(), "", "tok", "g/r"); }

class BrokenBody : public ::testing::Test {
 protected:
  // The tests look for retry notices on stderr, and finding none proves something only while
  // warnings are let through.
  void SetUp() override { log::set_filter("warn"); }
};

// The status has already arrived as 200 when the body breaks off, so this is a failed body read
// and not an HTTP error. Even a GET is not repeated for it, as the single request and the missing
// retry notice show.
TEST_F(BrokenBody, SuccessAnswerOfAGetIsNetworkAndNotRetried) {
  RawServer s(truncated(200));
  ApiClient c = client_at(s);
  ::testing::internal::CaptureStderr();
  ApiError e = expect_api_error([&] { get_head(c, "g/r"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(e.kind(), ApiError::Kind::Network);
  EXPECT_EQ(std::string(e.what()),
            "网络错误：request or response body error for url (" + s.base_url() + "/g/r/-/git/head)");
  EXPECT_EQ(s.requests(), 1);
  EXPECT_EQ(err.find("重试"), std::string::npos) << err;
  // get_text reads the body the same way.
  EXPECT_EQ(expect_api_error([&] { get_raw_file(c, "g/r", "main/a.txt"); }).kind(), ApiError::Kind::Network);
  EXPECT_EQ(s.requests(), 2);
}

// For an error status the head is enough: the unreadable body counts as empty and the 503 is
// retried as usual.
TEST_F(BrokenBody, ServerErrorIsRetriedWithAnEmptyBody) {
  RawServer s(truncated(503));
  ::testing::internal::CaptureStderr();
  ApiError e = expect_api_error([&] { get_head(client_at(s), "g/r"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(e.kind(), ApiError::Kind::HttpStatus);
  // The body would stand between the colon and the line break. The trace id survives because it
  // was in the head.
  EXPECT_EQ(std::string(e.what()), "API 请求失败 (HTTP 503): \ntrace_id: tt");
  // One first attempt plus three retries. The notice for the third names 1000ms, but the wait
  // itself takes no time in this binary.
  EXPECT_EQ(s.requests(), 4);
  EXPECT_NE(err.find("1000ms 后第 3 次重试"), std::string::npos) << err;
}

TEST_F(BrokenBody, ClientErrorsMapWithAnEmptyBody) {
  RawServer nf(truncated(404));
  ApiError e = expect_api_error([&] { get_head(client_at(nf), "g/r"); });
  ASSERT_EQ(e.kind(), ApiError::Kind::NotFound);
  EXPECT_EQ(e.body(), "");
  // For NotFound the message is the body followed by the trace line, so an empty body leaves a
  // leading line break.
  EXPECT_EQ(std::string(e.what()), "\ntrace_id: tt");
  EXPECT_EQ(nf.requests(), 1);

  RawServer denied(truncated(401));
  EXPECT_EQ(expect_api_error([&] { get_head(client_at(denied), "g/r"); }).kind(), ApiError::Kind::Auth);

  RawServer conflict(truncated(409));
  ApiError h = expect_api_error([&] { update_release(client_at(conflict), "g/r", "1", UpdateReleaseBody{}); });
  EXPECT_EQ(std::string(h.what()), "API 请求失败 (HTTP 409): \ntrace_id: tt");
  EXPECT_EQ(conflict.requests(), 1);
}

// Both calls get the same cut-off 200. delete_release needs only the status and succeeds, while
// update_release has to decode a record and fails. The count of 2 shows that neither was repeated.
TEST_F(BrokenBody, DeleteWithoutContentNeverLooksAtTheBody) {
  RawServer ok(truncated(200));
  ApiClient c = client_at(ok);
  EXPECT_NO_THROW(delete_release(c, "g/r", "1"));
  // A DELETE whose answer is decoded still needs its body.
  EXPECT_EQ(expect_api_error([&] { update_release(c, "g/r", "1", UpdateReleaseBody{}); }).kind(),
            ApiError::Kind::Network);
  EXPECT_EQ(ok.requests(), 2);
}

TEST(FailedRedirect, IsASendFailureForTheUrlBeingFetched) {
  test::ReservedPort reserved;
  int dead = reserved.port();
  std::string target = "http://127.0.0.1:" + std::to_string(dead) + "/landing";
  FakePlatform fake;
  // A 307 keeps the method, so the client goes on to the dead port with the DELETE.
  fake.on("DELETE", "/g/r/-/releases/1", Reply{.status = 307, .headers = {{"Location", target}}});
  ApiError e = expect_api_error([&] { delete_release(client_for(fake), "g/r", "1"); });
  ASSERT_EQ(e.kind(), ApiError::Kind::Network);
  EXPECT_EQ(e.transport()->kind(), TransportError::Kind::Request);
  // The message names the redirect target, which is the address that could not be reached, not the
  // URL the call began with.
  EXPECT_EQ(std::string(e.what()), "网络错误：error sending request for url (" + target + ")");
}

TEST(RawUrl, EscapedTheWayABrowserSendsIt) {
  FakePlatform fake;
  fake.on("GET", "/p%20a%7Bb%7D%60%22%3C%3E%01ok", Reply{.body = "{}"});
  ApiClient c = client_for(fake);
  // Spaces and line breaks around the URL are dropped, and so is the tab inside it: \x01o\tk
  // arrives as %01ok. The fragment after # is not sent. In the literal, \x01 ends before the o
  // because o is not a hex digit.
  Response r = send_raw_request(c, "GET", "  " + fake.base_url() + "/p a{b}`\"<>\x01o\tk?q='x' y`{}\"#frag \n", {});
  EXPECT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(fake.request_count(), 1u);
  // Path and query escape different sets. The backtick and braces become %60, %7B and %7D in the
  // path but stay as they are here, while the quote marks and the space are escaped.
  EXPECT_EQ(fake.requests()[0].query, "q=%27x%27%20y`{}%22");
}

// Without a body no Content-Type goes out, and a method with a payload
// announces an empty one rather than leaving the server waiting.
TEST(RawRequest, BodilessRequestsCarryNoContentType) {
  FakePlatform fake;
  for (std::string m : {"POST", "PUT", "PATCH", "DELETE"}) fake.on(m, "/x", Reply{.status = 201});
  ApiClient c = client_for(fake);
  auto start = std::chrono::steady_clock::now();
  for (std::string m : {"POST", "PUT", "PATCH", "DELETE"})
    EXPECT_EQ(send_raw_request(c, m, fake.base_url() + "/x", {}).status, 201) << m;
  // The limit covers all four requests together, so one that stalls over a body nobody announced
  // is noticed.
  EXPECT_LT(testing::elapsed_ms(start), 2000);
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 4u);
  for (const auto& r : reqs) {
    EXPECT_FALSE(r.header("Content-Type").has_value()) << r.method;
    EXPECT_EQ(r.body, "") << r.method;
  }
  // Covers POST, PUT and PATCH only. DELETE is at index 3 and is left out, as its length header is
  // not part of this check.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reqs[i].header("Content-Length"), "0") << reqs[i].method;
}

// RawServer does not look at the method, so what passes here is decided by the client alone.
// Lower-case "get" is a token of its own and is accepted.
TEST(RawRequest, MethodIsAnyHttpToken) {
  RawServer s("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
  ApiClient c = client_at(s);
  for (std::string m : {"PROPFIND", "M-SEARCH", "X.V2", "get"})
    EXPECT_EQ(send_raw_request(c, m, s.base_url() + "/x", {}).status, 204) << m;
  EXPECT_EQ(s.requests(), 4);
  // Empty, containing a space, or containing a line break: none of these is a token, and the last
  // would otherwise add a header line to the request.
  for (std::string m : {"", "GE T", "GET\r\nX: y"}) {
    ApiError e = expect_api_error([&] { send_raw_request(c, m, s.base_url() + "/x", {}); });
    ASSERT_TRUE(e.transport().has_value()) << m;
    EXPECT_TRUE(e.transport()->is_builder()) << m;
  }
  // Still the four from the valid methods, so the refused ones never opened an exchange.
  EXPECT_EQ(s.requests(), 4);
}

}  // namespace
}  // namespace quarn::api
