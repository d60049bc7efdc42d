#pragma once
// The whole test binary talks to the fake credential store (unless it runs as
// the inner half of the real Secret Service test); tests set its mode and
// entries through its state file.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/scoped_env.h"

namespace quarn::test {

using FakeEntries = std::map<std::pair<std::string, std::string>, std::string>;

// The state file the fake backend of this process reads.
std::filesystem::path fake_store_file();
// Rewrites the state file: a mode ("ok", "fail", "hang", "fail-set",
// "fail-delete", "delay 3300") and the entries.
void fake_store_reset(const std::string& mode = "ok", const FakeEntries& entries = {});
// Entries as the fake currently holds them.
FakeEntries fake_store_entries();

}  // namespace quarn::test
