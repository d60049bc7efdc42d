/*
 * Turns the text a user gives for a skill repository into host, owner, group, repo and an optional
 * ref, then settles which ref to use. Parsing works on the text alone and throws on input that
 * does not come down to exactly three path segments. Resolving a ref is a separate step that may
 * ask the API: an explicit ref wins, then the latest release's tag, then the default branch.
 * Nothing is cached, so resolving again without an explicit ref can give a different answer.
 */
#include "skills/source.h"

#include <fmt/format.h>

#include <vector>

#include "api/ops/git.h"
#include "api/ops/releases.h"
#include "build_info.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::skills {
namespace {

constexpr std::string_view kLog = "quarn_skills::ref_resolver";

// Whether the text holds a Unicode white-space character anywhere.
bool has_unicode_space(std::string_view s) {
  // Read as unsigned, since a byte from 0x80 up in a signed char would be negative and pass the
  // ASCII test below.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      if (util::is_unicode_space(c)) return true;
      ++i;
      continue;
    }
    std::size_t len = util::utf8_sequence_length(p + i, n - i);
    // A malformed sequence is stepped over one byte at a time, so the scan still advances and
    // picks up again at the next readable character.
    if (len == 0) {
      ++i;
      continue;
    }
    // The lead byte gives its payload bits and each later byte six more: E3 80 80 starts as 3,
    // becomes 0xC0, then 0x3000, the ideographic space.
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    if (util::is_unicode_space(cp)) return true;
    i += len;
  }
  return false;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  // The size test must come first: with a shorter text the unsigned subtraction would wrap and
  // substr would throw.
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace

std::string default_skill_host() { return ::quarn::build::default_domain; }

SkillSource parse_skill_source(std::string_view source) {
  std::string_view text = util::trim_unicode_space(source);
  if (text.empty()) throw Error("空 source 输入");
  // Outer white space is already trimmed, so only a space inside the text is refused.
  if (has_unicode_space(text)) throw Error(fmt::format("source 含空白字符：'{}'（QUARN 路径不应含空格）", source));

  std::string_view path_part = text;
  std::optional<std::string> ref;
  if (auto at = text.find('@'); at != std::string_view::npos && at != 0 && at + 1 < text.size()) {
    std::string_view after = text.substr(at + 1);
    if (after.find('/') == std::string_view::npos) {
      path_part = text.substr(0, at);
      ref = std::string(after);
    }
  }

  std::string host;
  std::string_view repo_path;
  std::string_view rest;
  bool has_scheme = false;
  if (starts_with(path_part, "https://")) {
    rest = path_part.substr(8);
    has_scheme = true;
  } else if (starts_with(path_part, "http://")) {
    rest = path_part.substr(7);
    has_scheme = true;
  }
  // The host is kept as written, with any port or user part; the scheme itself is not carried into
  // the result.
  if (has_scheme) {
    auto slash = rest.find('/');
    if (slash == 0) throw Error(fmt::format("URL 缺 host：'{}'", source));
    if (slash == std::string_view::npos || slash + 1 >= rest.size())
      throw Error(fmt::format("URL 缺仓库路径：'{}'", source));
    host = std::string(rest.substr(0, slash));
    repo_path = rest.substr(slash + 1);
  } else {
    host = default_skill_host();
    repo_path = path_part;
  }

  while (!repo_path.empty() && repo_path.back() == '/') repo_path.remove_suffix(1);
  while (ends_with(repo_path, ".git")) repo_path.remove_suffix(4);

  std::vector<std::string> segs;
  std::size_t i = 0;
  // Empty segments are dropped, so "a//b/c" still counts as three. The last segment ends at the
  // text's size, which puts i one past it and ends the loop; an empty path yields no segments.
  while (i <= repo_path.size()) {
    auto j = repo_path.find('/', i);
    if (j == std::string_view::npos) j = repo_path.size();
    if (j > i) segs.emplace_back(repo_path.substr(i, j - i));
    i = j + 1;
  }
  switch (segs.size()) {
    case 3: return SkillSource{std::move(host), segs[0], segs[1], segs[2], std::move(ref)};
    case 2:
      throw Error(
          fmt::format("source '{}' 是两段路径（GitHub 风格），但 QUARN 仓库需要**三段** 'owner/group/repo'。\n\n"
                      "提示：检查是否漏写 group 段。例如：'owner/repo' → 'owner/group/repo'",
                      source));
    case 0:
    case 1:
      throw Error(fmt::format(
          "source '{}' 是短名（缺 owner/group/repo 三段路径）。\n\n"
          "提示：quarnctl skill 暂不支持短名 (无 registry)，请用完整路径，如 'halm/quarnctl/quarnctl-skills' 或 "
          "'https://{}/halm/quarnctl/quarnctl-skills'",
          source, default_skill_host()));
    default:
      throw Error(fmt::format(
          "source '{}' 拆出 {} 段（>3），但 QUARN 仓库只接受三段 'owner/group/repo'。\n\n"
          "提示：是否误把 subpath 一起传入？例如 'halm/quarnctl/quarnctl-skills/skills/quarnctl-api' 应改为 "
          "'halm/quarnctl/quarnctl-skills'（仅仓库根）",
          source, segs.size()));
  }
}

std::string format_skill_repo_path(const SkillSource& s) { return s.owner + "/" + s.group + "/" + s.repo; }

// Cuts through the last '@', so "u@h" shows as "h" and the user part stays out of the output.
std::string display_host(std::string_view host) {
  if (auto at = host.rfind('@'); at != std::string_view::npos) return std::string(host.substr(at + 1));
  return std::string(host);
}

std::string resolve_skill_ref(const api::ApiClient& client, std::string_view repo_path,
                              const std::optional<std::string>& explicit_ref) {
  // A given ref is returned trimmed, with no request made to check that it exists. A blank one is
  // an error rather than a reason to fall back.
  if (explicit_ref) {
    std::string ref(util::trim_unicode_space(*explicit_ref));
    if (ref.empty()) throw Error("显式 ref 不能为空字符串");
    log::debug(kLog, "ref_resolver: 用户显式传入 ref '{}'", ref);
    return ref;
  }
  try {
    api::Release rel = api::get_latest_release(client, repo_path);
    if (rel.tag_name && !rel.tag_name->empty()) {
      log::debug(kLog, "ref_resolver: 用最新 release tag '{}'", *rel.tag_name);
      return *rel.tag_name;
    }
    log::debug(kLog, "ref_resolver: 最新 release 返回但 tag_name 缺/空，降级到默认分支");
  } catch (const Error& e) {
    log::debug(kLog, "ref_resolver: get_latest_release 失败 ({})，降级到默认分支（仓库可能无 release）", e.chain());
  }
  api::HeadRef head;
  try {
    head = api::get_head(client, repo_path);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("get_head 失败：无法解析 '{}' 的默认分支", repo_path), e);
  }
  // The last resort: with no branch name here there is nothing left to try, so this throws instead
  // of returning an empty ref.
  if (!head.name || head.name->empty()) throw Error("API 返回的 HeadRef 缺 name 字段或为空");
  return *head.name;
}

}  // namespace quarn::skills
