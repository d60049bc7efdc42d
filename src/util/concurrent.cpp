#include "util/concurrent.h"

#include <system_error>
#include <thread>

#include "util/limits.h"

namespace quarn::util {
namespace {

// Threads a runner gives back once the system makes no more: what its work
// starts on threads of its own (a name lookup of the transport) can then
// still start.
constexpr std::size_t kSpareThreads = 4;

}  // namespace

void run_bounded(std::size_t count, std::size_t bound, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  if (bound == 0) bound = 1;
  const std::size_t wanted = bound < count ? bound : count;
  if (wanted == 1) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  // How many at once is one decision, taken here: first what the open-file
  // limit leaves room for, then as many of those as the system makes threads.
  const DescriptorShare share(wanted);
  const std::size_t workers = share.count();
  std::atomic<std::size_t> next{0};
  // Workers numbered from here on take no further item.
  std::atomic<std::size_t> keep{workers};
  auto worker = [&](std::size_t id) {
    while (id < keep.load(std::memory_order_relaxed)) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      job(i);
    }
  };
  std::vector<std::jthread> threads;
  threads.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(worker, t);
    } catch (const std::system_error&) {
      // The system makes no more threads now (a limit of processes, of
      // memory): the work goes on with those made, the calling thread
      // among them, a few fewer.
      keep.store(t > kSpareThreads ? t - kSpareThreads : 1);
      break;
    }
  }
  worker(0);  // the calling thread takes part
}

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

}  // namespace quarn::util
