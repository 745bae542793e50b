// A screen that waits for a key sleeps: the setup menu, which shows nothing that changes, is
// not woken at all; the entry form wakes for its clock, about once a second. Counted as the
// times the program went to sleep and was woken (its voluntary context switches), which a
// loaded machine can delay but not add to.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/posix/pty_process.h"
#include "support/scratch.h"

namespace cuebatch::e2e {
namespace {

using namespace std::chrono_literals;

long Wakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

class IdleWakeups : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_.path() / "DATA"); }

  // The wake-ups of the program over a window of this length, its output read meanwhile.
  long WakeupsOver(testing::PtyProcess& program, std::chrono::milliseconds window) {
    const long before = Wakeups(program.pid());
    program.ReadUntil([] { return false; }, window);
    return Wakeups(program.pid()) - before;
  }

  testing::ScratchDirectory scratch_{"cuebatch-idle"};
};

TEST_F(IdleWakeups, TheMenuSleepsAndTheEntryFormWakesForItsClock) {
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, scratch_.path(), "xterm-256color");
  ASSERT_TRUE(program.started());
  testing::VtScreen screen(25, 80, true, testing::Capability("xterm-256color", "acsc"), false);
  program.ShowOn(screen);
  ASSERT_TRUE(program.ReadUntil([&] {
    return screen.Text(14, 27, 24) == "Please Enter Selection :";
  })) << screen.Dump();
  ASSERT_TRUE(program.ReadUntilIdle());
  // The first wait after a key lasts until the clock's next turn, to see whether the screen
  // shows it.
  WakeupsOver(program, 1500ms);
  EXPECT_EQ(WakeupsOver(program, 3000ms), 0);

  program.Type("A");
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(5, 3, 12) == "Today's Date"; }))
      << screen.Dump();
  ASSERT_TRUE(program.ReadUntilIdle());
  const long entry = WakeupsOver(program, 3000ms);
  EXPECT_GE(entry, 2);
  EXPECT_LE(entry, 5);

  program.Type("Q");
  ASSERT_TRUE(program.ReadUntil([&] {
    return screen.Text(14, 27, 24) == "Please Enter Selection :";
  })) << screen.Dump();
  ASSERT_TRUE(program.ReadUntilIdle());
  WakeupsOver(program, 1500ms);
  EXPECT_EQ(WakeupsOver(program, 2000ms), 0);
  program.Type("Q");
  EXPECT_TRUE(program.WaitForEnd());
}

}  // namespace
}  // namespace cuebatch::e2e
