/*
 * Sleeps the calling thread, once a hook for that kind of wait has had its chance to change the
 * length.
 */
#include "util/pause.h"

#include <thread>

#include "util/test_seams.h"

namespace quarn::util {

void pause_for(Wait which, std::chrono::milliseconds length) {
  if (auto hook = seams::wait_hook(which)) length = hook(length);
  if (length > std::chrono::milliseconds::zero()) std::this_thread::sleep_for(length);
}

}  // namespace quarn::util
