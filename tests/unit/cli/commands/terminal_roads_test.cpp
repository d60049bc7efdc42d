// Server and shared-file text through the commands that show it on a
// terminal, over generated inputs: list rows, view pages, the lock file's
// rows, the account lines of auth status, the browse screen and log lines
// bring no control of the text's own, keep their layout, and show the
// server's escapes as nothing but their visible form (the same run with
// every ESC spelled out as "^[" beforehand prints the same bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "api/client/encode.h"
#include "cli/extension/screen.h"
#include "json/value.h"
#include "json/writer.h"
#include "support/hostile_text.h"
#include "support/own_styles.h"
#include "support/scoped_env.h"
#include "support/terminal_screen.h"
#include "util/io.h"
#include "util/log.h"
#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::test {
namespace {

using json::Array;
using json::Object;
using json::Value;

// Texts for one run: the generated ones, or the same with ESC spelled out.
struct Texts {
  HostileText gen;
  bool spelled;
  std::string next(std::size_t pieces = 6) {
    std::string t = gen.next_utf8(pieces);
    return spelled ? escapes_spelled_out(t) : t;
  }
  std::size_t pick(std::size_t n) { return gen.pick(n); }
};

Value user(Texts& t) { return Value(Object{{"username", Value(t.next(3))}, {"nickname", Value(t.next(3))}}); }

Value statuses(Texts& t) {
  Array items;
  for (std::size_t i = 0, n = t.pick(3); i < n; ++i)
    items.push_back(Value(Object{{"state", Value(t.pick(2) ? std::string("success") : t.next(2))},
                                 {"context", Value(t.next(3))},
                                 {"description", Value(t.next(3))},
                                 {"target_url", Value(t.next(2))},
                                 {"tasks", Value(Object{{"t1", Value(t.next(2))}})}}));
  return Value(Object{{"ci", Value(Array{Value(Object{{"context", Value(Object{{"k", Value(t.next(2))}})},
                                                      {"statuses", Value(std::move(items))}})})}});
}

std::string body(Value v) { return json::write_compact(v); }

class TerminalRoads : public HandlerTest {
 protected:
  // Runs the command on a terminal of 100 columns, raw and spelled out, for
  // each seed; `serve` sets what the fake answers from the texts.
  template <class Check>
  void each_seed(std::uint64_t seeds, const std::vector<std::string>& args, const std::function<void(Texts&)>& serve,
                 Check check) {
    ScopedTerminalSize size(100, 40);
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      std::string outs[2];
      for (int spelled = 0; spelled < 2; ++spelled) {
        Texts t{HostileText(seed), spelled == 1};
        serve(t);
        auto r = run(args, {.terminal = true});
        ASSERT_EQ(r.exit, 0) << "seed " << seed << ": " << r.err;
        outs[spelled] = r.out;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + util::debug_quote(r.out));
        EXPECT_EQ(foreign_control(r.out, own_, "\n\t"), "");
        EXPECT_EQ(foreign_control(r.err, own_, "\n"), "");
        if (spelled == 0) check(r.out);
      }
      EXPECT_EQ(outs[0], outs[1]) << "seed " << seed << ": an escape of the server's counted as more than its text";
    }
  }

  // The same for a notice on standard error: `check` gets its lines.
  void each_seed_notice(std::uint64_t seeds, const std::vector<std::string>& args,
                        const std::function<void(Texts&)>& serve,
                        const std::function<void(const std::vector<std::string>&)>& check) {
    ScopedTerminalSize size(100, 40);
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      std::string errs[2];
      for (int spelled = 0; spelled < 2; ++spelled) {
        Texts t{HostileText(seed), spelled == 1};
        serve(t);
        auto r = run(args, {.terminal = true});
        ASSERT_EQ(r.exit, 0) << "seed " << seed << ": " << r.err;
        errs[spelled] = r.err;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + util::debug_quote(r.err));
        EXPECT_EQ(foreign_control(r.err, own_), "");
        if (spelled == 0) check(lines_of(r.err));
      }
      EXPECT_EQ(errs[0], errs[1]) << "seed " << seed << ": an escape of the server's counted as more than its text";
    }
  }

  std::string reply;  // what the routes below answer
  std::string second_reply;
  const std::vector<std::string> own_ = own_style_sequences();
};

