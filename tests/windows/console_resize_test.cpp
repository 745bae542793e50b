// cuebatch.exe in a console whose size changes while it runs. A console that takes 80 x 25 again
// gets it back and the screen whole; one that keeps another size (the driver holds it there, as
// a maximised window or Windows Terminal does) shows 24 of the rows at 80 x 24, and below that
// the message a terminal shows, with keys thrown away until the size is right.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "windows/console_driver.h"
#include "windows/console_fixture.h"

namespace cuebatch::testing {
namespace {

const ConsoleSize kScreen{80, 25};
// The console's size before the program starts (the driver's default), which it gets back at
// the end.
const ConsoleSize kBefore{80, 150};

TEST_F(WindowsConsoleEndToEnd, AResizedConsoleIsSetBackTo80x25AndPaintedWhole) {
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(MenuShown(program));
  program.Resize({50, 15});
  EXPECT_TRUE(ConsoleProgram::WaitUntil([&] { return program.BufferSize() == kScreen; }))
      << program.BufferSize();
  EXPECT_EQ(program.WindowSize(), kScreen);
  EXPECT_TRUE(MenuShown(program));

  // View's key legend, below row 15, is there again after the console was made smaller.
  program.Type("v");
  ASSERT_TRUE(program.WaitForText(17, 3, "<Q>uit")) << program.Screen();
  program.Resize({60, 20});
  EXPECT_TRUE(ConsoleProgram::WaitUntil([&] { return program.BufferSize() == kScreen; }))
      << program.BufferSize();
  EXPECT_TRUE(program.WaitForText(16, 3, "<+> Increase   <-> Decrease")) << program.Screen();
  EXPECT_TRUE(program.WaitForText(17, 3, "<Q>uit")) << program.Screen();
  program.Type("q");
  ASSERT_TRUE(MenuShown(program));
  Quit(program);
  EXPECT_EQ(program.BufferSize(), kBefore);
}

struct KeptSize {
  const char* name;
  ConsoleSize size;
};

// The case's name stands for it in the test list.
void PrintTo(const KeptSize& kept, std::ostream* out) {
  *out << kept.name;
}

class ConsoleKeepingItsSize : public WindowsConsoleEndToEnd,
                              public ::testing::WithParamInterface<KeptSize> {};

TEST_P(ConsoleKeepingItsSize, ShowsTheMessageAndDropsKeysUntilTheSizeIsRight) {
  const ConsoleSize size = GetParam().size;
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(MenuShown(program));
  program.HoldSize(size);
  // The terminal's message, each line cut short of the window's last column.
  const std::string lines[] = {
      "Cuebatch needs a window of at least 80 x 24.",
      "This one is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
      "Keys typed meanwhile are thrown away.",
  };
  for (int row = 1; row <= 3; ++row) {
    const std::string line = lines[row - 1].substr(0, size.columns - 1);
    EXPECT_TRUE(program.WaitForText(row, 1, line)) << program.Screen();
  }
  EXPECT_EQ(program.BufferSize(), size);
  // A, typed blind, would open the entry form: it is thrown away.
  program.Type("a");
  ASSERT_TRUE(program.WaitForKeysTaken());
  program.ReleaseSize();
  program.Resize({100, 40});
  EXPECT_TRUE(ConsoleProgram::WaitUntil([&] { return program.BufferSize() == kScreen; }))
      << program.BufferSize();
  EXPECT_TRUE(MenuShown(program));
  Quit(program);
  EXPECT_EQ(program.BufferSize(), kBefore);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConsoleKeepingItsSize,
                         ::testing::Values(KeptSize{"Small50x15", {50, 15}},
                                           KeptSize{"Narrow79x25", {79, 25}},
                                           KeptSize{"Tiny40x10", {40, 10}}),
                         [](const ::testing::TestParamInfo<KeptSize>& param) {
                           return std::string(param.param.name);
                         });

// At 80 x 24 the console shows the rows that matter, as a terminal does: rows 1 to 24, or 2 to
// 25 while row 25 holds something (here the Test screen's prompt under an event's output).
TEST_F(WindowsConsoleEndToEnd, AConsoleKept80x24ShowsTheRowsThatMatter) {
  WriteStore(MakeRecord("Greeting", "C:\\", "echo", "hello from cmd"));
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(MenuShown(program));
  program.HoldSize({80, 24});
  EXPECT_TRUE(ConsoleProgram::WaitUntil([&] {
    return program.BufferSize() == ConsoleSize{80, 24};
  }));
  EXPECT_TRUE(MenuShown(program, 24));
  program.Type("t");
  ASSERT_TRUE(program.WaitForText(7, 18, "GREETING")) << program.Screen();
  program.Type("t");
  EXPECT_TRUE(program.WaitForText(24, 1, "Press any key to return")) << program.Screen();
  EXPECT_TRUE(program.WaitForScreenText("HELLO FROM CMD")) << program.Screen();
  program.Type(" ");
  EXPECT_TRUE(program.WaitForText(7, 18, "GREETING")) << program.Screen();
  program.Type("q");
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  program.ReleaseSize();
  Quit(program);
}

}  // namespace
}  // namespace cuebatch::testing
