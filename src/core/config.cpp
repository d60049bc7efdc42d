/*
 * Converts the settings file to a Config record and back, and holds the operations that look up or
 * edit that record in memory. A load checks size and UTF-8, then size and nesting again for the
 * bare text, before the TOML parser runs; the parsed tree is then copied field by field, with the
 * dotted path carried along for error messages. A save serialises the whole record and replaces
 * the file, so only fields known to both the reading and the writing half survive a round trip.
 * Edits to an existing file run load, change and write under one lock. The login functions accept
 * two layouts of a host record, and the older one is rewritten when an account is set.
 */
#include "core/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "build_info.h"
#include "core/toml_read.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/file_lock.h"
#include "util/log.h"
#include "util/mode.h"
#include "util/paths.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::core {
namespace {

constexpr std::string_view kLogTarget = "quarn_core::config";

// ---------- reading ----------

std::string_view node_type_text(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "local date";
    case toml::node_type::time: return "local time";
    case toml::node_type::date_time: return "datetime";
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    default: return "value";
  }
}

// Does not return, which is why read_string and read_table can end on a call to it. A region whose
// line is 0 carries no position, so the first message line is then left out.
[[noreturn]] void fail_at(const toml::source_region& where, std::string_view path, const std::string& what) {
  std::string msg;
  if (where.begin.line > 0)
    msg = fmt::format("TOML parse error at line {}, column {}\n", where.begin.line, where.begin.column);
  if (!path.empty()) msg += fmt::format("{}: ", path);
  msg += what;
  throw Error(msg);
}

// Builds paths for messages only: "auth" and "example.com" give "auth.example.com", with no
// quoting. Table headers in the file need toml_key instead.
std::string join_path(std::string_view base, std::string_view key) {
  if (base.empty()) return std::string(key);
  return fmt::format("{}.{}", base, key);
}

// Nothing is converted: `domain = 5` fails with "domain: invalid type: integer, expected a
// string".
std::string read_string(const toml::node& n, std::string_view path) {
  if (auto* s = n.as_string()) return s->get();
  fail_at(n.source(), path, fmt::format("invalid type: {}, expected a string", node_type_text(n)));
}

// The result refers into the parsed document, so it must not outlive it.
const toml::table& read_table(const toml::node& n, std::string_view path) {
  if (auto* t = n.as_table()) return *t;
  fail_at(n.source(), path, fmt::format("invalid type: {}, expected a table", node_type_text(n)));
}

// Other keys in the table are skipped without an error. A token is read whatever the storage says.
UserAuth read_user(const toml::table& t, std::string_view path) {
  UserAuth u;
  bool have_storage = false;
  for (auto&& [k, v] : t) {
    auto key = k.str();
    auto p = join_path(path, key);
    if (key == "storage") {
      auto s = read_string(v, p);
      if (s == "keyring") u.storage = TokenStorage::Keyring;
      else if (s == "config") u.storage = TokenStorage::Config;
      else fail_at(v.source(), p, fmt::format("unknown variant `{}`, expected `keyring` or `config`", s));
      have_storage = true;
    } else if (key == "token") {
      u.token = read_string(v, p);
    }
  }
  // Checked after the loop because UserAuth starts out as Keyring: without the flag, a record
  // lacking `storage` would pass for a keyring login.
  if (!have_storage) fail_at(t.source(), path, "missing field `storage`");
  return u;
}

// Fills both the `users` map and the older username/token pair just as they stand in the file.
// Merging the two is left to migrate_legacy_login.
HostAuth read_host(const toml::table& t, std::string_view path) {
  HostAuth h;
  for (auto&& [k, v] : t) {
    auto key = k.str();
    auto p = join_path(path, key);
    if (key == "user") h.user = read_string(v, p);
    else if (key == "token") h.token = read_string(v, p);
    else if (key == "username") h.username = read_string(v, p);
    else if (key == "users") {
      for (auto&& [uk, uv] : read_table(v, p)) {
        auto up = join_path(p, uk.str());
        h.users.emplace(std::string(uk.str()), read_user(read_table(uv, up), up));
      }
    }
  }
  return h;
}

// ---------- writing ----------

bool is_bare_key(std::string_view k) {
  // Needed because all_of is true for an empty range, while TOML allows an empty key only in
  // quotes.
  if (k.empty()) return false;
  return std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

std::string toml_quote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    // The unsigned copy keeps bytes from 0x80 up out of the control range below; as a signed char
    // they would be negative and count as less than 0x20. UTF-8 text therefore passes through
    // unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{:04X}", c);
        else out += ch;
    }
  }
  out += '"';
  return out;
}

