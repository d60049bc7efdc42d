#pragma once
// What the util tests look at in a folder after a write: its names, a file's
// bits, and the text of the error a step threw.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "util/error.h"

namespace quarn::test {

inline std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

inline std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.chain();
  }
  ADD_FAILURE() << "no error";
  return {};
}

inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

inline std::string octal(unsigned mode) { return fmt::format("0{:o}", mode); }

}  // namespace quarn::test
