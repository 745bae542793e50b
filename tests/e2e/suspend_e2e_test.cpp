// Ctrl+Z and fg on a terminal with job control: a pseudo-terminal of its own, with a shell that
// runs the program as a job (a tmux pane's program cannot be stopped and continued this way).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/pty_process.h"
#include "support/scratch.h"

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

}  // namespace
}  // namespace cuebatch::e2e
