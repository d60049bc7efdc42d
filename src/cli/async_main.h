#pragma once
// The main body, run on the worker pool once help, moved commands, completion
// and aliases are dealt with: logging, parsing, the context, pending extension
// notices, then the chosen command's handler.
#include <string>
#include <vector>

namespace quarn::cli {

// Returns on success; throws quarn::Error for a failed command (printed by
// the process main, status 1) and quarn::ExitStatus for a command that ends
// with a status of its own (parser errors: 2, help and version: 0, an
// extension: its own status).
void async_main(std::vector<std::string> args);

}  // namespace quarn::cli
