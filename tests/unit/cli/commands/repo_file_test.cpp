// repo file list / raw / head in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Drives the commands that list, print and describe repository content, checking both the URL they
// build and what they write. Listing answers in two shapes, a metadata block for a file and a
// table for a directory, depending on the reply. Raw output is held to the exact bytes received
// unless stdout is a terminal. Failures must leave stdout empty, so that an error text cannot end
// up in a redirected file.
class RepoFile : public HandlerTest {};

// Pads by byte length, which equals the column count for the ASCII cells used here. `w` must be at
// least `s.size()`, or the unsigned difference wraps.
std::string pad(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }

TEST_F(RepoFile, ListChoosesThePathAndTheRef) {
  struct Case {
    std::vector<std::string> words;
    const char* path;
    const char* query;
  };
  // Slashes in the path stay separators while the space becomes %20. An empty path argument still
  // counts as given: it leaves a trailing slash, which the call without a path does not have.
  const Case cases[] = {
      {{"repo", "file", "ls"}, "/g/r/-/git/contents", ""},
      {{"repo", "file", "list", "--ref", "dev"}, "/g/r/-/git/contents", "ref=dev"},
      {{"repo", "file", "list", "docs", "-r", "dev"}, "/g/r/-/git/contents/docs", "ref=dev"},
      {{"repo", "file", "list", "a/b c.md"}, "/g/r/-/git/contents/a/b%20c.md", ""},
      {{"repo", "file", "list", ""}, "/g/r/-/git/contents/", ""},
  };
  for (const auto& c : cases) {
    fake.on("GET", c.path, Reply{.body = R"({"entries":[]})"});
    auto r = run(in_repo(c.words));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().path, c.path);
    EXPECT_EQ(fake.requests().back().query, c.query);
  }
}

