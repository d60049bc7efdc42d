/*
 * Points this process at a fake credential store held in a text file, and lets tests rewrite and
 * read back that file. A static initializer sets the backend variable before main, and the file's
 * path is afterwards taken from that variable. The file has a mode line, then one line per entry:
 * service, account and secret, separated by tabs.
 */
#include "cred_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/credentials/store.h"

namespace quarn::test {
namespace {

std::filesystem::path make_dir() {
  // The process id keeps test binaries running at the same time out of each other's store.
  auto dir = std::filesystem::temp_directory_path() / ("quarn-core-cred-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs before any test: chooses the fake backend for this process.
const bool kInstalled = [] {
  if (std::getenv("QUARN_TEST_REAL_KEYRING_INNER")) return false;
  auto file = make_dir() / "store";
  ::setenv(core::credentials::kBackendEnv, ("fake:" + file.string()).c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(fake_store_file().parent_path(), ec);
  });
  return true;
}();

// Tabs and line feeds would break the line format; doubling the backslash keeps a literal "\t"
// distinct from an escaped tab.
std::string esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\t') o += "\\t";
    else if (c == '\n') o += "\\n";
    else o += c;
  }
  return o;
}

}  // namespace

std::filesystem::path fake_store_file() {
  const char* v = std::getenv(core::credentials::kBackendEnv);
  std::string s = v ? v : "";
  return s.starts_with("fake:") ? std::filesystem::path(s.substr(5)) : std::filesystem::path();
}

void fake_store_reset(const std::string& mode, const FakeEntries& entries) {
  std::ofstream out(fake_store_file(), std::ios::trunc);
  out << "mode " << mode << "\n";
  for (auto& [k, v] : entries) out << esc(k.first) << "\t" << esc(k.second) << "\t" << esc(v) << "\n";
}

FakeEntries fake_store_entries() {
  FakeEntries out;
  std::ifstream in(fake_store_file());
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("mode ", 0) == 0) continue;
    auto a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);  // tests use plain texts
  }
  return out;
}

}  // namespace quarn::test
