/*
 * Builds the command tree for the build group: the words a user types, their options, ranges,
 * defaults and help text. define_build starts the group and add_build_subcommands hangs the
 * subcommands on it; no build request is made here. The ids given first to opt, flag and pos match
 * the field names in the build argument structs, which is why "max_wait" stands beside the typed
 * "max-wait". Small local helpers keep the shared positionals and result fields identical across
 * subcommands.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Required, so a subcommand that uses it can't be called without a build number. The help text can
// be replaced, as rerun does.
Arg sn_pos(const char* help = "构建号") { return pos("sn", "SN", help).required_(); }
Arg pipeline_pos() { return pos("pipeline_id", "PIPELINE_ID", "流水线 ID").required_(); }
// Shared by the commands whose help lists a build result: start, stop and rerun.
std::string build_result_fields() { return fields({"buildLogUrl", "message", "sn", "success"}); }

}  // namespace

// Takes the group by value, adds to it and returns it, so the caller must use the result. For
// list, --limit accepts the whole unsigned 32-bit range, 0 included; its default is declared as
// text and equals the 30 in ListArgs.
Command add_build_subcommands(Command build) {
  build.add_sub(Command("list")
                    .about_("列出构建记录（alias：ls）")
                    .alias("ls")
                    .after_help_(sections({{"顶层", {"data", "timestamp", "total"}},
                                           {"data[]",
                                            {"buildLogUrl", "commitTitle", "createTime", "duration", "event",
                                             "eventUrl", "freeze", "groupName", "labels", "nickName",
                                             "pipelineFailCount", "pipelineSuccessCount", "pipelineTotalCount",
                                             "pipelines", "sha", "slug", "sn", "sourceRef", "sourceSlug", "status",
                                             "targetRef", "title", "userName"}}}))
                    .arg(opt("status", "status", "STATUS", "按状态过滤（pending/success/error/cancel）").short_('s'))
                    .arg(opt("event", "event", "EVENT", "按事件过滤").short_('e'))
                    .arg(opt("branch", "branch", "BRANCH", "按源分支过滤").short_('b'))
                    .arg(opt("user", "user", "USER", "按用户过滤").short_('u'))
                    .arg(opt("since", "since", "SINCE", "开始日期（YYYY-MM-DD）"))
                    .arg(opt("until", "until", "UNTIL", "结束日期（YYYY-MM-DD）"))
                    .arg(opt("limit", "limit", "LIMIT", "每页数量（默认 30）")
                             .short_('n')
                             .range(ValueType::U32, 0, UINT32_MAX)
                             .default_(default_text(DefaultConst::U32_30))));
  // The help gives the precedence sha, then tag, then branch; no conflict is declared, so they can
  // be given together. --env can repeat and also splits on commas: "A=1,B=2" gives two entries.
  // --npc takes one fixed name, and --work-mode is refused without it. --event has no default
  // here, so its optional field in StartArgs can stay empty.
  build.add_sub(Command("start")
                    .about_("触发构建")
                    .after_help_(build_result_fields())
                    .arg(opt("branch", "branch", "BRANCH", "触发分支").short_('b'))
                    .arg(opt("tag", "tag", "TAG", "触发 tag（优先级高于 branch）").short_('t'))
                    .arg(opt("sha", "sha", "SHA", "commit SHA（支持短 SHA / 分支 / tag，优先级高于 tag）"))
                    .arg(opt("event", "event", "EVENT", "事件名（默认 `api_trigger`）").short_('e'))
                    .arg(opt("config", "config", "CONFIG", "配置文件内容（YAML）"))
                    .arg(opt("env", "env", "ENV", "环境变量（key=value 格式，可多次指定）").multiple_().delimiter(','))
                    .arg(opt("title", "title", "TITLE", "构建标题（显示在构建列表中，默认由平台生成）"))
                    .arg(flag("sync", "sync", "等待构建正式触发再返回"))
                    .arg(opt("npc", "npc", "NAME", "以 NPC 身份触发（上游 StartBuildNpc.name 当前仅接受 QuarnMate）")
                             .possible({"QuarnMate"}))
                    .arg(flag("work_mode", "work-mode", "授予 NPC 写代码权限").requires_({"npc"})));
  // The braces after pipelinesStatus mark a keyed object, where "data[]" in the help of list marks
  // an array.
  build.add_sub(Command("status")
                    .about_("查询构建状态（alias：view）")
                    .alias("view")
                    .after_help_(sections({{"顶层", {"pipelinesStatus", "status"}},
                                           {"pipelinesStatus{}",
                                            {"duration", "id", "labels", "metricCoreHours", "metricDuration", "name",
                                             "stages", "status"}}}))
                    .arg(sn_pos()));
  // The alias makes "stop" and "cancel" reach the same subcommand.
  build.add_sub(Command("stop").about_("停止构建（alias：cancel）").alias("cancel").after_help_(build_result_fields()).arg(sn_pos()));
  // stage_id stays free text because it takes an internal id such as stage-0, a system stage name
  // or a user's own stage name; telling them apart is left to the code that runs the command.
  build.add_sub(
      Command("stage")
          .about_("查看 Stage 详情")
          .after_help_(fields({"content", "duration", "endTime", "error", "id", "name", "startTime", "status"}))
          .arg(sn_pos())
          .arg(pipeline_pos())
          .arg(pos("stage_id", "STAGE_ID", "Stage ID 或 stage 名字")
                   .long_help_("Stage ID 或 stage 名字\n\n接受三种形式： - `stage-N`（QUARN 内部 ID，N 从 0 开始，对应 "
                               "`.quarn.yml` 中第 N 个用户 stage） - 系统 stage：`prepare` / `beforeEnd` / `end` / "
                               "`debugDetection` - stage 名字（如 `hello`）— 自动通过 status API 解析成 `stage-N`")
                   .required_()));
  // The help groups fields by depth: the counters named last apply to total and to each entry of
  // models.
  build.add_sub(Command("ai-audit")
                    .about_("查看流水线 AI 用量汇总")
                    .after_help_(sections({{"顶层", {"code", "content", "request_log_page_size", "request_log_pages"}},
                                           {"content", {"models", "total"}},
                                           {"指标",
                                            {"completion_tokens", "milli_credit", "prompt_cache_write_tokens",
                                             "prompt_cached_tokens", "prompt_tokens", "request_count",
                                             "thinking_tokens", "total_tokens"}}}))
                    .arg(sn_pos())
                    .arg(pipeline_pos()));
  // The page range spans all of int64, so the parser lets negative numbers through;
  // allow_negative_numbers_ keeps "-1" from being read as a flag.
  build.add_sub(Command("ai-requests")
                    .about_("分页查看流水线 AI 请求")
                    .after_help_(sections({{"顶层", {"code", "content"}},
                                           {"content[]",
                                            {"completion_tokens", "discount", "failure_reason", "has_detail",
                                             "milli_credit", "model", "original_milli_credit",
                                             "prompt_cache_write_tokens", "prompt_cached_tokens", "prompt_tokens",
                                             "request_id", "request_path", "response_end_duration_ms",
                                             "response_start_duration_ms", "status_code", "success", "thinking_tokens",
                                             "timestamp", "total_tokens"}}}))
                    .arg(sn_pos())
                    .arg(pipeline_pos())
                    .arg(opt("page", "page", "N", "页码，从 0 开始")
                             .range(ValueType::I64, INT64_MIN, INT64_MAX)
                             .allow_negative_numbers_()
                             .default_(default_text(DefaultConst::I64_0))));
  // Needs the build number and pipeline as well as the request id, which ai-requests shows in its
  // last column.
  build.add_sub(Command("ai-request")
                    .about_("查看单条流水线 AI 请求详情")
                    .after_help_(sections({{"顶层", {"code", "content"}},
                                           {"content",
                                            {"request_body", "request_headers", "request_id", "response_body",
                                             "response_headers"}}}))
                    .arg(sn_pos())
                    .arg(pipeline_pos())
                    .arg(pos("request_id", "REQUEST_ID", "AI 请求 ID").required_()));
  // Unlike start, rerun declares "api_trigger" as a default, so RerunArgs can hold event as a
  // plain string. The long help names the prefix the server accepts, but no check is declared
  // here, so other text passes the parser.
  build.add_sub(
      Command("rerun")
          .about_("按 SN 重跑历史构建")
          .after_help_(build_result_fields())
          .arg(sn_pos("要重跑的构建号"))
          .arg(opt("event", "event", "EVENT", "触发事件名，默认 `api_trigger`。")
                   .short_('e')
                   .long_help_("触发事件名，默认 `api_trigger`。\n\nQUARN 服务端硬性要求是 `api_trigger` 或 `api_trigger_*` "
                               "前缀， 其他 event（`vscode` / `push` / `pr` / `cron`）都是平台内部通道触发，不能从 API 反向触发。")
                   .default_("api_trigger"))
          .arg(flag("sync", "sync", "等待构建正式触发再返回")));
  // Both times are whole seconds from 0 up to the unsigned 64-bit maximum. The default texts 5 and
  // 7200 repeat the values in WatchArgs, so change them together.
  build.add_sub(Command("watch")
                    .about_("Polling 构建状态直到终态")
                    .arg(sn_pos())
                    .arg(opt("interval", "interval", "INTERVAL", "Polling 间隔（秒），默认 5")
                             .short_('i')
                             .range(ValueType::U64, 0, UINT64_MAX)
                             .default_(default_text(DefaultConst::U64_5)))
                    .arg(opt("max_wait", "max-wait", "MAX_WAIT", "最大等待时长（秒），默认 7200 = 2 小时")
                             .range(ValueType::U64, 0, UINT64_MAX)
                             .default_(default_text(DefaultConst::U64_7200)))
                    .arg(flag("exit_status", "exit-status", "终态时退出码用构建退出状态：success 0，其他 1")));
  // Takes a pipeline id and no build number, unlike the stage and AI subcommands, which need both.
  // The FilePath hint describes the value and doesn't check that the path exists.
  build.add_sub(Command("download-log")
                    .about_("下载 Runner 日志")
                    .arg(pipeline_pos())
                    .arg(opt("output", "output", "OUTPUT", "输出文件路径（不指定则输出到 stdout）")
                             .short_('o')
                             .hint_(ValueHint::FilePath)));
  build.add_sub(Command("delete-log").about_("删除构建日志").arg(sn_pos()).arg(yes_flag()));
  // The default makes the positional optional, so a bare crontab-sync works on main.
  build.add_sub(Command("crontab-sync")
                    .about_("同步定时任务")
                    .after_help_(fields({"code", "message"}))
                    .arg(pos("branch", "BRANCH", "分支名（默认 main）").default_("main")));
  return build;
}

Command define_build() { return add_build_subcommands(top_level_command("build").as_group()); }

}  // namespace quarn::cli
