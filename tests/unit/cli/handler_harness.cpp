/*
 * Runs one command line inside the test process and returns its exit status and both output
 * streams as a value. The two public entry points differ only in the tree: the program's own, or a
 * copy with one command put in. Both end in run_in, which builds the streams and the client and
 * turns exceptions into an exit status and an error line.
 */
#include "handler_harness.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "api/client/client.h"
#include "cli/async_main.h"
#include "cli/commands/root_command.h"
#include "cli/main.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::test {

namespace {
// One flag for the whole process: run_in reads it on each run with a fake, so it holds across runs
// until the guard ends.
bool g_no_client_repo = false;
}  // namespace

NoClientRepo::NoClientRepo() { g_no_client_repo = true; }
NoClientRepo::~NoClientRepo() { g_no_client_repo = false; }

namespace {

// Runs `args` against `root` (the program's own tree when none).
HandlerResult run_in(const cli::Command* root, std::vector<std::string> args, const FakePlatform* fake,
                     const HandlerOptions& o) {
  util::StringOutput out(o.terminal), err(o.terminal);
  util::StringInput in(o.stdin_text, o.terminal);
  HandlerResult r;
  try {
    std::optional<api::ApiClient> client;
    if (fake) {
      client = api::create_api_client(fake->base_url() + "/", fake->web_url(), o.token,
                                      g_no_client_repo ? std::string() : o.repo);
      // As the program builds its client: the repository the context finds,
      // or its reason for none.
      if (g_no_client_repo) try {
          client->repo = core::Context(core::ContextOptions{}, util::Streams{&out, &err, &in}).repo();
        } catch (const std::exception& e) {
          // Caught here, so a missing repository does not end the run; a command that needs none
          // still works.
          client->no_repo = e.what();
        }
    }
    if (root) cli::run_command_line(*root, std::move(args), util::Streams{&out, &err, &in}, std::move(client));
    else cli::run_command_line(std::move(args), util::Streams{&out, &err, &in}, std::move(client));
  } catch (const ExitStatus& s) {
    r.exit = s.code;
  } catch (const Error& e) {
    err.print(cli::format_error_line(e.chain(), false));
    r.exit = 1;
  } catch (const std::exception& e) {
    err.print(cli::format_error_line(e.what(), false));
    r.exit = 1;
  }
  // Read after the handlers, so output printed before a failure is kept beside the error line.
  r.out = out.text();
  r.err = err.text();
  return r;
}

}  // namespace

HandlerResult run_handler(std::vector<std::string> args, const FakePlatform* fake, const HandlerOptions& o) {
  return run_in(nullptr, std::move(args), fake, o);
}

HandlerResult run_handler_with(const std::string& group, cli::Command command, std::vector<std::string> args,
                               const FakePlatform* fake, const HandlerOptions& o) {
  cli::Command root = cli::build_root_command_for(args);
  auto in_group = std::find_if(root.subcommands.begin(), root.subcommands.end(),
                               [&](const cli::Command& c) { return c.name == group; });
  // Thrown outside run_in, so a wrong group name reaches the test as an exception, not as exit
  // status 1.
  if (in_group == root.subcommands.end()) throw std::invalid_argument("no top-level group " + group);
  auto place = std::find_if(in_group->subcommands.begin(), in_group->subcommands.end(),
                            [&](const cli::Command& c) { return c.name == command.name; });
  if (place == in_group->subcommands.end()) in_group->subcommands.push_back(std::move(command));
  else *place = std::move(command);
  return run_in(&root, std::move(args), fake, o);
}

}  // namespace quarn::test
