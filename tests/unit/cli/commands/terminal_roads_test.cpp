// Server and shared-file text through the commands that show it on a
// terminal, over generated inputs: list rows, view pages, the lock file's
// rows, the browse screen and log lines bring no control of the text's own,
// keep their layout, and show the server's escapes as nothing but their
// visible form (the same run with every ESC spelled out as "^[" beforehand
// prints the same bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/extension/screen.h"
#include "json/value.h"
#include "json/writer.h"
#include "support/hostile_text.h"
#include "support/own_styles.h"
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

// `release view TAG`: its first lines keep their fixed form, with the fields
// in their one-line form, and the body follows.
TEST_F(TerminalRoads, ReleaseViewPage) {
  fake.on("GET", "/g/r/-/releases/tags/v1", [&](const RecordedRequest&) { return Reply{.body = reply}; });
  std::string tag, name, author;
  each_seed(
      150, {"release", "view", "v1"},
      [&](Texts& t) {
        tag = t.next(3);
        name = t.next();
        author = "a" + t.next(3);
        reply = body(Value(Object{{"tag_name", Value(tag)},
                                  {"name", Value(name)},
                                  {"draft", Value(true)},
                                  {"is_latest", Value(t.pick(2) == 0)},
                                  {"author", Value(Object{{"username", Value(author)}})},
                                  {"body", Value(t.next(12))}}));
      },
      [&](const std::string& out) {
        const auto lines = lines_of(out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], util::terminal_line(tag) + " — " + util::terminal_line(name));
        EXPECT_TRUE(lines[1].starts_with("状态: " + tui::paint_yellow("Draft"))) << lines[1];
        EXPECT_EQ(lines[2], "作者: " + util::terminal_line(author));
        EXPECT_TRUE(lines[3].starts_with("发布时间: ")) << lines[3];
      });
}

// `skill list` over a lock file another tool may have written: each entry is
// one row in the fixed format, its fields in their one-line form.
TEST_F(TerminalRoads, SkillListRows) {
  const auto lock = home.path() / ".agents" / ".skill-lock.json";
  std::filesystem::create_directories(lock.parent_path());
  std::vector<std::string> rows;
  auto pad = [](std::string s, std::size_t width) {
    const std::size_t n = util::char_count(s);
    if (n < width) s.append(width - n, ' ');
    return s;
  };
  auto serve = [&](Texts& t) {
    Object skills;
    rows.clear();
    for (std::size_t i = 0, n = 1 + t.pick(5); i < n; ++i) {
      // A name must be usable as a folder name (others are skipped, as they should be).
      std::string name = "sk" + std::to_string(i) + "-" + t.next(3);
      std::erase_if(name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
      const std::string source = t.next(), ref = t.next(3);
      Array agents;
      std::string agents_text;
      for (std::size_t k = 0, m = t.pick(3); k < m; ++k) {
        std::string a = t.next(2);
        agents_text += (k ? "," : "") + a;
        agents.push_back(Value(a));
      }
      skills.push_back(name, Value(Object{{"sourceType", Value("quarn")},
                                          {"source", Value(source)},
                                          {"ref", Value(ref)},
                                          {"installedAgents", Value(std::move(agents))}}));
      std::string shown_source = util::terminal_line(source);
      if (shown_source.size() > 30) {
        std::size_t start = shown_source.size() - 29;
        while (start < shown_source.size() && (static_cast<unsigned char>(shown_source[start]) & 0xC0) == 0x80) ++start;
        shown_source = "…" + shown_source.substr(start);
      }
      rows.push_back(pad(util::terminal_line(name), 24) + " " + pad("quarn:" + shown_source, 32) + " " +
                     pad(util::terminal_line(ref), 10) + " " + util::terminal_line(agents_text));
    }
    std::ofstream(lock) << body(Value(Object{{"version", Value(3)}, {"skills", Value(std::move(skills))}}));
  };
  each_seed(150, {"skill", "list"}, serve, [&](const std::string& out) {
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), rows.size() + 6);
    EXPECT_EQ(lines[0], std::to_string(rows.size()) + " quarn skill(s) installed:");
    std::vector<std::string> got(lines.begin() + 4, lines.end() - 2), want = rows;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  });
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
