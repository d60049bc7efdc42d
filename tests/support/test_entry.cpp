// The test build of the program: the shipped entry plus the fake credential
// store that end-to-end tests select through QUARN_TEST_CREDENTIAL_BACKEND.
// Its GET retries follow at once: end-to-end tests look at what is sent, and
// the schedule's real time is the API client's unit tests' business. The
// pauses of build watch and rerun last the milliseconds that
// QUARN_TEST_WATCH_POLL_MS and QUARN_TEST_RERUN_CHECK_MS give.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/client/client.h"
#include "cli/commands/build/common.h"
#include "support/fake_credentials.h"

namespace {

void pause_from_env(const char* name, quarn::cli::build::Pause which) {
  const char* v = std::getenv(name);
  if (!v || !*v) return;
  std::string_view t(v);
  std::int64_t ms = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), ms);
  if (ec == std::errc() && end == t.data() + t.size() && ms >= 0)
    quarn::cli::build::set_pause_length(which, std::chrono::milliseconds(ms));
}

}  // namespace

namespace quarn::cli {
int process_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  quarn::test::install_test_credential_backend();
  quarn::api::set_retry_wait([](std::chrono::milliseconds) {});
  pause_from_env("QUARN_TEST_WATCH_POLL_MS", quarn::cli::build::Pause::WatchPoll);
  pause_from_env("QUARN_TEST_RERUN_CHECK_MS", quarn::cli::build::Pause::RerunCheck);
  return quarn::cli::process_main(argc, argv);
}
