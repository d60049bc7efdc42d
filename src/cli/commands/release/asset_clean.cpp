// quarnctl release asset-clean
#include <cstdint>
#include <optional>
#include <string>

#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/kit/batch.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/time.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Deletes release attachments in bulk by one of four rules: tag prefix, release name prefix, age,
// or number of releases to keep. Run lists the releases, gathers the attachments of those that
// match, shows them, and then stops for a dry run or asks before deleting them concurrently. The
// releases themselves stay.
struct AssetCleanArgs {
  std::optional<std::string> tag_name_prefix;
  std::optional<std::string> release_name_prefix;
  std::optional<std::uint32_t> keep_days;
  std::optional<std::uint32_t> keep_num;
  bool yes = false;
  bool dry_run = false;
};

// Holds copies of the strings, so a target can move into a concurrent job without pointing back at
// the release list.
struct ReleaseCleanTarget {
  std::string release_id, release_name, asset_id, asset_name, created_at;
  std::string label() const {
    return fmt::format("release: {}, asset: {}, created: {}", release_name, asset_name, created_at);
  }
};

void collect_clean_targets(std::vector<ReleaseCleanTarget>& out, const api::Release& r) {
  if (!r.assets) return;
  for (const auto& x : *r.assets)
    out.push_back(
        {r.id.value_or(""), r.name.value_or(""), x.id.value_or(""), x.name.value_or(""), x.created_at.value_or("")});
}

void run(Context& ctx, const AssetCleanArgs& a) {
  // With no rule given nothing is selected, and the command returns before any request.
  if (!a.tag_name_prefix && !a.release_name_prefix && !a.keep_days && !a.keep_num) {
    ctx.err().print("请指定删除策略，使用 -h 查看帮助\n");
    return;
  }
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  api::PageQuery q;
  q.page = 1;
  q.page_size = 1000;
  auto releases = api::list_releases(c, repo, q);
  std::vector<ReleaseCleanTarget> targets;
  // The first rule given wins, in the order of these branches. With both a tag prefix and
  // keep_num, only the prefix decides.
  if (a.tag_name_prefix) {
    for (const auto& r : releases)
      if (r.tag_name && r.tag_name->starts_with(*a.tag_name_prefix)) collect_clean_targets(targets, r);
  } else if (a.release_name_prefix) {
    for (const auto& r : releases)
      if (r.name && r.name->starts_with(*a.release_name_prefix)) collect_clean_targets(targets, r);
  } else if (a.keep_days) {
    const auto now = util::unix_now();
    for (const auto& r : releases) {
      // A release without a publish date, or with one that does not parse, is skipped and so keeps
      // its attachments.
      if (!r.published_at) continue;
      auto t = util::parse_rfc3339(*r.published_at);
      if (!t) continue;
      // Integer division drops the part day: with keep_days 7, an age of 7 days 23 hours counts as
      // 7 and stays, while 8 full days is selected.
      auto age = util::seconds_between(*t, now) / 86400;
      if (age > static_cast<std::int64_t>(*a.keep_days)) collect_clean_targets(targets, r);
    }
  } else {
    std::uint64_t with_assets = 0;
    for (const auto& r : releases) {
      if (!r.assets || r.assets->empty()) continue;
      // Counts in list order and only releases with attachments. With keep_num 2 the third such
      // release is the first selected; 0 selects them all.
      if (++with_assets > *a.keep_num) collect_clean_targets(targets, r);
    }
  }
  if (targets.empty()) {
    ctx.err().print("没有需要清理的附件\n");
    return;
  }
  std::string list;
  for (const auto& t : targets) list += t.label() + "\n";
  ctx.err().print("{}\n", list);
  // Must stay ahead of the question and the deletion; the list has been printed by now.
  if (a.dry_run) {
    ctx.err().print("dry-run: 共 {} 个附件将被删除（未真删）\n", targets.size());
    return;
  }
  if (!confirm(ctx, fmt::format("确认删除以上 {} 个附件？", targets.size()), a.yes)) return;
  // The targets are moved away here, so nothing below may read them. Each job reports its result,
  // and the failures come back as a count.
  std::size_t failed = run_concurrent(std::move(targets), kBatchBound, [&](ReleaseCleanTarget t) {
    return delete_labelled(ctx, t.label(), [&] { api::delete_release_asset(c, repo, t.release_id, t.asset_id); });
  });
  fail_if_any(failed, "Release 附件");
}

}  // namespace

Command asset_clean_command() {
  return Cmd<AssetCleanArgs>("asset-clean", run)
      .section_("asset", 3)
      .about_("清理 Release 附件")
      .arg(&AssetCleanArgs::tag_name_prefix,
           opt("tag_name_prefix", "tag-prefix", "TAG_NAME_PREFIX", "按 Tag 名前缀删除").hidden_alias("tag-name-prefix"))
      .arg(&AssetCleanArgs::release_name_prefix,
           opt("release_name_prefix", "release-prefix", "RELEASE_NAME_PREFIX", "按 Release 名前缀删除")
               .hidden_alias("release-name-prefix"))
      .arg(&AssetCleanArgs::keep_days,
           opt("keep-days", "KEEP_DAYS", "删除 N 天前发布的 Release 附件").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&AssetCleanArgs::keep_num,
           opt("keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Release").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&AssetCleanArgs::yes, yes_flag())
      .arg(&AssetCleanArgs::dry_run, flag("dry-run", "只显示会删什么，不真删"));
}

}  // namespace quarn::cli::release
