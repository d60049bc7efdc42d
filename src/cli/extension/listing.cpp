/*
 * Gathers what is known about extensions into lists on standard output, as text or JSON, and
 * removes an installed one. For the installed list a name passes through
 * describe_installed_extension, which joins the program lookup, the manifest and the saved state
 * into one row, with parse_version_triple deciding whether an update is due; print_installed_list
 * then renders the rows. The search printer expects entries that are already filtered, with
 * next_search_match as the test for one entry. Nothing is remembered between calls. Removal works
 * on the disk and depends on its order: recover, check, confirm, lock, check again, delete.
 */
#include "cli/extension/listing.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "cli/extension/common.h"
#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "cli/extension/run.h"
#include "cli/extension/staging.h"
#include "cli/kit/top_level.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"
#include "util/error.h"
#include "util/file_lock.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

// Unicode lower case of the common scripts: ASCII, Latin-1, Greek, Cyrillic.
std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c == 0xC3) && i + 1 < s.size()) {
      // In this two-byte block the capitals end in 0x80 to 0x9E and their small letters lie 0x20
      // higher, so C3 89 (É) becomes C3 A9 (é). 0x97 is the multiplication sign, which has no
      // lower case.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(c);
      out += static_cast<char>((d >= 0x80 && d <= 0x9E && d != 0x97) ? d + 0x20 : d);
      ++i;
    } else if ((c == 0xCE || c == 0xD0) && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // Capital alpha to omega are CE 91 to CE A9, with A2 unassigned. Adding 0x20 stays below C0
      // only up to 9F; from A0 on the small letter moves to lead byte CF, so CE A3 (Σ) becomes CF
      // 83 (σ).
      if (c == 0xCE && d >= 0x91 && d <= 0xA9 && d != 0xA2) {
        if (d <= 0x9F) {
          out += static_cast<char>(0xCE);
          out += static_cast<char>(d + 0x20);
        } else {
          out += static_cast<char>(0xCF);
          out += static_cast<char>(d - 0x20);
        }
      } else if (c == 0xD0 && d >= 0x90 && d <= 0xAF) {
        // The same split for Cyrillic: D0 90 (А) becomes D0 B0 (а), while D0 A0 (Р) crosses into
        // the next block and becomes D1 80 (р).
        if (d <= 0x9F) {
          out += static_cast<char>(0xD0);
          out += static_cast<char>(d + 0x20);
        } else {
          out += static_cast<char>(0xD1);
          out += static_cast<char>(d - 0x20);
        }
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(d);
      }
      // The second byte was consumed with its lead byte; without this step it would be copied
      // twice.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Fills up to `width` characters, not bytes, so accented names still line up. A longer text comes
// back whole, never cut.
std::string pad(std::string_view s, std::size_t width) {
  std::string out(s);
  for (std::size_t n = char_count(s); n < width; ++n) out += ' ';
  return out;
}

}  // namespace

