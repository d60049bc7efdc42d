/*
 * Draws cases from a seed as plain data: a CaseMaker turns a number into a RandomCase, and nothing
 * here touches the disk or starts git. make() first settles the traits its helpers read, then has
 * them write HEAD, the refs and the configuration text, and last picks the questions, partly from
 * the keys noted while that text was written. All choices come from one generator, so adding,
 * dropping or moving a draw changes the rest of the case for the same seed. No expected answer is
 * stored, because the spelling helpers may change the value they are given.
 */
#pragma once
// Seeded random repositories and configurations for comparing the
// repository reader with git: layouts (work tree, subfolder, inside the git
// directory, bare, linked worktree, separate git directory, no repository),
// HEAD in its written forms, loose and packed refs whose names collide (and
// whose paths run through files), branch names git reads in another
// worktree, and configuration files in every place git reads them, written
// in git's odd syntax (quotes, escapes, continuation lines, comments, case,
// old-style and empty subsections, booleans and integers in every spelling,
// repeated keys).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quarn::test::git {

// One case: files by path under the sandbox root ("@ROOT@" stands for the
// root's absolute path), empty folders, the environment besides HOME, the
// folder both run in, and the keys asked with `git config --get`.
struct RandomCase {
  // A path here must not also be a folder, in dirs or as the parent of another file; make() and
  // refs() remove or avoid such clashes as they add files.
  std::map<std::string, std::string> files;
  // May name a folder twice: with cwd "repo/.git/refs/heads" the layout adds it once and the
  // common folders add it again.
  std::vector<std::string> dirs;
  // An entry with an empty value is a variable set to nothing, which differs from one that is
  // absent.
  std::map<std::string, std::string> env;
  std::string cwd = "repo";
  std::vector<std::string> keys;

  // Readable text: line feeds end lines shown as "\n", other controls and
  // backslashes escaped as in C.
  std::string describe() const {
    std::string s = "cwd: " + cwd + "\n";
    for (const auto& [k, v] : env) s += "env: " + k + "=" + v + "\n";
    for (const auto& d : dirs) s += "dir: " + d + "\n";
    for (const auto& k : keys) s += "key: " + k + "\n";
    for (const auto& [p, t] : files) {
      s += "--- " + p + "\n";
      for (char c : t) {
        // The real line feed follows the visible "\n", so the listing breaks where the file does.
        if (c == '\n') s += "\\n\n";
        else if (c == '\r') s += "\\r";
        else if (c == '\t') s += "\\t";
        else if (c == '\\') s += "\\\\";
        else if (static_cast<unsigned char>(c) < 0x20)
          s += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else s += c;
      }
      // Without this mark a file ending "x" and one ending "x" plus a line feed would be hard to
      // tell apart, and several forms differ only in that.
      if (!t.empty() && t.back() != '\n') s += "<no final line feed>\n";
    }
    return s;
  }
};

// Makes one case per object: bare_, wt_branch_ and written_keys_ are not reset by make(), so a
// second call would start with what the first one left.
class CaseMaker {
 public:
  explicit CaseMaker(std::uint32_t seed) : rng_(seed) {}

