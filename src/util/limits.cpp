/*
 * Shares out the process's open-file limit among concurrent fan-outs. A DescriptorShare measures
 * what is open, adds what living shares reserved and a margin, raises the soft limit if needed,
 * and reserves what it grants until destroyed. g_mu guards the shared total.
 */
#include "util/limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace quarn::util {
namespace {

std::mutex g_mu;
std::size_t g_reserved = 0;  // by the shares alive

// Sums and products stick at the maximum instead of wrapping, so a huge request cannot look small.
std::size_t add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

std::size_t times(std::size_t a, std::size_t b) {
  return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
}

// Without /proc, the lowest descriptors are asked one by one: a process
// holds its descriptors low, as each open takes the lowest free number.
constexpr int kScanned = 4096;

}  // namespace

std::size_t open_descriptors() {
  if (DIR* d = ::opendir("/proc/self/fd")) {
    std::size_t n = 0;
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n > 0 ? n - 1 : 0;  // less the listing's own
  }
  std::size_t n = 0;
  for (int fd = 0; fd < kScanned; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) ++n;
  return n;
}

DescriptorShare::DescriptorShare(std::size_t wanted, std::size_t per_item) {
  if (wanted <= 1) return;  // one at a time: what runs anyway
  per_item = std::max<std::size_t>(per_item, 1);
  std::lock_guard lk(g_mu);
  struct rlimit lim {};
  // With the limit unknown, the full request is granted and nothing is reserved.
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) {
    count_ = wanted;
    return;
  }
  const std::size_t taken = add(add(open_descriptors(), g_reserved), kDescriptorMargin);
  const std::size_t need = add(taken, times(wanted, per_item));
  if (lim.rlim_cur != RLIM_INFINITY && need > lim.rlim_cur && lim.rlim_cur < lim.rlim_max) {
    struct rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max == RLIM_INFINITY ? need : std::min<rlim_t>(need, lim.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim.rlim_cur = raised.rlim_cur;
  }
  const std::size_t room = lim.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::size_t>::max()
                           : lim.rlim_cur > taken        ? static_cast<std::size_t>(lim.rlim_cur) - taken
                                                         : 0;
  // With 10 open, none reserved and a fixed limit of 128, taken is 106 and room 22; at 6 per item,
  // 8 wanted become 3, holding 18. The lower bound of 1 applies even without room.
  count_ = std::clamp<std::size_t>(room / per_item, 1, wanted);
  held_ = count_ * per_item;
  g_reserved += held_;
}

DescriptorShare::~DescriptorShare() {
  // Nothing was reserved, so the lock is not needed. A raised soft limit stays raised.
  if (held_ == 0) return;
  std::lock_guard lk(g_mu);
  g_reserved -= held_;
}

}  // namespace quarn::util
