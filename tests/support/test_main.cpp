// The entry of every test binary: gtest's, after the start-up the program's
// own main makes that in-process tests depend on (a write past a file-size
// limit fails like a full disk instead of ending the process).
#include <gtest/gtest.h>

#include "util/signals.h"

int main(int argc, char** argv) {
  quarn::util::ignore_file_size_signal();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
