// SIGINT, SIGTERM, SIGHUP and SIGQUIT on every screen, end to end: the real program in a
// pseudo-terminal is brought to a screen by its keys, sent the signal, and must end, leaving the
// terminal in the modes it found it in (line editing, echo, signals, output processing), the cursor
// visible, the colours reset, and the event file as it was.
#include <signal.h>

#include <string>
#include <vector>

#include "robustness/fault_tools.h"
#include "support/posix/pty_process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

constexpr const char* kTerm = "xterm-256color";

struct Place {
  const char* screen;
  const char* option;
  const char* keys;
};

constexpr Place kPlaces[] = {
    {"setup menu", "-C", ""},
    {"View screen", "-C", "V"},
    {"Edit screen", "-C", "E"},
    {"Edit screen, typing a name", "-C", "EN ab"},
    {"Delete screen", "-C", "D"},
    {"Print screen", "-C", "P"},
    {"Test screen from the menu", "-C", "T"},
    {"Test screen from the command line", "-T", ""},
    {"entry form", "-C", "A"},
    {"entry form, typing a name", "-C", "AN abc"},
};

class SignalTest : public Scenario, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, OnEachScreenRestoresTheTerminalAndKeepsTheStore) {
  const int sig = GetParam();
  const std::string events = DistinctEvents(3);
  const std::string civis = Capability(kTerm, "civis");
  const std::string cnorm = Capability(kTerm, "cnorm");
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(std::string(place.screen) + ", " + ::strsignal(sig));
    WriteBytes(StorePath(), events);
    PtyProcess program({CUEBATCH_BINARY, place.option}, dir_, kTerm);
    ASSERT_TRUE(program.started());
    VtScreen screen(25, 80, true, Capability(kTerm, "acsc"), false);
    program.ShowOn(screen);
    program.ReadUntilIdle();
    program.Type(place.keys);
    program.ReadUntilIdle();
    ASSERT_TRUE(program.Running()) << "the program ended before the signal:\n" << program.output();
    ::kill(program.pid(), sig);
    ASSERT_TRUE(program.WaitForEnd()) << "the program did not end on the signal";

    const termios before = program.modes_before();
    const termios after = program.Modes();
    const tcflag_t lflags = ICANON | ECHO | ISIG | IEXTEN;
    EXPECT_EQ(after.c_lflag & lflags, before.c_lflag & lflags) << "line modes not restored";
    EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
    const std::string& out = program.output();
    if (!civis.empty() && out.find(civis) != std::string::npos) {
      EXPECT_TRUE(!cnorm.empty() && out.rfind(cnorm) != std::string::npos &&
                  out.rfind(cnorm) > out.rfind(civis))
          << "the cursor was left hidden";
    }
    const VtScreen::Cell& pen = screen.Pen();
    EXPECT_TRUE(pen.fg == kTerminalColour && pen.bg == kTerminalColour && !pen.bold &&
                !pen.underline)
        << "colours left set: fg " << Describe(pen.fg) << " bg " << Describe(pen.bg)
        << (pen.bold ? " bold" : "") << (pen.underline ? " underlined" : "");
    EXPECT_EQ(FileBytes(StorePath()), events);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(::sigabbrev_np(signal.param));
                         });

}  // namespace
}  // namespace cuebatch::testing
