#pragma once
// Runs the built quarnctl binary the way a user would, with a clean
// environment: PATH is kept, HOME is a fresh temporary folder unless given,
// nothing else from the outer environment leaks in (no QUARN_*, no NO_COLOR).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn::test {

struct CliResult {
  int exit_code = -1;  // 128+signal when killed by a signal
  bool signaled = false;
  std::string out;
  std::string err;
};

// A temporary folder removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes `content` to `relative` (parents created); returns the full path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;
  std::optional<std::string> read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// A temporary home folder; `config(toml)` writes ~/.quarn/config.toml.
class TempHome : public TempDir {
 public:
  void config(const std::string& toml) const { write(".quarn/config.toml", toml); }
  std::map<std::string, std::string> env() const { return {{"HOME", str()}}; }
};

// `env` adds or replaces variables of the clean environment (HOME included).
// `stdin_data` is the child's whole standard input (empty: an empty input).
// An `env` that selects the fake credential store (QUARN_TEST_CREDENTIAL_BACKEND)
// runs the test build, quarn_test_bin(): the shipped binary ignores it.
CliResult run_cli(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                  std::string stdin_data = {}, std::optional<std::string> cwd = {});

// Same, but the child's standard output is a pipe whose reader is already
// gone, as in `quarnctl --help | head -0`. `out` stays empty.
CliResult run_cli_closed_stdout(std::vector<std::string> args, std::map<std::string, std::string> env = {});

// Runs any program with the same clean environment (for helper tools in
// tests); a name without "/" is looked up on PATH.
CliResult run_program(std::vector<std::string> argv, std::map<std::string, std::string> env = {},
                      std::string stdin_data = {}, std::optional<std::string> cwd = {});

// The binary under test.
std::string quarn_bin();
// The test build of it, which honours QUARN_TEST_CREDENTIAL_BACKEND.
std::string quarn_test_bin();

}  // namespace quarn::test
