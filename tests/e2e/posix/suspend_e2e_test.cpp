// Ctrl+Z and fg on a terminal with job control: a pseudo-terminal of its own, with a shell that
// runs the program as a job (a tmux pane's program cannot be stopped and continued this way).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/posix/pty_process.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

TEST(SuspendEndToEnd, CtrlZHandsTheTerminalBackAndFgRepaintsTheScreenWhole) {
  const testing::ScratchDirectory scratch("cuebatch-suspend");
  const std::filesystem::path& dir = scratch.path();
  std::filesystem::create_directory(dir / "DATA");
  // The shell notes the terminal's modes once the job has stopped, then continues it.
  const std::string script =
      "set -m; '" CUEBATCH_BINARY "' -C; stty -a > stopped.txt; fg; echo \"status:$?\"";
  testing::PtyProcess program({"/bin/sh", "-c", script}, dir, "xterm-256color");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.ReadUntilText("Please Enter Selection :"));

  const std::size_t before_stop = program.output().size();
  program.Type("\x1a");
  program.ReadUntil([&] { return !testing::ReadBytes(dir / "stopped.txt").empty(); });
  const std::string stopped = testing::ReadBytes(dir / "stopped.txt");
  ASSERT_FALSE(stopped.empty()) << "the program did not stop";
  // The shell had the terminal in its own modes: echo and line editing on again.
  EXPECT_NE(stopped.find(" icanon"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find(" echo "), std::string::npos) << stopped;
  // Before it stopped the program reset the keypad and showed the cursor.
  const std::string at_stop = program.output().substr(before_stop);
  EXPECT_NE(at_stop.find(testing::Capability("xterm-256color", "rmkx")), std::string::npos);
  EXPECT_NE(at_stop.find(testing::Capability("xterm-256color", "cnorm")), std::string::npos);

  // fg: the program takes the terminal again and repaints the whole menu.
  const std::size_t stop =
      program.output().find(testing::Capability("xterm-256color", "rmkx"), before_stop);
  ASSERT_NE(stop, std::string::npos);
  ASSERT_TRUE(program.ReadUntilText("Please Enter Selection :", stop));
  const std::string after_fg = program.output().substr(stop);
  const std::size_t keypad = after_fg.find(testing::Capability("xterm-256color", "smkx"));
  const std::size_t clear = after_fg.find("\x1b[H\x1b[2J");
  ASSERT_NE(keypad, std::string::npos) << ::testing::PrintToString(after_fg);
  ASSERT_NE(clear, std::string::npos) << ::testing::PrintToString(after_fg);
  EXPECT_LT(keypad, clear);
  EXPECT_NE(after_fg.find("Cuebatch Setup Menu", clear), std::string::npos);
  EXPECT_NE(after_fg.find("Please Enter Selection :", clear), std::string::npos);
  const std::size_t before_fg = stop;

  // Its keys work again: Q ends it.
  program.Type("q");
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_NE(program.output().find("status:0", before_fg), std::string::npos);
  EXPECT_EQ(program.exit_code(), 0);
}

// Ctrl+Z while an event's output stands under "Press any key to return". Where the terminal has
// an alternate screen, what the shell writes while the program is stopped goes there, and after
// fg the screen is exactly as it was: the event's output, the prompt, the colours and the cursor.
// Where it has none (the Linux console), nothing is painted over the output after fg: it stays,
// with the shell's lines under it, until a key.
TEST(SuspendEndToEnd, CtrlZOverAnEventsOutputAndFgKeepTheEventsOutput) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    const bool exact = std::string(term) != "linux";
    const testing::ScratchDirectory scratch("cuebatch-suspend");
    const std::filesystem::path& dir = scratch.path();
    std::filesystem::create_directories(dir / "DATA");
    std::filesystem::create_directories(dir / "ev");
    testing::WriteProgram(dir / "ev" / "many",
                          "#!/bin/sh\ni=1; while [ $i -le 30 ]; do echo \"line $i\"; "
                          "i=$((i+1)); done\n");
    testing::WriteBytes(dir / "DATA" / "VUDO.DAT",
                        testing::MakeRecord("Lines", "C:" + (dir / "ev").string(), "many", "", 1));
    const std::string script =
        "set -m; '" CUEBATCH_BINARY "' -T; stty -a > stopped.txt; fg; echo \"status:$?\"";
    testing::PtyProcess program({"/bin/sh", "-c", script}, dir, term);
    ASSERT_TRUE(program.started());
    testing::VtScreen screen(25, 80, true, testing::Capability(term, "acsc"), false);
    program.ShowOn(screen);
    const auto shows = [&](int row, const std::string& text) {
      return program.ReadUntil(
          [&] { return screen.Text(row, 1, static_cast<int>(text.size())) == text; });
    };
    ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(17, 3, 6) == "<T>est"; }))
        << screen.Dump();
    program.Type("t");
    // (The shell is the process here, so the program's wait for a key is told by its cursor.)
    ASSERT_TRUE(shows(25, "Press any key to return")) << screen.Dump();
    ASSERT_TRUE(program.ReadUntil([&] { return screen.CursorColumn() == 24; })) << screen.Dump();
    const std::string before = screen.Dump();
    std::vector<testing::VtScreen::Cell> cells;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) cells.push_back(screen.At(row, column));
    }

    program.Type("\x1a");
    ASSERT_TRUE(program.ReadUntil([&] { return !testing::ReadBytes(dir / "stopped.txt").empty(); }))
        << "the program did not stop";
    const std::size_t stopped = program.output().size();
    if (exact) {
      // fg: the program has the terminal again, and the screen is as it was (a repaint, which
      // would take the event's lines away, would have come at once).
      ASSERT_TRUE(program.ReadUntil([&] {
        return !screen.OnAlternateScreen() && screen.Dump() == before;
      })) << screen.Dump()
          << "\nbefore:\n"
          << before;
      std::size_t at = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column, ++at) {
          const testing::VtScreen::Cell& now = screen.At(row, column);
          EXPECT_TRUE(now.fg == cells[at].fg && now.bg == cells[at].bg &&
                      now.bold == cells[at].bold)
              << "row " << row << " column " << column;
        }
      }
      EXPECT_EQ(screen.Text(1, 1, 6), "line 7");
    }
    // A key brings the Test screen back, and Q and Q end the program. Nothing was painted after
    // fg before that: the first thing the program sent is the key's repaint.
    program.Type("x");
    ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(17, 3, 6) == "<T>est"; }))
        << screen.Dump();
    const std::string clear = testing::Capability(term, "clear");
    const std::size_t repaint = program.output().find(clear, stopped);
    ASSERT_NE(repaint, std::string::npos);
    EXPECT_EQ(program.output().find("Press any key", stopped), std::string::npos);
    EXPECT_EQ(program.output().find(clear, repaint + 1), std::string::npos);
    program.Type("qq");
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_NE(program.output().find("status:0"), std::string::npos);
  }
}

}  // namespace
}  // namespace cuebatch::e2e