std::string toml_key(std::string_view k) { return is_bare_key(k) ? std::string(k) : toml_quote(k); }

namespace {

// Collects the blocks of the document: the header-less top-level values,
// then every table in the order it is opened.
class Writer {
 public:
  // Kept apart from the blocks because a TOML key written after a table header belongs to that
  // table. finish() puts these lines first, whatever the order of calls.
  void top_value(std::string_view key, const std::string& value) {
    top_ += fmt::format("{} = {}\n", toml_key(key), toml_quote(value));
  }
  // A table with its plain values; `has_subtables` suppresses an empty header.
  void table(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values,
             bool has_subtables) {
    // A header such as [auth.x.users.y] already implies its parents, so an empty parent needs no
    // line of its own. With no sub-tables the bare header is written, which lets an empty table
    // survive a reload.
    if (values.empty() && has_subtables) return;
    // The path goes in as given, so callers must already have passed its variable parts through
    // toml_key.
    std::string block = fmt::format("[{}]\n", path);
    for (auto& [k, v] : values) block += fmt::format("{} = {}\n", toml_key(k), toml_quote(v));
    blocks_.push_back(std::move(block));
  }
  std::string finish() const {
    std::string out = top_;
    for (const auto& b : blocks_) {
      // Puts one blank line between blocks, and none at the top when there are no top-level
      // values.
      if (!out.empty()) out += '\n';
      out += b;
    }
    return out;
  }

 private:
  std::string top_;
  std::vector<std::string> blocks_;
};

// The bound every TOML reader of the program has, with the configuration's
// own message.
void check_nesting(std::string_view text) {
  if (auto line = toml_nesting_over(text, kConfigMaxNesting))
    throw Error(fmt::format("配置文件嵌套过深（第 {} 行超过 {} 层）", *line, kConfigMaxNesting));
}

// The broken line as the parse error shows it: its key, never its value,
// since the line may hold a token. What follows the first `=` becomes `*`
// (one per character, so the caret still points where it did), and so does
// the whole of a line without one that is no table header: it may continue
// a multi-line string.
std::string masked_line(std::string_view line) {
  // Index of the first character to mask. For `token = "ab` it is 7, just past the `=`, and the
  // result is `token = ***`.
  std::size_t from = 0;
  if (auto eq = line.find('='); eq != std::string_view::npos) {
    from = eq + 1;
  } else if (auto first = line.find_first_not_of(" \t"); first != std::string_view::npos && line[first] == '[') {
    return std::string(line);
  }
  std::string out(line.substr(0, from));
  for (char c : line.substr(from)) {
    if (c == ' ' || c == '\t') out += c;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += '*';
  }
  return out;
}

}  // namespace

std::string_view token_storage_name(TokenStorage s) { return s == TokenStorage::Config ? "config" : "keyring"; }

std::string default_domain() { return build::default_domain; }

std::filesystem::path config_path() {
  if (auto home = util::home_dir()) return *home / ".quarn" / "config.toml";
  log::warn(kLogTarget, "无法获取用户主目录，配置文件将使用当前目录下的 .quarn/");
  return std::filesystem::path(".") / ".quarn" / "config.toml";
}

