/*
 * Obtains OAuth tokens through the device authorization flow and renews them with a refresh token.
 * run_device_flow_at requests a device code, prints the link and user code, tries the browser,
 * then passes the code to poll_device_token, which repeats until a token, a final error or the
 * deadline. Requests go through post_form, and JSON answers become records, or an OAuthError whose
 * kind tells transport, parsing, status and server refusals apart. The interactive flow turns
 * those into plain Error messages, while the lower functions let them through. Nothing is stored
 * here: the caller receives the token.
 */
#include "core/oauth.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "api/client/encode.h"
#include "build_info.h"
#include "core/context.h"
#include "core/token.h"
#include "json/record_codec.h"
#include "tui/progress.h"
#include "util/io.h"
#include "util/text.h"

// Takes non-negative integers only. A signed 5 passes, -5 fails as an invalid value, and a number
// the reader classes as floating point fails as an invalid type.
quarn::core::WireSeconds quarn::json::Codec<quarn::core::WireSeconds>::read(Reader& r) {
  if (r.peek() != Peek::Number) r.invalid_type("u64");
  Number n = r.read_number();
  if (n.kind == Number::UInt) return {n.u};
  if (n.kind == Number::Int) {
    if (n.i < 0) r.fail(fmt::format("invalid value: integer `{}`, expected u64", n.i));
    return {static_cast<std::uint64_t>(n.i)};
  }
  r.fail(fmt::format("invalid type: floating point `{}`, expected u64", n.d));
}

void quarn::json::Codec<quarn::core::WireSeconds>::write(std::string& out, const quarn::core::WireSeconds& v) {
  out += std::to_string(v.value);
}

