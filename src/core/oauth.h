#pragma once
// OAuth 2.0 device authorisation grant (RFC 8628) and refresh-token grant
// against the platform's web host: request bodies, response records, the
// polling loop and the error texts. Storing the result is core/token.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "api/client/transport.h"
#include "json/record.h"
#include "util/error.h"

namespace quarn::core {

// A whole number of seconds on the wire (unsigned 64-bit).
struct WireSeconds {
  std::uint64_t value = 0;
  bool operator==(const WireSeconds&) const = default;
};

}  // namespace quarn::core

template <>
struct quarn::json::Codec<quarn::core::WireSeconds> {
  static quarn::core::WireSeconds read(Reader& r);
  static void write(std::string& out, const quarn::core::WireSeconds& v);
  static Value to_value(const quarn::core::WireSeconds& v, bool) {
    return Value(static_cast<unsigned long long>(v.value));
  }
};

namespace quarn::core {

QUARN_RECORD(DeviceCodeResponse, "DeviceCodeResponse",
             (device_code, "device_code", ::quarn::json::Required<std::string>),
             (user_code, "user_code", ::quarn::json::Required<std::string>),
             (verification_uri, "verification_uri", ::quarn::json::Required<std::string>),
             (verification_uri_complete, "verification_uri_complete", std::string),
             (expires_in, "expires_in", ::quarn::json::Required<WireSeconds>), (interval, "interval", WireSeconds));

QUARN_RECORD(OAuthToken, "OAuthToken", (access_token, "access_token", ::quarn::json::Required<std::string>),
             (token_type, "token_type", std::string), (expires_in, "expires_in", ::quarn::json::Required<WireSeconds>),
             (refresh_token, "refresh_token", std::string), (scope, "scope", std::string));

QUARN_RECORD(OAuthErrorResponse, "OAuthErrorResponse", (error, "error", ::quarn::json::Required<std::string>),
             (error_description, "error_description", std::string));

// The error of both grants; its message is the display text.
class OAuthError : public quarn::Error {
 public:
  enum class Kind { Http, Parse, BadStatus, AccessDenied, ExpiredToken, Timeout, OAuth };

  static OAuthError http(const std::string& client_error);               // "OAuth HTTP 请求失败：{}"
  static OAuthError parse(const std::string& reader_message);            // "OAuth 响应解析失败：{}"
  static OAuthError bad_status(std::uint16_t status, std::string body);  // "OAuth 服务端返回 HTTP {}：{}"
  static OAuthError access_denied(std::string description);              // "用户拒绝了授权：{}"
  static OAuthError expired_token(std::string description);              // "device_code 已过期：{}"
  static OAuthError timeout();                                           // "等待授权超时"
  static OAuthError oauth(std::string code, std::string description);    // "OAuth 错误：{} - {}"

  Kind kind() const noexcept { return kind_; }
  std::uint16_t status() const noexcept { return status_; }
  const std::string& body() const noexcept { return body_; }
  const std::string& code() const noexcept { return code_; }
  const std::string& description() const noexcept { return description_; }

 private:
  OAuthError(Kind k, std::string text) : Error(std::move(text)), kind_(k) {}
  Kind kind_;
  std::uint16_t status_ = 0;
  std::string body_;
  std::string code_;
  std::string description_;
};

inline constexpr std::string_view kDeviceGrantType = "urn:ietf:params:oauth:grant-type:device_code";
// Polling never outlasts this, whatever the device code's own lifetime.
inline constexpr std::chrono::seconds kMaxDeviceWait{180};
inline constexpr std::chrono::seconds kDefaultPollInterval{5};
// The shortest wait between two polls, whatever interval the server names.
inline constexpr std::chrono::seconds kMinPollInterval{1};

// The client for both grants: User-Agent "quarnctl/<version>" only. Throws OAuthError Http.
api::HttpClient oauth_http_client();
// "https://{domain}" without trailing '/'.
std::string oauth_base(std::string_view domain);

// Clock and sleep of the polling loop (tests substitute both).
struct PollTiming {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::seconds)> sleep;  // empty: the calling thread sleeps
};

// Each throws OAuthError.
DeviceCodeResponse request_device_code(std::string_view base, std::string_view client_id);
OAuthToken poll_device_token(std::string_view base, const DeviceCodeResponse& code, std::string_view client_id,
                             const PollTiming& timing = {});
OAuthToken refresh_oauth_token(std::string_view base, std::string_view refresh_token, std::string_view client_id);

// Opens a verification link; throws quarn::Error on failure.
using BrowserOpener = std::function<void(const std::string& url)>;

// The whole device flow for a domain, messages on standard error: throws
// quarn::Error "请求设备码失败：{}" or "授权失败：{}".
OAuthToken run_device_flow(std::string_view domain, std::string_view client_id);
// The same against an explicit base, opener and timing.
OAuthToken run_device_flow_at(std::string_view base, std::string_view client_id, const BrowserOpener& opener,
                              const PollTiming& timing = {});

// Now plus expires_in seconds, saturating at the largest signed 64-bit value.
std::int64_t expires_at_from(std::uint64_t expires_in);

}  // namespace quarn::core
