// quarnctl extension upgrade
#include "cli/extension/upgrade.h"
#include <optional>
#include <string>
#include <variant>
#include "cli/extension/listing.h"
#include "cli/extension/manifest.h"
#include "cli/kit/kit.h"
#include "util/error.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

// The name is optional because --all takes its place; run enforces that exactly one of the two is
// given.
struct UpgradeArgs {
  std::optional<std::string> name;
  bool all = false;
  bool force = false;
  bool dry_run = false;
};

// Handles one named extension or all installed ones. With a name, an Error from upgrade_extension
// leaves the function directly; with --all, errors are collected so that the remaining extensions
// still get their turn.
void run(Context& ctx, const UpgradeArgs& a) {
  if (a.name && a.all)
    throw Error(
        "不能同时指定 <NAME> 和 --all。用 'quarnctl ext upgrade --all' 升级所有，或 'quarnctl ext upgrade <NAME>' "
        "升级单个");
  // The parser does not mark NAME as required, so the case with neither argument is caught here.
  // Past this point, a missing name means --all.
  if (!a.name && !a.all) throw Error("缺少 <NAME>，或加 --all 升级所有已装 extension");
  // Fetched once and passed to every upgrade_extension call below.
  auto builtins = builtin_command_names();
  auto& out = ctx.out();
  if (a.name) {
    std::string name = *a.name;
    // The prefix is six characters long, so "quarn-stats" becomes "stats" and a bare "stats" is
    // left as it is. One prefix at most is removed.
    if (name.rfind("quarn-", 0) == 0) name = name.substr(6);
    auto o = upgrade_extension(name, builtins, ctx, a.force, a.dry_run);
    print_upgrade_outcome(out, name, o);
    return;
  }
  auto names = list_installed_extensions();
  // Having nothing installed counts as success: the function returns without a summary or a
  // failing exit status.
  if (names.empty()) {
    out.print("当前没有安装任何 extension。\n");
    return;
  }
  // Keeps one extension's result until the report. An outcome means the call returned; without
  // one, error holds the message chain.
  struct Result {
    std::string name;
    std::optional<UpgradeOutcome> outcome;
    std::string error;
  };
  std::vector<Result> results;
  for (const auto& n : names) {
    // The try sits inside the loop so that one extension's Error does not stop the rest. Other
    // exception types are not caught here and would end the run.
    try {
      results.push_back({n, upgrade_extension(n, builtins, ctx, a.force, a.dry_run), {}});
    } catch (const Error& e) {
      results.push_back({n, std::nullopt, e.chain()});
    }
  }
  // Each result adds to exactly one of these counters, so their sum equals the number of installed
  // names.
  std::size_t upgraded = 0, latest = 0, pinned = 0, dry = 0, none = 0, failed = 0;
  for (const auto& r : results) {
    if (!r.outcome) {
      // Flushing standard output first keeps earlier result lines ahead of this error line when
      // both streams go to the same terminal.
      out.flush();
      ctx.err().print("✗ quarn-{}: 升级失败：{}\n", r.name, r.error);
      ++failed;
      continue;
    }
    print_upgrade_outcome(out, r.name, *r.outcome);
    // Picks the counter by the type of the alternative held. The final else takes whatever is not
    // named above it, so a new alternative in UpgradeOutcome would compile and be counted under
    // the no-manifest line unless it gets its own branch.
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, AlreadyLatest>) ++latest;
          else if constexpr (std::is_same_v<T, Upgraded>) ++upgraded;
          else if constexpr (std::is_same_v<T, PinnedSkipped>) ++pinned;
          else if constexpr (std::is_same_v<T, DryRunAvailable>) ++dry;
          else ++none;
        },
        *r.outcome);
  }
  out.print("\n== 升级汇总 ==\n  已升级:     {}\n  已是最新:   {}\n  跳过 pinned: {}\n", upgraded, latest, pinned);
  // The dry-run, no-manifest and failure lines appear only when their count is above zero, unlike
  // the three that are always printed.
  if (dry > 0) out.print("  dry-run 可升级: {}\n", dry);
  if (none > 0) out.print("  无 manifest:    {}\n", none);
  if (failed > 0) {
    out.print("  失败:       {}\n", failed);
    // Thrown after the summary so that the totals are still shown. With one upgraded, one already
    // latest and one failed, the report lists 1, 1, 0 and one failure, then ends with status 1.
    throw ExitStatus{1};
  }
}

}  // namespace

// NAME is left optional here because the rule linking it to --all is checked in run, which gives
// its own messages for both wrong combinations.
Command upgrade_command() {
  return Cmd<UpgradeArgs>("upgrade", run)
      .about_("升级已安装的 extension")
      .long_about_("升级已安装的 extension（拉 latest release 比对 tag）")
      .arg(&UpgradeArgs::name, pos("name", "NAME",
                                   "要升级的 extension 命令名。可带或不带 `quarn-` 前缀（`stats` 与 `quarn-stats` "
                                   "等价）；省略时需要加 `--all`"))
      .arg(&UpgradeArgs::all,
           flag("all", "升级所有已安装 extension（与 `<NAME>` 互斥）。默认跳过 pinned，加 `--force` 强制升级"))
      .arg(&UpgradeArgs::force, flag("force", "强制升级 pinned extension（默认 `--all` 时跳过 pinned）"))
      .arg(&UpgradeArgs::dry_run, flag("dry-run", "仅 check 不升级：拉 latest release，对比 tag，输出哪些可升级"));
}

}  // namespace quarn::cli::extension
