// The terminal hangs up (its window is closed: the pseudo-terminal's master goes) while the
// program waits on one of its screens, in a line input, in the fatal error's key wait or for a
// lock. It ends at once as a hang-up ends it (by SIGHUP, its files closed), and the event file
// stays as it was: whether it leads the terminal's session itself, or a shell that leads it
// passes the hang-up on, which then comes after the terminal has stopped giving bytes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "robustness/fault_tools.h"
#include "support/case_names.h"
#include "support/posix/pty_process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

constexpr const char* kTerm = "xterm-256color";
// Far more than the program takes, so that a loaded machine does not fail the test; a program
// that misses the hang-up never ends.
constexpr std::chrono::milliseconds kEndLimit{5000};

struct HangUpCase {
  std::string what;
  const char* option;
  const char* keys;
  const char* shows;  // what the screen shows once the keys have been taken
  bool from_shell;
};

std::vector<HangUpCase> Cases() {
  const struct {
    const char* what;
    const char* option;
    const char* keys;
    const char* shows;
  } places[] = {
      {"setup menu", "-C", "", "Please Enter Selection"},
      {"entry form", "-C", "A", "Today's Date"},
      {"entry form line input", "-C", "AN half", "half"},
      {"View screen", "-C", "V", "EVENT 1"},
      {"Edit screen line input", "-C", "EN half", "half"},
      {"Delete question", "-C", "DD", "Delete this event? (Y/N)"},
      {"Test screen after a run", "-T", "T", "Press any key to return"},
      {"fatal error key wait", "-C", "PP", "Hit any key to return to system"},
      {"lock wait", "-C", "V", "Waiting for"},
  };
  std::vector<HangUpCase> cases;
  for (const auto& p : places) {
    for (const bool from_shell : {false, true}) {
      cases.push_back({std::string(p.what) + (from_shell ? " from a shell" : " leading"), p.option,
                       p.keys, p.shows, from_shell});
    }
  }
  return cases;
}

class HangUp : public Scenario, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUp, EndsTheProgramAtOnceAndKeepsTheStore) {
  const HangUpCase& c = GetParam();
  const std::string events = DistinctEvents(3);
  WriteBytes(StorePath(), events);
  const bool lock_wait = std::string(c.shows) == "Waiting for";
  // Another process holds the whole lock file.
  const int lock_file = ::open((dir_ / "DATA" / "VUDO.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock_file, 0);
  struct flock held {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  if (lock_wait) {
    ASSERT_EQ(::fcntl(lock_file, F_OFD_SETLK, &held), 0);
  }

  // A printer that cannot be opened stops the Print screen with the fatal error.
  PtyProcess program({CUEBATCH_BINARY, c.option}, dir_, kTerm, 25, 80,
                     {"CUEBATCH_PRINTER=" + (dir_ / "no such directory" / "printer").string()},
                     c.from_shell);
  ASSERT_TRUE(program.started());
  VtScreen screen(25, 80, true, Capability(kTerm, "acsc"), false);
  program.ShowOn(screen);
  program.ReadUntilIdle();
  program.Type(c.keys);
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Dump().find(c.shows) != std::string::npos; }))
      << screen.Dump();
  program.ReadUntilIdle();
  ASSERT_TRUE(program.Running()) << "ended before the hang-up:\n" << screen.Dump();

  program.HangUp();
  ASSERT_TRUE(program.WaitForEnd(kEndLimit)) << "still running after the hang-up";
  EXPECT_EQ(program.signal(), SIGHUP) << "exit code " << program.exit_code();
  EXPECT_EQ(FileBytes(StorePath()), events);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA" / "VUDO.TXT"));
  ::close(lock_file);
}

INSTANTIATE_TEST_SUITE_P(Screens, HangUp, ::testing::ValuesIn(Cases()), NameFromWhat{});

}  // namespace
}  // namespace cuebatch::testing
