// The test seams: a wait goes through the hook of its own kind and lasts what
// that hook answers; the hook called is the one set, its state kept from call
// to call, and one that clears itself while it runs finishes its call.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "support/run_cli.h"
#include "util/pause.h"
#include "util/run_folder.h"
#include "util/test_seams.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr Wait kKinds[] = {Wait::ApiRetry, Wait::UploadRetry, Wait::InstallRetry, Wait::WatchPoll, Wait::RerunCheck};

struct ClearedWaits {
  ~ClearedWaits() {
    for (Wait w : kKinds) seams::set_wait(w, {});
  }
};

// Each wait asks for an hour: a hook passed over, or an answer not kept to,
// would hold the test far past any deadline.
TEST(TestSeams, AWaitGoesThroughItsOwnKindsHookAndLastsWhatItAnswers) {
  ClearedWaits cleared;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    seams::set_wait(kKinds[i], [&seen, i](milliseconds asked) {
      seen.push_back(fmt::format("{} {}", i, asked.count()));
      return i % 2 == 0 ? milliseconds(0) : std::min(asked, milliseconds(1));
    });
  for (Wait w : {Wait::RerunCheck, Wait::ApiRetry, Wait::InstallRetry, Wait::UploadRetry, Wait::WatchPoll})
    pause_for(w, std::chrono::hours(1));
  EXPECT_EQ(seen, (std::vector<std::string>{"4 3600000", "0 3600000", "2 3600000", "1 3600000", "3 3600000"}));

  // Cleared, a kind no longer reaches the hook it had; the others still do.
  seams::set_wait(Wait::WatchPoll, {});
  seen.clear();
  pause_for(Wait::WatchPoll, milliseconds(0));
  pause_for(Wait::ApiRetry, milliseconds(100));
  EXPECT_EQ(seen, std::vector<std::string>{"0 100"});
}

// The test build counts the steps it is shown ("<step>#<n>") in its hook.
TEST(TestSeams, TheHookCalledIsTheOneSetWithItsState) {
  std::vector<std::string> said;
  seams::set_change_step_hook(
      [&said, seen = 0](std::string_view step) mutable { said.push_back(fmt::format("{}#{}", step, ++seen)); });
  seams::change_step_hook()("carried");
  seams::change_step_hook()("carried");
  seams::change_step_hook()("swapped");
  seams::set_change_step_hook(nullptr);
  EXPECT_FALSE(seams::change_step_hook());
  EXPECT_EQ(said, (std::vector<std::string>{"carried#1", "carried#2", "swapped#3"}));
}

TEST(TestSeams, AHookThatClearsItselfFinishesItsCallAndIsNotCalledAgain) {
  test::TempDir tmp;
  const WorkArea area{tmp.path() / "area", "run-"};
  std::vector<std::string> made;
  seams::set_run_folder_made_hook([&made, note = std::string("made ")](const fs::path& run) {
    seams::set_run_folder_made_hook(nullptr);
    made.push_back(note + run.parent_path().filename().string());  // its own capture, after clearing
  });
  {
    RunFolder first(area);
    RunFolder second(area);
    EXPECT_TRUE(first && second);
  }
  EXPECT_EQ(made, std::vector<std::string>{"made area"});
}

}  // namespace
}  // namespace quarn::util
