#pragma once
// Every change to an extension's folder goes through a work folder of its
// run, `<root>/.quarnctl-staging/<pid>-<8 hex digits>/`, on the root's file
// system and read by no listing: a folder leaves or takes its place in one
// rename, and what a killed run left there a later run puts back or removes.
//
// A work folder holds `target` (the extension's full name, written first),
// and then `new/` (a new folder being assembled), `carry` (the journal of the
// names carried from the live folder into `new/`, each ended by NUL and
// written before its move), `old/` (the live folder
// moved aside where the file system cannot swap) or `drop/` (a folder being
// deleted).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::cli::extension {

// Called with the name of each step of a change as it is reached; for the
// test build, which stops a run at a chosen step. None by default.
void set_change_step_hook(std::function<void(std::string_view)> hook);

// The names a new installation of `full` writes into its folder: they are
// the installation's own, and never carried from the old one.
std::vector<std::string> own_files(const std::string& full);

// Clears what runs no longer alive left below the staging folder: an
// extension folder moved aside with nothing in its place goes back, files
// carried out of a live folder go back into it, the rest is removed. A work
// folder whose extension is locked by a live run is left for later, and one
// whose files cannot be put back is kept (and a warning logged). `held`: the
// full name whose lock the caller holds. `legacy`: also the
// `.<full>.new-<pid>` / `.<full>.old-<pid>` folders earlier versions left
// in the root itself.
void recover_dead_runs(const std::filesystem::path& root, std::string_view held = {}, bool legacy = false);

// recover_dead_runs in the extension root, before the folders are read
// (listing, running, upgrading, removing): never fails, a root that cannot be
// found has nothing to clear.
void recover_interrupted_changes(bool legacy = false) noexcept;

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
  // Moves everything the live folder holds but the new installation's own
  // files into the new folder: what the extension keeps there (settings,
  // data, links, FIFOs, sockets) keeps its kind and mode. Something that
  // cannot move fails the upgrade, with what moved already put back.
  void carry_over();
  // The same for the named entries of the live folder only.
  void carry_over(const std::vector<std::string>& names);
  // The new folder takes the live one's place in one step.
  void commit();

 private:
  std::filesystem::path root_, final_, run_, new_;
  std::string full_;
  bool carried_ = false;
  bool committed_ = false;
};

// Deletes the folder of `full`, whose lock the caller holds: it leaves its
// place in one move into this run's work folder and is deleted there. Throws
// quarn::Error, changing nothing, when it cannot leave.
void remove_extension_folder(const std::filesystem::path& root, const std::string& full);

}  // namespace quarn::cli::extension