namespace quarn::core {
namespace {

using Clock = std::chrono::steady_clock;

// An Error gives its whole chain of causes; other exceptions have only what().
std::string transport_text(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->chain();
  return e.what();
}

api::Response post_form(std::string_view url, const std::vector<std::pair<std::string, std::string>>& form) {
  // Made outside the try, because its own failure is already an OAuthError::http and must not get
  // that prefix a second time.
  auto client = oauth_http_client();
  api::Request req;
  req.method = "POST";
  req.url = std::string(url);
  req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  req.body = api::form_encode(form);
  try {
    return client.send(req);
  } catch (const std::exception& e) {
    throw OAuthError::http(transport_text(e));
  }
}

template <class T>
T parse_record(std::string_view body) {
  try {
    return json::decode<T>(body);
  } catch (const json::JsonError& e) {
    throw OAuthError::parse(e.message());
  }
}

// A token endpoint answer: the token, or the server's error record.
struct TokenAnswer {
  // read_token_answer fills exactly one of the two, so a caller that finds no token may
  // dereference error without a check.
  std::optional<OAuthToken> token;
  std::optional<OAuthErrorResponse> error;
};

TokenAnswer read_token_answer(const api::Response& resp) {
  auto body = resp.text();
  if (resp.is_success()) return {parse_record<OAuthToken>(body), std::nullopt};
  // A failure status is normal while the user has not yet approved, so the body is tried as an
  // error record first. Only a body that does not decode becomes bad_status, which keeps the raw
  // text.
  try {
    return {std::nullopt, json::decode<OAuthErrorResponse>(body)};
  } catch (const json::JsonError&) {
    throw OAuthError::bad_status(resp.status, body);
  }
}

// Drops every trailing slash, so that appending a path that starts with one never doubles it:
// "host//" becomes "host".
std::string trim_base(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

// Only web addresses go to the opener: a device-code answer naming another
// kind of link (file:, a custom scheme, an option-like text) is shown, not opened.
bool is_web_link(std::string_view url) {
  auto lower = util::ascii_lower(url.substr(0, 8));
  return lower.starts_with("https://") || lower.starts_with("http://");
}

}  // namespace

OAuthError OAuthError::http(const std::string& client_error) {
  return OAuthError(Kind::Http, fmt::format("OAuth HTTP 请求失败：{}", client_error));
}
OAuthError OAuthError::parse(const std::string& reader_message) {
  return OAuthError(Kind::Parse, fmt::format("OAuth 响应解析失败：{}", reader_message));
}
OAuthError OAuthError::bad_status(std::uint16_t status, std::string body) {
  // The message is formatted before body is moved into the error; the other order would print a
  // moved-from string. The factories below keep the same order.
  OAuthError e(Kind::BadStatus, fmt::format("OAuth 服务端返回 HTTP {}：{}", status, body));
  e.status_ = status;
  e.body_ = std::move(body);
  return e;
}
OAuthError OAuthError::access_denied(std::string description) {
  OAuthError e(Kind::AccessDenied, fmt::format("用户拒绝了授权：{}", description));
  e.description_ = std::move(description);
  return e;
}
OAuthError OAuthError::expired_token(std::string description) {
  OAuthError e(Kind::ExpiredToken, fmt::format("device_code 已过期：{}", description));
  e.description_ = std::move(description);
  return e;
}
OAuthError OAuthError::timeout() { return OAuthError(Kind::Timeout, "等待授权超时"); }
OAuthError OAuthError::oauth(std::string code, std::string description) {
  OAuthError e(Kind::OAuth, fmt::format("OAuth 错误：{} - {}", code, description));
  e.code_ = std::move(code);
  e.description_ = std::move(description);
  return e;
}

api::HttpClient oauth_http_client() {
  std::string why;
  if (!api::transport_available(&why)) throw OAuthError::http(why);
  return api::HttpClient(api::Headers{{"User-Agent", fmt::format("quarnctl/{}", build::version)}});
}

std::string oauth_base(std::string_view domain) { return trim_base(fmt::format("https://{}", domain)); }

DeviceCodeResponse request_device_code(std::string_view base, std::string_view client_id) {
  auto url = trim_base(base) + "/oauth2/device/auth";
  auto resp = post_form(url, {{"client_id", std::string(client_id)}});
  auto body = resp.text();
  // Unlike the token endpoint, a failure here is not searched for an error record: the status and
  // raw body are reported as they are.
  if (!resp.is_success()) throw OAuthError::bad_status(resp.status, body);
  return parse_record<DeviceCodeResponse>(body);
}

// Waits one interval before each request, the first included. Only "authorization_pending" and
// "slow_down" keep the loop going; a transport or parse failure ends it at once.
OAuthToken poll_device_token(std::string_view base, const DeviceCodeResponse& code, std::string_view client_id,
                             const PollTiming& timing) {
  auto url = trim_base(base) + "/oauth2/token";
  auto now = [&] { return timing.now ? timing.now() : Clock::now(); };
  auto sleep = [&](std::chrono::seconds s) {
    if (timing.sleep) timing.sleep(s);
    else std::this_thread::sleep_for(s);
  };
  using Secs = std::chrono::seconds;
  // Bounds the interval so that its cast to the signed seconds type cannot turn negative and
  // adding 5 cannot overflow.
  constexpr auto kMaxSecs = static_cast<std::uint64_t>(std::numeric_limits<Secs::rep>::max() / 2);
  // The server's lifetime counts only up to kMaxDeviceWait. An expires_in of 0 makes the deadline
  // due already, so the loop times out without sending a request.
  auto lifetime = std::min<std::uint64_t>(code.expires_in.value, static_cast<std::uint64_t>(kMaxDeviceWait.count()));
  auto deadline = now() + Secs(static_cast<Secs::rep>(lifetime));
  std::uint64_t interval =
      code.interval ? code.interval->value : static_cast<std::uint64_t>(kDefaultPollInterval.count());
  // An interval of 0 would poll the server in a tight loop.
  interval = std::clamp(interval, static_cast<std::uint64_t>(kMinPollInterval.count()), kMaxSecs);
  oauth_http_client();  // fail before the first wait when no client can be built

  while (true) {
    // Checked before the sleep, not after it. With a lifetime of 12 and an interval of 5, polls go
    // out at about 5, 10 and 15 seconds, and the next check times out.
    if (now() >= deadline) throw OAuthError::timeout();
    sleep(Secs(static_cast<Secs::rep>(interval)));
    auto resp = post_form(url, {{"grant_type", std::string(kDeviceGrantType)},
                                {"device_code", code.device_code},
                                {"client_id", std::string(client_id)}});
    auto answer = read_token_answer(resp);
    if (answer.token) return std::move(*answer.token);
    const auto& err = *answer.error;
    auto desc = err.error_description.value_or("");
    if (err.error == "authorization_pending") continue;
    if (err.error == "slow_down") {
      // The longer wait lasts for all later polls and adds up: 5 becomes 10, then 15.
      interval = std::min(interval + 5, kMaxSecs);
      continue;
    }
    if (err.error == "access_denied") throw OAuthError::access_denied(desc);
    if (err.error == "expired_token") throw OAuthError::expired_token(desc);
    throw OAuthError::oauth(err.error, desc);
  }
}

// Sends a single request with no retry. Any error record becomes the general OAuth kind, even
// codes that polling gives a kind of their own.
OAuthToken refresh_oauth_token(std::string_view base, std::string_view refresh_token, std::string_view client_id) {
  auto url = trim_base(base) + "/oauth2/token";
  auto resp = post_form(url, {{"grant_type", "refresh_token"},
                              {"refresh_token", std::string(refresh_token)},
                              {"client_id", std::string(client_id)}});
  auto answer = read_token_answer(resp);
  if (answer.token) return std::move(*answer.token);
  throw OAuthError::oauth(answer.error->error, answer.error->error_description.value_or(""));
}

OAuthToken run_device_flow(std::string_view domain, std::string_view client_id) {
  return run_device_flow_at(oauth_base(domain), client_id, [](const std::string& url) { open_in_browser(url); });
}

OAuthToken run_device_flow_at(std::string_view base, std::string_view client_id, const BrowserOpener& opener,
                              const PollTiming& timing) {
  util::Output& err = util::process_stderr();
  err.print("正在请求设备码...\n");
  DeviceCodeResponse code;
  try {
    code = request_device_code(base, client_id);
  } catch (const OAuthError& e) {
    throw Error(fmt::format("请求设备码失败：{}", e.message()));
  }
  // Prefers the complete link when the server sent one. The reference points into code, which must
  // outlive it.
  const std::string& link = code.verification_uri_complete ? *code.verification_uri_complete : code.verification_uri;
  err.print("请在浏览器中打开以下链接完成授权：\n  {}\n用户码: {}\n", link, code.user_code);
  try {
    // Thrown into the catch below, so a refused link is handled like a failed opener: a warning is
    // printed and polling still starts, since the user can open the link by hand.
    if (!is_web_link(link)) throw Error("链接不是 http/https 地址，未自动打开");
    opener(link);
    err.print("(已尝试自动打开浏览器，若未打开请手动复制上方链接)\n");
  } catch (const std::exception& e) {
    auto* why = dynamic_cast<const Error*>(&e);
    err.print("⚠ 无法自动打开浏览器（{}），请手动复制上方链接。\n", why ? why->chain() : e.what());
  }
  tui::Spinner spinner("正在等待授权...");
  try {
    auto token = poll_device_token(base, code, client_id, timing);
    // Cleared on success and on an OAuthError alike, before control returns to the caller.
    spinner.finish_and_clear();
    return token;
  } catch (const OAuthError& e) {
    spinner.finish_and_clear();
    throw Error(fmt::format("授权失败：{}", e.message()));
  }
}

// Saturates instead of overflowing. At clock time 1000, 3600 gives 4600; the largest unsigned
// value is first cut to kMax, then found to exceed kMax - now, and gives kMax. The comparison
// subtracts because now + secs could itself overflow.
std::int64_t expires_at_from(std::uint64_t expires_in) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  auto secs = static_cast<std::int64_t>(std::min<std::uint64_t>(expires_in, static_cast<std::uint64_t>(kMax)));
  auto now = now_unix_secs();
  if (secs > kMax - now) return kMax;
  return now + secs;
}

QUARN_RECORD_CODEC(DeviceCodeResponse, OAuthToken, OAuthErrorResponse)

}  // namespace quarn::core
