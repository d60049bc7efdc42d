#pragma once
#include <cstdint>

namespace quarn::util {

// 64 random bits for names that must not meet another run's (work folders,
// temporary files); each thread draws from a generator of its own.
std::uint64_t random_word();

}  // namespace quarn::util
