/*
 * Holds the plain argument records of the build subcommands and one variant that carries whichever
 * was chosen. Each argument struct is followed by a QUARN_ARGS line that lists its fields again,
 * so a field added to the struct belongs there too. Optional members tell "not given" from an
 * empty value, while plain members rely on a default or on an argument the command line requires.
 * BuildCommand pairs the variant's alternatives with the subcommand words by position.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::build {

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> event;
  std::optional<std::string> branch;
  std::optional<std::string> user;
  std::optional<std::string> since;
  std::optional<std::string> until;
  // Same value as the U32_30 default declared for --limit.
  uint32_t limit = 30;
};
QUARN_ARGS(ListArgs, status, event, branch, user, since, until, limit)

struct StartArgs {
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  std::optional<std::string> sha;
  std::optional<std::string> event;
  std::optional<std::string> config;
  // One entry per key=value pair; stays empty if none is given.
  std::vector<std::string> env;
  std::optional<std::string> title;
  bool sync = false;
  std::optional<std::string> npc;
  bool work_mode = false;
};
QUARN_ARGS(StartArgs, branch, tag, sha, event, config, env, title, sync, npc, work_mode)

struct StatusArgs {
  std::string sn;
};
QUARN_ARGS(StatusArgs, sn)

struct StopArgs {
  std::string sn;
};
QUARN_ARGS(StopArgs, sn)

struct StageArgs {
  std::string sn;
  std::string pipeline_id;
  std::string stage_id;
};
QUARN_ARGS(StageArgs, sn, pipeline_id, stage_id)

struct AiAuditArgs {
  std::string sn;
  std::string pipeline_id;
};
QUARN_ARGS(AiAuditArgs, sn, pipeline_id)

struct AiRequestsArgs {
  std::string sn;
  std::string pipeline_id;
  int64_t page = 0;
};
QUARN_ARGS(AiRequestsArgs, sn, pipeline_id, page)

struct AiRequestArgs {
  std::string sn;
  std::string pipeline_id;
  std::string request_id;
};
QUARN_ARGS(AiRequestArgs, sn, pipeline_id, request_id)

struct RerunArgs {
  std::string sn;
  // No default here; the rerun definition supplies "api_trigger".
  std::string event;
  bool sync = false;
};
QUARN_ARGS(RerunArgs, sn, event, sync)

struct WatchArgs {
  std::string sn;
  // In seconds, as is max_wait, whose 7200 is two hours.
  uint64_t interval = 5;
  uint64_t max_wait = 7200;
  bool exit_status = false;
};
QUARN_ARGS(WatchArgs, sn, interval, max_wait, exit_status)

struct DownloadLogArgs {
  std::string pipeline_id;
  std::optional<std::string> output;
};
QUARN_ARGS(DownloadLogArgs, pipeline_id, output)

struct DeleteLogArgs {
  std::string sn;
  bool yes = false;
};
QUARN_ARGS(DeleteLogArgs, sn, yes)

struct CrontabSyncArgs {
  std::string branch;
};
QUARN_ARGS(CrontabSyncArgs, branch)

struct BuildCommand {
  std::variant<ListArgs, StartArgs, StatusArgs, StopArgs, StageArgs, AiAuditArgs, AiRequestsArgs, AiRequestArgs,
               RerunArgs, WatchArgs, DownloadLogArgs, DeleteLogArgs, CrontabSyncArgs>
      cmd;
  // Follows the order of the variant's alternatives: index 5 is AiAuditArgs and "ai-audit". A new
  // subcommand needs both lists extended at the same place and the count 13 raised.
  static constexpr std::array<std::string_view, 13> words{
      "list",        "start", "status", "stop",         "stage",      "ai-audit",    "ai-requests",
      "ai-request",  "rerun", "watch",  "download-log", "delete-log", "crontab-sync"};
};

}  // namespace quarn::cli::build
