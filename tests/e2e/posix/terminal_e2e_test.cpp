// The built program on a real (pseudo-)terminal: what it leaves on the screen, its keys, the
// window size, and the terminal's state after it ends, however it ends.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/posix/e2e_fixture.h"
#include "support/case_names.h"
#include "support/comspec_scripts.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

TEST_F(TerminalEndToEnd, TheHelpScreenStaysWithTheCursorBelowIt) {
  pty_.Start(dir_, {"-H"});
  ASSERT_TRUE(pty_.WaitForExit());
  ASSERT_TRUE(pty_.WaitForText("Will run the events"));
  EXPECT_EQ(pty_.ExitStatus(), 0);
  const Screen screen = pty_.Capture();
  EXPECT_TRUE(screen.TextAt(3, 2, "Cuebatch Version", 15, 0));
  EXPECT_TRUE(screen.TextAt(8, 10, "-C      To configure the event file.", 15, 0));
  EXPECT_TRUE(
      screen.TextAt(13, 20, "Cuebatch      Will run the events that are tagged active.", 15));
  // The blank cells of the screen are black, as the console's are.
  EXPECT_TRUE(screen.TextAt(1, 1, std::string(80, ' '), ColourWanted::Any(), 0));
  EXPECT_EQ(screen.cursor_row, 14);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(TerminalEndToEnd, AWalkThroughTheMenuAndTheEntryFormAndBack) {
  pty_.Start(dir_, {"-C"});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  Screen menu = pty_.Capture();
  EXPECT_TRUE(menu.TextAt(1, 27, "┌", 8, 0));
  EXPECT_TRUE(menu.TextAt(1, 28, "─────────────────────", 4, 0));
  EXPECT_TRUE(menu.TextAt(1, 49, "┐", 8, 0));
  EXPECT_TRUE(menu.TextAt(2, 27, "│", 4));
  EXPECT_TRUE(menu.TextAt(2, 29, "Cuebatch Setup Menu", 15, 0));
  EXPECT_TRUE(menu.TextAt(5, 31, "<", 9));
  EXPECT_TRUE(menu.TextAt(5, 32, "A", 14));
  EXPECT_TRUE(menu.TextAt(5, 33, ">dd Events", 9));
  EXPECT_TRUE(menu.TextAt(14, 27, "Please Enter Selection :", 9));

  // The entry form: a name typed with a slip, mended with Left, Ins and a letter.
  pty_.Type("a");
  ASSERT_TRUE(pty_.WaitForText("Today's Date"));
  pty_.Type("n");
  pty_.Type("Helo");
  pty_.SendKeys({"Left", "IC"});
  pty_.Type("l");
  ASSERT_TRUE(pty_.WaitForText("Hello"));
  pty_.SendKeys({"Enter"});
  pty_.Type("p");
  pty_.Type("C:\\WORK");
  pty_.SendKeys({"Enter"});
  pty_.Type("f");
  pty_.Type("PROG");
  pty_.SendKeys({"Enter"});
  ASSERT_TRUE(pty_.WaitFor([](const Screen& s) { return bool(s.TextAt(9, 18, "PROG")); }));
  Screen form = pty_.Capture();
  EXPECT_TRUE(form.TextAt(7, 18, "Hello", 15, 0));
  EXPECT_TRUE(form.TextAt(8, 18, "C:\\WORK", 15, 0));

  // Back to the menu, and out.
  pty_.Type("q");
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("q");
  ASSERT_TRUE(pty_.WaitForExit());
  EXPECT_EQ(pty_.ExitStatus(), 0);
  const Screen closing = pty_.Capture();
  EXPECT_TRUE(closing.TextAt(3, 2, "Cuebatch Version", 15, 0));
  EXPECT_FALSE(closing.Contains("Please Enter Selection"));
  EXPECT_EQ(closing.cursor_row, 7);
  EXPECT_EQ(closing.cursor_column, 1);
  const std::string store = testing::ReadBytes(dir_ / "DATA" / "VUDO.DAT");
  ASSERT_EQ(store.size(), 234u);
  EXPECT_EQ(store.substr(22, 20), "Hello" + std::string(15, ' '));
}

TEST_F(TerminalEndToEnd, WhatTheEventsWroteStaysOnTheScreen) {
  const std::filesystem::path comspec =
      testing::WriteComspec(pty_.ScratchDir() / "command.sh", testing::kEchoingProcessorScript);
  {
    std::ofstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
    store << testing::MakeRecord("First", "C:.", "hello", "world");
  }
  pty_.Start(dir_, {}, {"COMSPEC=" + comspec.string()});
  ASSERT_TRUE(pty_.WaitForExit());
  ASSERT_TRUE(pty_.WaitForText("child says: HELLO WORLD"));
  EXPECT_EQ(pty_.ExitStatus(), 0);
  const Screen screen = pty_.Capture();
  EXPECT_TRUE(screen.TextAt(1, 1, "child says: HELLO WORLD", kTerminalColour));
  // Nothing was drawn after the child: the cursor is where the child left it.
  EXPECT_EQ(screen.cursor_row, 2);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(TerminalEndToEnd, AFatalErrorWaitsForAKeyAndEndsWithItsCode) {
  std::filesystem::remove(dir_ / "DATA");
  pty_.Start(dir_, {"-H"});
  ASSERT_TRUE(pty_.WaitForText("Hit any key to return to system"));
  EXPECT_TRUE(pty_.Capture().Contains("Path not found in module"));
  EXPECT_FALSE(pty_.WaitForExit(std::chrono::milliseconds(300)));
  // Keys typed during the short pause after the message are dropped, so the key is sent until
  // one comes after it; a cursor key's sequence is one key.
  bool ended = false;
  for (int attempt = 0; attempt < 30 && !ended; ++attempt) {
    pty_.SendKeys({"Up"});
    ended = pty_.WaitForExit(std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(ended) << pty_.Capture().Dump();
  EXPECT_EQ(pty_.ExitStatus(), 76);
  EXPECT_TRUE(pty_.Capture().Contains("Hit any key to return to system"));
}

TEST_F(TerminalEndToEnd, ASmallWindowShowsAMessageUntilItGrows) {
  pty_.Start(dir_, {"-C"}, {}, 20, 70);
  ASSERT_TRUE(pty_.WaitForText("Cuebatch needs a window of at least 80 x 19."));
  EXPECT_TRUE(pty_.Capture().Contains("This one is 70 x 20."));
  EXPECT_TRUE(pty_.Capture().Contains("Keys typed meanwhile are thrown away."));
  // Keys typed blind are thrown away: D and Y would delete an event.
  pty_.Type("a");
  pty_.Resize(24, 80);
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  EXPECT_FALSE(pty_.Capture().Contains("Cuebatch needs"));
  EXPECT_FALSE(pty_.Capture().Contains("Today's Date"));
  pty_.Type("a");
  ASSERT_TRUE(pty_.WaitForText("Today's Date"));
  pty_.Resize(30, 100);
  ASSERT_TRUE(pty_.WaitFor([](const Screen& s) { return s.Rows() == 30; }));
  ASSERT_TRUE(pty_.WaitForText("Today's Date"));
  EXPECT_TRUE(pty_.Capture().TextAt(5, 3, "Today's Date"));
}

// How a program ends, and the shell command line that notes the terminal's modes before and
// after it ("$CUEBATCH" is the program; its process id goes to pid.txt).
struct EndCase {
  const char* what;
  int signal_number;  // sent to the program; 0: Ctrl+C typed
};

class EndsWithTheTerminalRestored : public TerminalEndToEnd,
                                    public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndsWithTheTerminalRestored, ModesColoursAndCursor) {
  // The shell notes an interrupt and goes on, so that it can tell the modes afterwards.
  pty_.StartShell(dir_,
                  "trap ':' INT; stty -a > before.txt; "
                  "sh -c 'echo $$ > pid.txt; exec \"$CUEBATCH\" -C'; "
                  "stty -a > after.txt; printf 'shell:%s' \"$(tput colors)\"");
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  ASSERT_TRUE(WaitForFile(dir_ / "pid.txt"));
  int last_row = 0;  // the menu's lowest row
  const Screen menu = pty_.Capture();
  for (int row = 1; row <= menu.Rows(); ++row) {
    if (menu.Row(row).find_first_not_of(' ') != std::string::npos) last_row = row;
  }
  const pid_t pid = std::stoi(testing::ReadBytes(dir_ / "pid.txt"));
  if (GetParam().signal_number == 0) {
    pty_.SendKeys({"C-c"});
  } else {
    ASSERT_EQ(::kill(pid, GetParam().signal_number), 0);
  }
  ASSERT_TRUE(WaitForFile(dir_ / "after.txt")) << GetParam().what;
  EXPECT_EQ(testing::ReadBytes(dir_ / "after.txt"), testing::ReadBytes(dir_ / "before.txt"))
      << GetParam().what;
  ASSERT_TRUE(pty_.WaitForText("shell:"));
  const Screen screen = pty_.Capture();
  // The shell writes after the program in the terminal's own colours, at the start of the line
  // below the menu (a shell may note the signal there first).
  ASSERT_GT(screen.Rows(), last_row);
  const ScreenCell& first = screen.cells[last_row][0];
  EXPECT_NE(first.glyph, " ") << screen.Dump();
  EXPECT_TRUE(screen.Row(last_row + 1).find("shell:") != std::string::npos ||
              screen.Row(last_row + 2).find("shell:") == 0)
      << screen.Dump();
  EXPECT_EQ(first.fg, kTerminalColour) << GetParam().what;
  EXPECT_EQ(first.bg, kTerminalColour) << GetParam().what;
  EXPECT_FALSE(first.bold);
  // The store is whole.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "DATA" / "VUDO.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Ends, EndsWithTheTerminalRestored,
                         ::testing::Values(EndCase{"SIGTERM", SIGTERM}, EndCase{"SIGHUP", SIGHUP},
                                           EndCase{"Ctrl+C", 0}, EndCase{"SIGSEGV", SIGSEGV}),
                         testing::NameFromWhat{});

// Too small a window for the help screen: the help comes as plain lines at the cursor.
TEST_F(TerminalEndToEnd, TheHelpInASmallWindowIsPlainLines) {
  pty_.StartShell(dir_, "echo BEFORE; \"$CUEBATCH\" -H; echo \"status:$?\"", {}, 20, 70);
  ASSERT_TRUE(pty_.WaitForText("status:0"));
  const Screen screen = pty_.Capture();
  EXPECT_TRUE(screen.TextAt(1, 1, "BEFORE")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("Cuebatch needs")) << screen.Dump();
  EXPECT_TRUE(screen.Contains("-C      To configure the event file.")) << screen.Dump();
  int help_row = 0;
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.Row(row).rfind("-H      This Help screen.", 0) == 0) help_row = row;
  }
  ASSERT_GT(help_row, 1) << screen.Dump();
  EXPECT_EQ(screen.Row(help_row + 3).rfind("status:0", 0), 0u) << screen.Dump();
}

// A fatal error before any screen was drawn comes at the cursor, below what the shell showed.
TEST_F(TerminalEndToEnd, AFatalErrorAtTheStartLeavesTheTerminalsContents) {
  std::filesystem::remove(dir_ / "DATA");
  pty_.StartShell(dir_, "echo BEFORE; \"$CUEBATCH\" -C; echo \"status:$?\"");
  ASSERT_TRUE(pty_.WaitForText("Hit any key to return to system"));
  // Keys typed during the short pause after the message are dropped.
  for (int attempt = 0; attempt < 30 && !pty_.Capture().Contains("status:"); ++attempt) {
    pty_.Type("x");
    pty_.WaitForText("status:", std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(pty_.WaitForText("status:76"));
  const Screen screen = pty_.Capture();
  EXPECT_TRUE(screen.TextAt(1, 1, "BEFORE")) << screen.Dump();
  EXPECT_TRUE(screen.TextAt(3, 1, "Path not found in module")) << screen.Dump();
  EXPECT_TRUE(screen.TextAt(5, 1, "Hit any key to return to system")) << screen.Dump();
  EXPECT_TRUE(screen.TextAt(6, 1, "status:76")) << screen.Dump();
}

// A TERM without a terminfo entry: built-in ANSI sequences, and a line that says so.
TEST_F(TerminalEndToEnd, AnUnknownTermIsDrawnWithAnsiSequences) {
  pty_.StartShell(dir_, "\"$CUEBATCH\" -C 2> err.txt; echo \"status:$?\"",
                  {"TERM=no-such-terminal"});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  const Screen menu = pty_.Capture();
  EXPECT_TRUE(menu.TextAt(1, 27, "┌", 8, 0));
  EXPECT_TRUE(menu.TextAt(5, 32, "A", 14));
  pty_.Type("q");
  ASSERT_TRUE(pty_.WaitForText("status:0"));
  EXPECT_EQ(testing::ReadBytes(dir_ / "err.txt"),
            "cuebatch: TERM=no-such-terminal is not in the terminfo database; using built-in "
            "ANSI (ECMA-48) sequences\n");
}

// A terminal that cannot place the cursor: the screens say so and end; the run and the help
// stream as lines.
TEST_F(TerminalEndToEnd, ADumbTerminalTakesLinesButNoScreens) {
  struct Case {
    const char* what;
    const char* env;  // the TERM setting, or none
    const char* args;
    int status;
    const char* shows;  // on the terminal
  };
  const Case cases[] = {
      {"-C with TERM=dumb", "TERM=dumb", "-C", 1,
       "cuebatch: the screens need a terminal that places the cursor; TERM=dumb cannot"},
      {"-T with TERM unset", nullptr, "-T", 1,
       "cuebatch: the screens need a terminal that places the cursor; TERM is not set"},
      {"-H with TERM=dumb", "TERM=dumb", "-H", 0, "-C      To configure the event file."},
      {"a run with TERM=dumb", "TERM=dumb", "", 0, "child says: HELLO WORLD"},
  };
  const std::filesystem::path comspec =
      testing::WriteComspec(pty_.ScratchDir() / "command.sh", testing::kEchoingProcessorScript);
  {
    std::ofstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
    store << testing::MakeRecord("First", "C:.", "hello", "world");
  }
  for (const Case& c : cases) {
    TmuxSession pty;
    const std::string set_term =
        c.env == nullptr ? "unset TERM; " : std::string("export ") + c.env + "; ";
    pty.StartShell(dir_, set_term + "echo BEFORE; \"$CUEBATCH\" " + c.args + "; echo \"status:$?\"",
                   {"COMSPEC=" + comspec.string()});
    ASSERT_TRUE(pty.WaitForText("status:")) << c.what;
    const Screen screen = pty.Capture();
    EXPECT_TRUE(screen.TextAt(1, 1, "BEFORE")) << c.what << screen.Dump();
    EXPECT_TRUE(screen.Contains(c.shows)) << c.what << screen.Dump();
    EXPECT_TRUE(screen.Contains("status:" + std::to_string(c.status))) << c.what << screen.Dump();
    EXPECT_FALSE(screen.Contains("Please Enter Selection")) << c.what;
  }
}

TEST_F(TerminalEndToEnd, KeysFromAPipeDriveTheScreensOnTheTerminal) {
  pty_.StartShell(dir_, "printf 'vqq' | \"$CUEBATCH\" -C; echo \"status:$?\"");
  ASSERT_TRUE(pty_.WaitForText("status:0"));
  EXPECT_TRUE(pty_.Capture().TextAt(3, 2, "Cuebatch Version", 15));
}

// In a tmux pane with a light default background (window-style), which tmux tells when asked:
// the program's screens are black; with a TERM whose cursor colour cannot be set (screen's, as
// tmux once had by default) their blanks have a colour of their own, so that the cursor shows
// there; what the event and the shell write is on the pane's own background.
TEST_F(TerminalEndToEnd, ALightPaneGetsItsOwnColoursBackAndAVisibleCursor) {
  pty_.Configure("set -g window-style 'bg=colour231,fg=colour16'");
  {
    std::ofstream script(dir_ / "hello");
    script << "#!/bin/sh\necho hello from the event\n";
  }
  std::filesystem::permissions(dir_ / "hello", std::filesystem::perms::owner_all);
  std::string path = "C:" + dir_.string();
  {
    std::ofstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
    store << testing::MakeRecord("Hello", path, "hello", "", 1);
  }
  pty_.StartShell(dir_, "\"$CUEBATCH\" -C; echo \"status:$?\"",
                  {"COMSPEC=", "TERM=screen-256color"});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  // The answer comes after the first screen; the blanks get their colour once it has.
  ASSERT_TRUE(pty_.WaitFor([](const Screen& s) { return s.cells[12][51].fg.has_value(); }))
      << pty_.Capture().Dump();
  Screen menu = pty_.Capture();
  EXPECT_EQ(menu.cursor_row, 13);
  EXPECT_EQ(menu.cursor_column, 52);
  EXPECT_EQ(menu.cells[12][51].bg, 0);
  EXPECT_NE(menu.cells[12][51].fg, 0);
  EXPECT_TRUE(menu.TextAt(14, 27, "Please Enter Selection :", 9, 0));

  pty_.Type("t");
  ASSERT_TRUE(pty_.WaitForText("<T>est"));
  pty_.Type("t");
  ASSERT_TRUE(pty_.WaitForText("Press any key to return"));
  Screen run = pty_.Capture();
  EXPECT_TRUE(run.TextAt(1, 1, "hello from the event", kTerminalColour, kTerminalColour))
      << run.Dump();
  EXPECT_TRUE(run.TextAt(1, 30, " ", ColourWanted::Any(), kTerminalColour)) << run.Dump();
  EXPECT_TRUE(run.TextAt(12, 1, std::string(80, ' '), ColourWanted::Any(), kTerminalColour))
      << run.Dump();
  EXPECT_TRUE(run.TextAt(25, 1, "Press any key to return", 15, 0)) << run.Dump();

  pty_.Type("x");
  ASSERT_TRUE(pty_.WaitForText("<T>est"));
  pty_.Type("q");
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("q");
  ASSERT_TRUE(pty_.WaitForText("status:0"));
  const Screen closing = pty_.Capture();
  EXPECT_TRUE(closing.TextAt(3, 2, "Cuebatch Version", 15, 0));
  EXPECT_TRUE(closing.TextAt(7, 1, "status:0", kTerminalColour, kTerminalColour)) << closing.Dump();
  for (int row = 8; row <= 25; ++row) {
    EXPECT_TRUE(closing.TextAt(row, 1, std::string(80, ' '), ColourWanted::Any(), kTerminalColour))
        << "row " << row;
  }
}

}  // namespace
}  // namespace cuebatch::e2e
