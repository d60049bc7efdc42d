/*
 * Turns what a user typed for an install into a host, owner, repository and extension name,
 * compares versions, and builds platform-specific file names. An argument passes through two
 * stages: resolve_install_input expands a slash-free short name through the registry, and
 * parse_extension_source splits a full path or address, which it refuses if no slash is left. The
 * resulting ExtensionSource feeds check_min_quarnctl_version, which matches it against a registry
 * entry and compares SemVer values. The version parser reports failures as std::runtime_error,
 * which the version check catches and turns into a warning or an Error. The functions share no
 * mutable state.
 */
#include "cli/extension/source.h"

#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "build_info.h"
#include "cli/extension/paths.h"
#include "cli/extension/registry.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::cli::extension {
namespace {

// Returns a view into the caller's storage, so the text must outlive the result; text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}
// substr clamps the length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks run from the most specific message to the least: empty, non-digit, leading zero ("0"
// passes, "01" does not), then range.
std::uint64_t parse_number(std::string_view s, const char* what) {
  if (s.empty()) throw std::runtime_error(fmt::format("empty string, expected a semver version"));
  for (char c : s)
    if (!is_digit(c))
      throw std::runtime_error(fmt::format("unexpected character '{}' while parsing {} version number", c, what));
  if (s.size() > 1 && s[0] == '0')
    throw std::runtime_error(fmt::format("invalid leading zero in {} version number", what));
  std::uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // With the digits already checked, overflow is the one failure left, for example
  // 18446744073709551616.
  if (r.ec != std::errc()) throw std::runtime_error(fmt::format("value of {} version number exceeds u64::MAX", what));
  return v;
}

}  // namespace

bool is_local_path_input(std::string_view text) {
  std::string_view t = trim(text);
  if (t == "." || t == "..") return true;
  for (std::string_view p : {"./", "../", ".\\", "..\\", "/", "\\"})
    if (starts(t, p)) return true;
  // A drive prefix such as "C:" or "C:\x" counts as local; the colon must be the second character,
  // so "host:x" does not.
  return t.size() >= 2 && static_cast<unsigned char>(t[0]) < 0x80 && is_alpha(t[0]) && t[1] == ':';
}

std::string strip_userinfo(std::string_view host) {
  // The last '@' is the divider, so a password that holds one is removed whole: "u:p@ss@host"
  // gives "host".
  if (auto at = host.rfind('@'); at != std::string_view::npos) return std::string(host.substr(at + 1));
  return std::string(host);
}

std::string resolve_install_input(std::string_view argument, util::Output& err) {
  std::string_view t = trim(argument);
  // Anything that is already a path or address returns before the registry is loaded, so such
  // installs don't depend on it. The local test still matters for slash-free forms such as ".."
  // and "C:".
  if (t.find('/') != std::string_view::npos || t.find('\\') != std::string_view::npos || starts(t, "http://") ||
      starts(t, "https://") || is_local_path_input(t))
    return std::string(t);
  ExtensionRegistry reg;
  try {
    reg = load_extension_registry(false, err);
  } catch (const Error& e) {
    throw Error::wrap("从 registry 解析短名失败（可改用完整路径 'owner/repo' 跳过 registry）", e);
  }
  if (auto* e = find_registry_entry(reg.extension, t)) return e->repo;
  throw Error(
      fmt::format("短名 '{0}' 在 registry 中找不到。\n\n提示：1) 'quarnctl ext search {0}' 查看候选\n2) "
                  "'quarnctl ext search --refresh' 强制刷新 cache\n3) 用完整路径如 'quarnctl ext install "
                  "user/group/{0}'",
                  t));
}

