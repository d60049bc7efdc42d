#pragma once
// The handler fixture for the transfer commands: the test runs inside a
// temporary working folder, and the retry waits of uploads are recorded
// instead of slept.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "support/run_cli.h"
#include "util/test_seams.h"

namespace quarn::test {

// The text without its ANSI escape sequences.
inline std::string strip_ansi(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i += 2;
      while (i < s.size() && !((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

class TransferTest : public HandlerTest {
 protected:
  TransferTest() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    util::seams::set_wait(util::Wait::UploadRetry, [this](std::chrono::milliseconds d) {
      std::lock_guard lk(wait_mu_);
      waits_.push_back(d.count());
      return std::chrono::milliseconds(0);
    });
  }
  ~TransferTest() override {
    util::seams::set_wait(util::Wait::UploadRetry, {});
    std::filesystem::current_path(old_cwd_);
  }

  // The repository comes from --repo, as there is no git working copy here.
  HandlerResult run(std::vector<std::string> args, const HandlerOptions& o = {}) {
    args.insert(args.begin(), {"--repo", "g/r"});
    return HandlerTest::run(std::move(args), o);
  }

  std::vector<long> waits() {
    std::lock_guard lk(wait_mu_);
    return waits_;
  }

  // A file under the working folder; returns its path as typed (relative).
  std::string file(const std::string& rel, const std::string& content) {
    work.write(rel, content);
    return rel;
  }
  std::string read(const std::string& rel) { return work.read(rel).value_or("<none>"); }
  bool exists(const std::string& rel) {
    return std::filesystem::exists(std::filesystem::symlink_status(work.path() / rel));
  }

  // Names in a folder of the working folder (leftover temporary files show up here).
  std::vector<std::string> names_in(const std::string& rel = ".") {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(work.path() / rel)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The web host of the fake: another origin than the API host.
  std::string other_origin() const { return "http://localhost:" + std::to_string(fake.port()); }

  TempDir work;

 private:
  std::filesystem::path old_cwd_;
  std::mutex wait_mu_;
  std::vector<long> waits_;
};

}  // namespace quarn::test
