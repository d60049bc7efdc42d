#include "handler_harness.h"

#include <exception>

#include "api/client/client.h"
#include "cli/async_main.h"
#include "cli/main.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::test {

namespace {
bool g_no_client_repo = false;
}  // namespace

NoClientRepo::NoClientRepo() { g_no_client_repo = true; }
NoClientRepo::~NoClientRepo() { g_no_client_repo = false; }

HandlerResult run_handler(std::vector<std::string> args, const FakePlatform* fake, const HandlerOptions& o) {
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
          client->no_repo = e.what();
        }
    }
    cli::run_command_line(std::move(args), util::Streams{&out, &err, &in}, std::move(client));
  } catch (const ExitStatus& s) {
    r.exit = s.code;
  } catch (const Error& e) {
    err.print(cli::format_error_line(e.chain(), false));
    r.exit = 1;
  } catch (const std::exception& e) {
    err.print(cli::format_error_line(e.what(), false));
    r.exit = 1;
  }
  r.out = out.text();
  r.err = err.text();
  return r;
}

}  // namespace quarn::test
