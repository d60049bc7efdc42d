/*
 * Finds the token for a domain and stores, lists and removes logins, whose secrets are held in the
 * config file or in the keyring. resolve_token tries the environment first, then the active
 * account, whose storage field decides where the secret is read. Keyring reads, writes and
 * deletions run through with_timeout, which turns a late or failed call into a KeyringError.
 * Changes to the file go through update_config; a login writes the keyring before the file and
 * undoes the keyring step if the file fails. A stored secret is either a bare token or an OAuth
 * JSON blob, and decode_stored_secret accepts both.
 */
#include "core/token.h"

#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "core/credentials/store.h"
#include "json/record_codec.h"
#include "util/error.h"
#include "util/test_seams.h"
#include "util/text.h"

namespace quarn::core {
namespace {

using credentials::StoreError;

// A set, non-empty, valid UTF-8 variable.
std::optional<std::string> env_value(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // An empty variable counts as unset, so the lookup moves on to the next source.
  if (!v || !*v) return std::nullopt;
  std::string s(v);
  if (!util::is_valid_utf8(s)) return std::nullopt;
  return s;
}

KeyringError from_store(const StoreError& e) {
  // NotFound stays a kind of its own because store_login and remove_login accept it when deleting
  // a secret.
  if (e.kind == StoreError::Kind::NotFound) return {KeyringError::Kind::NotFound, {}};
  return {KeyringError::Kind::Other, e.message};
}

std::chrono::milliseconds keyring_timeout() {
  // A zero or negative limit from the seam selects the default kKeyringTimeout.
  const auto limit = util::seams::keyring_timeout();
  return limit > std::chrono::milliseconds::zero() ? limit : kKeyringTimeout;
}

// Runs one store operation on a detached thread of its own and waits at most
// keyring_timeout() for its answer. A late answer is dropped with the promise.
template <class T, class Op>
std::expected<T, KeyringError> with_timeout(Op op) {
  // Shared between caller and thread: after a timeout this function returns while the thread may
  // still be running, and the promise must exist until it has stored its answer.
  auto promise = std::make_shared<std::promise<std::expected<T, StoreError>>>();
  auto fut = promise->get_future();
  try {
    std::thread([promise, op = std::move(op)]() mutable {
      try {
        promise->set_value(op());
      } catch (...) {
        // The caller holds the promise too, so leaving without an answer
        // would keep it waiting out the whole limit: the failure is the answer.
        try {
          // set_exception throws future_error if the promise already has a result; an exception
          // leaving the thread function would terminate the process.
          promise->set_exception(std::current_exception());
        } catch (const std::future_error&) {}
      }
    }).detach();
  } catch (const std::exception& e) {
    // A thread that cannot be started is reported as an error value, like a failure of the store
    // itself.
    return std::unexpected(KeyringError{KeyringError::Kind::Other, e.what()});
  }
  // Timeout only means that no answer came within the limit; the operation is not cancelled and
  // may still complete.
  if (fut.wait_for(keyring_timeout()) != std::future_status::ready)
    return std::unexpected(KeyringError{KeyringError::Kind::Timeout, {}});
  try {
    // get() rethrows whatever the operation threw on its thread, and the handlers below turn that
    // into an Other error. A failure the store returned normally goes through from_store instead.
    auto r = fut.get();
    if (!r) return std::unexpected(from_store(r.error()));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*r);
  } catch (const std::exception& e) {
    return std::unexpected(KeyringError{KeyringError::Kind::Other, Error::wrap("", e).chain().substr(2)});
  } catch (...) {
    return std::unexpected(KeyringError{KeyringError::Kind::Other, "keyring 调用异常中断"});
  }
}

TokenSource keyring_source() { return {TokenSource::Kind::Keyring, {}}; }
TokenSource config_source() { return {TokenSource::Kind::ConfigFile, {}}; }

}  // namespace

