// The test build of the program: the shipped entry plus the fake credential
// store that end-to-end tests select through QUARN_TEST_CREDENTIAL_BACKEND.
// Its GET retries follow at once: end-to-end tests look at what is sent, and
// the schedule's real time is the API client's unit tests' business. The
// pauses of build watch and rerun last the milliseconds that
// QUARN_TEST_WATCH_POLL_MS and QUARN_TEST_RERUN_CHECK_MS give. A change to an
// extension's folder appends each step it reaches to QUARN_TEST_STEP_LOG and
// is killed at QUARN_TEST_STOP_AT ("<step>#<n>": the n-th time it reaches it).
// A staged file whose target is named QUARN_TEST_STAGED_HOLD waits, complete
// but not yet renamed, for a signal to end the run, once the process id is
// written to QUARN_TEST_STAGED_MARK.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "support/fake_credentials.h"
#include "util/test_seams.h"

namespace {

// A pause of `which` lasts at most the milliseconds `name` gives.
void pause_from_env(const char* name, quarn::util::Wait which) {
  const char* v = std::getenv(name);
  if (!v || !*v) return;
  std::string_view t(v);
  std::int64_t ms = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), ms);
  if (ec == std::errc() && end == t.data() + t.size() && ms >= 0)
    quarn::util::seams::set_wait(
        which, [limit = std::chrono::milliseconds(ms)](std::chrono::milliseconds d) { return std::min(d, limit); });
}

void change_steps_from_env() {
  const char* log = std::getenv("QUARN_TEST_STEP_LOG");
  const char* stop = std::getenv("QUARN_TEST_STOP_AT");
  if (!(log && *log) && !(stop && *stop)) return;
  quarn::util::seams::set_change_step_hook([log = std::string(log ? log : ""), stop = std::string(stop ? stop : ""),
                                            seen = std::map<std::string, int>()](std::string_view step) mutable {
    std::string at = std::string(step) + "#" + std::to_string(++seen[std::string(step)]);
    if (!log.empty()) std::ofstream(log, std::ios::app) << at << "\n";
    if (at == stop) ::raise(SIGKILL);
  });
}

void hold_staged_from_env() {
  const char* hold = std::getenv("QUARN_TEST_STAGED_HOLD");
  if (!hold || !*hold) return;
  quarn::util::seams::set_staged_step_hook([](quarn::util::seams::StagedStep step,
                                              const std::filesystem::path& target) {
    if (step != quarn::util::seams::StagedStep::Complete || target.filename() != std::getenv("QUARN_TEST_STAGED_HOLD"))
      return;
    if (const char* mark = std::getenv("QUARN_TEST_STAGED_MARK")) std::ofstream(mark) << ::getpid() << "\n";
    for (;;) ::pause();
  });
}

}  // namespace

namespace quarn::cli {
int process_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  quarn::test::install_test_credential_backend();
  quarn::util::seams::set_wait(quarn::util::Wait::ApiRetry, quarn::util::seams::no_wait);
  pause_from_env("QUARN_TEST_WATCH_POLL_MS", quarn::util::Wait::WatchPoll);
  pause_from_env("QUARN_TEST_RERUN_CHECK_MS", quarn::util::Wait::RerunCheck);
  change_steps_from_env();
  hold_staged_from_env();
  return quarn::cli::process_main(argc, argv);
}
