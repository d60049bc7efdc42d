#pragma once
// The program's waits: between attempts of something that may succeed a
// moment later, and between polls of a state on the server. Every such wait
// goes through pause_for, so that tests can make them free, record them or
// shorten them in one place (util/test_seams.h).
#include <chrono>
#include <cstddef>

namespace quarn::util {

// What a wait is for.
enum class Wait {
  ApiRetry,      // before a repeated GET of the API client
  UploadRetry,   // before a repeated attempt of a release upload
  InstallRetry,  // before a repeated move or removal of a skill's folder
  WatchPoll,     // between two polls of `build watch`
  RerunCheck,    // between two checks of the build that `build rerun` started
};
inline constexpr std::size_t kWaitKinds = 5;

// The calling thread sleeps for `length` (none when zero or less).
void pause_for(Wait which, std::chrono::milliseconds length);

}  // namespace quarn::util