// Both bounds are tested before the parser is called. Unknown keys are skipped at every level,
// while a known key of the wrong type throws.
Config config_from_toml(std::string_view text) {
  if (text.size() > kConfigMaxBytes) throw Error(fmt::format("配置文件超过 {} 字节", kConfigMaxBytes));
  check_nesting(text);
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    // Show the offending line with a caret under the column.
    std::string excerpt;
    if (b.line > 0) {
      size_t start = 0;
      for (size_t line = 1; line < b.line && start != std::string_view::npos; ++line) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
      }
      // `start` may equal the text size when the error lies after a final newline; the excerpt
      // then shows an empty line.
      if (start != std::string_view::npos && start <= text.size()) {
        auto end = text.find('\n', start);
        auto line_text = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        auto num = std::to_string(b.line);
        std::string pad(num.size(), ' ');
        // The padding is as wide as the line number, so the bars line up. Columns count from 1: an
        // error in column 5 puts four spaces before the caret.
        excerpt = fmt::format("{} |\n{} | {}\n{} | {}^\n", pad, num, masked_line(line_text), pad,
                              std::string(b.column > 0 ? b.column - 1 : 0, ' '));
      }
      throw Error(
          fmt::format("TOML parse error at line {}, column {}\n{}{}", b.line, b.column, excerpt, e.description()));
    }
    throw Error(std::string(e.description()));
  }
  Config cfg;
  for (auto&& [k, v] : doc) {
    auto key = k.str();
    if (key == "domain") cfg.domain = read_string(v, key);
    else if (key == "git_protocol") cfg.git_protocol = read_string(v, key);
    else if (key == "auth") {
      // Set by the table's presence, not by its entries, so that config_to_toml can write an empty
      // [auth] back.
      cfg.auth_table = true;
      for (auto&& [hk, hv] : read_table(v, key)) {
        auto p = join_path(key, hk.str());
        cfg.auth.emplace(std::string(hk.str()), read_host(read_table(hv, p), p));
      }
    } else if (key == "templates") {
      TemplatesConfig t;
      for (auto&& [tk, tv] : read_table(v, key)) {
        if (tk.str() == "gitignore_repo") t.gitignore_repo = read_string(tv, join_path(key, tk.str()));
        else if (tk.str() == "license_repo") t.license_repo = read_string(tv, join_path(key, tk.str()));
      }
      // Assigned even when neither key was found: an empty [templates] table is a present record
      // with two absent values, and is written back as a bare header.
      cfg.templates = std::move(t);
    } else if (key == "aliases") {
      cfg.aliases_table = true;
      for (auto&& [ak, av] : read_table(v, key))
        cfg.aliases.emplace(std::string(ak.str()), read_string(av, join_path(key, ak.str())));
    }
  }
  return cfg;
}

namespace {

// Takes no lock itself. update_config_at calls it with the lock already held, whereas config_load
// reads without one.
Config load_from(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Config{};
  std::optional<std::string> text;
  try {
    text = util::read_regular_file(path, kConfigMaxBytes);
  } catch (const Error& e) {
    // The operating system's own text, without the helper's wording; the
    // program's own refusals name the file.
    std::string why = e.causes().empty() ? e.message() : e.causes().front();
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kConfigMaxBytes)) why = path.string() + " " + why;
    throw Error(why);
  }
  // No text from the reader counts the same as a missing file.
  if (!text) return Config{};
  if (!util::is_valid_utf8(*text)) throw Error("stream did not contain valid UTF-8");
  return config_from_toml(*text);
}

// The caller must hold the file's lock. It is not taken here so that update_config_at can keep a
// single lock across both load and write.
void write_unlocked(const std::filesystem::path& path, const Config& cfg) {
  auto dir = path.parent_path();
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw Error(ec.message());
  }
  // A text over the reader's bound would lock every later run out of the
  // file (and its logins): refused, the file stays as it was.
  std::string text = config_to_toml(cfg);
  if (text.size() > kConfigMaxBytes) throw Error(fmt::format("配置文件超过 {} 字节", kConfigMaxBytes));
  // Replaced through a temporary file: a crash mid-write must never leave a
  // truncated file behind, since it holds the login records.
  util::write_atomic(path, text, 0600, false, util::ModeOnReplace::Reset);
}

}  // namespace

Config config_load() { return load_from(config_path()); }

// Hosts, users and aliases come out in map order, so equal records give equal text. A host
// "example.com" holding only a keyring user "u1" produces the single block
// [auth."example.com".users.u1] with `storage = "keyring"`, as its parents have no values of their
// own.
std::string config_to_toml(const Config& cfg) {
  Writer w;
  if (cfg.domain) w.top_value("domain", *cfg.domain);
  if (cfg.git_protocol) w.top_value("git_protocol", *cfg.git_protocol);
  if (cfg.auth_table || !cfg.auth.empty()) {
    // Writes [auth] only when there are no hosts; otherwise the host tables imply it.
    w.table("auth", {}, !cfg.auth.empty());
    for (const auto& [host, h] : cfg.auth) {
      std::string hp = "auth." + toml_key(host);
      std::vector<std::pair<std::string, std::string>> vals;
      if (h.user) vals.emplace_back("user", *h.user);
      if (h.token) vals.emplace_back("token", *h.token);
      if (h.username) vals.emplace_back("username", *h.username);
      w.table(hp, vals, !h.users.empty());
      if (h.users.empty()) continue;
      std::string up = hp + ".users";
      // Adds no block, since Writer::table drops an empty table that has sub-tables.
      w.table(up, {}, true);
      for (const auto& [name, u] : h.users) {
        std::vector<std::pair<std::string, std::string>> uv;
        // Written for every user, because read_user rejects a record without it.
        uv.emplace_back("storage", std::string(token_storage_name(u.storage)));
        if (u.token) uv.emplace_back("token", *u.token);
        w.table(up + "." + toml_key(name), uv, false);
      }
    }
  }
  if (cfg.templates) {
    std::vector<std::pair<std::string, std::string>> vals;
    if (cfg.templates->gitignore_repo) vals.emplace_back("gitignore_repo", *cfg.templates->gitignore_repo);
    if (cfg.templates->license_repo) vals.emplace_back("license_repo", *cfg.templates->license_repo);
    w.table("templates", vals, false);
  }
  if (cfg.aliases_table || !cfg.aliases.empty()) {
    std::vector<std::pair<std::string, std::string>> vals(cfg.aliases.begin(), cfg.aliases.end());
    w.table("aliases", vals, false);
  }
  return w.finish();
}

