#pragma once
// The process's umask for one scope. The tests of a binary share the process,
// so it is put back however the scope ends. Run a mode check under 077 and
// 002: under the usual 022 a fixed 0644 looks right.
#include <sys/stat.h>

namespace quarn::test {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

}  // namespace quarn::test
