/*
 * Runs a child program to its end and returns what it wrote and how it ended. The public run
 * functions settle the command line and hand over to one routine, which builds the environment,
 * forks, and serves the child's three pipes from a single poll loop until they are closed or the
 * deadline passes. Serving them together matters: a child blocked on a full output pipe stops
 * reading its input, so writing all the input first could hang both sides.
 */
#include "support/run_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace quarn::test {
namespace {

// Only a hang meets it: a starved machine may run a test many times slower.
constexpr int kTimeoutMs = 600000;

std::vector<std::string> clean_env(const std::map<std::string, std::string>& extra,
                                   const std::optional<std::string>& home) {
  std::map<std::string, std::string> env;
  if (const char* p = std::getenv("PATH")) env["PATH"] = p;
  else env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  if (home) env["HOME"] = *home;
  // Applied last, so that a caller's PATH or HOME replaces the defaults set above.
  for (auto& [k, v] : extra) env[k] = v;
  std::vector<std::string> out;
  for (auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged until
// exec; the null entry ends the list as exec requires.
std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

CliResult spawn_and_collect(std::vector<std::string> argv, const std::map<std::string, std::string>& env_in,
                            const std::string& stdin_data, const std::optional<std::string>& cwd, bool closed_stdout) {
  // Declared at function scope so that the folder outlives the child; it is removed only after
  // waitpid.
  std::optional<TempDir> own_home;
  std::optional<std::string> home;
  if (!env_in.count("HOME")) {
    own_home.emplace();
    home = own_home->str();
  }
  auto env = clean_env(env_in, home);
  int in_p[2], out_p[2], err_p[2];
  if (pipe2(in_p, O_CLOEXEC) || pipe2(out_p, O_CLOEXEC) || pipe2(err_p, O_CLOEXEC))
    throw std::system_error(errno, std::generic_category(), "pipe");
  if (closed_stdout) {
    ::close(out_p[0]);  // the reader is gone before the child writes anything
    out_p[0] = -1;
  }
  auto argp = cstrs(argv);
  auto envp = cstrs(env);
  pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::dup2(in_p[0], 0);
    ::dup2(out_p[1], 1);
    ::dup2(err_p[1], 2);
    // An ignored signal stays ignored across exec, so a test runner that ignores SIGPIPE would
    // otherwise pass that on to the program.
    signal(SIGPIPE, SIG_DFL);
    if (cwd && ::chdir(cwd->c_str()) != 0) _exit(126);
    ::execvpe(argp[0], argp.data(), envp.data());  // a bare name is looked up on PATH
    _exit(127);
  }
  ::close(in_p[0]);
  ::close(out_p[1]);
  ::close(err_p[1]);

  CliResult r;
  std::string_view pending = stdin_data;
  int in_fd = in_p[1];
  if (pending.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of input larger than the pipe would stall the loop while the child's output
    // waits to be drained.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out_p[0], err_fd = err_p[0];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  char buf[65536];
  // The test process must survive writing into a child that stopped reading.
  struct sigaction old {
  }, ign{};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &old);
  while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
    pollfd fds[3];
    // Slots are packed, so each index records where a descriptor landed, and -1 means it is
    // closed. With stdout closed, stderr takes slot 0 and stdin slot 1.
    int n = 0, io = -1, ie = -1, ii = -1;
    if (out_fd >= 0) {
      io = n;
      fds[n++] = {out_fd, POLLIN, 0};
    }
    if (err_fd >= 0) {
      ie = n;
      fds[n++] = {err_fd, POLLIN, 0};
    }
    if (in_fd >= 0) {
      ii = n;
      fds[n++] = {in_fd, POLLOUT, 0};
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    int pr = ::poll(fds, n, static_cast<int>(left));
    if (pr < 0 && errno == EINTR) continue;
    if (pr < 0) break;
    auto drain = [&](int idx, int& fd, std::string& into) {
      // A hangup can come with data still in the pipe, so it leads to a read too; only end of file
      // or a real error closes the descriptor.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t k = ::read(fd, buf, sizeof buf);
      if (k > 0) into.append(buf, static_cast<size_t>(k));
      else if (k == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    };
    drain(io, out_fd, r.out);
    drain(ie, err_fd, r.err);
    if (ii >= 0 && (fds[ii].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = ::write(in_fd, pending.data(), pending.size());
      if (k > 0) pending.remove_prefix(static_cast<size_t>(k));
      // Closing stdin gives the child its end of file. A child that closed its input makes write
      // fail with EPIPE, which ends the input but not the run.
      if (pending.empty() || (k < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  sigaction(SIGPIPE, &old, nullptr);
  for (int fd : {out_fd, err_fd, in_fd})
    if (fd >= 0) ::close(fd);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(st)) r.exit_code = WEXITSTATUS(st);
  else if (WIFSIGNALED(st)) {
    r.signaled = true;
    // The shell's convention: SIGKILL is 9, so a child killed at the deadline gives 137.
    r.exit_code = 128 + WTERMSIG(st);
  }
  return r;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the X characters in place, so the template must be a writable string, which
  // then holds the final path.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quarn-test-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a folder that cannot be removed does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << content;
  if (!f) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::optional<std::string> TempDir::read(const std::string& relative) const {
  std::ifstream f(path_ / relative, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string quarn_bin() { return QUARN_BIN; }
std::string quarn_test_bin() { return QUARN_TEST_BIN; }

namespace {
std::string bin_for(const std::map<std::string, std::string>& env) {
  return env.count("QUARN_TEST_CREDENTIAL_BACKEND") ? quarn_test_bin() : quarn_bin();
}
}  // namespace

CliResult run_cli(std::vector<std::string> args, std::map<std::string, std::string> env, std::string stdin_data,
                  std::optional<std::string> cwd) {
  args.insert(args.begin(), bin_for(env));
  return spawn_and_collect(std::move(args), env, stdin_data, cwd, false);
}

CliResult run_cli_closed_stdout(std::vector<std::string> args, std::map<std::string, std::string> env) {
  args.insert(args.begin(), bin_for(env));
  return spawn_and_collect(std::move(args), env, {}, std::nullopt, true);
}

CliResult run_program(std::vector<std::string> argv, std::map<std::string, std::string> env, std::string stdin_data,
                      std::optional<std::string> cwd) {
  return spawn_and_collect(std::move(argv), env, stdin_data, cwd, false);
}

}  // namespace quarn::test
