#pragma once
// The command-line surface of every top-level entry. Each returns the entry's
// complete command (word, about text, aliases, arguments, sub-commands).
#include "cli/tree/model.h"

namespace quarn::cli {

Command define_alias();
Command define_api();
Command define_auth();
Command define_badge();
Command define_browse();
Command define_info();
Command define_doctor();
Command define_build();
Command define_config();
Command define_completion();
Command define_version();
Command define_issue();
Command define_pull();
Command define_release();
Command define_repo();
Command define_asset();
Command define_commit();
Command define_download();
Command define_gpg_key();
Command define_label();
Command define_licenses();
Command define_knowledge();
Command define_mission();
Command define_npc();
Command define_registry();
Command define_group();
Command define_extension();
Command define_skill();
Command define_user();
Command define_workspace();

// Builders that add a group's sub-commands to its group command.
Command add_build_subcommands(Command build);
Command add_release_subcommands(Command release);
Command add_commit_subcommands(Command commit);
Command add_pr_subcommands(Command pr);
Command add_issue_subcommands(Command issue);
Command add_repo_subcommands(Command repo);
Command add_mission_subcommands(Command mission);
Command add_registry_subcommands(Command registry);
Command add_group_subcommands(Command group);
Command add_extension_subcommands(Command extension);
Command add_user_subcommands(Command user);

// The six query options shared by `npc actions`, `npc commits` and `npc prs`.
Command add_npc_query_args(Command cmd);

// The completion command's help layout and usage line.
inline constexpr const char* kCompletionHelpTemplate =
    "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}";
inline constexpr const char* kCompletionUsage = "quarnctl completion -s <shell>";

}  // namespace quarn::cli
