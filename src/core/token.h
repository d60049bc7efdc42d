#pragma once
// Which token a command uses for a domain, and the stored secrets of logged-in
// accounts: environment variables first, then the configuration file's active
// account, whose secret lives in the file or in the credential store. Every
// credential-store call runs on a thread of its own and is given up after
// three seconds.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "json/record.h"

namespace quarn::core {

// How long a caller waits for one credential-store call (tests shorten it
// through util/test_seams.h).
inline constexpr std::chrono::seconds kKeyringTimeout{3};

struct TokenSource {
  enum class Kind { EnvDomain, EnvGeneral, Keyring, ConfigFile };
  Kind kind = Kind::ConfigFile;
  std::string env_name;  // EnvDomain: the variable's name

  bool from_env() const { return kind == Kind::EnvDomain || kind == Kind::EnvGeneral; }
  // "环境变量 {}", "环境变量 QUARN_TOKEN", "keyring" or "config file".
  std::string display() const;
  bool operator==(const TokenSource&) const = default;
};

struct ResolvedToken {
  std::string token;
  TokenSource source;
  std::optional<std::string> account;  // credential store and configuration file only
};

struct StoredToken {
  std::string token;   // the access token for an OAuth login
  TokenSource source;  // Keyring or ConfigFile
  std::string account;
  bool is_oauth = false;
  bool has_refresh = false;
  std::int64_t expires_at = 0;  // Unix seconds, OAuth logins only
};

struct LookupFailure {
  std::string message;
  std::string account;
  TokenSource source;
};

// Not found, found, or failed.
template <class T>
struct Lookup {
  enum class Status { NotFound, Found, Failed };
  Status status = Status::NotFound;
  std::optional<T> value;                // Found
  std::optional<LookupFailure> failure;  // Failed

  static Lookup not_found() { return {}; }
  static Lookup found(T v) { return {Status::Found, std::move(v), std::nullopt}; }
  static Lookup failed(LookupFailure f) { return {Status::Failed, std::nullopt, std::move(f)}; }
  bool is_found() const { return status == Status::Found; }
  bool is_failed() const { return status == Status::Failed; }
  bool is_not_found() const { return status == Status::NotFound; }
};
using TokenLookup = Lookup<ResolvedToken>;
using StoredLookup = Lookup<StoredToken>;

struct KeyringError {
  enum class Kind { NotFound, Timeout, Other };
  Kind kind = Kind::Other;
  std::string message;  // Other: the store's own text
};
// "keyring 中未找到对应 token", "访问 keyring 超时", or the message.
std::string keyring_error_text(const KeyringError& e);

// The JSON text kept for an OAuth login (compact; refresh_token only when present).
QUARN_RECORD(OAuthSecretBlob, "OAuthSecretBlob", (access_token, "access_token", ::quarn::json::Required<std::string>),
             (refresh_token, "refresh_token", std::string), (expires_at, "expires_at", std::int64_t));

// Compact JSON, `expires_at` always written (0 when unknown).
std::string oauth_blob_to_json(const OAuthSecretBlob& blob);
// Throws quarn::json::JsonError.
OAuthSecretBlob oauth_blob_from_json(std::string_view text);

struct DecodedSecret {
  std::string token;
  bool is_oauth = false;
  bool has_refresh = false;
  std::int64_t expires_at = 0;
};
// An OAuthSecretBlob gives its access token; any other text is a personal token.
DecodedSecret decode_stored_secret(std::string_view secret);

struct AccountInfo {
  std::string name;
  bool in_config = false;  // storage "config"
  bool active = false;
};

// Store outcome of a login: written to the file, and whether the file was the
// fallback after a credential-store failure.
struct StoreOutcome {
  bool in_config = false;
  bool fallback = false;
  bool operator==(const StoreOutcome&) const = default;
};

struct RemovedLogin {
  std::string removed;
  std::optional<std::string> new_active;
};

// The domain with every '.' and '-' removed.
std::string token_env_suffix(std::string_view domain);
// "QUARN_TOKEN_" + token_env_suffix(domain).
std::string token_env_name(std::string_view domain);
// "quarnctl:{domain}".
std::string keyring_service_name(std::string_view domain);

TokenLookup resolve_token(std::string_view domain, const Config& cfg);
// The token the API client would use: not found and failures alike are none.
std::optional<std::string> client_token(std::string_view domain, const Config& cfg);
// Name of the variable holding a non-empty token for the domain (per-domain or
// QUARN_TOKEN), or none. Never returns the token.
std::optional<std::string> env_token_for_domain(std::string_view domain);

StoredLookup read_account_token(std::string_view domain, std::string_view account, const Config& cfg);
std::vector<AccountInfo> list_accounts(std::string_view domain, const Config& cfg);

std::expected<std::string, KeyringError> keyring_get_with_timeout(const std::string& service,
                                                                  const std::string& account);
std::expected<void, KeyringError> keyring_set_with_timeout(const std::string& service, const std::string& account,
                                                           const std::string& secret);
std::expected<void, KeyringError> keyring_delete_with_timeout(const std::string& service, const std::string& account);
// Name of the credential-store backend in use ("Secret Service", ...).
std::string keyring_backend_name();

// Loads the configuration afresh, writes the secret to the credential store (or
// the file when asked, or when the store fails) and records the account as the
// host's active one. Throws quarn::Error. The file is read before the store is
// written; when it then cannot be saved, the store write is undone (the
// account's earlier secret put back, a new account's entry deleted).
StoreOutcome store_login(std::string_view domain, const std::string& account, const std::string& secret,
                         bool insecure_storage);
StoreOutcome store_oauth_login(std::string_view domain, const OAuthSecretBlob& blob, const std::string& account,
                               bool insecure_storage);
// Deletes the account's secret, then its record from the file as it is now
// (under its lock); `cfg` becomes what was saved. None when the account is not
// recorded. Throws quarn::Error.
std::optional<RemovedLogin> remove_login(Config& cfg, std::string_view domain, const std::string& account,
                                         bool secret_in_config);

// Whole seconds since the Unix epoch, 0 before it.
std::int64_t now_unix_secs();

}  // namespace quarn::core
