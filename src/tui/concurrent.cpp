/*
 * Hands out the indices below a count through one shared atomic counter, so each goes to exactly
 * one worker, and turns a caught exception into displayable text.
 */
#include "tui/concurrent.h"

namespace quarn::tui {
namespace detail {

void run_bounded(std::size_t count, std::size_t bound, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  if (bound == 0) bound = 1;
  std::size_t workers = bound < count ? bound : count;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      job(i);
    }
  };
  if (workers == 1) {
    worker();
    return;
  }
  // Leaving scope joins these threads, so every job has ended before the locals they capture by
  // reference go away.
  std::vector<std::jthread> threads;
  threads.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(worker);
  worker();  // the calling thread takes part
}

}  // namespace detail

std::string exception_text(const std::exception_ptr& e) {
  if (!e) return "未知错误";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "未知错误";
  }
}

}  // namespace quarn::tui
