#pragma once
// The main body, run by the process main on its own thread once help, moved
// commands, completion and aliases are dealt with: logging, parsing, the
// context, pending extension notices, then the chosen command's run function.
#include <optional>
#include <string>
#include <vector>

#include "api/client/client.h"
#include "cli/tree/model.h"
#include "util/io.h"

namespace quarn::cli {

// Returns on success; throws quarn::Error for a failed command (printed by
// the process main, status 1) and quarn::ExitStatus for a command that ends
// with a status of its own (parser errors: 2, help and version: 0, an
// extension: its own status).
void async_main(std::vector<std::string> args);

// Parses one command line (without the program name) and runs the chosen
// command on the given streams: help, version and usage errors are written
// there too. With `client`, the context uses it instead of building its own
// (tests against a fake platform). Throws as async_main does.
void run_command_line(std::vector<std::string> args, util::Streams streams,
                      std::optional<api::ApiClient> client = std::nullopt);
// The same against a given tree instead of the program's own (tests that run
// a command not listed in it).
void run_command_line(const Command& root, std::vector<std::string> args, util::Streams streams,
                      std::optional<api::ApiClient> client = std::nullopt);

}  // namespace quarn::cli
