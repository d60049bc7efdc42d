// quarnctl label clone
#include <string>

#include <fmt/format.h>

#include <set>
#include "api/ops/for_effect.h"
#include "api/ops/repo_labels.h"
#include "cli/commands/label/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::label {
namespace {

using namespace defs;

struct CloneArgs {
  std::string source;
  bool force = false;
};

// Reads the labels of both repositories, then handles the source labels one by one: create when
// the name is new, update when it exists and --force is set, skip otherwise. The totals are
// reported at the end as JSON or as text.
void run(Context& ctx, const CloneArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string target = ctx.repo();
  if (a.source == target) throw Error(fmt::format("源仓库与目标仓库相同（{}），无需 clone", target));
  const api::ListLabelsQuery q{.page = 1, .page_size = api::kPageSize};
  const auto source = api::list_labels(c, a.source, q);
  if (source.empty()) {
    ctx.err().print(fmt::format("源仓库 {} 没有标签可 clone\n", a.source));
    return;
  }
  ctx.err().print(fmt::format("从 {} 拉取到 {} 个标签，准备 clone 到 {}\n", a.source, source.size(), target));
  // Names found in the target decide between create and update. The set is not extended during the
  // loop, and names are compared exactly, so "Bug" and "bug" are different labels. If the list
  // cannot be read it stays empty, and then --force leads to no updates either.
  std::set<std::string> existing;
  try {
    for (const auto& l : api::list_labels(c, target, q))
      if (l.name) existing.insert(*l.name);
  } catch (const Error&) {
    // Without the target's list every label is sent as a create.
  }
  std::uint32_t created = 0, updated = 0, skipped = 0, failed = 0;
  std::vector<std::string> details;
  for (const auto& l : source) {
    // A label without a name cannot be matched or created, so it is passed over without touching
    // any counter.
    if (!l.name) continue;
    const bool exists = existing.contains(*l.name);
    if (exists && !a.force) {
      ++skipped;
      continue;
    }
    // The try block covers a single label, so one refused request is recorded and the loop goes
    // on. The counters are raised after the call returns, which keeps a label that threw from also
    // being counted as created or updated.
    try {
      if (exists) {
        // The name only addresses the label in the target; the body carries color and description,
        // so an update never renames.
        api::ops::for_effect(api::update_label)(c, target, *l.name,
                                                api::UpdateLabelBody{.color = l.color, .description = l.description});
        ++updated;
      } else {
        api::ops::for_effect(api::create_label)(
            c, target, api::CreateLabelBody{.color = l.color, .description = l.description, .name = l.name});
        ++created;
      }
    } catch (const Error& e) {
      ++failed;
      details.push_back(fmt::format("{}: {}", *l.name, e.chain()));
    }
  }
  if (ctx.json()) {
    json::Array fd;
    for (const auto& d : details) fd.emplace_back(d);
    json::Object o;
    o["source"] = json::Value(a.source);
    o["target"] = json::Value(target);
    // The total is the number of source labels, including nameless ones, so the other counters can
    // add up to less. With 5 labels, one nameless, two already present without --force and one
    // failed create, it reads total 5, created 1, skipped 2, failed 1.
    o["total"] = json::Value(static_cast<std::int64_t>(source.size()));
    o["created"] = json::Value(static_cast<std::int64_t>(created));
    o["updated"] = json::Value(static_cast<std::int64_t>(updated));
    o["skipped"] = json::Value(static_cast<std::int64_t>(skipped));
    o["failed"] = json::Value(static_cast<std::int64_t>(failed));
    o["failed_details"] = json::Value(std::move(fd));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  std::string out =
      fmt::format("✓ clone 完成：创建 {}，更新 {}，跳过 {}，失败 {}\n", created, updated, skipped, failed);
  if (!details.empty()) {
    out += "⚠ 失败明细：\n";
    for (const auto& d : details) out += fmt::format("  - {}\n", d);
  }
  // The text summary goes through ctx.err(), like the progress line before it.
  ctx.err().print(out);
}

}  // namespace

Command clone_command() {
  return Cmd<CloneArgs>("clone", run)
      .about_("从源仓库复制 labels 到当前仓库")
      .arg(&CloneArgs::source,
           pos("source", "SOURCE_REPO", "源仓库路径（如 `group/repo` 或 `group/sub-group/repo`）").required_())
      .arg(&CloneArgs::force,
           flag("force", "已存在的同名 label：默认 skip，--force 时改用 `patch_label` 覆盖 color/description")
               .short_('f'));
}

}  // namespace quarn::cli::label
