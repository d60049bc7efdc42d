/*
 * Finds the skills in a repository and fetches one skill's files through the API client.
 * list_skill_dirs yields the folders, discover_skill_files walks one of them into a sorted list of
 * files, and download_skill_files turns that list into bytes, so the last two steps need the same
 * repository and ref. Limits on depth, file count and size are checked on the way; passing one, or
 * a failed request, throws, so no partial result is returned.
 */
#include "skills/fetcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

#include "api/client/error.h"
#include "api/client/special.h"
#include "api/ops/git.h"
#include "util/error.h"
#include "util/log.h"

namespace quarn::skills {
namespace {

constexpr std::string_view kLog = "quarn_skills::fetcher";

api::Content contents_at(const api::ApiClient& client, std::string_view repo, std::string_view path,
                         std::string_view ref) {
  api::GetContentQuery q;
  q.ref = std::string(ref);
  return api::get_content(client, repo, path, q);
}

}  // namespace

// .gitignore is let through before the test for a leading dot. An empty name is not hidden, so an
// unnamed entry gets past this check.
bool is_hidden_entry_name(std::string_view name) {
  if (name == ".gitignore") return false;
  return !name.empty() && (name[0] == '.' || name[0] == '_');
}

std::vector<std::string> list_skill_dirs(const api::ApiClient& client, std::string_view repo, std::string_view ref) {
  api::Content content;
  try {
    content = contents_at(client, repo, "skills", ref);
  } catch (const std::exception& e) {
    throw Error::wrap(fmt::format("列 'skills/' 目录失败（{} 是否有 skills/ 子目录？）", repo), e);
  }
  std::vector<std::string> dirs;
  // A reply without a listing gives an empty result, not an error.
  if (!content.entries) return dirs;
  for (const auto& e : *content.entries) {
    if (e.type != "tree" || !e.name || is_hidden_entry_name(*e.name) || !e.path) continue;
    dirs.push_back(*e.path);
  }
  return dirs;
}

// "skills/foo" gives foo; a path ending in a slash gives an empty name.
std::string skill_name_of_dir(std::string_view dir) {
  auto slash = dir.rfind('/');
  return std::string(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
}

std::vector<DiscoveredSkillFile> discover_skill_files(const api::ApiClient& client, std::string_view repo,
                                                      std::string_view skill_dir, std::string_view ref) {
  std::string prefix(skill_dir);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // Exactly one slash ends the prefix, so skills/foo does not match skills/foobar/x.
  prefix += '/';

  std::vector<std::pair<std::string, int>> stack{{std::string(skill_dir), 0}};
  // Each folder is listed once: a listing that names a folder again (or
  // itself) must not multiply the walk.
  std::set<std::string> visited{std::string(skill_dir)};
  std::vector<DiscoveredSkillFile> files;
  while (!stack.empty()) {
    // Moved out before the pop, since pop_back destroys the entry.
    auto [dir, level] = std::move(stack.back());
    stack.pop_back();
    // The starting folder is level 0, and level kMaxDepth itself is still listed.
    if (level > kMaxDepth)
      throw Error(fmt::format("递归深度超过 {} 层（在 '{}'）— skill 目录嵌套过深，可能是恶意构造或 skill 设计问题",
                              kMaxDepth, dir));
    api::Content content;
    try {
      content = contents_at(client, repo, dir, ref);
    } catch (const std::exception& e) {
      throw Error::wrap(fmt::format("列目录 '{}' 失败（ref={}）", dir, ref), e);
    }
    if (!content.entries) continue;
    for (const auto& e : *content.entries) {
      if (!e.path) continue;
      if (is_hidden_entry_name(e.name.value_or(""))) {
        log::event(log::Level::Debug, kLog, "fetcher: 跳过隐藏 entry '{}'", *e.path);
        continue;
      }
      if (!e.type) continue;
      const std::string& type = *e.type;
      if (type == "tree") {
        if (visited.insert(*e.path).second) stack.emplace_back(*e.path, level + 1);
      } else if (type == "blob") {
        // With skills/foo as the folder, skills/foo/a/b.md becomes a/b.md; a path outside it is
        // kept whole.
        std::string rel = e.path->starts_with(prefix) ? e.path->substr(prefix.size()) : *e.path;
        files.push_back({*e.path, std::move(rel), e.sha.value_or("")});
        // Tested after the push, so kMaxFiles files pass and the next one throws.
        if (files.size() > kMaxFiles)
          throw Error(
              fmt::format("skill 文件数超过 {}（已发现 {} 个）\n\n提示：可能是 skill 设计问题或包含 build "
                          "artifacts；考虑清理或拆分",
                          kMaxFiles, files.size()));
      } else if (type == "link") {
        log::event(log::Level::Warn, kLog, "fetcher: 跳过 symlink entry '{}'（v1 不支持）", *e.path);
      } else if (type == "submodule") {
        log::event(log::Level::Warn, kLog, "fetcher: 跳过 submodule entry '{}'（v1 不支持）", *e.path);
      }
    }
  }
  // The stack visits the last folder found first; sorting by relative path gives an order that
  // does not follow the walk.
  std::stable_sort(files.begin(), files.end(),
                   [](const DiscoveredSkillFile& a, const DiscoveredSkillFile& b) { return a.rel_path < b.rel_path; });
  return files;
}

std::vector<FetchedSkillFile> download_skill_files(const api::ApiClient& client, std::string_view repo,
                                                   std::string_view ref,
                                                   const std::vector<DiscoveredSkillFile>& files) {
  std::vector<FetchedSkillFile> out;
  out.reserve(files.size());
  std::size_t total = 0;
  for (const auto& f : files) {
    std::string bytes;
    try {
      bytes = api::get_raw_file_bytes(client, repo, fmt::format("{}/{}", ref, f.path), 0);
    } catch (const std::exception& e) {
      throw Error::wrap(fmt::format("get_raw_text '{}' 失败（ref={}）", f.path, ref), e);
    }
    if (bytes.size() > kMaxFileBytes)
      throw Error(
          fmt::format("文件 '{}' 大小 {} bytes > 上限 {} bytes (5 MB)\n\n提示：超大文件可能是图片 / "
                      "二进制资源；考虑用 LFS 或拆分内容",
                      f.path, bytes.size(), kMaxFileBytes));
    // Counted before the push below moves the bytes out. A total equal to the limit passes.
    total += bytes.size();
    if (total > kMaxTotalBytes)
      throw Error(fmt::format("skill 总字节已超上限 {} bytes (50 MB)\n\n提示：考虑拆分为多个 skill，或排除大型 assets",
                              kMaxTotalBytes));
    // The hash is the one from the listing, not computed from the bytes received, and is empty if
    // the listing gave none.
    out.push_back({f.rel_path, std::move(bytes), f.sha});
  }
  return out;
}

}  // namespace quarn::skills
