// quarnctl repo edit
#include <optional>
#include <string>
#include <vector>

#include <set>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Updates the settings of one repository, sending only what the user asked to change. Each
// optional option is copied into the request body as it stands, so an absent one stays absent
// there. Topics take one of two paths: a full replacement list is sent directly, while additions
// and removals are first merged with the topics fetched from the server.
struct EditArgs {
  std::optional<std::string> repo;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> site;
  std::optional<std::vector<std::string>> topics;  // absent unless --topics was given
  std::vector<std::string> add_topic;
  std::vector<std::string> remove_topic;
};

void run(Context& ctx, const EditArgs& a) {
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  // Tests whether options are present, not what they contain. It runs before any request, so a
  // bare `edit` fails without touching the server.
  if (!a.description && !a.license && !a.site && !a.topics && a.add_topic.empty() && a.remove_topic.empty())
    throw Error(
        "请至少指定一个要修改的字段（--description, --license, --site, --topics, --add-topic, --remove-topic）");
  const auto& client = ctx.client();
  api::UpdateRepoBody body;
  body.description = a.description;
  body.license = a.license;
  body.site = a.site;
  if (a.topics) {
    // The body carries a complete topic list, so adding or removing one topic means reading the
    // current ones first and sending them all back.
    body.topics = *a.topics;
  } else if (!a.add_topic.empty() || !a.remove_topic.empty()) {
    // Byte order, no duplicates: std::set of std::string compares bytes.
    std::set<std::string> topics;
    auto current = api::get_repo(client, repo).topics.value_or("");
    std::size_t start = 0;
    // Splits the comma-separated topics. For "cli, rust," the passes give "cli" (start 0), "rust"
    // (start 4, space trimmed) and an empty piece (start 10, equal to the size), which is dropped
    // before the break. An empty string takes one pass and adds nothing. start never exceeds the
    // size, which substr would reject with an exception.
    while (start <= current.size()) {
      auto comma = current.find(',', start);
      auto piece = util::trim_unicode_space(
          std::string_view(current).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!piece.empty()) topics.emplace(piece);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    for (const auto& t : a.add_topic)
      if (auto v = util::trim_unicode_space(t); !v.empty()) topics.emplace(v);
    // Removals come after additions, so a topic named in both ends up removed. Matching is exact
    // after trimming, and erasing a topic that isn't there does nothing.
    for (const auto& t : a.remove_topic) topics.erase(std::string(util::trim_unicode_space(t)));
    // If no topics remain this is a present but empty list, which is distinct from leaving the
    // field unset.
    body.topics = std::vector<std::string>(topics.begin(), topics.end());
  }
  api::update_repo(client, repo, body);
  ctx.err().print("✓ 仓库信息已更新 ({})\n", repo);
}
}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .section_("core", 4)
      .about_("编辑仓库信息")
      .arg(&EditArgs::repo, repo_pos())
      .arg(&EditArgs::description, opt("description", "DESCRIPTION", "仓库描述").short_('d'))
      .arg(&EditArgs::license, opt("license", "LICENSE", "开源许可证").short_('l'))
      .arg(&EditArgs::site, opt("site", "SITE", "仓库站点 URL").short_('s'))
      .arg(&EditArgs::topics,
           csv_list("topics", "TOPICS",
                    "全量替换主题标签（逗号分隔，如 \"cli,rust,tool\"）；与 --add-topic / --remove-topic 互斥")
               .short_('t')
               .conflicts({"add_topic", "remove_topic"}))
      .arg(&EditArgs::add_topic,
           csv_list("add-topic", "TOPIC", "添加主题标签（可重复传或逗号分隔）；与 --topics 互斥").conflicts({"topics"}))
      .arg(&EditArgs::remove_topic,
           csv_list("remove-topic", "TOPIC", "移除主题标签（可重复传或逗号分隔）；与 --topics 互斥")
               .conflicts({"topics"}));
}

}  // namespace quarn::cli::repo
