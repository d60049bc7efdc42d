// The entry of every test binary: gtest's, after the start-up the program's
// own main makes that in-process tests depend on (a write past a file-size
// limit fails like a full disk instead of ending the process). No git
// variable of the caller's environment reaches a test: an exported GIT_DIR
// would point the fixtures' own git runs at the caller's repository.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "util/signals.h"

int main(int argc, char** argv) {
  quarn::util::ignore_file_size_signal();
  std::vector<std::string> outer;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).starts_with("GIT_")) outer.emplace_back(*e, std::string_view(*e).find('='));
  for (const auto& name : outer) ::unsetenv(name.c_str());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
