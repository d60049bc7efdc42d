#pragma once
// The credential store of the test builds: QUARN_TEST_CREDENTIAL_BACKEND set
// to "fake:<state-file>" selects a fake store kept in that file; anything else
// (or nothing) the real Secret Service.
//
// The state file is re-read on every call so a test can change the store's
// behaviour between calls. It holds an optional first line "mode <m>" and then
// one "<service>\t<account>\t<secret>" line per entry (backslash, tab and line
// feed escaped as \\, \t, \n). Modes:
//   ok           normal store
//   fail         every call fails with "fake credential store failure"
//   hang         every call blocks for a minute, then fails
//   fail-set     writes fail, reads and deletes work
//   fail-delete  deletes fail, reads and writes work
//   delay <ms>   every call waits <ms> milliseconds, then works normally
#include <filesystem>
#include <memory>

#include "core/credentials/store.h"

namespace quarn::test {

std::unique_ptr<core::credentials::Backend> make_fake_backend(std::filesystem::path state_file);

// Makes the process choose its store from QUARN_TEST_CREDENTIAL_BACKEND. Runs
// by itself in every binary that links fake_credentials.cpp; must precede the
// first use of the store.
void install_test_credential_backend();

}  // namespace quarn::test