std::string TokenSource::display() const {
  switch (kind) {
    // Only this kind uses env_name, since the variable's name depends on the domain.
    case Kind::EnvDomain: return "环境变量 " + env_name;
    case Kind::EnvGeneral: return "环境变量 QUARN_TOKEN";
    case Kind::Keyring: return "keyring";
    case Kind::ConfigFile: return "config file";
  }
  return {};
}

std::string keyring_error_text(const KeyringError& e) {
  switch (e.kind) {
    case KeyringError::Kind::NotFound: return "keyring 中未找到对应 token";
    case KeyringError::Kind::Timeout: return "访问 keyring 超时";
    case KeyringError::Kind::Other: return e.message;
  }
  return e.message;
}

std::string oauth_blob_to_json(const OAuthSecretBlob& blob) {
  OAuthSecretBlob b = blob;
  // A missing expiry is set to 0 on the copy, the value decode_stored_secret also reports for a
  // blob without one, so both read back alike.
  if (!b.expires_at) b.expires_at = 0;
  return json::encode_compact(b);
}

OAuthSecretBlob oauth_blob_from_json(std::string_view text) { return json::decode<OAuthSecretBlob>(text); }

DecodedSecret decode_stored_secret(std::string_view secret) {
  // A bare token is expected to fail decoding as a blob; the exception is the ordinary way to
  // recognise it, and the text is then returned unchanged with no refresh token and expiry 0.
  try {
    auto blob = oauth_blob_from_json(secret);
    return {blob.access_token, true, blob.refresh_token.has_value(), blob.expires_at.value_or(0)};
  } catch (const std::exception&) {
    return {std::string(secret), false, false, 0};
  }
}

// Drops dots and hyphens and keeps everything else, letter case included: "git.my-host.example"
// gives "gitmyhostexample", so the variable is QUARN_TOKEN_gitmyhostexample.
std::string token_env_suffix(std::string_view domain) {
  std::string out;
  for (char c : domain)
    if (c != '.' && c != '-') out += c;
  return out;
}

std::string token_env_name(std::string_view domain) { return "QUARN_TOKEN_" + token_env_suffix(domain); }

std::string keyring_service_name(std::string_view domain) { return fmt::format("quarnctl:{}", domain); }

// Returns the name of the variable that would supply the token, not its value. The order must
// match resolve_token, or the name reported would not be the one used.
std::optional<std::string> env_token_for_domain(std::string_view domain) {
  auto name = token_env_name(domain);
  if (env_value(name)) return name;
  if (env_value("QUARN_TOKEN")) return std::string("QUARN_TOKEN");
  return std::nullopt;
}

TokenLookup resolve_token(std::string_view domain, const Config& cfg) {
  auto name = token_env_name(domain);
  // The domain's own variable wins over the general one, and either wins over a stored login. No
  // account is attached to these results, because the config has not been consulted.
  if (auto v = env_value(name))
    return TokenLookup::found({*v, TokenSource{TokenSource::Kind::EnvDomain, name}, std::nullopt});
  if (auto v = env_value("QUARN_TOKEN"))
    return TokenLookup::found({*v, TokenSource{TokenSource::Kind::EnvGeneral, {}}, std::nullopt});

  const HostAuth* host = find_host_auth(cfg, domain);
  // not_found means there is no login to use; failed, further down, means a login exists but its
  // secret could not be obtained.
  if (!host) return TokenLookup::not_found();
  auto account = active_account(*host);
  if (!account) return TokenLookup::not_found();
  auto auth = account_auth(*host, *account);
  if (!auth) return TokenLookup::not_found();

  // The storage field alone picks the place; neither place is tried as a substitute for the other.
  if (auth->storage == TokenStorage::Config) {
    if (!auth->token || auth->token->empty())
      return TokenLookup::failed({"配置文件中未找到 token", *account, config_source()});
    return TokenLookup::found({decode_stored_secret(*auth->token).token, config_source(), *account});
  }
  auto pw = keyring_get_with_timeout(keyring_service_name(domain), *account);
  if (!pw) return TokenLookup::failed({keyring_error_text(pw.error()), *account, keyring_source()});
  // Only the access token is passed on; read_account_token also returns the refresh flag and the
  // expiry.
  return TokenLookup::found({decode_stored_secret(*pw).token, keyring_source(), *account});
}

