#pragma once
// What the machine lets this process hold at once, asked by the one runner
// that fans work out over threads (util::run_bounded, util/concurrent.h):
// how many of its operations can be under way together before one fails
// for want of a descriptor.
#include <cstddef>

namespace quarn::util {

// The most descriptors one operation of a fan-out holds at one moment, as
// counted on a running download: the request's connection, the wakeup pair
// of libcurl's transfer, the pair and socket of its resolver's thread while
// a name is looked up, and the file being written.
inline constexpr std::size_t kDescriptorsPerTransfer = 6;

// Kept free besides the operations: the transport's idle connections (its
// cache keeps at most 64) and what the rest of the program opens for a
// moment (a folder being swept or flushed, a configuration file).
inline constexpr std::size_t kDescriptorMargin = 96;

// Descriptors this process has open now.
std::size_t open_descriptors();

// Room for `wanted` operations at once, each holding up to `per_item`
// descriptors, set aside from the open-file limit for as long as this lives.
// When the soft limit leaves too little it is raised toward the hard one, as
// far as needed; count() is how many may run at once: `wanted` when the
// limit allows, else as many as it allows, and never fewer than 1 (the
// caller's own thread). Shares alive at once (fan-outs side by side or one
// inside another) are counted against each other.
class DescriptorShare {
 public:
  explicit DescriptorShare(std::size_t wanted, std::size_t per_item = kDescriptorsPerTransfer);
  ~DescriptorShare();
  DescriptorShare(const DescriptorShare&) = delete;
  DescriptorShare& operator=(const DescriptorShare&) = delete;

  std::size_t count() const noexcept { return count_; }

 private:
  std::size_t count_ = 1;
  std::size_t held_ = 0;  // descriptors set aside
};

}  // namespace quarn::util
