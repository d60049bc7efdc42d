#pragma once
// Shared by the tests of the repo sub-groups: a working directory outside
// any git checkout, so that the context finds no repository of its own (and
// the harness's client takes none either).
#include <filesystem>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "support/run_cli.h"

namespace quarn::test {

class OutsideAnyRepo {
 public:
  OutsideAnyRepo() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~OutsideAnyRepo() { std::filesystem::current_path(old_); }
  OutsideAnyRepo(const OutsideAnyRepo&) = delete;
  OutsideAnyRepo& operator=(const OutsideAnyRepo&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path old_;
  NoClientRepo no_client_repo_;
};

inline constexpr const char* kNoRepoError =
    "错误: 当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。\n\n";

// "--repo g/r" and then the words.
inline std::vector<std::string> in_repo(std::vector<std::string> words) {
  std::vector<std::string> line{"--repo", "g/r"};
  line.insert(line.end(), words.begin(), words.end());
  return line;
}

}  // namespace quarn::test