std::optional<std::string> client_token(std::string_view domain, const Config& cfg) {
  auto r = resolve_token(domain, cfg);
  // Both not_found and failed end as nullopt here, so a caller that needs the reason must use
  // resolve_token.
  if (r.is_found()) return r.value->token;
  return std::nullopt;
}

// Reads the named account whether or not it is active, and ignores the environment variables.
StoredLookup read_account_token(std::string_view domain, std::string_view account, const Config& cfg) {
  const HostAuth* host = find_host_auth(cfg, domain);
  if (!host) return StoredLookup::not_found();
  auto auth = account_auth(*host, account);
  if (!auth) return StoredLookup::not_found();
  std::string name(account);
  std::string secret;
  TokenSource source;
  if (auth->storage == TokenStorage::Config) {
    if (!auth->token || auth->token->empty())
      return StoredLookup::failed({"配置文件中未找到 token", name, config_source()});
    secret = *auth->token;
    source = config_source();
  } else {
    auto pw = keyring_get_with_timeout(keyring_service_name(domain), name);
    if (!pw) return StoredLookup::failed({keyring_error_text(pw.error()), name, keyring_source()});
    secret = std::move(*pw);
    source = keyring_source();
  }
  auto d = decode_stored_secret(secret);
  return StoredLookup::found({std::move(d.token), source, name, d.is_oauth, d.has_refresh, d.expires_at});
}

std::vector<AccountInfo> list_accounts(std::string_view domain, const Config& cfg) {
  std::vector<AccountInfo> out;
  const HostAuth* host = find_host_auth(cfg, domain);
  if (!host) return out;
  auto active = active_account(*host);
  for (const auto& name : host_account_names(*host)) {
    // Only the config is read, so an account is listed even if its keyring secret is gone.
    auto auth = account_auth(*host, name);
    if (!auth) continue;
    out.push_back({name, auth->storage == TokenStorage::Config, active && *active == name});
  }
  return out;
}

std::expected<std::string, KeyringError> keyring_get_with_timeout(const std::string& service,
                                                                  const std::string& account) {
  // The strings are captured by value because the detached thread can outlive the caller's
  // references after a timeout.
  return with_timeout<std::string>([service, account] { return credentials::backend().get(service, account); });
}

std::expected<void, KeyringError> keyring_set_with_timeout(const std::string& service, const std::string& account,
                                                           const std::string& secret) {
  return with_timeout<void>(
      [service, account, secret] { return credentials::backend().set(service, account, secret); });
}

std::expected<void, KeyringError> keyring_delete_with_timeout(const std::string& service, const std::string& account) {
  return with_timeout<void>([service, account] { return credentials::backend().remove(service, account); });
}

std::string keyring_backend_name() { return credentials::backend().name(); }