// Takes the direct subcommands of `root` without descending further. Hidden aliases count too,
// since they are command words just like the visible ones.
std::vector<std::string> collect_builtin_command_names(const Command& root) {
  std::vector<std::string> names;
  for (const auto& c : root.subcommands) {
    names.push_back(c.name);
    names.insert(names.end(), c.visible_aliases.begin(), c.visible_aliases.end());
    names.insert(names.end(), c.hidden_aliases.begin(), c.hidden_aliases.end());
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> builtin_command_names() {
  // From the entry table: the names are known without building the tree.
  std::vector<std::string> names;
  for (const auto& e : top_level_entries()) {
    names.emplace_back(e.word);
    // Empty alias entries are skipped, otherwise an empty string would end up among the names.
    for (auto a : e.visible_aliases)
      if (!a.empty()) names.emplace_back(a);
    for (auto a : e.hidden_aliases)
      if (!a.empty()) names.emplace_back(a);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::array<std::uint64_t, 3>> parse_version_triple(std::string_view tag) {
  if (!tag.empty() && tag.front() == 'v') tag.remove_prefix(1);
  std::array<std::uint64_t, 3> v{};
  for (int i = 0; i < 3; ++i) {
    auto dot = tag.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    std::string_view part = i < 2 ? tag.substr(0, dot) : tag;
    // std::from_chars does not accept a plus sign, so one is taken off by hand; a lone "+" then
    // fails as empty.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    // The whole part must be consumed: for "3-rc1" the parser stops at the dash, and the pointer
    // check turns that into a failure.
    auto r = std::from_chars(part.data(), part.data() + part.size(), v[i]);
    if (r.ec != std::errc() || r.ptr != part.data() + part.size()) return std::nullopt;
    if (i < 2) tag = tag.substr(dot + 1);
  }
  return v;
}

// Never lets one broken extension stop the list: a failed program lookup becomes "<not found>",
// and an unreadable manifest leaves tag, repo, kind and pinned unset. The row is returned either
// way.
ExtensionListRow describe_installed_extension(const std::string& name,
                                              const std::map<std::string, ExtensionState>& state) {
  ExtensionListRow row;
  row.name = name;
  try {
    auto b = resolve_extension_binary(name);
    row.bin = b ? b->string() : "<not found>";
  } catch (...) {
    row.bin = "<not found>";
  }
  std::optional<ExtensionManifest> m;
  try {
    m = read_extension_manifest(name);
  } catch (...) {}
  // The state map is keyed by the full name with its prefix, while `name` is the short one. The
  // latest tag is filled in even when there is no manifest.
  if (auto it = state.find("quarn-" + name); it != state.end()) row.latest_tag = it->second.last_latest_tag;
  if (m) {
    row.tag = m->extension.tag;
    row.repo = m->extension.owner + "/" + m->extension.repo;
    row.kind = std::string(kind_text(m->extension.kind));
    row.pinned = m->extension.pinned;
  }
  if (row.tag && row.latest_tag) {
    auto a = parse_version_triple(*row.tag), b = parse_version_triple(*row.latest_tag);
    // Arrays compare number by number from the left, so 1.9.0 is older than 1.10.0, which a text
    // comparison would get wrong. If either tag is not a plain triple, no update is reported.
    row.update_available = a && b && *a < *b;
  }
  return row;
}

// True when the query occurs, ignoring case, in the name, the description or the repository. An
// empty query is found at position 0 and therefore matches every entry.
bool next_search_match(const RegistryEntry& e, std::string_view query) {
  std::string q = lower(query);
  return lower(e.name).find(q) != std::string::npos || lower(e.description).find(q) != std::string::npos ||
         lower(e.repo).find(q) != std::string::npos;
}

void print_installed_list(core::Context& ctx, const std::vector<std::string>& names, const ExtensionStateFile& state,
                          bool json) {
  std::vector<ExtensionListRow> rows;
  for (const auto& n : names) rows.push_back(describe_installed_extension(n, state.extensions));
  // Unknown values are left out of the object instead of being written as null, and
  // `update_available` appears only when true, so a reader must treat its absence as false. With
  // no rows the result is an empty array, not the hint text.
  if (json) {
    json::Array arr;
    for (const auto& r : rows) {
      json::Object o;
      o.push_back("name", r.name);
      o.push_back("bin", r.bin);
      if (r.tag) o.push_back("tag", *r.tag);
      if (r.repo) o.push_back("repo", *r.repo);
      if (r.kind) o.push_back("kind", *r.kind);
      if (r.pinned) o.push_back("pinned", *r.pinned);
      if (r.latest_tag) o.push_back("latest_tag", *r.latest_tag);
      if (r.update_available) o.push_back("update_available", true);
      arr.push_back(json::Value(std::move(o)));
    }
    core::print_json(ctx, json::Value(std::move(arr)));
    return;
  }
  auto& out = ctx.out();
  if (rows.empty()) {
    out.print(
        "当前没有安装任何 extension。\n\n提示: 使用 'quarnctl ext install <repo>' 安装第一个 extension\n      "
        "（例：quarnctl "
        "ext install halm/quarnctl/quarn-stats）\n");
    return;
  }
  out.print("已安装的 extension（{} 个）:\n\n", rows.size());
  std::size_t updates = 0;
  // Tags, repository and kind come from the server through the manifest and
  // the state file: one line each on a terminal, like the search results.
  const auto line = [&out](const std::string& s) { return out.shown_line(s); };
  for (const auto& r : rows) {
    out.print("  quarn-{}{}{}\n", line(r.name), r.pinned.value_or(false) ? " 📌" : "", r.update_available ? " ⬆" : "");
    // A row without a tag had no readable manifest. `update_available` is set only when both tags
    // exist, which is why the next branch can dereference `latest_tag`.
    if (!r.tag) out.print("    版本: - （手工放置，无 manifest）\n");
    else if (r.update_available) out.print("    版本: {} → {} 可升级\n", line(*r.tag), line(*r.latest_tag));
    else out.print("    版本: {}\n", line(*r.tag));
    if (r.repo) out.print("    仓库: {}\n", line(*r.repo));
    if (r.kind) out.print("    类型: {}\n", line(*r.kind));
    out.print("    位置: {}\n\n", line(r.bin));
    if (r.update_available) ++updates;
  }
  if (updates > 0) out.print("提示: {} 个 extension 有可用更新，运行 'quarnctl ext upgrade --all' 一键升级\n", updates);
}

void print_search_results(core::Context& ctx, const std::vector<const RegistryEntry*>& entries,
                          const std::optional<std::string>& query, bool json) {
  // Carries the five descriptive fields; stars and the latest release appear only in the text
  // form. The pointers are dereferenced without a check, so none may be null.
  if (json) {
    json::Array arr;
    for (const auto* e : entries) {
      json::Object o;
      o.push_back("name", e->name);
      o.push_back("repo", e->repo);
      o.push_back("description", e->description);
      o.push_back("official", e->official);
      o.push_back("kind", e->kind);
      arr.push_back(json::Value(std::move(o)));
    }
    core::print_json(ctx, json::Value(std::move(arr)));
    return;
  }
  auto& out = ctx.out();
  // An empty query is treated like a missing one and gets the wording for the full registry.
  bool has_query = query && !query->empty();
  if (entries.empty()) {
    if (has_query)
      out.print(
          "registry 中无匹配 '{}' 的 extension。\n\n提示：'quarnctl ext search' 不带参数列全部 entry\n      'quarnctl "
          "ext "
          "search --refresh' 强制刷新 cache\n",
          *query);
    else out.print("registry 中暂无任何 extension。\n");
    return;
  }
  if (has_query) out.print("找到 {} 个匹配 '{}' 的 extension:\n\n", entries.size(), *query);
  else out.print("registry 共 {} 个 extension:\n\n", entries.size());
  // The registry is a file from outside: on a terminal each field is made one
  // line, so that a line break in it cannot stand as a field of its own.
  const auto line = [&out](const std::string& s) { return out.shown_line(s); };
  for (const auto* e : entries) {
    out.print("  {}{}\n    仓库: {}\n    描述: {}\n    类型: {}\n", line(e->name), e->official ? " ✓" : "",
              line(e->repo), line(e->description), line(e->kind));
    // Stars, release and date may each be missing, so the branches below print just the parts that
    // exist. A date is shown only next to its release; on its own it prints nothing.
    std::optional<std::string> release, at;
    if (e->latest_release) release = line(*e->latest_release);
    if (e->latest_release_at) at = line(*e->latest_release_at);
    if (e->stars && release && at) out.print("    ⭐ {}    最新: {} ({})\n", *e->stars, *release, *at);
    else if (e->stars && release) out.print("    ⭐ {}    最新: {}\n", *e->stars, *release);
    else if (e->stars) out.print("    ⭐ {}\n", *e->stars);
    else if (release && at) out.print("    最新: {} ({})\n", *release, *at);
    else if (release) out.print("    最新: {}\n", *release);
    out.print("\n");
  }
  out.print(
      "提示：quarnctl ext install <NAME>   # 从 registry 解析短名（Phase 5 后续）\n      quarnctl ext install <REPO>   "
      "# "
      "直接走完整路径，立即可用\n");
}

void print_browse_plain(core::Context& ctx, const std::vector<RegistryEntry>& entries,
                        const std::set<std::string>& installed) {
  auto& out = ctx.out();
  out.print("registry 共 {} 个 extension（非 TTY 环境，跳过 TUI）:\n", entries.size());
  for (const auto& e : entries) {
    // `installed` holds short names while a registry name may carry the prefix, so "quarn-stats"
    // is looked up as "stats". 6 is the length of "quarn-".
    std::string short_name = e.name.rfind("quarn-", 0) == 0 ? e.name.substr(6) : e.name;
    out.print("  [{}] {} {}\n", installed.count(short_name) ? "✓" : " ", pad(e.name, 25), e.description);
  }
  out.print("\n提示：交互式 browse 需要 TTY 终端；脚本场景请用 `quarnctl ext search --json`\n");
}

// With width 3 and two wide characters, the first takes two columns, the second no longer fits,
// and one space fills the row. The std::min below keeps the unsigned subtraction from wrapping if
// the cut text measures wider than `width`.
std::string fit_to_width(std::string_view text, std::size_t width) {
  // Columns as the terminal lays them out: a wide character takes two, and
  // one that would straddle the edge is left out (a row one column too wide
  // wraps and scrolls the whole screen).
  std::string out = util::cut_to_width(text, width);
  // Joined emoji take fewer columns than their parts one by one.
  out.append(width - std::min(util::display_width(out), width), ' ');
  return out;
}

void remove_extension(core::Context& ctx, std::string_view name, bool yes) {
  // Both "stats" and "quarn-stats" are accepted. The prefix goes before the name check, and the
  // messages below add it again.
  if (name.rfind("quarn-", 0) == 0) name.remove_prefix(6);
  require_extension_name(name);
  // Runs before the folder is examined, so that the check below judges the state after recovery.
  recover_interrupted_changes();
  auto dir = extension_folder(name);
  std::error_code ec;
  // A link named like the folder is not followed: it would lead out of the root.
  auto st = std::filesystem::symlink_status(dir, ec);
  // Accepts a real directory or a link that leads to one. A plain file, a dangling link or nothing
  // at all counts as not installed.
  if (!std::filesystem::is_directory(st) &&
      !(std::filesystem::is_symlink(st) && std::filesystem::is_directory(dir, ec)))
    throw not_installed(name);
  ctx.out().print("即将删除 extension：quarn-{}\n  目录：{}\n", name, shown(dir));
  // Asked before the lock is taken, so a prompt left waiting does not block installs and upgrades.
  // A refusal returns quietly with nothing deleted.
  if (!core::confirm_yes_no(ctx, fmt::format("确认删除 quarn-{}？此操作不可逆", name), yes)) return;
  // The lock of installs and upgrades: a removal never lands in the middle
  // of a swap, and an upgrade that read the folder before sees it gone.
  util::FileLock lock(dir);
  // Checked again because another run may have removed the folder during the prompt or the wait
  // for the lock.
  if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) throw not_installed(name);
  // Deleted where it stands and cut short, the folder would stay half there
  // (and still listed); it leaves in one move and is deleted out of sight.
  remove_extension_folder(dir.parent_path(), dir.filename().string());
  // Looks at the entry itself without following it, so a leftover link counts as still present
  // even if its target is gone.
  if (std::filesystem::exists(std::filesystem::symlink_status(dir, ec)))
    throw Error("删除后 extension 目录仍存在，请手工检查：" + shown(dir));
  ctx.err().print("✓ 已删除 extension：quarn-{}\n", name);
}

}  // namespace quarn::cli::extension
