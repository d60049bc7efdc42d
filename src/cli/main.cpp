#include <csignal>
#include <cstdio>

#include "util/error.h"

namespace quarn::cli {

int process_main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::fputs("quarnctl\n", stdout);
  return 0;
}

}  // namespace quarn::cli