StoreOutcome store_login(std::string_view domain, const std::string& account, const std::string& secret,
                         bool insecure_storage) {
  // Each change is made on the file as it is now, under its lock, so logins
  // of parallel runs do not undo each other.
  auto in_file = [&] { update_config([&](Config& cfg) { set_config_account(cfg, domain, account, secret); }); };
  // The outcome's first flag says that the secret is in the file, the second that it went there
  // because the keyring refused it. A requested file login is therefore {true, false}, and a
  // keyring login {false, false}.
  if (insecure_storage) {
    in_file();
    return {true, false};
  }
  auto service = keyring_service_name(domain);
  // The file is read before the store is touched, so a broken file fails the
  // login while the account's earlier secret is still in the store; that
  // secret is kept aside to be put back should the file not take the change.
  std::optional<std::string> previous;
  {
    Config before = config_load();
    // A keyring entry counts as the earlier secret only if the file says this account is stored
    // there.
    if (const HostAuth* host = find_host_auth(before, domain))
      if (auto acc = account_auth(*host, account); acc && acc->storage == TokenStorage::Keyring)
        if (auto old = keyring_get_with_timeout(service, account)) previous = std::move(*old);
  }
  if (auto w = keyring_set_with_timeout(service, account, secret); !w) {
    // The store is unavailable: keep the login in the file instead.
    in_file();
    return {true, true};
  }
  try {
    update_config([&](Config& cfg) {
      // The entry names the keyring and carries no token, so the file records where the secret is
      // without holding it.
      set_account(host_auth_entry(cfg, domain), account, UserAuth{TokenStorage::Keyring, std::nullopt});
    });
  } catch (const std::exception& save_error) {
    auto wrapped = Error::wrap("写入认证配置失败", save_error);
    // The file still names the account as it was: its earlier secret goes
    // back, and a new account leaves nothing in the store.
    auto undo = previous ? keyring_set_with_timeout(service, account, *previous)
                         : keyring_delete_with_timeout(service, account);
    // NotFound counts as undone, since nothing was left to delete. Any other failure is thrown
    // with the save error as its cause, so both are reported.
    if (!undo && undo.error().kind != KeyringError::Kind::NotFound)
      throw Error::wrap(
          fmt::format("回滚 keyring 失败（{} / {}）：{}", domain, account, keyring_error_text(undo.error())), wrapped);
    throw wrapped;
  }
  return {false, false};
}

StoreOutcome store_oauth_login(std::string_view domain, const OAuthSecretBlob& blob, const std::string& account,
                               bool insecure_storage) {
  std::string text;
  try {
    // Encoding comes first, so a failure here leaves both keyring and file untouched.
    text = oauth_blob_to_json(blob);
  } catch (const std::exception& e) {
    throw Error(fmt::format("序列化 OAuth 凭证失败：{}", e.what()));
  }
  return store_login(domain, account, text, insecure_storage);
}

std::optional<RemovedLogin> remove_login(Config& cfg, std::string_view domain, const std::string& account,
                                         bool secret_in_config) {
  if (!secret_in_config) {
    // The secret goes before the file entry: if the deletion fails, the exception leaves the
    // account in the file and the removal can be repeated. NotFound passes, so a repeat is not
    // stopped by a secret already gone.
    auto del = keyring_delete_with_timeout(keyring_service_name(domain), account);
    if (!del && del.error().kind != KeyringError::Kind::NotFound)
      throw Error(fmt::format("删除 keyring 中的登录信息失败：{}", keyring_error_text(del.error())));
  }
  std::optional<RemovedLogin> removed;
  // The edit is made on the contents update_config supplies, and the caller's cfg is replaced with
  // the result. removed is set only at the end, so an unknown domain or account returns nullopt.
  cfg = update_config([&](Config& fresh) {
    HostAuth* host = find_host_auth(fresh, domain);
    if (!host) return;
    // Has to come before the erase, which looks only in host->users.
    migrate_legacy_login(*host);
    if (host->users.erase(account) == 0) return;
    // Removing the active account makes the first remaining one active: with a, b and c stored and
    // b active, removing b selects a. Removing an inactive account leaves the choice alone.
    if (host->user && *host->user == account) {
      if (host->users.empty()) host->user.reset();
      else host->user = host->users.begin()->first;
    }
    std::optional<std::string> new_active;
    if (host_account_names(*host).empty()) {
      // A domain without accounts loses its whole entry; host must not be used after this erase.
      fresh.auth.erase(std::string(domain));
    } else {
      new_active = active_account(*host);
    }
    removed = RemovedLogin{account, new_active};
  });
  return removed;
}

std::int64_t now_unix_secs() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // A clock set before 1970 gives 0 instead of a negative time.
  if (s < 0) return 0;
  return static_cast<std::int64_t>(s);
}

QUARN_RECORD_CODEC(OAuthSecretBlob)

}  // namespace quarn::core
