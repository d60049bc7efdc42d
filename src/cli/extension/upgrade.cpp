#include "cli/extension/upgrade.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/extension/common.h"
#include "cli/extension/install.h"
#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "cli/extension/staging.h"
#include "cli/extension/state.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

// Another upgrade that ran at the same time already put in what this one
// was about to: the extension is at the latest, which is what was asked.
bool now_at(std::string_view name, const ExtensionManifest& before, const std::string& tag) {
  std::optional<ExtensionManifest> now;
  try {
    now = read_extension_manifest(name);
  } catch (const Error&) {
    return false;
  }
  return now && now->extension.tag == tag && now->extension.kind == before.extension.kind &&
         now->extension.owner == before.extension.owner && now->extension.repo == before.extension.repo;
}

// The short commit the default branch of a script extension's repository
// points at, through `git ls-remote`. It asks about no local repository: run
// in the extension root, whatever repository the caller's environment names.
std::string remote_head(const std::string& url) {
  util::ProcessResult r = run_git_quiet(extensions_dir(), {"ls-remote", "--", url, "HEAD"});
  std::string_view out = util::trim_unicode_space(r.out);
  if (!r.ok() || out.size() < 7)
    throw Error(fmt::format("git ls-remote 失败:\n{}\n\nURL: {}", util::trim_unicode_space(r.err), url));
  return std::string(out.substr(0, out.find_first_of(" \t")));
}

// What a script extension is compared by, in the upgrade and in the daily
// check alike: the commit its repository's default branch points at now,
// written as the tag an installation from it records.
struct ScriptHead {
  std::string tag;
  bool newer = false;
};

ScriptHead script_head(const ExtensionInfo& e) {
  std::string head = remote_head(fmt::format("https://{}/{}/{}.git", e.host, e.owner, e.repo));
  std::string installed = e.tag.rfind("git-", 0) == 0 ? e.tag.substr(4) : std::string();
  if (!installed.empty() && head.rfind(installed, 0) == 0) return {e.tag, false};
  return {"git-" + head.substr(0, std::max<std::size_t>(7, installed.size())), true};
}

UpgradeOutcome upgrade_script(std::string_view name, const ExtensionManifest& m, core::Context& ctx, bool dry_run) {
  const auto& e = m.extension;
  ScriptHead head = script_head(e);
  if (!head.newer) return AlreadyLatest{e.tag};
  if (dry_run) return DryRunAvailable{e.tag, head.tag};
  try {
    refuse_linked_folder(extensions_dir(), "quarn-" + std::string(name));
    install_script_from(e.host, e.owner + "/" + e.repo, e.name, m, ctx);
  } catch (const InstallationChanged& err) {
    if (now_at(name, m, head.tag)) return AlreadyLatest{head.tag};
    throw Error::wrap(fmt::format("升级 quarn-{} 失败", name), err);
  } catch (const Error& err) {
    throw Error::wrap(fmt::format("升级 quarn-{} 失败", name), err);
  }
  auto now = read_extension_manifest(name);
  return Upgraded{e.tag, now ? now->extension.tag : head.tag};
}

}  // namespace

std::string upgrade_notice(std::string_view name, std::string_view from, std::string_view to) {
  return fmt::format("💡 quarn-{0} 有新版本可用（{1} → {2}），运行 'quarnctl ext upgrade {0}' 升级", name, from, to);
}

