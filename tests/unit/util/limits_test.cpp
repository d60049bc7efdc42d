// How many operations of a fan-out may run at once under the open-file
// limit: what a share grants can really be opened, a soft limit is raised as
// far as needed, and shares alive together never promise the same room twice.
#include "util/limits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/process_limits.h"

namespace quarn::util {
namespace {

using test::descriptor_count;
using test::expect_in_own_process;
using test::set_open_file_limit;

// `n` more descriptors held until it dies; how many could not be opened.
class Held {
 public:
  explicit Held(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) ++missing_;
      else fds_.push_back(fd);
    }
  }
  ~Held() {
    for (int fd : fds_) ::close(fd);
  }
  std::size_t missing() const { return missing_; }

 private:
  std::vector<int> fds_;
  std::size_t missing_ = 0;
};

rlim_t soft_limit() {
  struct rlimit lim {};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  return lim.rlim_cur;
}

// Over limits, sizes of an operation and numbers wanted: never more than
// wanted, never none, every descriptor granted opens, and what the share
// leaves unused is no more than a margin and one operation.
TEST(DescriptorShare, WhatItGrantsCanBeOpenedWhateverTheLimit) {
  expect_in_own_process([]() -> std::string {
    for (rlim_t limit : {2000, 700, 300, 160}) {  // lowered only: a process cannot raise a hard limit back
      if (!set_open_file_limit(limit, limit)) return "cannot set the limit";
      for (std::size_t per : {1, 6, 17}) {
        for (std::size_t wanted : {2, 10, 1000}) {
          const std::size_t open = descriptor_count();
          DescriptorShare share(wanted, per);
          const std::size_t n = share.count();
          const std::string at =
              fmt::format("limit {} per {} wanted {} open {}: granted {}\n", limit, per, wanted, open, n);
          if (n < 1 || n > wanted) return at;
          if (Held h(n * per); h.missing() != 0) return at + fmt::format("{} could not be opened\n", h.missing());
          if (n < wanted && limit - open - n * per >= 100 + per) return at + "it left room unused\n";
        }
      }
    }
    return "";
  });
}

// A soft limit below the hard one is raised as far as the operations need,
// and no further: the hard limit stays as it was.
TEST(DescriptorShare, RaisesTheSoftLimitAsFarAsNeeded) {
  expect_in_own_process([]() -> std::string {
    if (!set_open_file_limit(200, 5000)) return "cannot set the limit";
    const std::size_t open = descriptor_count();
    DescriptorShare share(300, 6);
    if (share.count() != 300) return fmt::format("granted {} of 300\n", share.count());
    const rlim_t soft = soft_limit();
    if (soft < open + 1800 || soft >= 2100) return fmt::format("soft limit {} with {} open\n", soft, open);
    if (Held h(1800); h.missing() != 0) return fmt::format("{} of 1800 could not be opened\n", h.missing());
    struct rlimit lim {};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    return lim.rlim_max == 5000 ? "" : fmt::format("hard limit now {}\n", lim.rlim_max);
  });
}

// Two fan-outs at once (one inside the other, or side by side): the second
// gets what the first left, at least one; once the first ends, its room is
// free again.
TEST(DescriptorShare, SharesAliveTogetherCountAgainstEachOther) {
  expect_in_own_process([]() -> std::string {
    if (!set_open_file_limit(600, 600)) return "cannot set the limit";
    std::size_t first = 0;
    {
      DescriptorShare a(1000, 6);
      first = a.count();
      DescriptorShare b(1000, 6);
      if (first < 50 || b.count() != 1) return fmt::format("first {} second {}\n", first, b.count());
      if (Held h(first * 6 + 6); h.missing() != 0) return "the two shares do not fit together\n";
    }
    DescriptorShare c(1000, 6);
    return c.count() == first ? "" : fmt::format("after the first ended: {} (was {})\n", c.count(), first);
  });
}

}  // namespace
}  // namespace quarn::util