  RandomCase make() {
    RandomCase c;
    // One case in four may hold what makes git or the reader stop (broken
    // lines, bad values, includes, variables the reader leaves to git); the
    // others keep to what both read, so that most cases are answered.
    wild_ = coin(4);
    // Picked to collide: "feature" is a folder of "feature/x", "tags/main" looks like a path of
    // another kind, and "config" is also a file in the git directory. "main" stands twice to be
    // twice as likely.
    branch_ = pick({"main", "main", "topic", "feature/x", "feature", "dev-1", "HEAD-ish", "config", "tags/main", "Main",
                    "origin", "main-worktree/HEAD", "main-worktree/ORIG_HEAD", "worktrees/wt/HEAD", "ORIG_HEAD"});
    // The one object id of refs and detached HEADs in the case. The objects folder stays empty, so
    // the id names nothing that exists.
    id_ = hex();
    std::string gitdir;  // the git directory that holds HEAD
    std::string common;  // the one that holds refs and config
    // The ordinary work tree has four chances in ten (0 to 2, and 8), the linked worktree two, and
    // the other layouts one each.
    switch (below(10)) {
      case 0:
      case 1:
      case 2: gitdir = common = "repo/.git", c.cwd = "repo"; break;
      case 3:
        gitdir = common = "repo/.git";
        c.cwd = pick({"repo/a", "repo/a/b", "repo/.git", "repo/.git/refs/heads"});
        // No file need lie in the chosen folder, so it is listed to make sure that it exists.
        c.dirs.push_back(c.cwd);
        break;
      case 4:
        gitdir = common = "bare.git";
        c.cwd = pick({"bare.git", "bare.git/refs"});
        // Read later by repo_config(), which then writes bare = true.
        bare_ = true;
        break;
      case 5:
      case 6: {
        common = "repo/.git";
        gitdir = "repo/.git/worktrees/wt";
        // A relative path counts from the folder of this file: from repo/.git/worktrees/wt,
        // "../.." leads to repo/.git.
        c.files[gitdir + "/commondir"] = pick({"../..\n", "../..", "@ROOT@/repo/.git\n"});
        c.files[gitdir + "/gitdir"] = "@ROOT@/wt/.git\n";
        c.files["wt/.git"] = pick({"gitdir: @ROOT@/repo/.git/worktrees/wt\n", "gitdir: ../repo/.git/worktrees/wt\n",
                                   "gitdir: @ROOT@/repo/.git/worktrees/wt"});
        // Has to come before branch_ is replaced below, since head_text() writes the current
        // branch_.
        c.files[gitdir + "/HEAD"] = head_text();
        c.cwd = pick({"wt", "wt/sub"});
        if (c.cwd == "wt/sub") c.dirs.push_back(c.cwd);
        // Keeps the worktree's branch for the refs and the questions, while branch_ becomes a
        // second one, so the shared refs can hold both.
        wt_branch_ = branch_;
        branch_ = pick({"main", "topic"});
        break;
      }
      case 7:
        gitdir = common = "store.git";
        c.files["repo/.git"] = wild_ ? pick({"gitdir:../store.git\n", "gitdir: ../nowhere\n", "gitdir: \n", "x\n",
                                             "gitdir:  ../store.git\n"})
                                     : pick({"gitdir: ../store.git\n", "gitdir: @ROOT@/store.git\n",
                                             "gitdir: ../store.git\r\n", "gitdir: ../store.git"});
        c.cwd = "repo";
        break;
      case 8:
        gitdir = common = "repo/.git";
        c.cwd = "repo";
        break;
      default:
        // gitdir and common stay empty here, which skips refs and repository configuration below;
        // only the files outside a repository can answer.
        c.cwd = pick({"plain", "plain/sub"});
        c.dirs.push_back(c.cwd);
        break;
    }
    // Git takes a folder for a repository only if it finds HEAD, objects and refs, so the folders
    // are made even when no loose ref goes into them.
    if (!common.empty()) {
      c.dirs.push_back(common + "/objects");
      c.dirs.push_back(common + "/refs/heads");
      c.dirs.push_back(common + "/refs/tags");
      // A linked worktree already has its HEAD in its own git directory, where gitdir and common
      // differ.
      if (gitdir == common) c.files[common + "/HEAD"] = head_text();
      if (coin(4)) c.files[common + "/ORIG_HEAD"] = id_ + "\n";
      // Runs after the working folder, the folders and HEAD are settled, because it checks new
      // files against them. The files added later lie outside refs/.
      refs(c, common);
      c.files[common + "/config"] = repo_config();
    }
    c.files["etc/gitconfig"] = config_file(false);
    if (coin(2)) c.files["home/.gitconfig"] = config_file(false);
    if (coin(3)) c.files["home/.config/git/config"] = config_file(false);
    if (coin(3)) c.files["xdg/git/config"] = config_file(false);
    // The target of the "~/inc" path that section() writes; it is often absent, so an include may
    // point at nothing.
    if (coin(8)) c.files["home/inc"] = config_file(false);
    // A folder where a configuration file would be.
    if (wild_ && coin(10)) {
      c.dirs.push_back(pick({"home/.gitconfig", "xdg/git/config", "home/.config/git/config"}));
      // The same path may have been written as a file just above, and it cannot be both; erasing a
      // path that is not there does nothing.
      c.files.erase(c.dirs.back());
    }

    // Git treats an empty XDG_CONFIG_HOME like an unset one and falls back to .config under HOME.
    // Half of the draws (3 to 5) leave it unset.
    switch (below(6)) {
      case 0: c.env["XDG_CONFIG_HOME"] = "@ROOT@/xdg"; break;
      case 1: c.env["XDG_CONFIG_HOME"] = ""; break;
      case 2:
        if (wild_ && coin(3)) c.env["XDG_CONFIG_HOME"] = "xdg";
        break;
      default: break;
    }
    // Git reads this variable as a boolean, so it gets the same spellings as a boolean in a
    // configuration file.
    if (coin(2)) c.env["GIT_CONFIG_NOSYSTEM"] = boolean_text();
    if (wild_ && coin(6)) {
      c.env["GIT_CONFIG_COUNT"] = "1";
      c.env["GIT_CONFIG_KEY_0"] = "quarn.defaultRepo";
      c.env["GIT_CONFIG_VALUE_0"] = "env/repo";
    }
    if (coin(25)) c.env["GIT_PAGER"] = "cat";
    // Three spellings of the home folder that differ only as text.
    if (coin(8)) c.env["HOME"] = pick({"@ROOT@/home/", "@ROOT@//home", "@ROOT@/home/../home"});
    // The count comes first because operator[] would add an empty entry for a missing variable and
    // so turn unset into empty.
    if (c.env.count("XDG_CONFIG_HOME") && c.env["XDG_CONFIG_HOME"] == "@ROOT@/xdg" && coin(4))
      c.env["XDG_CONFIG_HOME"] = "@ROOT@/xdg/";

    c.keys = {"quarn.defaultRepo"};
    // Only the section and the key change case, since git compares the subsection exactly. The
    // "heads/" form asks about a name that is close to the branch but not it. wt_branch_ is empty
    // outside a linked worktree and is skipped.
    for (const auto& b : {branch_, wt_branch_, std::string("heads/") + branch_})
      if (!b.empty()) c.keys.push_back(recase("branch") + "." + b + "." + recase("remote"));
    // Draws up to three keys with repeats allowed, and none if no entry was written. It must
    // follow the configuration files, which fill the list. With the fixed questions a case asks
    // four to eight keys.
    for (int i = 0; i < 3 && !written_keys_.empty(); ++i) c.keys.push_back(pick(written_keys_));
    // One more question, either a plausible key or a malformed one: no dot, an underscore in the
    // last part, a digit in front, a stray space.
    c.keys.push_back(pick({"remote.origin.url",
                           "core.bare",
                           "url.https://h.example/.insteadOf",
                           "Quarn.DefaultRepo",
                           "core.filemode",
                           "quarn.x.y",
                           "remote.up.fetch",
                           "quarn.default_repo",
                           "quarn..defaultRepo",
                           ".quarn.defaultRepo",
                           "quarn.defaultRepo.",
                           "quarn",
                           "remote..url",
                           "quarn.a\nb.defaultRepo",
                           "quarn.\xc3\xa9.defaultRepo",
                           "quarn.defaultrepo ",
                           " quarn.defaultRepo",
                           "x.sub.dot.y",
                           "quarn.-x",
                           "quarn.9x",
                           "core.worktree"}));
    return c;
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1. How the standard library's distribution uses the
  // generator is not fixed by the standard, so a seed may give another case with another library.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // True once in n draws: a larger n is rarer, and !coin(6) holds five times in six.
  bool coin(int n) { return below(n) == 0; }
  // A text listed twice is twice as likely, which is how the lists give weight.
  std::string pick(std::initializer_list<const char*> xs) { return xs.begin()[below(static_cast<int>(xs.size()))]; }
  // Needs a list that is not empty, and returns a reference into it.
  const std::string& pick(const std::vector<std::string>& xs) { return xs[below(static_cast<int>(xs.size()))]; }

  std::string hex() {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "0123456789abcdef"[below(16)];
    return s;
  }

  // Half the time the text stays as it is; otherwise each lower-case ASCII letter is raised with
  // an even chance. Capitals are never lowered, so "defaultRepo" keeps its R.
  std::string recase(const std::string& s) {
    if (coin(2)) return s;
    std::string out = s;
    for (auto& ch : out)
      if (ch >= 'a' && ch <= 'z' && coin(2)) ch = static_cast<char>(ch - 'a' + 'A');
    return out;
  }

  std::string head_text() {
    // Cases 0, 1 and, unless wild_, 8 are a detached HEAD. "unborn" is a branch refs() never
    // makes, so it has no commit. The usual form takes 9 to 11.
    switch (below(12)) {
      case 0: return id_ + "\n";
      case 1: return id_;
      case 2: return "ref:refs/heads/" + branch_ + "\n";
      case 3: return "ref: refs/heads/" + branch_;
      case 4: return "ref: refs/heads/" + branch_ + "  \n";
      case 5: return "ref: refs/tags/" + branch_ + "\n";
      case 6: return "ref: refs/heads/" + branch_ + "\r\n";
      case 7: return "ref: refs/heads/unborn\n";
      case 8: return wild_ ? "ref: refs/heads/" + branch_ + "/\n" : id_ + "\n";
      default: return "ref: refs/heads/" + branch_ + "\n";
    }
  }

  // Loose and packed refs, with names that other rules also resolve.
  void refs(RandomCase& c, const std::string& common) {
    std::vector<std::string> names;
    // Each branch is missing once in six, which leaves HEAD or a question with a branch that may
    // have no ref.
    for (const auto& b : {branch_, wt_branch_})
      if (!b.empty() && !coin(6)) names.push_back("refs/heads/" + b);
    for (int i = below(4); i > 0; --i)
      names.push_back(pick({"refs/tags/", "refs/remotes/origin/", "refs/", "refs/heads/", "refs/remotes/"}) +
                      pick({branch_.c_str(), "main", "topic", "other", "HEAD", "heads/main", "main/HEAD"}) +
                      (coin(6) ? "/HEAD" : ""));
    // The first level of a branch's name as a ref of its own.
    for (const auto& b : {branch_, wt_branch_})
      if (auto slash = b.find('/'); slash != std::string::npos && coin(3))
        names.push_back("refs/heads/" + b.substr(0, slash));
    // The parts can build one name in two ways: "refs/" with "heads/main" gives "refs/heads/main",
    // as does the branch main. unique() drops only neighbours, so the sort comes first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> packed;
    for (const auto& n : names) {
      // A name that is also a folder of other refs may be a loose file over
      // them, which are then packed: their paths run through a file.
      bool under_other = std::any_of(names.begin(), names.end(), [&](const std::string& o) {
        // The slash test keeps whole path parts: "refs/heads/feature/x" is under
        // "refs/heads/feature", but "refs/heads/feature-x" is not.
        return n.size() > o.size() && n.starts_with(o) && n[o.size()] == '/';
      });
      if (!under_other && coin(2)) {
        if (coin(5)) packed.push_back(n);  // loose and packed both: the loose file counts
        // Six in ten are the plain form; the rest lack the line feed, point to another ref, or end
        // in a space or carriage return.
        switch (below(10)) {
          case 0: c.files[common + "/" + n] = id_; break;
          case 1: c.files[common + "/" + n] = "ref: refs/heads/main\n"; break;
          case 2: c.files[common + "/" + n] = id_ + " \n"; break;
          case 3: c.files[common + "/" + n] = id_ + "\r\n"; break;
          default: c.files[common + "/" + n] = id_ + "\n"; break;
        }
      } else {
        packed.push_back(n);
      }
    }
    // A file where a folder of packed refs would be (refs/tags, refs/heads/feature, …).
    if (!packed.empty() && coin(4)) {
      const auto& n = packed[below(static_cast<int>(packed.size()))];
      std::vector<std::size_t> slashes;
      // Starting at 5 skips the slash after "refs", so refs itself is never replaced.
      // "refs/heads/feature/x" offers refs/heads and refs/heads/feature; "refs/main" offers
      // nothing.
      for (auto at = n.find('/', 5); at != std::string::npos; at = n.find('/', at + 1)) slashes.push_back(at);
      if (!slashes.empty()) {
        const std::string folder = common + "/" + n.substr(0, slashes[below(static_cast<int>(slashes.size()))]);
        // Not where a loose ref, another such file or the folder run in already is.
        auto meets = [&](const std::string& p) {
          // Two paths meet if they are equal or one lies inside the other; the added slash keeps
          // names that merely begin alike apart.
          return p == folder || p.starts_with(folder + "/") || folder.starts_with(p + "/");
        };
        bool taken =
            meets(c.cwd) || std::any_of(c.files.begin(), c.files.end(), [&](const auto& f) { return meets(f.first); });
        if (!taken) {
          // refs/heads and refs/tags were listed as folders by make(), and the file now takes that
          // place.
          std::erase(c.dirs, folder);
          c.files[folder] = pick({"", "x\n"});
        }
      }
    }
    // With nothing packed the file is mostly absent, but one time in five it is written with just
    // a header, or empty.
    if (packed.empty() && !coin(5)) return;
    if (coin(3)) std::shuffle(packed.begin(), packed.end(), rng_);
    std::string text =
        pick({"# pack-refs with: peeled fully-peeled sorted \n", "# pack-refs with: peeled fully-peeled \n", "",
              "# pack-refs with: peeled \n", "# pack-refs with:sorted\n"});
    for (const auto& n : packed) {
      text += id_ + " " + n + "\n";
      // A line with "^" belongs to the ref above it and gives the object an annotated tag leads
      // to, so it gets an id of its own.
      if (n.starts_with("refs/tags/") && coin(2)) text += "^" + hex() + "\n";
    }
    if (coin(20)) text += "^" + id_ + "\n";
    // The last character is always a line feed here, so this only leaves the last line unended.
    if (coin(20) && !text.empty()) text.pop_back();
    c.files[common + "/packed-refs"] = text;
  }

  std::string repo_config() {
    // Written as plain text, so these keys do not enter written_keys_; the fixed list in make()
    // asks for core.bare, core.filemode and core.worktree. Sections added after it may set the
    // same keys again, and for a single value git takes the last.
    std::string s =
        "[core]\n\trepositoryformatversion = " +
        (wild_ ? pick({"0", "1", "01", "0x0", "2", "-1", "08"}) : pick({"0", "0", "1", "01", "0x0", "-1"})) +
        "\n\tfilemode = true\n\tbare = " + (bare_ ? "true" : "false") + "\n";
    if (coin(2)) s += "\tlogallrefupdates = true\n";
    if (coin(8))
      s += "\tworktree = " + (wild_ ? pick({"../missing", "", "/nonexistent"}) : pick({"..", "../", "@ROOT@/repo"})) +
           "\n";
    return s + config_file(true);
  }

  std::string boolean_text() {
    // Git also takes numbers as booleans, anything but zero being true: "010" is octal 8 and "1k"
    // is 1024. An empty value is false. "08" is not a valid octal number, so it is kept for wild
    // cases.
    if (!wild_)
      return pick({"true", "false", "yes", "no", "on", "off", "1", "0", "", "TRUE", "No", "010", "0x1", "1k", "-1"});
    return pick({"true", "false", "yes", "no", "on", "off", "1", "0", "", "TRUE", "No", "010", "0x1", "08", "1k", "-1",
                 "maybe", " true", "2"});
  }

  std::string int_text() {
    if (!wild_) return pick({"0", "12", "010", "0x10", "40", "7"});
    // A leading zero means octal and a suffix multiplies: "010" is 8, "0x10" is 16, "2m" is
    // 2097152.
    return pick({"0", "1", "12", "010", "08", "0x10", "1k", "2m", "-3", "abc", "", "40", "3"});
  }

  std::string url_text() {
    // The short forms match the prefixes that section() puts under insteadOf. "gh:team/app" fits
    // both "gh:" and "gh:team/", and git uses the longest match.
    return pick({"https://h.example/g/r.git", "git@h.example:g/r.git", "gh:team/app", "gh:x", "gx:y/z",
                 "https://h.example/other", "ssh://git@h.example/g/r", "", "file:///srv/r"});
  }

  std::string remote_name() {
    // Used both as a subsection and as the value of a branch's remote, drawn separately, so a
    // branch may name a remote that no section defines.
    return pick({"origin", "origin", "up", "Origin", "a.b", "with space", "x/y", "q\"t", "t\tab"});
  }

  // A header as written, and the key prefix a question would use.
  std::pair<std::string, std::string> header(const std::string& section, const std::string& sub) {
    std::string sec = recase(section);
    if (sub.empty()) return {"[" + sec + "]", sec};
    // The unquoted form can hold only letters, digits, "-" and ".". Git lowers the case of such a
    // subsection, while the prefix returned keeps it as written, so asking for "Origin" may miss.
    bool old_style = coin(12) && std::all_of(sub.begin(), sub.end(), [](char ch) {
                       return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                              ch == '-' || ch == '.';
                     });
    if (old_style) return {"[" + sec + "." + sub + "]", sec + "." + sub};
    std::string q;
    for (char ch : sub) {
      // A quote or backslash must be escaped or it would end or alter the name: q"t becomes q\"t.
      // Unlike in values, "\t" in a subsection is read as a plain t.
      if (ch == '"' || ch == '\\') q += '\\';
      else if (coin(30)) q += '\\';  // an escape git drops before any other character
      q += ch;
    }
    return {"[" + sec + (coin(6) ? "\t" : " ") + "\"" + q + "\"]", sec + "." + sub};
  }

  // The text after "=": the value in quotes, escapes, comments, continuations.
  std::string spell(const std::string& value) {
    std::string out;
    bool quoted = coin(4);
    if (quoted) out += '"';
    for (char ch : value) {
      // A raw line feed would end the value, so it is written as the escape.
      if (ch == '\n') {
        out += "\\n";
        continue;
      }
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
      // A backslash before a line feed joins the lines and adds nothing to the value.
      if (coin(40)) out += "\\\n";
      // Unquoted, the empty pair of quotes adds nothing. Quoted, the text closes, leaves a space
      // outside and opens again, so "o/r" can be read as "o /r".
      if (coin(60)) out += quoted ? "\" \"" : "\"\"";
      if (coin(80)) out += pick({"\r", "\v", "\f", "\xc3\xa9", "\xff", "\t\t", "\\\r\n"});
    }
    if (quoted) out += '"';
    // Comes after the closing quote, so git drops the plain blanks at the end but keeps the
    // escaped ones.
    if (coin(10)) out += pick({"\\t", "\\n", "\\b", "\\\"", "\\\\", "  ", "\t", "\\\n"});
    // The last choice is quoted, so its semicolon is part of the value and starts no comment.
    if (coin(8)) out += pick({" ; note", " # note", "# x", ";", " \"; not a comment\""});
    // The lone backslash meets the line feed that entry() adds and pulls the next line into this
    // value.
    if (wild_ && coin(10)) out += pick({"\"", "\\q", "\\"});  // an open quote, an unknown escape
    if (coin(15)) out = pick({"  ", " \t"}) + out;
    return out;
  }

  // With no value the key stands alone without "=", which git reads as true for a boolean, whereas
  // an empty value is false.
  std::string entry(const std::string& prefix, const std::string& name, const std::optional<std::string>& value) {
    std::string key = recase(name);
    if (wild_ && coin(20)) key = pick({"1abc", "a_b", "-x"});
    // Noted as a question for make(). The whole prefix changes case here, subsection included, so
    // "branch.main" may be asked as "branch.MAIN", which git treats as another subsection.
    written_keys_.push_back(recase(prefix) + "." + key);
    std::string line = pick({"\t", "\t", "", "  "}) + key;
    if (value) line += pick({" = ", "=", " =", "= ", "\t=\t"}) + spell(*value);
    if (coin(30)) line += "\r";
    return line + "\n";
  }

  std::string section(bool repo_file) {
    std::string text;
    // The thirteenth draw, for extensions, is open only to the repository's own file. Remotes have
    // three draws, the branch and quarn sections two each.
    switch (below(repo_file ? 13 : 12)) {
      case 0:
      case 1: {
        auto [h, p] = header("quarn", "");
        text += h + "\n" + entry(p, "defaultRepo", pick({"o/r", "o/r2", "", " spaced/r "}));
        // The key a second time, now without a value, so the later entry is the one that counts.
        if (coin(3)) text += entry(p, "defaultRepo", std::optional<std::string>());
        break;
      }
      case 2:
      case 3: {
        // Three times in four the section is for the case's own branch, so that questions about
        // its remote often find an answer.
        auto [h, p] = header("branch", coin(4) ? pick({"main", "topic", "other"}) : branch_);
        text += h + "\n";
        text += entry(p, "remote", wild_ && coin(4) ? std::nullopt : std::optional(remote_name()));
        if (coin(2)) text += entry(p, "merge", "refs/heads/" + branch_);
        break;
      }
      case 4:
      case 5:
      case 6: {
        auto [h, p] = header("remote", remote_name());
        // One time in ten the first entry follows the header on the same line, which git allows.
        text += h + (coin(10) ? " " : "\n");
        // One to three settings, each drawn afresh, so a key such as url can occur more than once.
        for (int i = 1 + below(3); i > 0; --i) {
          switch (below(8)) {
            case 0: text += entry(p, "pushurl", url_text()); break;
            case 1:
              text += entry(p, "fetch",
                            wild_ ? pick({"refs/heads/*", "+refs/heads/*:refs/remotes/o/*/x", "main", "", "a:b:c"})
                                  : pick({"+refs/heads/*:refs/remotes/origin/*", "refs/heads/main:refs/heads/main",
                                          "+refs/heads/*:refs/remotes/o/*", "refs/tags/*:refs/tags/*"}));
              break;
            case 2: text += entry(p, "prune", boolean_text()); break;
            case 3: text += entry(p, "tagOpt", std::optional<std::string>(coin(3) ? "" : "--no-tags")); break;
            case 4:
              text += entry(p, "partialCloneFilter",
                            coin(3) ? pick({"x\ny", "a]\nup\thttps://h.example/g/e (fetch) ["})
                                    : pick({"blob:none", "tree:0", "blob:limit=1k"}));
              break;
            default: text += entry(p, "url", wild_ && coin(5) ? std::nullopt : std::optional(url_text())); break;
          }
        }
        break;
      }
      case 7: {
        auto [h, p] = header("url", pick({"https://h.example/", "https://long.example/", "git@h.example:", "gh:"}));
        text += h + "\n";
        for (int i = 1 + below(2); i > 0; --i)
          text += entry(p, coin(4) ? "pushInsteadOf" : "insteadOf",
                        pick({"gh:", "gh:team/", "https://h.example/", "", "git@h.example:", "gx:"}));
        break;
      }
      case 8: {
        auto [h, p] = header("core", "");
        text += h + "\n";
        switch (below(9)) {
          case 0: text += entry(p, "ignoreCase", boolean_text()); break;
          case 1: text += entry(p, "quotePath", boolean_text()); break;
          case 2: text += entry(p, "abbrev", int_text()); break;
          case 3: text += entry(p, "warnAmbiguousRefs", boolean_text()); break;
          case 4: text += entry(p, "logAllRefUpdates", pick({"true", "always", "false", "sometimes"})); break;
          case 5: text += entry(p, "autocrlf", pick({"input", "true", "lf"})); break;
          case 6: text += entry(p, "pager", coin(3) ? std::nullopt : std::optional<std::string>("less")); break;
          case 7: text += entry(p, "fileMode", boolean_text()); break;
          default: text += entry(p, "bare", boolean_text()); break;
        }
        break;
      }
      case 9: {
        auto [h, p] = header(pick({"user", "advice", "alias", "color", "i18n", "push"}), "");
        text += h + "\n";
        // Section and key are drawn apart, so odd pairs such as alias.ui occur too.
        text += entry(p, pick({"name", "detachedHead", "co", "ui", "commitEncoding", "default"}),
                      coin(6) ? std::nullopt : std::optional(pick({"x", "checkout", "auto", "simple", "true", "08"})));
        break;
      }
      case 10: {
        auto [h, p] =
            header(pick({"x", "quarn", "Foo-Bar"}), pick({"", "s", "Sub.Dot", "a b", "back\\slash", "\xc3\xa9"}));
        if (coin(4)) {
          // Headers that header() cannot write, since it drops an empty subsection. The prefix
          // keeps its dot: "quarn." with defaultRepo is asked as "quarn..defaultRepo".
          static const std::pair<const char*, const char*> empty_or_dotted[] = {{"[quarn \"\"]", "quarn."},
                                                                                {"[x \"sub.dot\"]", "x.sub.dot"},
                                                                                {"[remote \"\"]", "remote."},
                                                                                {"[branch \"\"]", "branch."},
                                                                                {"[branch.]", "branch."}};
          std::tie(h, p) = empty_or_dotted[below(static_cast<int>(std::size(empty_or_dotted)))];
        }
        text += h + "\n" + entry(p, pick({"y", "k2", "defaultRepo"}), std::optional<std::string>(pick({"1", "v", ""})));
        break;
      }
      case 11:
        if (wild_ && coin(2)) {
          auto [h, p] = header(pick({"include", "includeIf"}), "");
          text += h + "\n" + entry(p, "path", std::optional<std::string>("~/inc"));
        } else {
          // Added as raw text, so no question is noted for it. "key = before" precedes any header
          // only if nothing comes above it; otherwise it joins the section before.
          text += wild_ ? pick({"[quarn\n", "key = before\n", "[remote \"origin\" ]\n", "[ quarn]\n",
                                "[trace2]\n\tmaxFiles\n", "[trace2]\n\tmaxFiles = 0\n"})
                        : pick({"# a comment\n", "; another\n", "\n", "   \n", "[quarn] defaultRepo = same/line\n",
                                "[quarn]\t# note\n", "\t; indented\n"});
        }
        break;
      default: {
        // Outside wild cases the draw gives an empty text, so the file has one section fewer.
        if (!wild_) break;
        auto [h, p] = header("extensions", "");
        text += h + "\n" +
                entry(p, pick({"objectFormat", "worktreeConfig", "noop", "partialClone"}),
                      std::optional<std::string>(pick({"sha1", "true", "origin", "sha256"})));
        break;
      }
    }
    return text;
  }

  std::string config_file(bool repo_file) {
    std::string s;
    if (coin(40)) s += "\xef\xbb\xbf";
    // Zero to four sections; with none the file is empty, or the repository's file holds just its
    // core section.
    for (int i = below(5); i > 0; --i) s += section(repo_file);
    if (coin(15) && !s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  std::mt19937 rng_;
  std::string branch_, wt_branch_, id_;
  bool bare_ = false, wild_ = false;
  // Grows with each entry() in any configuration file and keeps duplicates, so a key written often
  // is asked more often.
  std::vector<std::string> written_keys_;
};

}  // namespace quarn::test::git
