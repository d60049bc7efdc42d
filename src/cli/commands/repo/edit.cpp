// quarnctl repo edit
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct EditArgs {
  std::optional<std::string> repo;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> site;
  std::optional<std::vector<std::string>> topics;  // absent unless --topics was given
  std::vector<std::string> add_topic;
  std::vector<std::string> remove_topic;
};

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit")
      .about_("编辑仓库信息")
      .arg(&EditArgs::repo, repo_pos())
      .arg(&EditArgs::description, opt("description", "description", "DESCRIPTION", "仓库描述").short_('d'))
      .arg(&EditArgs::license, opt("license", "license", "LICENSE", "开源许可证").short_('l'))
      .arg(&EditArgs::site, opt("site", "site", "SITE", "仓库站点 URL").short_('s'))
      .arg(&EditArgs::topics,
           csv_list("topics", "topics", "TOPICS",
                    "全量替换主题标签（逗号分隔，如 \"cli,rust,tool\"）；与 --add-topic / --remove-topic 互斥")
               .short_('t')
               .conflicts({"add_topic", "remove_topic"}))
      .arg(&EditArgs::add_topic,
           csv_list("add_topic", "add-topic", "TOPIC", "添加主题标签（可重复传或逗号分隔）；与 --topics 互斥")
               .conflicts({"topics"}))
      .arg(&EditArgs::remove_topic,
           csv_list("remove_topic", "remove-topic", "TOPIC", "移除主题标签（可重复传或逗号分隔）；与 --topics 互斥")
               .conflicts({"topics"}));
}

}  // namespace quarn::cli::repo