ExtensionSource parse_extension_source(std::string_view text, std::string_view default_host) {
  std::string_view t = trim(text);
  while (!t.empty() && t.back() == '/') t.remove_suffix(1);
  std::string host;
  std::string_view path;
  std::string_view rest;
  bool url = false;
  if (starts(t, "https://")) {
    rest = t.substr(8);
    url = true;
  } else if (starts(t, "http://")) {
    rest = t.substr(7);
    url = true;
  }
  // Messages quote the argument with any credentials of its address removed.
  std::string shown_arg(t);
  if (url) {
    auto slash = rest.find('/');
    std::string_view h = rest.substr(0, slash);
    // Rebuilt as scheme, bare host and remaining path before the first throw that quotes it, so
    // that message is covered too.
    shown_arg = std::string(t.substr(0, t.size() - rest.size())) + strip_userinfo(h) +
                std::string(slash == std::string_view::npos ? std::string_view{} : rest.substr(slash));
    if (h.empty()) throw Error("URL 缺少域名");
    if (slash == std::string_view::npos) throw Error("URL 缺少仓库路径：" + shown_arg);
    host = strip_userinfo(h);
    if (host.empty()) throw Error("URL 缺少域名");
    path = rest.substr(slash + 1);
  } else {
    host = std::string(default_host);
    path = t;
  }
  while (path.size() >= 4 && path.substr(path.size() - 4) == ".git") path.remove_suffix(4);
  if (path.find('/') == std::string_view::npos)
    throw Error(
        fmt::format("输入 '{}' 是短名，Phase 5 后才支持（需要 registry 查询展开）。\n\n提示：暂时请用完整路径，如 "
                    "'quarnctl ext install halm/quarnctl/quarn-stats'",
                    shown_arg));
  std::vector<std::string_view> segs;
  std::size_t i = 0;
  // An empty segment is dropped, so "a//b" gives "a" and "b". Since `i` becomes j + 1, the step
  // after the last segment passes path.size() and ends the loop.
  while (i <= path.size()) {
    auto j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) segs.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  // A slash alone is not enough: "/quarn-x" passes the earlier slash test but yields one segment.
  if (segs.size() < 2)
    throw Error(
        fmt::format("仓库路径格式错误：'{}'。\n\n预期：'<owner>/<repo>'（如 'halm/quarnctl/quarn-stats'）\n或完整 "
                    "URL（如 'https://{}/halm/quarnctl/quarn-stats'）",
                    shown_arg, ::quarn::build::default_domain));
  // Dot segments would let the owner or repo refer to a different path than the one written.
  for (auto s : segs)
    if (s == "." || s == "..")
      throw Error(
          fmt::format("仓库路径格式错误：'{}'。\n\n预期：'<owner>/<repo>'（如 'halm/quarnctl/quarn-stats'）\n或完整 "
                      "URL（如 'https://{}/halm/quarnctl/quarn-stats'）",
                      shown_arg, ::quarn::build::default_domain));
  std::string name(segs.back());
  if (!starts(name, "quarn-"))
    throw Error(
        fmt::format("extension 仓库名必须以 'quarn-' 开头，实际：'{0}'\n\n提示：维护者需要把仓库重命名为 "
                    "'quarn-{0}' 才能作为 quarnctl extension 发布",
                    name));
  // The short name builds the extension's folder: it must stay a plain name.
  require_extension_name(name.substr(6));
  ExtensionSource s;
  s.host = std::move(host);
  s.owner = std::string(segs[0]);
  // Everything after the owner is joined again, so format_repo_slug gives back the full path,
  // without empty segments, for comparison with a registry entry's `repo`.
  for (std::size_t k = 1; k < segs.size(); ++k) {
    if (k > 1) s.repo += "/";
    s.repo += segs[k];
  }
  s.name = std::move(name);
  return s;
}

std::string format_repo_slug(const ExtensionSource& s) { return s.owner + "/" + s.repo; }

SemVer parse_semver(std::string_view text) {
  SemVer v;
  std::string_view t = text;
  if (t.empty()) throw std::runtime_error("empty string, expected a semver version");
  // The build part is cut off before the search for '-', because it may hold one itself:
  // "1.2.3-rc.1+x-y" gives build "x-y", then pre-release "rc" and "1".
  auto plus = t.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(t.substr(plus + 1));
    if (v.build.empty()) throw std::runtime_error("empty identifier segment in build metadata");
    t = t.substr(0, plus);
  }
  auto dash = t.find('-');
  std::string_view core = t.substr(0, dash);
  if (dash != std::string_view::npos) {
    std::string_view pre = t.substr(dash + 1);
    std::size_t i = 0;
    while (i <= pre.size()) {
      auto j = pre.find('.', i);
      if (j == std::string_view::npos) j = pre.size();
      // Also rejects a bare trailing dash: for "1.2.3-" the loop runs once with i and j both 0.
      if (j == i) throw std::runtime_error("empty identifier segment in pre-release identifier");
      v.pre.emplace_back(pre.substr(i, j - i));
      i = j + 1;
    }
  }
  auto d1 = core.find('.');
  if (d1 == std::string_view::npos) {
    // Parsed for its errors alone: "x" reports the bad character, while "7" goes on to the
    // end-of-input message.
    parse_number(core, "major");
    throw std::runtime_error("unexpected end of input while parsing major version number");
  }
  auto d2 = core.find('.', d1 + 1);
  v.major = parse_number(core.substr(0, d1), "major");
  if (d2 == std::string_view::npos) {
    parse_number(core.substr(d1 + 1), "minor");
    throw std::runtime_error("unexpected end of input while parsing minor version number");
  }
  v.minor = parse_number(core.substr(d1 + 1, d2 - d1 - 1), "minor");
  v.patch = parse_number(core.substr(d2 + 1), "patch");
  return v;
}

