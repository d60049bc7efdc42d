#pragma once
// The program's settings file (~/.quarn/config.toml): default domain, clone
// protocol, template repositories, aliases and the login records of every host.
// It is read and written whole. Two runs may change it at once, so every
// change goes through update_config: load afresh, change, save, all under
// the file's lock.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::core {

// Where an account's secret lives: the credential store or this file.
enum class TokenStorage { Keyring, Config };

// "keyring" / "config".
std::string_view token_storage_name(TokenStorage s);

struct UserAuth {
  TokenStorage storage = TokenStorage::Keyring;
  std::optional<std::string> token;  // only for storage Config

  bool operator==(const UserAuth&) const = default;
};

struct HostAuth {
  std::optional<std::string> user;        // the active account
  std::map<std::string, UserAuth> users;  // ascending byte order
  std::optional<std::string> token;       // older single-account form
  std::optional<std::string> username;    // older single-account form

  bool operator==(const HostAuth&) const = default;
};

struct TemplatesConfig {
  std::optional<std::string> gitignore_repo;
  std::optional<std::string> license_repo;

  bool operator==(const TemplatesConfig&) const = default;
};

struct Config {
  std::optional<std::string> domain;
  std::optional<std::string> git_protocol;
  std::map<std::string, HostAuth> auth;  // host name → logins
  bool auth_table = false;               // `[auth]` present even when empty
  std::optional<TemplatesConfig> templates;
  std::map<std::string, std::string> aliases;  // alias name → expansion
  bool aliases_table = false;                  // `[aliases]` present even when empty

  bool operator==(const Config&) const = default;
};

// The four keys the config command group works on, in display order.
inline constexpr std::array<std::string_view, 4> CONFIG_KEYS = {"domain", "git_protocol", "templates.gitignore_repo",
                                                                "templates.license_repo"};

inline constexpr std::string_view DEFAULT_GITIGNORE_REPO = "halm/quarnctl/gitignore-templates";
inline constexpr std::string_view DEFAULT_LICENSE_REPO = "halm/quarnctl/license-templates";

// The platform's default host (built-in default of `domain`).
std::string default_domain();

// ~/.quarn/config.toml, or ./.quarn/config.toml (with a warning) without a home.
std::filesystem::path config_path();

// Bounds checked before the TOML reader sees a text, whose recursion a deep
// enough document would otherwise drive off the stack.
inline constexpr std::size_t kConfigMaxBytes = std::size_t{1} << 20;
inline constexpr std::size_t kConfigMaxNesting = 64;  // dotted-key parts, bracket and brace depth

// Missing file (or unreachable path) → default record. Read or TOML errors
// throw quarn::Error carrying the reader's own text. Only a regular file of
// at most kConfigMaxBytes is read (a FIFO or a device is refused at once).
Config config_load();
// Throws quarn::Error for a text over the bounds above, as for any TOML error.
Config config_from_toml(std::string_view text);
// Serialised text in the file's fixed layout.
std::string config_to_toml(const Config& cfg);
// Creates the parent folders and replaces the file atomically, mode 0600,
// under the file's lock. A text over kConfigMaxBytes is refused (throws
// quarn::Error), as the reader would refuse it.
void config_write_toml(const std::filesystem::path& path, const Config& cfg);
void config_save(const Config& cfg);

// A TOML basic string in double quotes with its escapes, and a key: bare
// when it may be, else quoted. For every TOML file this program writes.
std::string toml_quote(std::string_view s);
std::string toml_key(std::string_view k);

// The one way to change the configuration: under the lock of config_path(),
// loads the file afresh, applies `change` and saves the result; returns what
// was saved. An error from loading or from `change` saves nothing. `change`
// must not call update_config or config_save itself (the lock is held).
Config update_config(const std::function<void(Config&)>& change);
// The same on the file at `path`.
Config update_config_at(const std::filesystem::path& path, const std::function<void(Config&)>& change);

// Stored value of one of CONFIG_KEYS, or none.
std::optional<std::string> config_get_value(const Config& cfg, std::string_view key);
// Built-in default of one of CONFIG_KEYS, or none.
std::optional<std::string> config_key_default(std::string_view key);
bool config_is_known_key(std::string_view key);
// Sets a known key; git_protocol accepts only "https" (throws quarn::Error).
// Throws quarn::Error for an unknown key.
void config_set_value(Config& cfg, std::string_view key, std::string value);
// Makes a known key absent (prunes an emptied templates table) and returns the
// value it had. Throws quarn::Error for an unknown key.
std::optional<std::string> config_unset_value(Config& cfg, std::string_view key);
// "未知配置项：{}\n可用配置项：{}".
std::string config_unknown_key_message(std::string_view key);
void config_prune_empty_templates(Config& cfg);

// ---- login records ----

// Storage and stored token of one account.
struct AccountAuth {
  std::optional<std::string> token;
  TokenStorage storage = TokenStorage::Keyring;
};

const HostAuth* find_host_auth(const Config& cfg, std::string_view domain);
HostAuth* find_host_auth(Config& cfg, std::string_view domain);
// `user`, else the first of `users`, else the older `username`.
std::optional<std::string> active_account(const HostAuth& host);
std::optional<AccountAuth> account_auth(const HostAuth& host, std::string_view name);
std::vector<std::string> host_account_names(const HostAuth& host);
// Creates the auth table and the host record when absent.
HostAuth& host_auth_entry(Config& cfg, std::string_view domain);
// Rewrites the older host-level username/token into `users`.
void migrate_legacy_login(HostAuth& host);
// Inserts or replaces the account and makes it the active one.
void set_account(HostAuth& host, const std::string& name, UserAuth auth);
// An account whose secret is kept in this file.
void set_config_account(Config& cfg, std::string_view domain, const std::string& name, std::string token);

}  // namespace quarn::core
