// What the signal registry runs for the code that borrowed something from
// outside (the browse screen's terminal): its callbacks, on every signal that
// ends the process, SIGQUIT included, and the watch of a terminal's size.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "util/signals.h"

namespace quarn::util {
namespace {

// Fixed bytes on standard error, as a callback may write them.
void say(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

void note_ending(int sig) {
  switch (sig) {
    case SIGINT: say("ran:INT;"); break;
    case SIGTERM: say("ran:TERM;"); break;
    case SIGHUP: say("ran:HUP;"); break;
    case SIGQUIT: say("ran:QUIT;"); break;
    default: say("ran:?;"); break;
  }
}
void note_other(int) { say("other;"); }

// No core of a test process that SIGQUIT ends.
void no_core() {
  const struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
}

struct Ending {
  int sig;
  const char* said;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << sigabbrev_np(e.sig); }

class EndingCallbacks : public testing::TestWithParam<Ending> {};

// Each signal that ends the process runs the callback once, and the process
// still ends by that signal.
TEST_P(EndingCallbacks, RunOnceAndTheProcessEndsByTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto [sig, said] = GetParam();
  EXPECT_EXIT(
      {
        no_core();
        register_ending_callback(note_ending);
        ::raise(sig);
        say("survived;");
        std::_Exit(0);
      },
      testing::KilledBySignal(sig), std::string("^") + said + "$");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingCallbacks,
                         testing::Values(Ending{SIGINT, "ran:INT;"}, Ending{SIGTERM, "ran:TERM;"},
                                         Ending{SIGHUP, "ran:HUP;"}, Ending{SIGQUIT, "ran:QUIT;"}),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param.sig)); });

// Past the first block of slots every callback still runs; one taken off
// does not, and its slot serves the next.
TEST(EndingCallbacksRegistry, EveryOneRegisteredRunsAndNoneTakenOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 150; ++i)
          if (register_ending_callback(note_ending) < 0) say("no slot;");
        const int first = register_ending_callback(note_other);
        unregister_ending_callback(first);
        const int again = register_ending_callback(note_other);
        if (again != first) say("a new slot;");
        unregister_ending_callback(again);
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^(ran:TERM;){150}$");
}

// A SIGQUIT ignored at the start (by whoever started us) stays ignored; the
// other signals still run the callbacks.
TEST(EndingCallbacksRegistry, AnIgnoredQuitStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        no_core();
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ::sigaction(SIGQUIT, &ign, nullptr);
        register_ending_callback(note_ending);
        ::raise(SIGQUIT);
        say("after quit;");
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^after quit;ran:TERM;$");
}

// Each change of size is told once, and the disposition found is back
// after the watch.
TEST(WindowSizeWatch, TellsAChangeOnceAndPutsTheDispositionBack) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &before), 0);
  {
    WindowSizeWatch watch;
    EXPECT_FALSE(watch.changed());
    ::raise(SIGWINCH);  // delivered to this thread before raise returns
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
    ::raise(SIGWINCH);
    ::raise(SIGWINCH);
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace quarn::util