// Returns -1, 0 or 1. The first difference decides, so the order of the steps is the ranking.
int compare_semver(const SemVer& a, const SemVer& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release ranks above its own pre-releases: 1.0.0 is newer than 1.0.0-rc.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = !x.empty() && x.find_first_not_of("0123456789") == std::string::npos;
    bool yn = !y.empty() && y.find_first_not_of("0123456789") == std::string::npos;
    if (xn && yn) {
      // Comparing length first puts "9" below "10" without converting to a number, so long
      // identifiers cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      // A numeric identifier ranks below one with other characters: 1.0.0-1 comes before 1.0.0-rc.
      return xn ? -1 : 1;
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // With all shared identifiers equal, the longer list is newer: rc comes before rc.1.
  if (int c = cmp(a.pre.size(), b.pre.size())) return c;
  // Build text breaks the remaining tie bytewise, although SemVer precedence ignores it; 0
  // therefore means the build parts match too.
  int c = a.build.compare(b.build);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void check_min_quarnctl_version(const ExtensionSource& s, util::Output& err) {
  ExtensionRegistry reg;
  try {
    reg = load_extension_registry(false, err);
  } catch (const Error& e) {
    err.print("⚠ 无法加载 registry 做 min_quarnctl_version 校验：{}（跳过版本检测，继续 install）\n", e.message());
    return;
  }
  const RegistryEntry* e = find_registry_entry(reg.extension, s.name);
  // The entry must name the same repository, so an extension that merely shares its name with a
  // registry entry is not held to that entry's minimum.
  if (!e || e->repo != format_repo_slug(s) || !e->min_quarnctl_version) return;
  SemVer need;
  try {
    need = parse_semver(*e->min_quarnctl_version);
  } catch (const std::runtime_error&) {
    err.print("⚠ registry entry '{}' 的 min_quarnctl_version '{}' 不是合法 SemVer，跳过版本检测\n", e->name,
              *e->min_quarnctl_version);
    return;
  }
  SemVer have;
  try {
    have = parse_semver(::quarn::build::version);
  } catch (const std::runtime_error&) {
    // An unreadable minimum in the registry only warns, but an unreadable version of the program
    // itself stops the install.
    throw Error(
        fmt::format("无法解析当前 quarnctl 版本 '{}' 为 SemVer（内部错误，请提 issue）", ::quarn::build::version));
  }
  if (compare_semver(have, need) < 0)
    throw Error(
        fmt::format("extension '{}' 要求 quarnctl >= {}，当前版本 {}。\n\n提示：升级 quarnctl 后重试：\n# 访问 "
                    "https://{}/halm/quarnctl/quarnctl/-/releases 下载最新 binary",
                    e->name, *e->min_quarnctl_version, ::quarn::build::version, ::quarn::build::default_domain));
}

// Chosen when the program is compiled; a target that is neither Apple nor Windows gets "linux".
std::string_view os_word() {
#if defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

std::string_view arch_word() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string platform_asset_name(std::string_view full_name) {
  // On 64-bit x86 Linux "quarn-stats" becomes "quarn-stats-linux-amd64"; on Windows ".exe" is
  // added.
  return fmt::format("{}-{}-{}{}", full_name, os_word(), arch_word(), os_word() == "windows" ? ".exe" : "");
}

}  // namespace quarn::cli::extension
