// Every file or standard input a command reads is read within a bound: under
// a small address space, /dev/zero, a sparse file past the bound or an endless
// standard input ends with the command's own error naming the source and the
// bound, and nothing is sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CliResult;
using quarn::test::CmdFixture;

constexpr std::size_t kToken = std::size_t{1} << 20;
constexpr std::size_t kText = std::size_t{64} << 20;
constexpr std::size_t kRequest = std::size_t{256} << 20;

// `{file}` in the arguments and the message stands for the file read; an empty
// `{file}` case reads standard input instead.
struct Reader {
  std::vector<std::string> args;
  std::size_t bound;
  std::string file_error;   // "{file}" and "{bound}" filled in
  std::string stdin_error;  // empty: the command reads no standard input this way
  std::vector<std::string> stdin_args;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {{"alias", "import", "{file}"},
       kToken,
       "读取 {file} 失败: 文件 {file} 超过 {bound} 字节",
       "标准输入超过 {bound} 字节",
       {"alias", "import"}},
      {{}, kToken, "", "标准输入超过 {bound} 字节", {"alias", "set", "x", "-"}},
      {{"gpg-key", "add", "{file}"},
       kText,
       "读取 {file} 失败：文件 {file} 超过 {bound} 字节",
       "标准输入超过 {bound} 字节",
       {"gpg-key", "add"}},
      {{"api", "/x", "--input", "{file}"},
       kRequest,
       "读 body 文件失败：{file}: 文件 {file} 超过 {bound} 字节",
       "从 stdin 读 body 失败: 标准输入超过 {bound} 字节",
       {"api", "/x", "--input", "-"}},
      {{"issue", "comment", "1", "--body-file", "{file}"},
       kText,
       "读取 body-file 失败: {file}: 文件 {file} 超过 {bound} 字节",
       "从 stdin 读 body 失败: 标准输入超过 {bound} 字节",
       {"issue", "comment", "1", "--body-file", "-"}},
      {{"pr", "comment", "1", "--body-file", "{file}"},
       kText,
       "读取 body-file 失败: {file}: 文件 {file} 超过 {bound} 字节",
       "从 stdin 读 body 失败: 标准输入超过 {bound} 字节",
       {"pr", "comment", "1", "--body-file", "-"}},
      {{"pr", "review", "1", "--approve", "--body-file", "{file}"},
       kText,
       "读取 body-file 失败: {file}: 文件 {file} 超过 {bound} 字节",
       "从 stdin 读 body 失败: 标准输入超过 {bound} 字节",
       {"pr", "review", "1", "--approve", "--body-file", "-"}},
      {{}, kToken, "", "标准输入超过 {bound} 字节", {"auth", "login", "--with-token"}},
      {{"release", "create", "-t", "v1", "-n", "v1", "--notes-file", "{file}"},
       kText,
       "读取 notes 文件 {file} 失败: 文件 {file} 超过 {bound} 字节",
       "",
       {}},
      {{"mission", "view", "config", "set", "m", "--file", "{file}"},
       kText,
       "文件 {file} 超过 {bound} 字节",
       "标准输入超过 {bound} 字节",
       {"mission", "view", "config", "set", "m", "--stdin"}},
  };
  return all;
}

std::string fill(std::string text, const std::string& file, std::size_t bound) {
  auto put = [&](const std::string& key, const std::string& value) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  put("{file}", file);
  put("{bound}", std::to_string(bound));
  return text;
}

class BoundedInput : public CmdFixture {
 protected:
  // quarnctl under a 1.5 GiB address space, standard input from `in`.
  CliResult limited(const std::vector<std::string>& args, const std::string& in) {
    std::string line = "ulimit -v 1572864 && exec \"$0\" \"$@\" <\"$QUARN_E2E_IN\"";
    std::vector<std::string> argv = {"/bin/sh", "-c", line, quarn::test::quarn_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    env["QUARN_E2E_IN"] = in;
    return quarn::test::run_program(argv, env, {}, repo.str());
  }
};

TEST_F(BoundedInput, EveryReaderEndsAtItsBoundWithItsOwnError) {
  // Far past every bound, yet nothing of it is on the disk.
  const auto sparse = home.write("sparse.txt", "");
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{1} << 34), 0);
  for (const auto& c : readers()) {
    std::vector<std::string> sources;
    if (!c.args.empty()) sources = {"/dev/zero", sparse.string()};
    for (const auto& src : sources) {
      std::vector<std::string> args;
      for (const auto& a : c.args) args.push_back(fill(a, src, c.bound));
      SCOPED_TRACE(fmt::format("{} from {}", fmt::join(args, " "), src));
      auto r = limited(args, "/dev/null");
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "错误: " + fill(c.file_error, src, c.bound) + "\n\n");
    }
    if (c.stdin_error.empty()) continue;
    SCOPED_TRACE(fmt::format("{} from standard input", fmt::join(c.stdin_args, " ")));
    auto r = limited(c.stdin_args, "/dev/zero");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "错误: " + fill(c.stdin_error, "", c.bound) + "\n\n");
  }
  EXPECT_EQ(fake.request_count(), 0u) << "a refused input sends nothing";
}

// Commands that read standard input line by line (a confirmation, the git
// credential protocol) stop at a line that never ends; a line just the bound
// long is read.
TEST_F(BoundedInput, ALineWithoutEndIsRefusedAndOneAtTheBoundIsRead) {
  struct LineReader {
    std::vector<std::string> args;
    std::string at_bound;      // a line of kToken bytes
    std::string at_bound_err;  // what the command says to it
  };
  const std::vector<LineReader> line_readers = {
      {{"gpg-key", "delete", "7"}, std::string(kToken, 'n'), "已取消\n"},
      {{"auth", "gitcredential", "get"}, "host=" + std::string(kToken - 5, 'h'), ""},
  };
  for (const auto& c : line_readers) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    auto r = limited(c.args, "/dev/zero");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, fmt::format("错误: 标准输入的一行超过 {} 字节\n\n", kToken));
    r = limited(c.args, home.write("line.txt", c.at_bound + "\n").string());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, c.at_bound_err);
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

// Just within the bound is read whole: the bound is no lower than it says.
// (A blank token is refused after it is read; one byte more is refused unread.)
TEST_F(BoundedInput, StandardInputAtTheBoundIsReadAndOneByteMoreIsNot) {
  auto at = home.write("at.txt", std::string(kToken, ' '));
  auto r = limited({"--domain", "d.example", "auth", "login", "--with-token"}, at.string());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: Token 不能为空\n\n");
  auto past = home.write("past.txt", std::string(kToken + 1, ' '));
  r = limited({"--domain", "d.example", "auth", "login", "--with-token"}, past.string());
  EXPECT_EQ(r.err, fmt::format("错误: 标准输入超过 {} 字节\n\n", kToken));
}

}  // namespace
