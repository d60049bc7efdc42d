/*
 * Each thread seeds its own generator once, so drawing needs no lock.
 */
#include "util/random.h"

#include <random>

namespace quarn::util {

std::uint64_t random_word() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  return gen();
}

}  // namespace quarn::util
