#include "handler_harness.h"

#include <exception>

#include "api/client/client.h"
#include "cli/async_main.h"
#include "cli/main.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::test {

HandlerResult run_handler(std::vector<std::string> args, const FakePlatform* fake, const HandlerOptions& o) {
  util::StringOutput out(o.terminal), err(o.terminal);
  util::StringInput in(o.stdin_text, o.terminal);
  HandlerResult r;
  try {
    std::optional<api::ApiClient> client;
    if (fake) client = api::create_api_client(fake->base_url() + "/", fake->web_url(), o.token, o.repo);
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