TEST_F(RepoFile, ListOfAFilePrintsItsMetadataAndTheHint) {
  fake.on("GET", "/g/r/-/git/contents/README.md",
          std::vector<Reply>{{.body = R"({"type":"blob","path":"README.md","name":"README.md","size":12,"sha":"abc",)"
                                      R"("encoding":"base64","lfs_download_url":"https://lfs/x"})"},
                             {.body = R"({"type":"blob"})"}});
  auto full = run(in_repo({"repo", "file", "list", "README.md"}));
  ASSERT_EQ(full.exit, 0) << full.err;
  EXPECT_EQ(full.out,
            "Type       blob\n"
            "Path       README.md\n"
            "Name       README.md\n"
            "Size       12 bytes\n"
            "SHA        abc\n"
            "Encoding   base64\n"
            "LFS URL    https://lfs/x\n");
  // The braces are literal text, not filled in with the ref and path of this call. Being on
  // stderr, the hint stays out of piped metadata.
  EXPECT_EQ(full.err, "文件内容请用 `repo file raw {ref}/{path}`\n");
  auto bare = run(in_repo({"repo", "file", "list", "README.md"}));
  // Encoding and LFS URL are dropped when absent, while the other rows keep their label with a
  // blank value, or 0 bytes for the size.
  EXPECT_EQ(bare.out, "Type       blob\nPath       \nName       \nSize       0 bytes\nSHA        \n");
}

TEST_F(RepoFile, ListOfADirectoryIsATableInApiOrder) {
  // The sha is cut to eight characters, 0123456789 becoming 01234567, in a column twelve wide; the
  // shorter "abc" is kept whole. The names src, a, z are in no sorted order, so any sorting would
  // show.
  fake.on("GET", "/g/r/-/git/contents",
          Reply{.body = R"({"type":"tree","entries":[{"type":"tree","name":"src","sha":"0123456789"},)"
                        R"({"type":"blob","name":"a","sha":"abc"},{"name":"z"}]})"});
  auto r = run(in_repo({"repo", "file", "ls"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, pad("TYPE", 10) + "  " + pad("NAME", 32) + "  " + pad("SHA", 12) + "\n" +  //
                       pad("tree", 10) + "  " + pad("src", 32) + "  " + pad("01234567", 12) + "\n" + pad("blob", 10) +
                       "  " + pad("a", 32) + "  " + pad("abc", 12) + "\n" +  //
                       pad("", 10) + "  " + pad("z", 32) + "  " + pad("", 12) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RepoFile, RawWritesTheBytesAsReceived) {
  // Not UTF-8, a NUL, no final newline: a binary file must stay whole.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff\xfe tail", 17);
  fake.on("GET", "/g/r/-/git/raw/main/img/logo.png", Reply{.body = bytes, .content_type = "application/octet-stream"});
  auto r = run(in_repo({"repo", "file", "raw", "main", "img/logo.png"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, bytes);
  EXPECT_EQ(r.err, "");
  // Without --max-bytes the parameter is still sent, with the value 0.
  EXPECT_EQ(fake.requests()[0].query, "max_in_byte=0");
}

TEST_F(RepoFile, RawSendsTheLimitAndKeepsAMissingFinalNewline) {
  // The ref itself contains a slash, which goes into the URL unescaped, so ref and path simply
  // follow one another.
  fake.on("GET", "/g/r/-/git/raw/feat/x/README.md", Reply{.body = "no newline", .content_type = "text/plain"});
  auto r = run(in_repo({"repo", "file", "raw", "feat/x", "README.md", "--max-bytes", "1024"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "no newline");
  EXPECT_EQ(fake.requests()[0].query, "max_in_byte=1024");
}

TEST_F(RepoFile, RawOnATerminalCannotDriveIt) {
  // ESC and BEL would let file content change the terminal's title. With a terminal as stdout they
  // are shown in caret notation instead, 0x1b as ^[ and 0x07 as ^G, and the plain text between
  // them is kept.
  fake.on("GET", "/g/r/-/git/raw/main/x", Reply{.body = "a\x1b]0;title\x07z\n", .content_type = "text/plain"});
  auto r = run(in_repo({"repo", "file", "raw", "main", "x"}), {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("^[]0;title^G"), std::string::npos) << r.out;
}

TEST_F(RepoFile, RawErrorsWriteNothing) {
  fake.on("GET", "/g/r/-/git/raw/main/gone", Reply{.status = 404, .body = "file not found"});
  auto r = run(in_repo({"repo", "file", "raw", "main", "gone"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("file not found"), std::string::npos) << r.err;
  // A path that climbs with `..` is refused locally: the count below is still the single request
  // that got the 404.
  auto dots = run(in_repo({"repo", "file", "raw", "main", "../../x"}));
  EXPECT_EQ(dots.exit, 1);
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoFile, HeadPrintsNameAndProtection) {
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"main"})"});
  auto r = run(in_repo({"repo", "file", "head"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // A missing `protected` reads as false in the text form, but the JSON form below does not add
  // the key.
  EXPECT_EQ(r.out, "Name         main\nProtected    false\n");
  auto json = run(in_repo({"--json", "repo", "file", "head"}));
  EXPECT_EQ(json.out, "{\n  \"name\": \"main\"\n}\n");
}

TEST_F(RepoFile, BadAnswersAndMissingRepositoriesFail) {
  // A number where the name should be text fails the decoding, so nothing is printed rather than a
  // converted value.
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":1})"});
  auto bad = run(in_repo({"repo", "file", "head"}));
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.out, "");
  OutsideAnyRepo outside;
  for (std::vector<std::string> l : {std::vector<std::string>{"repo", "file", "head"},
                                     {"repo", "file", "ls"},
                                     {"repo", "file", "raw", "main", "x"}}) {
    auto r = run(l);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, kNoRepoError);
  }
  // The one request is that of the failed decode; the three runs without a repository added none.
  EXPECT_EQ(fake.request_count(), 1u);
}

}  // namespace
}  // namespace quarn::test
