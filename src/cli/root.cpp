#include "cli/root.h"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "build_info.h"
#include "cli/commands/definitions.h"
#include "cli/tree/extract.h"
#include "cli/version_text.h"

namespace quarn::cli {

namespace {

template <std::size_t... I>
Commands choose_top_level(Matches& m, std::index_sequence<I...>) {
  Commands out{External{}};
  bool done = false;
  auto try_one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    if (done || kTopLevelWords[K] != m.sub_name || !m.sub->external.empty()) return;
    done = true;
    auto& alt = out.template emplace<K>();
    extract_into(*m.sub, alt);
  };
  (try_one(std::integral_constant<std::size_t, I>{}), ...);
  if (!done) {
    External ext;
    ext.words.push_back(m.sub_name);
    auto& rest = m.sub->external;
    for (auto& w : rest) ext.words.push_back(std::move(w));
    rest.clear();
    out = std::move(ext);
  }
  return out;
}

}  // namespace

Command add_top_level_subcommands(Command root) {
  root.add_sub(define_alias());
  root.add_sub(define_api());
  root.add_sub(define_auth());
  root.add_sub(define_badge());
  root.add_sub(define_browse());
  root.add_sub(define_info());
  root.add_sub(define_doctor());
  root.add_sub(define_build());
  root.add_sub(define_config());
  root.add_sub(define_completion());
  root.add_sub(define_version());
  root.add_sub(define_issue());
  root.add_sub(define_pull());
  root.add_sub(define_release());
  root.add_sub(define_repo());
  root.add_sub(define_asset());
  root.add_sub(define_commit());
  root.add_sub(define_download());
  root.add_sub(define_gpg_key());
  root.add_sub(define_label());
  root.add_sub(define_licenses());
  root.add_sub(define_knowledge());
  root.add_sub(define_mission());
  root.add_sub(define_npc());
  root.add_sub(define_registry());
  root.add_sub(define_group());
  root.add_sub(define_extension());
  root.add_sub(define_skill());
  root.add_sub(define_user());
  root.add_sub(define_workspace());
  return root;
}

Command build_root_command() {
  Command root("quarnctl");
  root.add_arg(Arg::option("domain")
                   .long_("domain")
                   .value_name_("DOMAIN")
                   .help_(fmt::format("指定 QUARN 域名，默认 `{}`", ::quarn::build::default_domain))
                   .global_());
  root.add_arg(
      Arg::option("repo").long_("repo").value_name_("REPO").help_("指定仓库路径，如 `halm/quarnctl/quarnctl`").global_());
  root.add_arg(Arg::flag("json").long_("json").help_("以 JSON 输出，适合脚本调用").global_());
  root.add_arg(
      Arg::option("jq").long_("jq").value_name_("expr").help_("使用 mini-jq 表达式筛选 JSON 字段（隐含 --json）").global_());
  root = add_top_level_subcommands(std::move(root));
  root.subcommand_required = true;
  root.arg_required_else_help = true;
  root.allow_external_subcommands = true;
  root.about = "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源";
  root.long_about.clear();
  root.version = cli_version_text();
  root.long_version = cli_long_version_text();
  return root;
}

Commands extract_command(Matches& m) {
  if (m.sub_name.empty())
    throw ExtractError(ExtractErrorKind::MissingSubcommand, "a subcommand is required but one was not provided");
  if (!m.sub) {
    // Parse results may keep an external command's words on this level.
    m.sub = std::make_unique<Matches>();
    m.sub->external = std::move(m.external);
    m.external.clear();
  }
  return choose_top_level(m, std::make_index_sequence<kTopLevelWords.size()>{});
}

Cli extract_cli(Matches& m) {
  Cli cli;
  take(m, "domain", cli.domain);
  take(m, "repo", cli.repo);
  take(m, "json", cli.json);
  take(m, "jq", cli.jq);
  cli.command = extract_command(m);
  return cli;
}

}  // namespace quarn::cli