// The lock covers the write alone. A record loaded earlier replaces whatever another run has saved
// since, which is why changes belong in update_config.
void config_write_toml(const std::filesystem::path& path, const Config& cfg) {
  util::FileLock lock(path);
  write_unlocked(path, cfg);
}

void config_save(const Config& cfg) { config_write_toml(config_path(), cfg); }

Config update_config_at(const std::filesystem::path& path, const std::function<void(Config&)>& change) {
  // Held until the function returns, so another run using the same lock cannot save between this
  // load and this write. If `change` throws, the write is never reached.
  util::FileLock lock(path);
  Config cfg = load_from(path);
  change(cfg);
  write_unlocked(path, cfg);
  return cfg;
}

Config update_config(const std::function<void(Config&)>& change) { return update_config_at(config_path(), change); }

// An unset key and an unknown key both give none, and no default is filled in. config_is_known_key
// tells the two apart, and config_key_default supplies the default.
std::optional<std::string> config_get_value(const Config& cfg, std::string_view key) {
  if (key == "domain") return cfg.domain;
  if (key == "git_protocol") return cfg.git_protocol;
  if (key == "templates.gitignore_repo") return cfg.templates ? cfg.templates->gitignore_repo : std::nullopt;
  if (key == "templates.license_repo") return cfg.templates ? cfg.templates->license_repo : std::nullopt;
  return std::nullopt;
}

// The key names are spelled out here and in the get, set and unset functions. A key added to
// CONFIG_KEYS needs a branch in each of them, and also in config_from_toml and config_to_toml to
// be stored.
std::optional<std::string> config_key_default(std::string_view key) {
  if (key == "domain") return default_domain();
  if (key == "git_protocol") return std::string("https");
  if (key == "templates.gitignore_repo") return std::string(DEFAULT_GITIGNORE_REPO);
  if (key == "templates.license_repo") return std::string(DEFAULT_LICENSE_REPO);
  return std::nullopt;
}

bool config_is_known_key(std::string_view key) {
  return std::find(CONFIG_KEYS.begin(), CONFIG_KEYS.end(), key) != CONFIG_KEYS.end();
}

std::string config_unknown_key_message(std::string_view key) {
  std::string keys;
  for (auto k : CONFIG_KEYS) {
    if (!keys.empty()) keys += ", ";
    keys += k;
  }
  return fmt::format("未知配置项：{}\n可用配置项：{}", key, keys);
}

void config_set_value(Config& cfg, std::string_view key, std::string value) {
  if (key == "domain") cfg.domain = std::move(value);
  else if (key == "git_protocol") {
    // Tested before the assignment, so a refused value leaves the record as it was. The other keys
    // take any string.
    if (value != "https") throw Error("QUARN 暂不支持 SSH 克隆，git_protocol 当前仅支持 https");
    cfg.git_protocol = std::move(value);
  } else if (key == "templates.gitignore_repo") {
    // The templates record may be absent and must exist before a field is assigned through it.
    if (!cfg.templates) cfg.templates.emplace();
    cfg.templates->gitignore_repo = std::move(value);
  } else if (key == "templates.license_repo") {
    if (!cfg.templates) cfg.templates.emplace();
    cfg.templates->license_repo = std::move(value);
  } else {
    throw Error(config_unknown_key_message(key));
  }
}

std::optional<std::string> config_unset_value(Config& cfg, std::string_view key) {
  std::optional<std::string> old;
  if (key == "domain") old = std::exchange(cfg.domain, std::nullopt);
  else if (key == "git_protocol") old = std::exchange(cfg.git_protocol, std::nullopt);
  else if (key == "templates.gitignore_repo" || key == "templates.license_repo") {
    if (cfg.templates) {
      auto& slot = key == "templates.gitignore_repo" ? cfg.templates->gitignore_repo : cfg.templates->license_repo;
      old = std::exchange(slot, std::nullopt);
    }
    // Runs even if the key had no value, so unsetting either template key also removes a
    // [templates] table that was already empty.
    config_prune_empty_templates(cfg);
  } else {
    throw Error(config_unknown_key_message(key));
  }
  return old;
}