// `issue list` at 100 columns: one row per issue, none wider than the terminal.
TEST_F(TerminalRoads, IssueListRows) {
  fake.on("GET", "/g/r/-/issues", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  std::size_t count = 0;
  each_seed(
      150, {"issue", "list", "--repo", "g/r"},
      [&](Texts& t) {
        Array issues;
        count = 1 + t.pick(12);
        for (std::size_t i = 0; i < count; ++i)
          issues.push_back(Value(Object{{"number", Value(std::to_string(i + 1))},
                                        {"title", Value(t.next())},
                                        {"state", Value(t.next(2))},
                                        {"priority", Value(t.next(2))},
                                        {"author", user(t)},
                                        {"labels", Value(Array{Value(Object{{"name", Value(t.next(2))}})})}}));
        reply = body(Value(std::move(issues)));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        ASSERT_EQ(lines.size(), count + 1);
        for (const auto& l : lines) EXPECT_LE(util::display_width(l), 100u) << l;
        for (std::size_t i = 0; i < count; ++i)
          EXPECT_TRUE(lines[i + 1].starts_with("#" + std::to_string(i + 1) + " ")) << lines[i + 1];
      });
}

// `issue status`: its two sections are the program's own painted rows, and
// a title or priority from the server stays on its issue's row, its colours
// and line breaks shown, not obeyed.
TEST_F(TerminalRoads, IssueStatusRows) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  fake.on("GET", "/g/r/-/issues", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  std::size_t count = 0;
  each_seed(
      150, {"--repo", "g/r", "issue", "status"},
      [&](Texts& t) {
        Array issues;
        count = 1 + t.pick(6);
        for (std::size_t i = 0; i < count; ++i)
          issues.push_back(Value(Object{
              {"number", Value(std::to_string(i + 1))}, {"title", Value(t.next())}, {"priority", Value(t.next(2))}}));
        reply = body(Value(std::move(issues)));
      },
      [&](const std::string& out) {
        std::vector<std::string> lines;
        for (const auto& l : lines_of(out)) lines.push_back(util::strip_ansi(l));
        // A blank line, the repository, a blank line, then each section: its
        // title, one row per issue, a blank line.
        ASSERT_EQ(lines.size(), 3 + 2 * (count + 2)) << util::debug_quote(out);
        for (const std::size_t section : {std::size_t{3}, 3 + count + 2}) {
          EXPECT_TRUE(lines[section].starts_with("Issues ")) << lines[section];
          for (std::size_t i = 0; i < count; ++i)
            EXPECT_TRUE(lines[section + 1 + i].starts_with("  #" + std::to_string(i + 1) + " "))
                << lines[section + 1 + i];
          EXPECT_EQ(lines[section + 1 + count], "");
        }
      });
}

// `auth status` on a terminal: the account name the platform reports is
// painted, and stays one safe part of its line.
TEST_F(TerminalRoads, AuthStatusLines) {
  TempDir certs_dir;
  const auto certs = TestCertificates::generate(certs_dir.path());
  FakePlatform tls(certs);
  ScopedEnv ca("SSL_CERT_FILE", certs.ca_cert.string().c_str());
  ScopedEnv env_token("QUARN_TOKEN", nullptr);
  const std::string domain = "localhost:" + std::to_string(tls.port());
  home.config("[auth.\"" + domain + "\"]\nuser = \"alice\"\n\n[auth.\"" + domain +
              "\".users.alice]\nstorage = \"config\"\ntoken = \"tok-0123456789\"\n");
  tls.on("GET", "/user", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  // The command paints its marks itself (no table, no style module).
  std::vector<std::string> own = own_;
  for (const char* sgr : {"\x1b[0m", "\x1b[1m", "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[38;5;8m", "\x1b[39m"})
    own.emplace_back(sgr);
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    std::string errs[2];
    for (int spelled = 0; spelled < 2; ++spelled) {
      Texts t{HostileText(seed), spelled == 1};
      reply = body(Value(Object{
          {"id", Value("1")}, {"username", Value(t.next(4))}, {"nickname", Value("N")}, {"email", Value("a@x")}}));
      auto r = run({"--domain", domain, "auth", "status"}, {.terminal = true});
      ASSERT_EQ(r.exit, 0) << "seed " << seed << ": " << r.err;
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + util::debug_quote(r.err));
      EXPECT_EQ(foreign_control(r.err, own, "\n"), "");
      std::vector<std::string> lines;
      for (const auto& l : lines_of(r.err)) lines.push_back(util::strip_ansi(l));
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_TRUE(lines[1].starts_with("  ✓ 已登录到 " + domain + "，账号 ")) << lines[1];
      EXPECT_TRUE(lines[1].ends_with(" (config file)")) << lines[1];
      EXPECT_EQ(lines[2], "  - Active account: true");
      errs[spelled] = r.err;
    }
    EXPECT_EQ(errs[0], errs[1]) << "seed " << seed << ": an escape of the server's counted as more than its text";
  }
}

