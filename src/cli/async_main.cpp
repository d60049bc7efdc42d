#include "cli/async_main.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>

#include "cli/aliases.h"
#include "cli/dispatch.h"
#include "cli/extension/state.h"
#include "cli/main.h"
#include "cli/root.h"
#include "cli/version_text.h"
#include "util/error.h"
#include "util/log.h"

#include "cli/tree/parser.h"
#include "core/context.h"

namespace quarn::cli {

namespace {

// The sub-command words of the parse results, for the usage line of an error.
std::vector<std::string> command_path(const Matches& m) {
  std::vector<std::string> path;
  for (const Matches* cur = &m; cur && !cur->sub_name.empty(); cur = cur->sub.get()) path.push_back(cur->sub_name);
  return path;
}

[[noreturn]] void usage_exit(const Command& root, const std::vector<std::string>& path, const std::string& message) {
  write_stderr(format_usage_error(root, path, message, use_color(cli_color_choice())));
  throw ExitStatus{2};
}

Matches parse_or_exit(const Command& root, const std::vector<std::string>& argv) {
  ParseSettings settings;
  settings.color = use_color(cli_color_choice());
  auto outcome = parse(root, argv, settings);
  return take_matches_or_exit(std::move(outcome));
}

}  // namespace

void async_main(std::vector<std::string> args) {
  // 1. Logging.
  log::init_from_env();

  // The version flags alone need no command tree: answer them as the parser
  // would, without building it.
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    write_stdout("quarnctl " + (args[0] == "-V" ? cli_version_text() : cli_long_version_text()) + "\n");
    throw ExitStatus{0};
  }

  // 2. Parse "quarnctl" followed by the arguments against the whole tree.
  const Command root = build_root_command();
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.emplace_back("quarnctl");
  for (auto& a : args) argv.push_back(std::move(a));
  Matches matches = parse_or_exit(root, argv);
  const auto path = command_path(matches);

  // 3-4. Global options into the context; --jq implies JSON.
  std::optional<Cli> cli;
  try {
    cli.emplace(extract_cli(matches));
  } catch (const UsageError& e) {
    usage_exit(root, {}, e.message());
  }
  core::ContextOptions opts;
  opts.domain = cli->domain;
  opts.repo = cli->repo;
  opts.jq = cli->jq;
  opts.json = cli->json || cli->jq.has_value();
  core::Context ctx(std::move(opts));

  // 5. Notices queued by the background upgrade check.
  extension::print_pending_notices();

  // 6. The handler. Usage errors found by a handler get the parser's framing.
  try {
    dispatch(ctx, cli->command, root);
  } catch (const ExtractError& e) {
    usage_exit(root, path, e.message());
  } catch (const UsageError& e) {
    usage_exit(root, path, e.message());
  }
}

}  // namespace quarn::cli