void config_prune_empty_templates(Config& cfg) {
  if (cfg.templates && !cfg.templates->gitignore_repo && !cfg.templates->license_repo) cfg.templates.reset();
}

// ---------- login records ----------

const HostAuth* find_host_auth(const Config& cfg, std::string_view domain) {
  // The map is keyed by std::string, hence the temporary. The match is exact, and the returned
  // pointer stays valid while other hosts are added, until this entry is erased.
  auto it = cfg.auth.find(std::string(domain));
  return it == cfg.auth.end() ? nullptr : &it->second;
}

HostAuth* find_host_auth(Config& cfg, std::string_view domain) {
  auto it = cfg.auth.find(std::string(domain));
  return it == cfg.auth.end() ? nullptr : &it->second;
}

// `user` is returned without checking that `users` contains it. With no `user` and accounts "a"
// and "b", the answer is "a", the first in byte order.
std::optional<std::string> active_account(const HostAuth& host) {
  if (host.user) return host.user;
  if (!host.users.empty()) return host.users.begin()->first;
  return host.username;
}

// An entry in `users` wins even if it holds no token, as a keyring account does. The older pair
// counts only when the name matches and its token is not empty, and it is reported as stored in
// the file.
std::optional<AccountAuth> account_auth(const HostAuth& host, std::string_view name) {
  if (auto it = host.users.find(std::string(name)); it != host.users.end())
    return AccountAuth{it->second.token, it->second.storage};
  if (host.username && *host.username == name && host.token && !host.token->empty())
    return AccountAuth{host.token, TokenStorage::Config};
  return std::nullopt;
}

// The older username is listed only when `users` is empty, so the two layouts are never mixed in
// one list.
std::vector<std::string> host_account_names(const HostAuth& host) {
  std::vector<std::string> out;
  if (!host.users.empty()) {
    for (const auto& [name, _] : host.users) out.push_back(name);
  } else if (host.username) {
    out.push_back(*host.username);
  }
  return out;
}

HostAuth& host_auth_entry(Config& cfg, std::string_view domain) {
  cfg.auth_table = true;
  // Creates an empty record if the host is new. The reference stays valid when further hosts are
  // added, since map nodes do not move.
  return cfg.auth[std::string(domain)];
}

// A username "a" with token "t" becomes users["a"] with storage Config and token "t", and "a"
// turns active if no account was. Without a usable token the new entry is marked Keyring. A second
// call changes nothing, as both older fields are empty by then.
void migrate_legacy_login(HostAuth& host) {
  auto name = std::exchange(host.username, std::nullopt);
  if (name) {
    auto it = host.users.find(*name);
    if (it == host.users.end()) {
      auto token = std::exchange(host.token, std::nullopt);
      UserAuth u;
      if (token && !token->empty()) {
        u.storage = TokenStorage::Config;
        u.token = std::move(token);
      } else {
        u.storage = TokenStorage::Keyring;
      }
      // An existing entry is kept, and takes the older token only if it is marked Config but has
      // none. A keyring entry, or one with its own token, stays untouched.
      host.users.emplace(*name, std::move(u));
    } else if (it->second.storage == TokenStorage::Config && !it->second.token && host.token && !host.token->empty()) {
      it->second.token = std::exchange(host.token, std::nullopt);
    }
    // An account already chosen as active is not displaced by the migrated one.
    if (!host.user) host.user = *name;
  }
  // Reached without a username too: a token with no account name has no entry to move to and is
  // dropped.
  host.token.reset();
  host.username.reset();
}

void set_account(HostAuth& host, const std::string& name, UserAuth auth) {
  // Goes first so that an older login under another name is kept as its own entry, while one under
  // the same name is overwritten by the new `auth` below.
  migrate_legacy_login(host);
  host.users.insert_or_assign(name, std::move(auth));
  // Comes after the migration, which may itself have made the older account active.
  host.user = name;
}

// Changes only the record in memory, creating the host if needed; saving it is a separate step.
void set_config_account(Config& cfg, std::string_view domain, const std::string& name, std::string token) {
  set_account(host_auth_entry(cfg, domain), name, UserAuth{TokenStorage::Config, std::move(token)});
}

}  // namespace quarn::core