// `issue view` with its comments: the field table keeps one row per field
// within the terminal, and the bodies lose every escape.
TEST_F(TerminalRoads, IssueViewPage) {
  fake.on("GET", "/g/r/-/issues/1", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  fake.on("GET", "/g/r/-/issues/1/comments", [&](const RecordedRequest&) { return Reply{.body = second_reply}; });
  each_seed(
      150, {"issue", "view", "1", "--comments", "--repo", "g/r"},
      [&](Texts& t) {
        reply = body(Value(Object{{"number", Value("1")},
                                  {"title", Value(t.next())},
                                  {"state", Value(t.next(2))},
                                  {"state_reason", Value(t.next(2))},
                                  {"invisible", Value(t.pick(2) == 0)},
                                  {"priority", Value("P" + t.next(2))},
                                  {"author", user(t)},
                                  {"body", Value(t.next(12))},
                                  {"statuses", statuses(t)}}));
        Array comments;
        for (std::size_t i = 0, n = t.pick(3); i < n; ++i)
          comments.push_back(Value(Object{{"id", Value(t.next(2))},
                                          {"author", user(t)},
                                          {"created_at", Value(t.next(2))},
                                          {"body", Value(t.next(8))}}));
        second_reply = body(Value(std::move(comments)));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        const char* fields[] = {"字段", "编号", "标题", "状态", "优先级", "作者"};
        ASSERT_GE(lines.size(), std::size(fields));
        for (std::size_t i = 0; i < std::size(fields); ++i) {
          EXPECT_TRUE(lines[i].starts_with(fields[i])) << lines[i];
          EXPECT_LE(util::display_width(lines[i]), 100u) << lines[i];
        }
      });
}

// `pr view` with comments and reviews: the table, then the bodies and the
// header line of each comment and review, each one line.
TEST_F(TerminalRoads, PullViewPage) {
  fake.on("GET", "/g/r/-/pulls/1", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  fake.on("GET", "/g/r/-/pulls/1/assignees", [&](const RecordedRequest&) { return Reply{.body = "[]"}; });
  fake.on("GET", "/g/r/-/pulls/1/comments", [&](const RecordedRequest&) { return Reply{.body = second_reply}; });
  fake.on("GET", "/g/r/-/pulls/1/reviews", [&](const RecordedRequest&) { return Reply{.body = "[]"}; });
  std::size_t comments_count = 0;
  each_seed(
      150, {"pr", "view", "1", "--comments", "--reviews"},
      [&](Texts& t) {
        reply = body(Value(Object{{"number", Value("1")},
                                  {"title", Value(t.next())},
                                  {"state", Value(t.next(2))},
                                  {"head", Value(Object{{"ref", Value(t.next(3))}})},
                                  {"base", Value(Object{{"ref", Value(t.next(3))}})},
                                  {"author", user(t)},
                                  {"mergeable_state", Value(t.next(2))},
                                  {"body", Value(t.next(12))},
                                  {"statuses", statuses(t)}}));
        Array comments;
        comments_count = t.pick(3);
        for (std::size_t i = 0; i < comments_count; ++i)
          comments.push_back(Value(Object{{"id", Value(std::to_string(i))},
                                          {"author", user(t)},
                                          {"created_at", Value(t.next(2))},
                                          {"body", Value(t.next(8))}}));
        second_reply = body(Value(std::move(comments)));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        ASSERT_GE(lines.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_LE(util::display_width(lines[i]), 100u) << lines[i];
        EXPECT_TRUE(lines[1].starts_with("编号")) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("标题")) << lines[2];
        EXPECT_TRUE(lines[3].starts_with("状态")) << lines[3];
        // Each comment's header line "[id] author · time" is one line of its own.
        std::size_t headers = 0;
        for (std::size_t i = 0; i < comments_count; ++i)
          for (const auto& l : lines)
            headers += l.starts_with("[" + std::to_string(i) + "] ") && l.find(" · ") != l.npos;
        EXPECT_GE(headers, comments_count);
      });
}

// `repo view`: one table row per field.
TEST_F(TerminalRoads, RepoViewPage) {
  fake.on("GET", "/g/r", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  each_seed(
      150, {"repo", "view", "g/r"},
      [&](Texts& t) {
        reply = body(Value(Object{{"path", Value(t.next())},
                                  {"description", Value("d" + t.next())},
                                  {"license", Value("l" + t.next(3))},
                                  {"web_url", Value("u" + t.next(3))},
                                  {"created_at", Value("c" + t.next(2))}}));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        const char* fields[] = {"字段",   "名称",   "描述", "Star", "Fork",     "Issue",   "PR",
                                "可见性", "许可证", "语言", "URL",  "创建时间", "更新时间"};
        ASSERT_EQ(lines.size(), std::size(fields));
        for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_TRUE(lines[i].starts_with(fields[i])) << lines[i];
      });
}

// `release view TAG`: its first lines keep their fixed form, each field on
// its line in one-line form (a mark ends each, so the test finds it), and
// the body follows.
TEST_F(TerminalRoads, ReleaseViewPage) {
  fake.on("GET", "/g/r/-/releases/tags/v1", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  each_seed(
      150, {"release", "view", "v1"},
      [&](Texts& t) {
        reply = body(Value(Object{{"tag_name", Value("t" + t.next(3) + "¦T")},
                                  {"name", Value(t.next() + "¦N")},
                                  {"draft", Value(true)},
                                  {"is_latest", Value(t.pick(2) == 0)},
                                  {"author", Value(Object{{"username", Value("a" + t.next(3) + "¦A")}})},
                                  {"body", Value(t.next(12))}}));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_NE(lines[0].find("¦T — "), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].starts_with("t") && lines[0].ends_with("¦N")) << lines[0];
        EXPECT_TRUE(lines[1].starts_with("状态: " + tui::paint_yellow("Draft"))) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("作者: a") && lines[2].ends_with("¦A")) << lines[2];
        EXPECT_TRUE(lines[3].starts_with("发布时间: ")) << lines[3];
        for (const std::size_t i : {0, 2}) {
          EXPECT_EQ(foreign_control(lines[i], {}, ""), "") << "no tab, no line break: " << lines[i];
          EXPECT_TRUE(util::is_valid_utf8(lines[i])) << lines[i];
        }
      });
}

// The one-line form of the fields of `release view`, stated: an escape
// shown, a line break and a tab one space each.
TEST_F(TerminalRoads, ReleaseViewFieldsStated) {
  fake.on("GET", "/g/r/-/releases/tags/v1",
          Reply{.body = R"({"tag_name": "v1\u001b[2J", "name": "first\nsecond\tthird", "draft": true,)"
                        R"( "author": {"username": "me\u0007\u009b"}, "body": "b"})"});
  auto r = run({"release", "view", "v1"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_TEXT_EQ(lines[0], "v1^[[2J — first second third");
  EXPECT_TEXT_EQ(lines[2], "作者: me^G<U+009B>");
}

// `issue status` and `pr status`: each issue or pull request is one row in
// its section, whatever its fields hold (an age the server wrote as no time
// among them: it is shown as its text), and no colour of the server's is obeyed.
TEST_F(TerminalRoads, StatusSectionRows) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  fake.on("GET", "/g/r/-/issues", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  fake.on("GET", "/g/r/-/pulls", [&](const RecordedRequest&) { return Reply{.body = second_reply}; });
  std::size_t count = 0;
  const auto serve = [&](Texts& t) {
    Array issues, pulls;
    count = 1 + t.pick(4);
    for (std::size_t i = 0; i < count; ++i) {
      issues.push_back(Value(Object{{"number", Value(t.next(2))},
                                    {"title", Value(t.next())},
                                    {"priority", Value(t.next(2))},
                                    {"updated_at", Value(t.next(3))}}));
      pulls.push_back(Value(Object{{"number", Value(t.next(2))},
                                   {"title", Value(t.next())},
                                   {"head", Value(Object{{"ref", Value("h" + t.next(2))}})},
                                   {"base", Value(Object{{"ref", Value(t.next(2))}})},
                                   {"mergeable_state", Value(t.pick(2) ? std::string("mergeable") : t.next(2))},
                                   {"updated_at", Value(t.next(3))}}));
    }
    reply = body(Value(std::move(issues)));
    second_reply = body(Value(std::move(pulls)));
  };
  // The rows of each section: the lines after its bold title, up to the blank line.
  const auto rows_after = [](const std::vector<std::string>& lines, const std::string& title) {
    std::size_t n = 0;
    const auto at = std::find(lines.begin(), lines.end(), tui::paint_bold(title));
    for (auto it = at == lines.end() ? at : at + 1; it != lines.end() && !it->empty(); ++it) {
      EXPECT_TRUE(it->starts_with("  ")) << *it;
      ++n;
    }
    return n;
  };
  each_seed(20, {"--repo", "g/r", "issue", "status"}, serve, [&](const std::string& out) {
    const auto lines = lines_of(out);
    EXPECT_EQ(rows_after(lines, "Issues assigned to you"), count) << out;
    EXPECT_EQ(rows_after(lines, "Issues opened by you"), count) << out;
  });
  each_seed(20, {"--repo", "g/r", "pr", "status"}, serve, [&](const std::string& out) {
    const auto lines = lines_of(out);
    EXPECT_EQ(rows_after(lines, "Created by you"), count) << out;
    EXPECT_EQ(rows_after(lines, "Requesting a code review from you"), count) << out;
  });
}

// Pages of labelled fields (`user show`, `user emails`, `knowledge view`,
// `commit show`) and plain lists (`knowledge models`): one line per field or
// name, starting with its label, however the server's text breaks.
TEST_F(TerminalRoads, LabelledFieldsStayOnTheirLine) {
  struct Road {
    std::vector<std::string> args;
    std::string path;
    std::function<std::string(Texts&)> answer;
    std::vector<std::string> starts;  // each line's start, in order (the lines after them are not checked)
  };
  const auto user_fields = [](Texts& t) {
    return body(Value(Object{{"username", Value(t.next(3))},
                             {"nickname", Value(t.next(3))},
                             {"email", Value("e" + t.next(3))},
                             {"company", Value("c" + t.next(3))},
                             {"location", Value("l" + t.next(3))},
                             {"address", Value("a" + t.next(3))},
                             {"site", Value("s" + t.next(3))}}));
  };
  const std::vector<Road> roads = {
      {{"user", "show", "u"},
       "/users/u",
       user_fields,
       {"@", "", "  Email ", "  Company ", "  Location ", "  Address ", "  Site ", "", "  统计:"}},
      {{"user", "emails"},
       "/user/emails",
       [](Texts& t) {
         return body(Value(Object{{"email", Value("g" + t.next(3))},
                                  {"contact_email", Value("c" + t.next(3))},
                                  {"emails", Value(Array{Value(t.next(3)), Value(t.next(3))})}}));
       },
       {"  Git Email ", "  Contact ", "", "  所有邮箱（2）:", "    - ", "    - "}},
      {{"knowledge", "view"},
       "/g/r/-/knowledge/base",
       [](Texts& t) {
         return body(Value(Object{{"id", Value(t.next(3))},
                                  {"last_commit_sha", Value(t.next(3))},
                                  {"embedding_model", Value(Object{{"name", Value(t.next(3))}})},
                                  {"include", Value(t.next(3))},
                                  {"exclude", Value(t.next(3))}}));
       },
       {"ID ", "LastCommitSha ", "Model ", "Include ", "Exclude "}},
      {{"knowledge", "models"},
       "/g/r/-/knowledge/embedding/models",
       [](Texts& t) {
         return body(Value(
             Array{Value(Object{{"name", Value("m" + t.next(3))}}), Value(Object{{"name", Value("m" + t.next(3))}})}));
       },
       {"m", "m"}},
      {{"commit", "show", "abc"},
       "/g/r/-/git/commits/abc",
       [](Texts& t) {
         Value sig(Object{{"name", Value(t.next(3))}, {"email", Value(t.next(3))}});
         return body(Value(Object{{"sha", Value(t.next(3))},
                                  {"commit", Value(Object{{"author", sig}, {"committer", sig}})},
                                  {"parents", Value(Array{Value(Object{{"sha", Value(t.next(2))}})})}}));
       },
       {"commit ", "Author:    ", "AuthorDate:", "Commit:    ", "CommitDate:", "Parents:   "}},
      {{"repo", "file", "head"},
       "/g/r/-/git/head",
       [](Texts& t) {
         return body(Value(Object{{"name", Value(t.next(3))}, {"protected", Value(true)}}));
       },
       {"Name ", "Protected "}},
      {{"repo", "branch", "view", "b"},
       "/g/r/-/git/branches/b",
       [](Texts& t) {
         return body(Value(Object{
             {"name", Value(t.next(3))},
             {"commit",
              Value(Object{{"sha", Value(t.next(3))}, {"author", Value(Object{{"username", Value(t.next(3))}})}})}}));
       },
       {"Name ", "Locked ", "Protected ", "Commit SHA ", "Author "}},
      {{"repo", "tag", "view", "v1"},
       "/g/r/-/git/tags/v1",
       [](Texts& t) {
         return body(Value(
             Object{{"name", Value(t.next(3))}, {"target", Value(t.next(3))}, {"target_type", Value(t.next(3))}}));
       },
       {"Name ", "Target ", "Target Type "}},
      {{"repo", "code-issue", "view", "7"},
       "/g/r/-/code/issues/7",
       [](Texts& t) {
         return body(Value(Object{{"id", Value(t.next(3))},
                                  {"risk_level", Value(t.next(3))},
                                  {"rule", Value(t.next(3))},
                                  {"file_path", Value(t.next(3))},
                                  {"author_name", Value(t.next(3))}}));
       },
       {"ID ", "Risk Level ", "Rule ", "Rule Title ", "State ", "Tool ", "Location ", "Revision ", "Occur Version ",
        "Author "}},
      {{"workspace", "view", "--sn", "w1"},
       "/g/r/-/workspace/detail/w1",
       [](Texts& t) {
         return body(Value(Object{
             {"webide", Value("w" + t.next(3))}, {"vscode", Value("v" + t.next(3))}, {"ssh", Value("s" + t.next(3))}}));
       },
       {"WebIDE:     ", "VSCode:     ", "SSH:        "}},
      {{"build", "status", "sn1"},
       "/g/r/-/build/status/sn1",
       [](Texts& t) {
         Value labels(Array{Value(Object{{"key", Value(t.next(2))}, {"value", Value(Array{Value(t.next(2))})}})});
         return body(
             Value(Object{{"status", Value(t.next(2))},
                          {"pipelinesStatus", Value(Object{{"p" + t.next(2), Value(Object{{"name", Value(t.next(3))},
                                                                                          {"status", Value(t.next(2))},
                                                                                          {"labels", labels}})}})}}));
       },
       {"构建号:   sn1", "状态:     ", "", "流水线 p", "  状态:   ", "  Labels: "}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.path);
    fake.on("GET", road.path, [&](const RecordedRequest&) { return Reply{.body = reply}; });
    std::vector<std::string> args = {"--repo", "g/r"};
    args.insert(args.end(), road.args.begin(), road.args.end());
    each_seed(
        40, args, [&](Texts& t) { reply = road.answer(t); },
        [&](const std::string& out) {
          const auto lines = lines_of(out);
          ASSERT_GE(lines.size(), road.starts.size()) << out;
          for (std::size_t i = 0; i < road.starts.size(); ++i)
            EXPECT_TRUE(road.starts[i].empty() ? lines[i].empty() : lines[i].starts_with(road.starts[i]))
                << "line " << i << ": " << lines[i];
        });
  }
}

// Tables whose short sha is cut from the server's text (`commit list`,
// `pr commits`, `npc commits`, `npc prs`): one row per commit, and the cut
// counts what is shown, so an escape is no more than its visible form.
TEST_F(TerminalRoads, ShortShaRows) {
  struct Road {
    std::vector<std::string> args;
    std::string path;
    bool paged;  // the rows are the "items" of a page
  };
  const std::vector<Road> roads = {{{"commit", "list"}, "/g/r/-/git/commits", false},
                                   {{"pr", "commits", "1"}, "/g/r/-/pulls/1/commits", false},
                                   {{"npc", "commits"}, "/g/r/-/npc-observability/commits", true},
                                   {{"npc", "prs"}, "/g/r/-/npc-observability/prs", true}};
  std::size_t count = 0;
  for (const auto& road : roads) {
    SCOPED_TRACE(road.path);
    fake.on("GET", road.path, [&](const RecordedRequest&) { return Reply{.body = reply}; });
    std::vector<std::string> args = {"--repo", "g/r"};
    args.insert(args.end(), road.args.begin(), road.args.end());
    each_seed(
        60, args,
        [&](Texts& t) {
          Array rows;
          count = 1 + t.pick(5);
          for (std::size_t i = 0; i < count; ++i) {
            Value sig(Object{{"name", Value(t.next(2))}, {"date", Value(t.next(2))}});
            rows.push_back(Value(Object{{"sha", Value(t.next(2))},
                                        {"author", Value(Object{{"username", Value(t.next(2))}})},
                                        {"commit", Value(Object{{"author", sig}, {"message", Value(t.next(3))}})},
                                        {"npc_name", Value(t.next(2))},
                                        {"ref", Value(t.next(2))},
                                        {"state", Value(t.next(2))}}));
          }
          reply = road.paged ? body(Value(Object{{"items", Value(std::move(rows))}})) : body(Value(std::move(rows)));
        },
        [&](const std::string& out) {
          const auto lines = lines_of(out);
          ASSERT_EQ(lines.size(), count + 1) << out;
          EXPECT_TRUE(lines[0].starts_with(road.paged ? "TIME " : "SHA ")) << lines[0];
        });
  }
}

// `pr checks`: the summary line on standard error stays one line.
TEST_F(TerminalRoads, ChecksSummaryLine) {
  fake.on("GET", "/g/r/-/pulls/1/commit-statuses", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  ScopedTerminalSize size(100, 40);
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    std::string errs[2];
    for (int spelled = 0; spelled < 2; ++spelled) {
      Texts t{HostileText(seed), spelled == 1};
      reply = body(Value(Object{{"state", Value(t.next(3))},
                                {"sha", Value(t.next(2))},
                                {"statuses", Value(Array{Value(Object{{"state", Value(t.next(2))}})})}}));
      auto r = run({"pr", "checks", "1"}, {.terminal = true});
      ASSERT_EQ(r.exit, 0) << r.err;
      errs[spelled] = r.err;
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + util::debug_quote(errs[0]));
    EXPECT_EQ(foreign_control(errs[0], own_), "");
    const auto lines = lines_of(errs[0]);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(lines[1].starts_with("PR #1 CI 状态：")) << lines[1];
    EXPECT_EQ(lines[2], "");
    // The summary line's short sha is cut from what is shown.
    EXPECT_EQ(lines[1], lines_of(errs[1])[1]);
  }
}

// `build start`: the notice on standard error keeps one line per field.
TEST_F(TerminalRoads, BuildStartNoticeLines) {
  fake.on("POST", "/g/r/-/build/start", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  each_seed_notice(
      60, {"--repo", "g/r", "build", "start", "--branch", "main"},
      [&](Texts& t) {
        reply = body(Value(
            Object{{"success", Value(true)}, {"sn", Value("s" + t.next(3))}, {"buildLogUrl", Value("u" + t.next(3))}}));
      },
      [&](const std::vector<std::string>& lines) {
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "✓ 构建已触发");
        EXPECT_TRUE(lines[1].starts_with("  构建号: s")) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("  日志: u")) << lines[2];
      });
}

// `label create` and `label edit`: the notice names the label the server
// answered with, on one line.
TEST_F(TerminalRoads, LabelNoticeLines) {
  fake.on("POST", "/g/r/-/labels", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  fake.on("PATCH", "/g/r/-/labels/bug", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  for (const auto& args : {std::vector<std::string>{"--repo", "g/r", "label", "create", "bug", "--color", "ff0000"},
                           std::vector<std::string>{"--repo", "g/r", "label", "edit", "bug", "--color", "00ff00"}}) {
    SCOPED_TRACE(args[3]);
    each_seed_notice(
        60, args,
        [&](Texts& t) {
          reply = body(Value(Object{{"name", Value("n" + t.next(4))}, {"color", Value("ff0000")}}));
        },
        [&](const std::vector<std::string>& lines) {
          ASSERT_EQ(lines.size(), 1u);
          EXPECT_TRUE(lines[0].starts_with("✓ 标签 n")) << lines[0];
        });
  }
}

// `build rerun`: the old build's fields and the new build's notice on
// standard error keep one line per field.
TEST_F(TerminalRoads, BuildRerunNoticeLines) {
  fake.on("GET", "/g/r/-/build/logs", [&](const RecordedRequest&) { return Reply{.body = second_reply}; });
  fake.on("POST", "/g/r/-/build/start", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  each_seed_notice(
      60, {"--repo", "g/r", "build", "rerun", "sn1"},
      [&](Texts& t) {
        second_reply = body(Value(Object{{"data", Value(Array{Value(Object{{"sn", Value("sn1")},
                                                                           {"status", Value("success")},
                                                                           {"sourceRef", Value("b" + t.next(3))},
                                                                           {"sha", Value("c" + t.next(3))},
                                                                           {"event", Value("e" + t.next(3))}})})}}));
        reply = body(Value(
            Object{{"success", Value(true)}, {"sn", Value("s" + t.next(3))}, {"buildLogUrl", Value("u" + t.next(3))}}));
      },
      [&](const std::vector<std::string>& lines) {
        const char* starts[] = {"从构建 sn1 提取参数:", "  分支:   b", "  Commit: c", "  原事件: e", "  新事件: "};
        ASSERT_GE(lines.size(), std::size(starts) + 4);
        for (std::size_t i = 0; i < std::size(starts); ++i) EXPECT_TRUE(lines[i].starts_with(starts[i])) << lines[i];
        const auto done = std::find(lines.begin(), lines.end(), "✓ 构建已重新触发");
        ASSERT_TRUE(done != lines.end() && lines.end() - done >= 3);
        EXPECT_TRUE(done[1].starts_with("  新构建号: s")) << done[1];
        EXPECT_TRUE(done[2].starts_with("  日志:     u")) << done[2];
      });
}

// Code points, the unit the rows of `skill list` are padded in.
std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `skill list` over a lock file another tool may have written: each entry is
// one row in the fixed format, its fields in their one-line form. A mark
// ends each field, so the test finds each in the row and measures its padding.
TEST_F(TerminalRoads, SkillListRows) {
  const auto lock = home.path() / ".agents" / ".skill-lock.json";
  std::filesystem::create_directories(lock.parent_path());
  std::size_t count = 0;
  auto serve = [&](Texts& t) {
    Object skills;
    count = 1 + t.pick(5);
    for (std::size_t i = 0; i < count; ++i) {
      // A name must be usable as a folder name (others are skipped, as they should be).
      std::string name = "sk" + std::to_string(i) + "-" + t.next(3) + "¦N";
      std::erase_if(name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
      Array agents;
      for (std::size_t k = 0, m = t.pick(3); k < m; ++k) agents.push_back(Value(t.next(2)));
      agents.push_back(Value("¦A"));
      skills.push_back(name, Value(Object{{"sourceType", Value("quarn")},
                                          {"source", Value(t.next() + "¦S")},
                                          {"ref", Value(t.next(3) + "¦R")},
                                          {"installedAgents", Value(std::move(agents))}}));
    }
    std::ofstream(lock) << body(Value(Object{{"version", Value(3)}, {"skills", Value(std::move(skills))}}));
  };
  // Takes the field that ends with `mark` off the front of `rest`, with its
  // padding to `width` code points and the space after it.
  auto field = [](std::string_view& rest, std::string_view mark, std::size_t width) {
    const auto end = rest.find(mark);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "no " << mark << " in " << util::debug_quote(rest);
      return std::string();
    }
    std::string f(rest.substr(0, end + mark.size()));
    rest.remove_prefix(f.size());
    const std::string gap(std::max(width, code_points(f)) - code_points(f) + 1, ' ');
    EXPECT_TRUE(rest.starts_with(gap)) << util::debug_quote(f) << " padded to " << width << ": "
                                       << util::debug_quote(rest);
    rest.remove_prefix(std::min(gap.size(), rest.size()));
    return f;
  };
  each_seed(150, {"skill", "list"}, serve, [&](const std::string& out) {
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), count + 6);
    EXPECT_EQ(lines[0], std::to_string(count) + " quarn skill(s) installed:");
    EXPECT_EQ(lines[2], "SKILL" + std::string(19, ' ') + " SOURCE" + std::string(26, ' ') + " REF" +
                            std::string(7, ' ') + " AGENTS");
    // In name order: sk0-…, sk1-…
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& row = lines[4 + i];
      SCOPED_TRACE(util::debug_quote(row));
      EXPECT_TRUE(util::is_valid_utf8(row));
      EXPECT_EQ(foreign_control(row, {}, ""), "") << "no tab, no line break";
      std::string_view rest = row;
      EXPECT_TRUE(field(rest, "¦N", 24).starts_with("sk" + std::to_string(i) + "-"));
      const std::string source = field(rest, "¦S", 32);
      ASSERT_TRUE(source.starts_with("quarn:")) << source;
      // Longer than 30 bytes as shown: "…" and at most the last 29 bytes,
      // cut no further on than the next character boundary.
      const std::string_view shown = std::string_view(source).substr(6);
      if (shown.size() > 30) {
        EXPECT_TRUE(shown.starts_with("…")) << shown;
        EXPECT_LE(shown.size(), 3u + 29) << shown;
        EXPECT_GE(shown.size(), 3u + 29 - 3) << shown;
      }
      field(rest, "¦R", 10);
      EXPECT_TRUE(rest.ends_with("¦A")) << rest;
    }
  });
}

// The rows of `skill list`, stated: names padded to 24 code points, the
// source column to 32, the ref to 10; a source longer than 30 bytes as shown
// cut to "…" and its last 29 bytes, moved to the next character boundary.
TEST_F(TerminalRoads, SkillListRowsStated) {
  struct Case {
    const char* what;
    std::string entry;  // the lock file's value of "sk", without its sourceType
    std::string row;
  };
  const std::string name = "sk" + std::string(22, ' ') + " ";
  const std::vector<Case> cases = {
      {"short fields", R"({"source": "o/g/r", "ref": "v1", "installedAgents": ["claude-code", "cursor"]})",
       name + "quarn:o/g/r" + std::string(21, ' ') + " v1" + std::string(8, ' ') + " claude-code,cursor"},
      {"a source of 30 bytes stays whole",
       R"({"source": "abcdefghij/abcdefghij/abcdefgh", "ref": "main", "installedAgents": []})",
       name + "quarn:abcdefghij/abcdefghij/abcdefgh main" + std::string(6, ' ') + " "},
      {"a source of 31 bytes",
       R"({"source": "abcdefghij/abcdefghij/abcdefghi", "ref": "main", "installedAgents": ["a"]})",
       name + "quarn:…cdefghij/abcdefghij/abcdefghi main" + std::string(6, ' ') + " a"},
      {"a source of 40 bytes",
       R"({"source": "owner-abcd/group-abcd/repo-abcdefghijklm", "ref": "v1", "installedAgents": ["a"]})",
       name + "quarn:…group-abcd/repo-abcdefghijklm v1" + std::string(8, ' ') + " a"},
      {"a cut inside a character moves to the next one",
       R"({"source": "o/名名名名名名名名名名", "ref": "v1", "installedAgents": ["a"]})",
       name + "quarn:…名名名名名名名名名" + std::string(16, ' ') + " v1" + std::string(8, ' ') + " a"},
      {"an escape counts as shown",
       R"({"source": "\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b)"
       R"(\u001b", "ref": "v1", "installedAgents": ["a"]})",
       name + "quarn:…[^[^[^[^[^[^[^[^[^[^[^[^[^[^[" + " v1" + std::string(8, ' ') + " a"},
      {"line breaks and tabs are spaces", R"({"source": "o/g\nr", "ref": "ma\tin", "installedAgents": ["a\nb", "c"]})",
       name + "quarn:o/g r" + std::string(21, ' ') + " ma in" + std::string(5, ' ') + " a b,c"},
      {"fields that are not strings", R"({"source": 1, "installedAgents": [1, "a", null, "", "b"]})",
       name + "quarn:?" + std::string(25, ' ') + " ?" + std::string(9, ' ') + " a,,b"},
      {"agents that are no list", R"({"source": "s", "ref": "r", "installedAgents": "a"})",
       name + "quarn:s" + std::string(25, ' ') + " r" + std::string(9, ' ') + " ?"},
      {"wide characters count one each", R"({"source": "名字", "ref": "版本", "installedAgents": ["a"]})",
       name + "quarn:名字" + std::string(24, ' ') + " 版本" + std::string(8, ' ') + " a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string entry = c.entry;
    entry.insert(1, R"("sourceType": "quarn", )");
    home.write(".agents/.skill-lock.json", R"({"version": 3, "skills": {"sk": )" + entry + "}}");
    auto r = run({"skill", "list"}, {.terminal = true});
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_TEXT_EQ(lines[4], c.row);
  }
}

// The lock file is shared with other tools: on a terminal an entry's source
// cannot hide text and its ref cannot add a row; into a pipe both are exact.
TEST_F(TerminalRoads, SkillListEntryFromAnotherTool) {
  home.write(".agents/.skill-lock.json",
             R"({"version": 3, "skills": {"sk0": {"sourceType": "quarn", "source": "o/\u001b[8mhidden\u001b[0m/r",)"
             R"( "ref": "main\nFAKE ROW", "installedAgents": ["claude-code"]}}})");
  auto tty = run({"skill", "list"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  const auto lines = lines_of(tty.out);
  ASSERT_EQ(lines.size(), 7u) << tty.out;
  EXPECT_EQ(lines[4], "sk0" + std::string(22, ' ') + "quarn:o/^[[8mhidden^[[0m/r" + std::string(7, ' ') +
                          "main FAKE ROW claude-code");
  auto pipe = run({"skill", "list"});
  EXPECT_NE(pipe.out.find("quarn:o/\x1b[8mhidden\x1b[0m/r" + std::string(9, ' ') + "main\nFAKE ROW claude-code\n"),
            std::string::npos)
      << pipe.out;
}

// `skill install` and `skill remove`: a skill folder named by the server and
// agent ids recorded in the lock file stay inside the lines that name them,
// whichever of the lines ([install], [del], [skip], [keep], [warn]) it is.
TEST_F(TerminalRoads, SkillInstallAndRemoveLines) {
  TempDir dest;
  const std::vector<std::string> install_lines = {
      "📦 source: ",    "🔖 ref:    ",    "🎯 targets: ",   "🤖 agents: ", "📂 base:   ",  "── ",
      "  [discover] ", "  [download] ", "  [install]  ", "  ✓ installed", "🎉 installed "};
  const std::vector<std::string> remove_lines = {"📂 base:    ", "📋 targets: ", "── ",  "  [del] ",    "  [skip] ",
                                                 "  [keep] ",   "  [warn] ",   "  ⚠ ", "  ✓ removed", "🎉 removed "};
  auto each_line_is_one_of = [](const std::string& out, const std::vector<std::string>& starts) {
    for (const auto& l : lines_of(out))
      EXPECT_TRUE(l.empty() ||
                  std::any_of(starts.begin(), starts.end(), [&](const std::string& s) { return l.starts_with(s); }))
          << util::debug_quote(l);
  };
  auto path_of = [](const std::string& p) { return api::encode_path_param(p, api::SegmentKind::MultiOpt, "p"); };
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    std::string outs[2];
    for (int spelled = 0; spelled < 2; ++spelled) {
      Texts t{HostileText(seed), spelled == 1};
      std::string name = "sk-" + t.next(3);
      std::erase_if(name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
      const std::string agent = "ag-" + t.next(2);
      const std::size_t variant = t.pick(3);
      // No file name that long (spelled out, an escape takes more bytes).
      if (escapes_spelled_out(name).size() > 200) {
        outs[spelled] = "<skipped>";
        continue;
      }
      for (const auto& e : std::filesystem::directory_iterator(dest.path())) std::filesystem::remove_all(e.path());
      std::filesystem::remove(home.path() / ".agents/.skill-lock.json");
      const std::string dir = "skills/" + name;
      fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
      fake.on("GET", "/o/g/r/-/git/contents/skills",
              Reply{.body = body(Value(Object{
                        {"entries", Value(Array{Value(Object{
                                        {"name", Value(name)}, {"path", Value(dir)}, {"type", Value("tree")}})})}}))});
      fake.on("GET", "/o/g/r/-/git/contents/" + path_of(dir),
              Reply{.body = body(Value(Object{{"entries", Value(Array{Value(Object{{"name", Value("SKILL.md")},
                                                                                   {"path", Value(dir + "/SKILL.md")},
                                                                                   {"type", Value("blob")},
                                                                                   {"sha", Value("s")}})})}}))})
          .optional();
      fake.on("GET", "/o/g/r/-/git/raw/" + path_of("v1/" + dir + "/SKILL.md"),
              Reply{.body = "---\nname: x\ndescription: d\n---\n", .content_type = "text/plain"})
          .optional();
      auto in =
          run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code,cursor"}, {.terminal = true});
      // A path the client will not send (a carriage return in it) ends the
      // install with its error, shown as safely.
      EXPECT_EQ(foreign_control(in.err, own_, "\n"), "") << util::debug_quote(in.err);
      if (in.exit != 0) {
        ASSERT_EQ(in.exit, 1) << in.err;
        outs[spelled] = in.err;
        continue;
      }
      // What the remove finds: all in place; the skill folder gone; or a
      // folder of the user's own where the agent's link was. The lock file
      // names an agent this program does not know.
      const auto canonical = dest.path() / ".agents/skills" / name;
      const auto claude = dest.path() / ".claude/skills" / name;
      if (variant == 1) std::filesystem::remove_all(canonical);
      if (variant == 2) {
        std::filesystem::remove(claude);
        dest.write(".claude/skills/" + name + "/mine.txt", "mine");
      }
      std::string lock = *home.read(".agents/.skill-lock.json");
      const std::string agents_end = "\"cursor\"\n      ]";
      ASSERT_NE(lock.find(agents_end), std::string::npos) << lock;
      lock.replace(lock.find(agents_end), agents_end.size(),
                   "\"cursor\", " + json::write_compact(Value(agent)) + "\n      ]");
      home.write(".agents/.skill-lock.json", lock);
      auto rm = run({"skill", "remove", name, "--dir", dest.str()}, {.terminal = true});
      ASSERT_EQ(rm.exit, 0) << "seed " << seed << ": " << rm.err;
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + util::debug_quote(in.out + rm.out));
      for (const auto* out : {&in.out, &rm.out}) EXPECT_EQ(foreign_control(*out, own_, "\n"), "");
      each_line_is_one_of(in.out, install_lines);
      each_line_is_one_of(rm.out, remove_lines);
      outs[spelled] = in.out + rm.out;
    }
    EXPECT_EQ(outs[0], outs[1]) << "seed " << seed << ": an escape of the server's counted as more than its text";
  }
}

// `issue list` at 100 columns: a title cannot break its row or widen it.
TEST_F(TerminalRoads, IssueTitlesKeepToTheirRow) {
  ScopedTerminalSize size(100, 40);
  fake.on(
      "GET", "/g/r/-/issues",
      Reply{.body = R"([{"number": "1", "title": "nl\ninjected", "state": "open"},)"
                    R"( {"number": "2", "title": ")" +
                    std::string(40, 'x') + R"(\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008", "state": "open"}])"});
  auto r = run({"issue", "list", "--repo", "g/r"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[1].find("nl injected"), std::string::npos) << lines[1];
  for (const auto& l : lines) EXPECT_LE(util::display_width(l), 100u) << l;
}

// The program's own colours survive the road that makes the server's safe:
// a painted cell is painted on a terminal, and a status the server coloured
// itself is shown, not obeyed.
TEST_F(TerminalRoads, PaintedCellsKeepTheProgramsColours) {
  ScopedTerminalSize size(200, 40);
  fake.on(
      "GET", "/g/r/-/build/logs",
      Reply{.body =
                R"({"data": [{"sn": "cnb-1", "status": "success"}, {"sn": "cnb-2", "status": "\u001b[31mfail"}]})"});
  auto r = run({"build", "list"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[1].find(tui::colorize_status("success")), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("^[[31mfail"), std::string::npos) << lines[2];
  EXPECT_EQ(foreign_control(r.out, own_), "");
}

// The browse screen at every size from 1x1 to 200x60: each row of a frame is
// within the terminal, and only the screen's own sequences are raw.
TEST(TerminalRoadsBrowse, RowsFromTheRegistry) {
  using namespace cli::extension;
  const auto own = with_cursor_moves({"\x1b[?2026h", "\x1b[?2026l", "\x1b[2J", "\x1b[7m", "\x1b[0m", "\x1b[90m"}, 60);
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    std::string frames[2];
    std::uint16_t width = 0, height = 0;
    for (int spelled = 0; spelled < 2; ++spelled) {
      Texts t{HostileText(seed), spelled == 1};
      BrowseState s;
      width = static_cast<std::uint16_t>(1 + t.pick(200));
      height = static_cast<std::uint16_t>(1 + t.pick(60));
      s.width = width;
      s.height = height;
      for (std::size_t i = 0, n = t.pick(8); i < n; ++i) {
        RegistryEntry e;
        e.name = "quarn-" + t.next(3);
        e.description = t.next();
        if (t.pick(2)) e.latest_release = t.next(2);
        if (t.pick(2)) e.stars = static_cast<std::int64_t>(t.pick(100000));
        s.entries.push_back(e);
      }
      s.filter_mode = t.pick(3) == 0;
      if (t.pick(3) == 0) s.filter = t.next(2);
      move_browse_selection(s, static_cast<long>(t.pick(5)));
      frames[spelled] = render_browse_screen(s, t.pick(2) == 0);
    }
    const std::string& f = frames[0];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(width) + "x" + std::to_string(height) + ": " +
                 util::debug_quote(f));
    EXPECT_EQ(foreign_control(f, own, ""), "");
    EXPECT_TRUE(util::is_valid_utf8(f));
    std::string rest = f;
    for (const auto& seq : own)
      for (std::size_t at; (at = rest.find(seq)) != std::string::npos;) rest.replace(at, seq.size(), "\n");
    for (const auto& row : lines_of(rest)) EXPECT_LE(util::display_width(row), width) << row;
    EXPECT_EQ(frames[0], frames[1]);
  }
}

// A log line quotes servers and files: on a terminal it stays one line in its
// form "time LEVEL target: message", with no control of the message's.
TEST(TerminalRoadsLog, OneLinePerEvent) {
  HostileText gen(5);
  for (int i = 0; i < 300; ++i) {
    const std::string message = gen.next();
    util::StringOutput err(/*terminal=*/true), pipe(false);
    log::write_to(err, log::Level::Warn, "quarn_api::client", message);
    log::write_to(pipe, log::Level::Warn, "quarn_api::client", message);
    const std::string line = err.text();
    SCOPED_TRACE(util::debug_quote(line));
    EXPECT_EQ(foreign_control(line, {}, "\n"), "");
    ASSERT_EQ(lines_of(line).size(), 1u);
    EXPECT_TRUE(line.ends_with("Z  WARN quarn_api::client: " + util::terminal_line(message) + "\n"));
    EXPECT_TRUE(pipe.text().ends_with(": " + message + "\n")) << "a pipe gets the exact message";
  }
}

}  // namespace
}  // namespace quarn::test
