#pragma once
// The `completion` command's front end, answered before any runtime exists.
#include <string>
#include <vector>

namespace quarn::cli {

// `args` are the process arguments without the program path, starting with
// "completion" (or "help" "completion"). Writes its output and returns the
// exit status: 0 after help or a script, 2 for a missing shell or a rejected
// command line, 1 when standard output cannot be written (a closed pipe is 0).
int completion_front_end(const std::vector<std::string>& args);

}  // namespace quarn::cli