UpgradeOutcome upgrade_extension(std::string_view name, const std::vector<std::string>& builtin_names,
                                 core::Context& ctx, bool force, bool dry_run) {
  recover_interrupted_changes();
  auto m = read_extension_manifest(name);
  if (!m) {
    // A folder without a manifest is a program placed by hand; no folder at
    // all is nothing to upgrade, and saying so is no success.
    std::error_code ec;
    if (!std::filesystem::is_directory(extension_folder(name), ec)) throw not_installed(name);
    return NoManifest{};
  }
  const std::string installed = m->extension.tag;
  if (m->extension.pinned && !force) return PinnedSkipped{installed};
  if (m->extension.kind == ExtensionKind::Script) return upgrade_script(name, *m, ctx, dry_run);
  const auto& client = ctx.client();
  std::string slug = m->extension.owner + "/" + m->extension.repo;
  api::Release rel;
  try {
    rel = api::get_latest_release(client, slug);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("获取 {} 的 latest release 失败", slug), e);
  }
  if (!rel.tag_name) throw Error("QUARN API 返回的 release 缺 tag_name");
  const std::string latest = *rel.tag_name;
  if (latest == installed) return AlreadyLatest{installed};
  if (dry_run) return DryRunAvailable{installed, latest};
  InstallRequest req;
  req.argument = slug;
  req.force = true;
  req.builtin_names = builtin_names;
  req.replacing = *m;
  try {
    // Before the download; the install looks again under the extension's lock.
    refuse_linked_folder(extensions_dir(), "quarn-" + std::string(name));
    install_extension(req, ctx);
  } catch (const InstallationChanged& e) {
    if (now_at(name, *m, latest)) return AlreadyLatest{latest};
    throw Error::wrap(fmt::format("升级 quarn-{} 失败", name), e);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("升级 quarn-{} 失败", name), e);
  }
  return Upgraded{installed, latest};
}

void print_upgrade_outcome(util::Output& out, std::string_view name, const UpgradeOutcome& o) {
  struct V {
    util::Output& out;
    std::string_view n;
    void operator()(const AlreadyLatest& x) { out.print("✓ quarn-{}: 已是最新（{}）\n", n, x.tag); }
    void operator()(const Upgraded& x) { out.print("✓ quarn-{}: 升级成功（{} → {}）\n", n, x.from, x.to); }
    void operator()(const PinnedSkipped& x) {
      out.print("⏭ quarn-{}: pinned 跳过（{}；用 --force 强制升级）\n", n, x.tag);
    }
    void operator()(const DryRunAvailable& x) { out.print("📋 quarn-{}: 可升级（{} → {}）\n", n, x.from, x.to); }
    void operator()(const NoManifest&) { out.print("⚠ quarn-{}: 无 manifest（手工放置 binary，无升级凭据）\n", n); }
  };
  std::visit(V{out, name}, o);
}

void check_all_quiet(core::Context& ctx) {
  // Fails early, like the read the check starts with.
  (void)read_extension_state();
  const std::string check_time = now_rfc3339();
  auto names = list_installed_extensions();
  const auto& client = ctx.client();
  struct Found {
    std::string key, tag;
    std::optional<std::string> notice;
  };
  std::vector<Found> found;
  for (const auto& name : names) {
    auto m = read_extension_manifest(name);  // an error ends the check before any write
    if (!m) continue;
    const auto& e = m->extension;
    std::string latest;
    bool newer = false;
    if (e.kind == ExtensionKind::Script) {
      // Compared as its upgrade compares it, so that the notice names an
      // upgrade that `ext upgrade` then carries out.
      try {
        ScriptHead head = script_head(e);
        latest = head.tag;
        newer = head.newer;
      } catch (const Error&) {
        continue;
      }
    } else {
      api::Release rel;
      try {
        rel = api::get_latest_release(client, e.owner + "/" + e.repo);
      } catch (const Error&) {
        continue;
      }
      if (!rel.tag_name || rel.tag_name->empty()) continue;
      latest = *rel.tag_name;
      newer = latest != e.tag;
    }
    Found f{"quarn-" + name, latest, std::nullopt};
    if (newer) f.notice = upgrade_notice(name, e.tag, latest);
    found.push_back(std::move(f));
  }
  // The network work is done: read, change and write the file under its lock,
  // so that a foreground run printing notices meanwhile loses nothing.
  update_extension_state([&](ExtensionStateFile& s) {
    for (const auto& f : found) {
      auto& e = s.extensions[f.key];
      e.last_latest_tag = f.tag;
      e.last_check_at = check_time;
    }
    s.updates.last_check_at = check_time;
    auto& pending = s.updates.pending_notices;
    for (const auto& f : found)
      if (f.notice && std::find(pending.begin(), pending.end(), *f.notice) == pending.end())
        pending.push_back(*f.notice);
  });
}

}  // namespace quarn::cli::extension
