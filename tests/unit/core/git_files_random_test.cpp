// The repository reader against the machine's git over seeded random
// repositories and configurations: wherever the reader answers, each of its
// answers must be git's. Cases it leaves to git are always allowed.
//
// QUARN_GIT_RANDOM_CASES and QUARN_GIT_RANDOM_SEED run more cases or other
// seeds, and QUARN_GIT_RANDOM_REASONS counts why the reader left cases to
// git (to see what the generator reaches); a disagreement is reduced to the
// files, variables, keys and lines that keep it before it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/git_files.h"
#include "git_random_repo.h"
#include "git_sandbox.h"

using namespace quarn::core;
using namespace quarn::test::git;

namespace {

std::string with_root(const std::string& s, const Sandbox& sb) {
  std::string out = s;
  const std::string root = sb.root().string();
  for (auto at = out.find("@ROOT@"); at != std::string::npos; at = out.find("@ROOT@", at + root.size()))
    out.replace(at, 6, root);
  return out;
}

void lay_out(const RandomCase& c, Sandbox& sb) {
  for (const auto& d : c.dirs) fs::create_directories(sb.path(d));
  for (const auto& [p, t] : c.files) sb.write(p, with_root(t, sb));
  for (const auto& [k, v] : c.env) sb.env_[k] = with_root(v, sb);
  sb.cwd = c.cwd;
}

std::string quote(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

// What the reader answered that git does not: empty when they agree or the
// reader leaves the case to git.
std::vector<std::string> disagreements(const RandomCase& c) {
  Sandbox sb;
  lay_out(c, sb);
  auto facts = read_git_files(sb.input());
  if (!facts) return {};
  std::vector<std::string> out;
  auto dir = sb.run_git({"rev-parse", "-q", "--git-dir"}, sb.cwd);
  bool in_repo = dir.exit_code == 0 && !dir.out.empty();
  if (facts->in_repo != in_repo)
    out.push_back("in repository: reader " + std::to_string(facts->in_repo) + ", git exit " +
                  std::to_string(dir.exit_code) + " " + dir.err);
  auto head = sb.run_git({"rev-parse", "--abbrev-ref", "HEAD"}, sb.cwd);
  if (facts->head != chomp(head.out) || (facts->in_repo && head.exit_code != 0 && facts->head != "HEAD"))
    out.push_back("HEAD: reader \"" + facts->head + "\", git exit " + std::to_string(head.exit_code) + " \"" +
                  chomp(head.out) + "\" " + head.err);
  auto keys = c.keys;
  keys.push_back("branch." + facts->head + ".remote");
  for (const auto& key : keys) {
    auto r = sb.run_git({"config", "--get", key}, sb.cwd);
    std::optional<std::string> want;
    if (r.exit_code == 0) want = chomp(r.out);
    auto got = facts->config_get(key);
    if ((r.exit_code != 0 && r.exit_code != 1) || got != want)
      out.push_back("config " + key + ": reader " + quote(got) + ", git exit " + std::to_string(r.exit_code) + " " +
                    quote(want) + " " + r.err);
  }
  if (facts->in_repo) {
    auto r = sb.run_git({"remote", "-v"}, sb.cwd);
    auto want = remotes_by_git(r.out);
    if (r.exit_code != 0 || facts->remotes != want) {
      std::string got_text, want_text;
      for (const auto& e : facts->remotes) got_text += " " + e.name + "=" + quote(e.fetch_url);
      for (const auto& e : want) want_text += " " + e.name + "=" + quote(e.fetch_url);
      out.push_back("remotes: reader" + got_text + "; git exit " + std::to_string(r.exit_code) + want_text + " " +
                    r.err);
    }
  }
  return out;
}

// The smallest case found by dropping files, variables, keys and lines one
// at a time while some disagreement stays.
RandomCase reduce(RandomCase c) {
  auto fails = [](const RandomCase& x) { return !disagreements(x).empty(); };
  for (bool progress = true; progress;) {
    progress = false;
    for (auto it = c.files.begin(); it != c.files.end();) {
      auto t = c;
      t.files.erase(it->first);
      if (fails(t)) {
        c = std::move(t);
        it = c.files.begin();
        progress = true;
      } else {
        ++it;
      }
    }
    for (const auto& [k, v] : std::map(c.env)) {
      auto t = c;
      t.env.erase(k);
      if (fails(t)) c = std::move(t), progress = true;
    }
    for (std::size_t i = c.keys.size(); i-- > 0;) {
      auto t = c;
      t.keys.erase(t.keys.begin() + static_cast<std::ptrdiff_t>(i));
      if (fails(t)) c = std::move(t), progress = true;
    }
    for (auto& [path, text] : c.files) {
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < text.size();) {
        auto nl = text.find('\n', at);
        auto end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
      }
      for (std::size_t i = lines.size(); i-- > 0;) {
        auto t = c;
        std::string joined;
        for (std::size_t j = 0; j < lines.size(); ++j)
          if (j != i) joined += lines[j];
        t.files[path] = joined;
        if (fails(t)) {
          text = joined;
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
          progress = true;
        }
      }
    }
  }
  return c;
}

long from_env(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

TEST(GitFilesRandom, AnswersOnlyAsGitDoes) {
  const long cases = from_env("QUARN_GIT_RANDOM_CASES", 300);
  const long seed = from_env("QUARN_GIT_RANDOM_SEED", 27001);
  const bool reasons = std::getenv("QUARN_GIT_RANDOM_REASONS") != nullptr;
  std::map<std::string, int> left_to_git;
  int answered = 0, found = 0;
  for (long i = 0; i < cases; ++i) {
    auto c = CaseMaker(static_cast<std::uint32_t>(seed + i)).make();
    {
      Sandbox sb;
      lay_out(c, sb);
      auto facts = read_git_files(sb.input());
      answered += facts.has_value();
      if (!facts) {
        if (reasons) ++left_to_git[facts.error().substr(0, facts.error().find_first_of(" ", 12))];
        continue;
      }
    }
    auto d = disagreements(c);
    if (d.empty()) continue;
    if (++found > 10) continue;
    auto small = reduce(c);
    std::string text;
    for (const auto& line : disagreements(small)) text += "  " + line + "\n";
    ADD_FAILURE() << "seed " << seed + i << "\n" << text << small.describe();
  }
  for (const auto& [why, n] : left_to_git) std::cout << n << "\t" << why << "\n";
  std::cout << "[ reader answered " << answered << " of " << cases << " cases; " << found << " disagreed ]\n";
}

// Every key git documents (`git help --config`), with values of the kinds
// git refuses somewhere, one at a time in the repository's file or the
// user's (seen from inside a repository and from outside any): where the
// reader answers, git must answer the same. The normal run takes a seeded
// sample; QUARN_GIT_RANDOM_CASES at or above the whole list takes it all.
TEST(GitFilesRandom, DocumentedKeysWithValuesGitMayRefuse) {
  auto listing = quarn::test::run_program({Sandbox::git_path(), "help", "--config"}, {{"HOME", "/nonexistent"}});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  std::vector<std::string> keys;
  for (std::size_t at = 0; at < listing.out.size();) {
    auto nl = listing.out.find('\n', at);
    std::string k = listing.out.substr(at, nl - at);
    at = nl == std::string::npos ? listing.out.size() : nl + 1;
    if (k.empty() || k.find(' ') != std::string::npos || k.find('.') == std::string::npos) continue;
    for (auto lt = k.find('<'); lt != std::string::npos; lt = k.find('<')) {
      auto gt = k.find('>', lt);
      bool named = k.starts_with("remote.") || k.starts_with("branch.");
      k.replace(lt, gt - lt + 1, named ? (k.starts_with("remote.") ? "origin" : "main") : "x");
    }
    if (k.ends_with("*")) k.back() = 'y';
    keys.push_back(k);
  }
  ASSERT_GT(keys.size(), 500u);
  const std::vector<std::optional<std::string>> values = {
      std::nullopt, "", "bogus", "-1", "0x", "~nouser/x", "refs/heads/*", "99999999999", "true"};
  const long all = static_cast<long>(keys.size() * values.size());
  const long cases = std::min(all, std::max(from_env("QUARN_GIT_RANDOM_CASES", 150), 150L));
  std::mt19937 rng(static_cast<std::uint32_t>(from_env("QUARN_GIT_RANDOM_SEED", 27001)));
  std::vector<long> order(static_cast<std::size_t>(all));
  for (long i = 0; i < all; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  int answered = 0, found = 0;
  for (long n = 0; n < cases; ++n) {
    const auto& key = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(n)]) / values.size()];
    const auto& value = values[static_cast<std::size_t>(order[static_cast<std::size_t>(n)]) % values.size()];
    auto first = key.find('.'), last = key.rfind('.');
    std::string header = first == last ? key.substr(0, first)
                                       : key.substr(0, first) + " \"" + key.substr(first + 1, last - first - 1) + "\"";
    RandomCase c;
    c.dirs = {"repo/.git/objects", "repo/.git/refs/tags"};
    c.files["repo/.git/HEAD"] = "ref: refs/heads/main\n";
    c.files["repo/.git/refs/heads/main"] = std::string(40, 'a') + "\n";
    c.files["repo/.git/config"] =
        "[core]\n\trepositoryformatversion = 0\n\tbare = false\n"
        "[remote \"origin\"]\n\turl = https://o.example/g/r\n"
        "\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
        "[branch \"main\"]\n\tremote = origin\n";
    // In the repository's file, the user's, or the user's seen from outside any repository.
    const std::string entry = "[" + header + "]\n\t" + key.substr(last + 1) + (value ? " = " + *value : "") + "\n";
    switch (n % 3) {
      case 0: c.files["repo/.git/config"] += entry; break;
      case 1: c.files["home/.gitconfig"] = entry; break;
      default:
        c.files["home/.gitconfig"] = entry;
        c.cwd = "plain";
        c.dirs.push_back("plain");
        break;
    }
    c.keys = {"quarn.defaultRepo", key};
    {
      Sandbox sb;
      lay_out(c, sb);
      if (!read_git_files(sb.input())) continue;
      ++answered;
    }
    auto d = disagreements(c);
    if (d.empty() || ++found > 20) continue;
    std::string text;
    for (const auto& line : d) text += "  " + line + "\n";
    ADD_FAILURE() << key << (value ? " = " + *value : " (no value)") << "\n" << text;
  }
  std::cout << "[ reader answered " << answered << " of " << cases << " keys; " << found << " disagreed ]\n";
}

}  // namespace
