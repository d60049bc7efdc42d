#pragma once
// A PATH whose xdg-open writes its arguments, and the token variables it was
// given, to files instead of starting a browser.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/run_cli.h"

namespace quarn::test {

class FakeOpener {
 public:
  FakeOpener() {
    auto script = dir_.write("xdg-open",
                             "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > \"$d/args\"\n"
                             "env | grep '^QUARN_TOKEN' > \"$d/tokens\"\nexit 0\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    if (const char* p = std::getenv("PATH")) old_ = p;
    ::setenv("PATH", (dir_.str() + ":" + old_).c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", old_.c_str(), 1); }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // The arguments of the last run, one per line; none before any run.
  std::optional<std::string> opened() const { return dir_.read("args"); }
  // The QUARN_TOKEN… variables the last run saw, one per line.
  std::optional<std::string> tokens_seen() const { return dir_.read("tokens"); }

 private:
  TempDir dir_;
  std::string old_;
};

}  // namespace quarn::test
