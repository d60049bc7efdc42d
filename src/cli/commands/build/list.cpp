// quarnctl build list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> event;
  std::optional<std::string> branch;
  std::optional<std::string> user;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::int64_t limit = 30;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出构建记录（alias：ls）")
      .alias("ls")
      .after_help_(sections({{"顶层", {"data", "timestamp", "total"}},
                             {"data[]",
                              {"buildLogUrl",
                               "commitTitle",
                               "createTime",
                               "duration",
                               "event",
                               "eventUrl",
                               "freeze",
                               "groupName",
                               "labels",
                               "nickName",
                               "pipelineFailCount",
                               "pipelineSuccessCount",
                               "pipelineTotalCount",
                               "pipelines",
                               "sha",
                               "slug",
                               "sn",
                               "sourceRef",
                               "sourceSlug",
                               "status",
                               "targetRef",
                               "title",
                               "userName"}}}))
      .arg(&ListArgs::status,
           opt("status", "status", "STATUS", "按状态过滤（pending/success/error/cancel）").short_('s'))
      .arg(&ListArgs::event, opt("event", "event", "EVENT", "按事件过滤").short_('e'))
      .arg(&ListArgs::branch, opt("branch", "branch", "BRANCH", "按源分支过滤").short_('b'))
      .arg(&ListArgs::user, opt("user", "user", "USER", "按用户过滤").short_('u'))
      .arg(&ListArgs::since, opt("since", "since", "SINCE", "开始日期（YYYY-MM-DD）"))
      .arg(&ListArgs::until, opt("until", "until", "UNTIL", "结束日期（YYYY-MM-DD）"))
      .arg(&ListArgs::limit, opt("limit", "limit", "LIMIT", "每页数量（默认 30）")
                                 .short_('n')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::build
