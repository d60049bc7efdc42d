/*
 * Reads, writes, caches and downloads the index of known extensions, kept as TOML. The loader at
 * the end ties the rest together: it reads the local cache, returns it while it is recent enough,
 * and otherwise downloads the index, stamps it with the current time and saves it. The cache is a
 * help and not a requirement, so failing to read it counts as having none and failing to write it
 * is only logged. The same parser serves the cached and the downloaded text.
 */
#include "cli/extension/registry.h"

#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "api/client/transport.h"
#include "build_info.h"
#include "cli/extension/common.h"
#include "cli/extension/paths.h"
#include "cli/extension/toml_fields.h"
#include "core/config.h"
#include "core/toml_read.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/io.h"
#include "util/log.h"
#include "util/staged_file.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::cli::extension {
namespace {

using toml_fields::fail;
using toml_fields::need_string;

// An absent key gives nothing, while a present one is held to the same check as a required string.
std::optional<std::string> opt_string(const toml::table& t, std::string_view key) {
  if (!t.get(key)) return std::nullopt;
  return need_string(t, key);
}

std::optional<std::string> env_set(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !util::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// A registry download is a small TOML file: bounded in size like any body.
constexpr std::size_t kCacheMax = std::size_t{16} << 20;

}  // namespace

ExtensionRegistry parse_extension_registry(const std::string& text) {
  try {
    toml::table doc;
    try {
      doc = core::parse_toml(text);
    } catch (const toml::parse_error& e) {
      // Turned into the same kind of failure as a bad field, so the outer handler adds one common
      // heading to both.
      fail(std::string(e.description()));
    }
    ExtensionRegistry r;
    r.fetched_at = opt_string(doc, "fetched_at");
    // A document with no `extension` key is valid and gives an empty list; a key of another type
    // is an error.
    if (auto* n = doc.get("extension")) {
      auto* arr = n->as_array();
      if (!arr) fail("invalid type for `extension`, expected a sequence");
      for (auto& item : *arr) {
        auto* t = item.as_table();
        if (!t) fail("invalid type for `extension` entry, expected a table");
        RegistryEntry e;
        e.name = need_string(*t, "name");
        e.repo = need_string(*t, "repo");
        e.description = need_string(*t, "description");
        auto* off = t->get("official");
        if (!off) fail("missing field `official`");
        if (!off->as_boolean()) fail("invalid type for `official`, expected a boolean");
        e.official = off->as_boolean()->get();
        e.kind = need_string(*t, "kind");
        e.min_quarnctl_version = opt_string(*t, "min_quarnctl_version");
        if (auto* s = t->get("stars")) {
          auto* i = s->as_integer();
          // TOML integers are signed, so a negative count is refused before the cast, which would
          // turn -1 into 18446744073709551615.
          if (!i || i->get() < 0) fail("invalid value for `stars`, expected u64");
          e.stars = static_cast<std::uint64_t>(i->get());
        }
        e.latest_release = opt_string(*t, "latest_release");
        e.latest_release_at = opt_string(*t, "latest_release_at");
        r.extension.push_back(std::move(e));
      }
    }
    return r;
  } catch (const std::runtime_error& e) {
    // The first bad entry rejects the whole document: no partly filled registry is returned.
    throw Error("解析 registry TOML 失败", {e.what()});
  }
}

std::string write_extension_registry(const ExtensionRegistry& r) {
  using core::toml_quote;
  std::string out;
  // Must come before the first [[extension]] header, since TOML would take a later key as part of
  // that entry.
  if (r.fetched_at) out += "fetched_at = " + toml_quote(*r.fetched_at) + "\n";
  // An empty list has no [[extension]] block to stand for it, so it is written as an explicit
  // empty array, which the parser accepts.
  if (r.extension.empty()) return out + "extension = []\n";
  for (const auto& e : r.extension) {
    if (!out.empty()) out += "\n";
    out += "[[extension]]\n";
    out += "name = " + toml_quote(e.name) + "\n";
    out += "repo = " + toml_quote(e.repo) + "\n";
    out += "description = " + toml_quote(e.description) + "\n";
    out += std::string("official = ") + (e.official ? "true" : "false") + "\n";
    out += "kind = " + toml_quote(e.kind) + "\n";
    // Optional fields are left out when unset, so that reading the text back gives them as absent
    // again.
    if (e.min_quarnctl_version) out += "min_quarnctl_version = " + toml_quote(*e.min_quarnctl_version) + "\n";
    if (e.stars) out += "stars = " + std::to_string(*e.stars) + "\n";
    if (e.latest_release) out += "latest_release = " + toml_quote(*e.latest_release) + "\n";
    if (e.latest_release_at) out += "latest_release_at = " + toml_quote(*e.latest_release_at) + "\n";
  }
  return out;
}

std::filesystem::path extension_registry_cache_path() { return extensions_dir() / "registry.toml"; }

std::string registry_index_url() {
  if (auto v = env_set("QUARN_REGISTRY_URL")) return *v;
  return fmt::format("https://{}/halm/quarnctl/quarn-extensions/-/git/raw/main/extensions.toml",
                     ::quarn::build::default_domain);
}

std::string registry_web_url() {
  if (auto v = env_set("QUARN_REGISTRY_WEB_URL")) return *v;
  return fmt::format("https://{}/halm/quarnctl/quarn-extensions", ::quarn::build::default_domain);
}

// The match is exact, "quarn-" prefix included, and the first of several equal names wins. The
// pointer refers into `entries` and is good only while that vector is neither changed nor
// destroyed.
const RegistryEntry* find_registry_entry(const std::vector<RegistryEntry>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

namespace {

// Every failure, be it a missing file, bad UTF-8 or bad TOML, ends as an empty registry. That has
// no fetched_at, so the loader goes on to download.
ExtensionRegistry read_cache() {
  try {
    auto text = util::read_regular_file(extension_registry_cache_path(), kCacheMax);
    if (!text || !util::is_valid_utf8(*text)) return {};
    return parse_extension_registry(*text);
  } catch (...) {
    return {};
  }
}

// An Error on the way is logged at debug level and dropped: the caller already holds the
// downloaded registry and must be able to return it even when the disk refuses the copy.
void write_cache(const ExtensionRegistry& r) {
  try {
    auto path = extension_registry_cache_path();
    std::string text = write_extension_registry(r);
    auto dir = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw Error("创建 cache 父目录失败：" + shown(dir), {ec.message()});
    try {
      util::write_file_staged(path, text, {.durable = true});
    } catch (const util::StagedFileError& e) {
      throw Error(e.at_rename() ? "原子重命名 cache 失败：" + shown(path) : "写 cache 临时文件失败：" + shown(e.temp()),
                  e.causes());
    }
  } catch (const Error& e) {
    log::debug("quarnctl::extension::registry", "写 registry cache 失败（忽略）：{}", e.message());
  }
}

ExtensionRegistry download(const std::string& url) {
  api::HttpClient http;
  api::Response resp;
  try {
    api::Request req;
    req.url = url;
    resp = http.send(req);
  } catch (const api::TransportError& e) {
    if (e.has_head()) throw Error("读 registry response body 失败", {e.what()});
    throw Error("fetch registry 失败：" + url, {e.what()});
  } catch (const std::exception& e) {
    throw Error("fetch registry 失败：" + url, {e.what()});
  }
  try {
    return parse_extension_registry(resp.text());
  } catch (const Error& e) {
    // Wrapped once more to name the URL, which tells a bad download from a bad cache file.
    throw Error::wrap("远端 registry TOML 解析失败：" + url, e);
  }
}

}  // namespace

ExtensionRegistry load_extension_registry(bool refresh, util::Output& err) {
  // Read even when a refresh is asked for, because it is also the fallback if the download fails.
  ExtensionRegistry cached = read_cache();
  if (!refresh && cached.fetched_at) {
    if (auto t = util::parse_rfc3339(*cached.fetched_at)) {
      // 86400 seconds is one day, inclusive: a cache aged exactly 86400 is still used, one aged
      // 86401 is not. A timestamp that does not parse also leads to a download.
      if (util::seconds_between(*t, util::unix_now()) <= 86400) return cached;
    }
  }
  std::string url = registry_index_url();
  try {
    ExtensionRegistry fresh = download(url);
    // Replaces any fetched_at in the downloaded text, so the day counts from this download. It has
    // to be set before write_cache, or the saved copy would lack it.
    fresh.fetched_at = now_rfc3339();
    write_cache(fresh);
    return fresh;
  } catch (const Error& e) {
    // With no cached entries there is nothing to fall back on, so the download's error goes to the
    // caller.
    if (cached.extension.empty()) throw;
    err.print("⚠ registry fetch 失败（{}），使用本地 cache（fetched_at={}）\n", e.message(),
              cached.fetched_at.value_or("unknown"));
    return cached;
  }
}

}  // namespace quarn::cli::extension
