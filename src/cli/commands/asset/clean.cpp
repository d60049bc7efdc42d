// quarnctl asset clean
#include <cstdint>
#include <optional>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/git.h"
#include "cli/commands/asset/listing.h"
#include "cli/kit/batch.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/time.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct CleanArgs {
  std::optional<std::uint32_t> keep_days;
  std::optional<std::uint32_t> keep_num;
  bool yes = false;
};

// Owns copies of its strings, so an item can be handed to a concurrent deletion without depending
// on the commit and asset lists.
struct AssetCleanItem {
  std::string sha, id, name, created_at;
  std::string label() const {
    return fmt::format("sha1: {}, asset: {}, created: {}", sha, name, core::format_timestamp(created_at));
  }
};

void add_items(std::vector<AssetCleanItem>& out, const api::Commit& commit, const std::vector<api::CommitAsset>& list) {
  for (const auto& x : list)
    out.push_back({commit.sha.value_or(""), x.id.value_or(""), x.name.value_or(""), x.created_at.value_or("")});
}

// Picks the assets, shows them, asks, then deletes. When both options are given, keep_days decides
// and keep_num is ignored.
void run(Context& ctx, const CleanArgs& a) {
  if (!a.keep_days && !a.keep_num) {
    ctx.err().print("请指定删除策略，使用 -h 查看帮助\n");
    return;
  }
  const auto& c = ctx.client();
  auto commits = api::list_all_commits(c, c.repo);
  std::vector<AssetCleanItem> items;
  if (a.keep_days) {
    const auto now = util::unix_now();
    std::vector<api::Commit> picked;
    for (const auto& commit : commits) {
      // The conditional yields a temporary optional, which the const reference keeps alive for
      // this iteration.
      const auto& date = commit.commit && commit.commit->committer ? commit.commit->committer->date : std::nullopt;
      if (!date) continue;
      auto t = util::parse_rfc3339(*date);
      // The comparison is strict: with keep_days 7, a quotient of 7 is kept and 8 is picked.
      // Commits with a missing or unreadable date are skipped, so their assets stay.
      if (t && util::seconds_between(*t, now) / 86400 > static_cast<std::int64_t>(*a.keep_days))
        picked.push_back(commit);
    }
    auto lists = list_assets_of(c, picked);
    // lists[i] belongs to picked[i], so neither vector may be reordered or filtered in between.
    for (std::size_t i = 0; i < picked.size(); ++i) add_items(items, picked[i], lists[i]);
  } else {
    auto lists = list_assets_of(c, commits);
    std::uint64_t with_assets = 0;
    for (std::size_t i = 0; i < commits.size(); ++i) {
      if (lists[i].empty()) continue;
      // Only commits with assets count, in the order list_all_commits gave them. With keep_num 2
      // the third such commit is the first to lose its assets; with 0 all of them do.
      if (++with_assets > *a.keep_num) add_items(items, commits[i], lists[i]);
    }
  }
  if (items.empty()) {
    ctx.err().print("没有需要清理的附件\n");
    return;
  }
  std::string list;
  for (const auto& it : items) list += it.label() + "\n";
  ctx.err().print("{}\n", list);
  if (!confirm(ctx, fmt::format("确认删除以上 {} 个附件？", items.size()), a.yes)) return;
  // Hands the items over by move, so the count in the prompt has to be read before this.
  std::size_t failed = run_concurrent(std::move(items), kBatchBound, [&](AssetCleanItem it) {
    return delete_labelled(ctx, it.label(), [&] { api::delete_commit_asset(c, c.repo, it.sha, it.id); });
  });
  fail_if_any(failed, "Commit 附件");
}

}  // namespace

Command clean_command() {
  return Cmd<CleanArgs>("clean", run)
      .about_("按策略批量清理 Commit 附件")
      .arg(&CleanArgs::keep_days,
           opt("keep-days", "KEEP_DAYS", "删除 N 天前提交的附件").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&CleanArgs::keep_num,
           opt("keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Commit").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&CleanArgs::yes, yes_flag());
}

}  // namespace quarn::cli::asset
