#include "cli/async_main.h"

#include <optional>
#include <utility>

#include "cli/commands/root_command.h"
#include "cli/dispatch.h"
#include "cli/extension/state.h"
#include "cli/kit/version_text.h"
#include "cli/main.h"
#include "cli/root.h"
#include "cli/tree/parser.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"
#include "util/log.h"

namespace quarn::cli {

namespace {

// The sub-command words of the parse results, for the usage line of an error.
std::vector<std::string> command_path(const Matches& m) {
  std::vector<std::string> path;
  for (const Matches* cur = &m; cur && !cur->sub_name.empty(); cur = cur->sub.get()) path.push_back(cur->sub_name);
  return path;
}

[[noreturn]] void usage_exit(util::Output& err, const Command& root, const std::vector<std::string>& path,
                             const std::string& message) {
  // With colour the frame's own colours go out as they are; the message is made safe first.
  const bool color = err.is_terminal() && use_color(cli_color_choice());
  const std::string text = format_usage_error(root, path, color ? util::terminal_safe(message) : message, color);
  if (color) err.styled(text);
  else err.print(text);
  throw ExitStatus{2};
}

}  // namespace

void run_command_line(std::vector<std::string> args, util::Streams streams, std::optional<api::ApiClient> client) {
  // The version flags alone need no command tree: answer them as the parser
  // would, without building it.
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    streams.out->raw("quarnctl " + (args[0] == "-V" ? cli_version_text() : cli_long_version_text()) + "\n");
    streams.out->flush();
    throw ExitStatus{0};
  }

  // Parse "quarnctl" followed by the arguments against the tree, whose
  // groups are built in full only where a word names them.
  const Command root = build_root_command_for(args);
  run_command_line(root, std::move(args), streams, std::move(client));
}

void run_command_line(const Command& root, std::vector<std::string> args, util::Streams streams,
                      std::optional<api::ApiClient> client) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.emplace_back("quarnctl");
  for (auto& a : args) argv.push_back(std::move(a));
  ParseSettings settings;
  settings.color = streams.err->is_terminal() && use_color(cli_color_choice());
  ParseOutcome outcome = parse(root, argv, settings);
  if (!outcome.ok()) {
    if (outcome.exit_code() == 0) {
      streams.out->raw(outcome.text);
      streams.out->flush();
    } else if (settings.color) {
      streams.err->styled(outcome.text);  // the parser's own colours
    } else {
      streams.err->print(outcome.text);
    }
    throw ExitStatus{outcome.exit_code()};
  }
  Matches matches = std::move(outcome.matches);
  const auto path = command_path(matches);

  // Global options into the context; --jq implies JSON.
  std::optional<Cli> cli;
  try {
    cli.emplace(extract_cli(matches));
  } catch (const UsageError& e) {
    usage_exit(*streams.err, root, {}, e.message());
  }
  core::ContextOptions opts;
  opts.domain = cli->domain;
  opts.repo = cli->repo;
  opts.jq = cli->jq;
  opts.json = cli->json || cli->jq.has_value();
  std::optional<core::Context> ctx;
  if (client) ctx.emplace(std::move(opts), streams, std::move(*client));
  else ctx.emplace(std::move(opts), streams);

  // Notices queued by the background upgrade check.
  extension::print_pending_notices(*streams.err);

  // The command. Usage errors found by a run function get the parser's framing.
  try {
    dispatch(*ctx, root, matches);
    streams.out->flush();
  } catch (const UsageError& e) {
    usage_exit(*streams.err, root, path, e.message());
  }
}

void async_main(std::vector<std::string> args) {
  log::init_from_env();
  run_command_line(std::move(args), util::Streams::process());
}

}  // namespace quarn::cli
