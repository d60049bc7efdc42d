#pragma once
// A read, a change and a write under one FileLock, for tests that race them.
#include <filesystem>
#include <utility>

#include "util/file_lock.h"

namespace quarn::test {

// Runs `fn` while holding util::FileLock(target) and returns what it returns.
template <class Fn>
decltype(auto) with_locked_file(const std::filesystem::path& target, Fn&& fn) {
  util::FileLock lock(target);
  return std::forward<Fn>(fn)();
}

}  // namespace quarn::test
