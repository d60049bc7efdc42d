#pragma once
// Every change to an extension's folder goes through a work folder of its
// run (util::RunFolder in `<root>/.quarnctl-staging/`), on the root's file
// system and read by no listing: a folder leaves or takes its place in one
// rename (the one folder swap, util/folder_swap.h), and what a killed run left
// there a later run puts back or removes, once that run has ended (its
// folder's lock free).
//
// A work folder holds `target` (the extension's full name, written first),
// and then `new/` (a new folder being assembled), `journal` (see below),
// `old/` (the live folder moved aside where the file system cannot swap) or
// `drop/` (a folder being deleted). A work folder holding any other name is
// none this version made: it is left as it is, neither read nor removed.
//
// The journal is a run of records each ended by NUL, appended in order:
// "new <dev> <ino>" (the new folder, to tell whether the swap happened),
// "own <path>" for each path of the installation being replaced (what is not
// the extension's to keep), then "moved <dev> <ino> <path>" before each move
// of a kept entry into `new/`, and after the move of a folder, "inside <dev>
// <ino>" for each file that went with it. Only an entry of a "moved" identity
// goes back: a move that failed never makes a later run take the new
// version's own file. A file of any carried identity, saved again in the live
// folder after its move, is replaced there by that newer copy after the swap.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/run_folder.h"

namespace quarn::cli::extension {

// The names a new installation of `full` writes into its folder: they are
// the installation's own, and never carried from the old one.
std::vector<std::string> own_files(const std::string& full);

// Settles what runs that have ended left below the staging folder: an
// extension folder moved aside with nothing in its place goes back, files
// carried out of a live folder go back into it, what an upgrade that swapped
// left in the old folder goes on into the new one, the rest is removed. A
// work folder whose extension is locked by a live run is left for later, and
// one whose files cannot be put back is kept (and a warning logged). `held`:
// the full name whose lock the caller holds.
void recover_dead_runs(const std::filesystem::path& root, std::string_view held = {});

// recover_dead_runs in the extension root, before the folders are read
// (listing, running, upgrading, removing): never fails, a root that cannot be
// found has nothing to clear.
void recover_interrupted_changes() noexcept;

// Throws quarn::Error, before anything changes, when the folder of `full` is
// a symbolic link: what an upgrade carries would leave the link's target,
// which is no folder of this program's.
void refuse_linked_folder(const std::filesystem::path& root, const std::string& full);

// A new installation of `full`, assembled in this run's work folder and
// swapped onto the extension's folder only when complete; the caller holds
// the extension's lock for its whole life. Dropped, and what it carried put
// back, when it is not committed.
class Staging {
 public:
  Staging(const std::filesystem::path& root, const std::string& full);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Where the new folder is assembled (made by create(), or by a clone).
  const std::filesystem::path& dir() const { return new_; }
  const std::filesystem::path& final_dir() const { return final_; }

  void create();
  // Moves everything the live folder holds but the paths of the installation
  // being replaced (`old_own`, relative, '/'-separated; a folder among them
  // is its whole, a folder above them is entered) into the new folder, at
  // its place: what the extension keeps there (settings, data, links, FIFOs,
  // sockets) keeps its kind and mode. Planned whole before the first move: a
  // kept path the new version has itself, or a live folder that is a link,
  // fails the upgrade with nothing changed; a move that fails puts back what
  // moved. After commit(), what reached the old folder meanwhile follows.
  void carry_over(const std::vector<std::string>& old_own);
  // The new folder takes the live one's place in one step. When files were
  // carried, what the old folder holds beyond its installation's own then
  // goes into the new one too; what cannot stays in the work folder, kept,
  // and fails the change (after its swap) with the paths named.
  void commit();

 private:
  std::filesystem::path root_, final_, new_;
  std::string full_;
  util::RunFolder run_;
  std::vector<std::string> own_;
  bool carried_ = false;
  bool committed_ = false;
  bool keep_ = false;
};

// Deletes the folder of `full`, whose lock the caller holds: it leaves its
// place in one move into this run's work folder and is deleted there. Throws
// quarn::Error, changing nothing, when it cannot leave.
void remove_extension_folder(const std::filesystem::path& root, const std::string& full);

}  // namespace quarn::cli::extension
