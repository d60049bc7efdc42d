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

// The completion command's help layout and usage line.
inline constexpr const char* kCompletionHelpTemplate =
    "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}";
inline constexpr const char* kCompletionUsage = "quarnctl completion -s <shell>";

}  // namespace quarn::cli
