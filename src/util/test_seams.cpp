#include "util/test_seams.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace quarn::util::seams {
namespace {

// One hook. What get() hands out shares the hook set (a hook that keeps a
// count keeps one count) and keeps it alive, so that a hook set or cleared
// meanwhile (even by the hook itself) never destroys one being called.
template <class F>
class Slot {
 public:
  void set(F f) {
    auto held = f ? std::make_shared<F>(std::move(f)) : nullptr;
    std::lock_guard lock(mu_);
    held_.swap(held);
  }
  F get() const {
    std::shared_ptr<F> held;
    {
      std::lock_guard lock(mu_);
      held = held_;
    }
    if (!held) return {};
    return [held](auto&&... args) { return (*held)(std::forward<decltype(args)>(args)...); };
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<F> held_;
};

// Every hook's storage, made on first use (a hook may be set before main)
// and never destroyed (a thread still running at exit may read one).
struct Seams {
  std::array<Slot<WaitHook>, kWaitKinds> waits;
  Slot<MoveHook> install_renamer;
  std::atomic<long long> keyring_timeout_ms{0};
  Slot<StarterHook> upgrade_check_starter;
  Slot<StagedStepHook> staged_step;
  Slot<RunFolderMadeHook> run_folder_made;
  Slot<ChangeStepHook> change_step;
};

Seams& all() {
  static Seams& s = *new Seams;
  return s;
}

}  // namespace

void set_wait(Wait which, WaitHook hook) { all().waits[static_cast<std::size_t>(which)].set(std::move(hook)); }
WaitHook wait_hook(Wait which) { return all().waits[static_cast<std::size_t>(which)].get(); }

void set_install_renamer(MoveHook hook) { all().install_renamer.set(std::move(hook)); }
MoveHook install_renamer() { return all().install_renamer.get(); }

void set_keyring_timeout(std::chrono::milliseconds limit) {
  all().keyring_timeout_ms.store(limit.count() > 0 ? static_cast<long long>(limit.count()) : 0);
}
std::chrono::milliseconds keyring_timeout() { return std::chrono::milliseconds(all().keyring_timeout_ms.load()); }

void set_upgrade_check_starter(StarterHook hook) { all().upgrade_check_starter.set(std::move(hook)); }
StarterHook upgrade_check_starter() { return all().upgrade_check_starter.get(); }

void set_staged_step_hook(StagedStepHook hook) { all().staged_step.set(std::move(hook)); }
StagedStepHook staged_step_hook() { return all().staged_step.get(); }

void set_run_folder_made_hook(RunFolderMadeHook hook) { all().run_folder_made.set(std::move(hook)); }
RunFolderMadeHook run_folder_made_hook() { return all().run_folder_made.get(); }

void set_change_step_hook(ChangeStepHook hook) { all().change_step.set(std::move(hook)); }
ChangeStepHook change_step_hook() { return all().change_step.get(); }

}  // namespace quarn::util::seams
