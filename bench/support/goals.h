#pragma once
// The goals of one benchmark: each is checked as it is measured, the missed
// ones are named at the end, and the exit status says whether all were met.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class Goals {
 public:
  // Records one goal, `what` naming it with the figures that decide it.
  bool check(bool met, std::string what) {
    if (!met) missed_.push_back(std::move(what));
    return met;
  }
  bool all_met() const { return missed_.empty(); }

  // Names every missed goal on standard output and gives the exit status:
  // 0 when all were met, 1 otherwise.
  int finish() const {
    for (const auto& m : missed_) std::printf("goal missed: %s\n", m.c_str());
    std::fflush(stdout);
    return missed_.empty() ? 0 : 1;
  }

 private:
  std::vector<std::string> missed_;
};

}  // namespace bench
