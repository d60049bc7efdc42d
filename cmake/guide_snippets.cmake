# Writes the C++ snippets of HACKING.md's "Adding a command" into one test
# file of the cli tests, so that a snippet that stops compiling breaks the
# build and its test runs with the others:
#   cmake -DGUIDE=HACKING.md -DROWS=src/api/ops/gpg_keys.h -DOUT=file.cpp -P guide_snippets.cmake
# The command is built under the namespace quarn::cli::guide_gpg_key and its
# test under the suite GuideGpgKey, beside the real gpg-key delete and its
# test; the endpoint row must stand as written in ROWS.
cmake_minimum_required(VERSION 3.25)
file(READ "${GUIDE}" text)

# Each ```cpp block, its lines without the indent of the list item.
set(command "")
set(walk "")
set(test "")
set(row "")
set(rest "${text}")
while(TRUE)
  string(FIND "${rest}" "```cpp\n" open)
  if(open EQUAL -1)
    break()
  endif()
  math(EXPR body_at "${open} + 7")
  string(SUBSTRING "${rest}" ${body_at} -1 rest)
  # The closing fence: the first ``` that begins a line, after the indent.
  string(REGEX MATCH "\n[ ]*```" fence "${rest}")
  if(fence STREQUAL "")
    message(FATAL_ERROR "${GUIDE}: a ```cpp block is not closed")
  endif()
  string(FIND "${rest}" "${fence}" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(SUBSTRING "${rest}" ${end} -1 rest)
  # The list item's indent off each line: a plain replace, as a regex ^ would
  # match again after each match.
  string(REPLACE "\n   " "\n" block "\n${block}")
  if(block MATCHES "Command delete_command\\(\\)")
    set(command "${block}")
  elseif(block MATCHES "Command count_command\\(\\)")
    set(walk "${block}")
  elseif(block MATCHES "TEST_F\\(")
    set(test "${block}")
  elseif(block MATCHES "QUARN_OP\\(")
    set(row "${block}")
  endif()
endwhile()

if(command STREQUAL "" OR test STREQUAL "" OR row STREQUAL "" OR walk STREQUAL "")
  message(FATAL_ERROR
          "${GUIDE}: the endpoint row, the command, the page-walk model or the test snippet of \"Adding a command\" is missing")
endif()
file(READ "${ROWS}" rows)
string(STRIP "${row}" row)
string(FIND "${rows}" "${row}" row_at)
if(row_at EQUAL -1)
  message(FATAL_ERROR "${GUIDE}: the endpoint row of \"Adding a command\" is not in ${ROWS}:\n${row}")
endif()

string(REPLACE "namespace quarn::cli::gpg_key" "namespace quarn::cli::guide_gpg_key" command "${command}")
string(REPLACE "namespace quarn::cli::label" "namespace quarn::cli::guide_label" walk "${walk}")
string(REPLACE "GpgKey" "GuideGpgKey" test "${test}")
# The guide's test runs the guide's command, not the real one of that name:
# its fixture's run() finds the guide's delete in the gpg-key group.
if(NOT test MATCHES "public HandlerTest")
  message(FATAL_ERROR "${GUIDE}: the test snippet of \"Adding a command\" does not derive its fixture from HandlerTest")
endif()
string(REPLACE "public HandlerTest" "public GuideCommandTest" test "${test}")

set(out "// Generated from HACKING.md by cmake/guide_snippets.cmake; edit the guide, not this file.
#include <gtest/gtest.h>

${command}
${walk}
#include \"cli/kit/command_check.h\"
#include \"unit/cli/handler_harness.h\"

namespace quarn::test {
namespace {

// A handler test whose command lines reach the guide's gpg-key delete.
class GuideCommandTest : public HandlerTest {
 protected:
  HandlerResult run(std::vector<std::string> args, const HandlerOptions& o = {}) {
    return run_handler_with(\"gpg-key\", cli::guide_gpg_key::delete_command(), std::move(args), &fake, o);
  }
};
${test}
// The guide's command passes the checks every real command passes.
TEST(GuideSnippets, TheCommandPassesTheTreeCheck) {
  const cli::Command command = cli::guide_gpg_key::delete_command();
  EXPECT_EQ(command.name, \"delete\");
  EXPECT_EQ(cli::check_command_tree(command), std::vector<std::string>{});
}

// The page-walk model: every page walked, one result, and under --json one
// object that --jq filters.
TEST(GuideSnippets, TheWalkModelCountsEveryPageAndAnswersJson) {
  const cli::Command command = cli::guide_label::count_command();
  EXPECT_EQ(cli::check_command_tree(command), std::vector<std::string>{});
  std::string full = \"[\";
  for (int i = 0; i < 100; ++i) full += (i ? \",\" : \"\") + std::string(R\"({\"name\":\"l)\") + std::to_string(i) + \"\\\"}\";
  full += \"]\";
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {{{\"label\", \"count\"}, \"102\\n\"},
              {{\"--json\", \"label\", \"count\"}, \"{\\n  \\\"count\\\": 102\\n}\\n\"},
              {{\"--jq\", \".count\", \"label\", \"count\"}, \"102\\n\"}};
  for (const auto& row : rows) {
    FakePlatform fake;
    fake.on(\"GET\", \"/g/r/-/labels\", std::vector<Reply>{{.body = full}, {.body = R\"([{\"name\":\"a\"},{\"name\":\"b\"}])\"}});
    auto r = run_handler_with(\"label\", cli::guide_label::count_command(), row.args, &fake, {});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, row.out);
  }
}

}  // namespace
}  // namespace quarn::test
")
# Rewritten only when it changes, so a guide edit elsewhere rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${out}")
