// cuebatch.exe in a console of another size than 80 x 25. A smaller one at the start is made
// 80 x 25 and gets its size back at the end. One resized while the program runs that takes
// 80 x 25 again gets it back and the screen whole; one that keeps another size (the driver
// holds it there, as a maximised window or Windows Terminal does) shows a band of the rows down to
// 80 x 19, and below that the message a terminal shows, with keys thrown away until the size is
// right.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/windows/console_driver.h"
#include "e2e/windows/console_fixture.h"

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

// A console's size, named for the test list.
struct SizeCase {
  const char* name;
  ConsoleSize size;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

std::string SizeCaseName(const ::testing::TestParamInfo<SizeCase>& param) {
  return param.param.name;
}

// A console smaller than the screen at the start is made 80 x 25, and gets its size back at the
// end.
class ConsoleAtTheStart : public WindowsConsoleEndToEnd,
                          public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ConsoleAtTheStart, IsMade80x25AndGetsItsSizeBackAtTheEnd) {
  const ConsoleSize size = GetParam().size;
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_, size);
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(MenuShown(program));
  EXPECT_EQ(program.BufferSize(), kScreen);
  EXPECT_EQ(program.WindowSize(), kScreen);
  Quit(program);
  EXPECT_EQ(program.BufferSize(), size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConsoleAtTheStart,
                         ::testing::Values(SizeCase{"Small60x20", {60, 20}},
                                           SizeCase{"Tiny40x10", {40, 10}},
                                           SizeCase{"Short80x24", {80, 24}}),
                         SizeCaseName);

class ConsoleKeepingItsSize : public WindowsConsoleEndToEnd,
                              public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ConsoleKeepingItsSize, ShowsTheMessageAndDropsKeysUntilTheSizeIsRight) {
  const ConsoleSize size = GetParam().size;
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(MenuShown(program));
  program.HoldSize(size);
  // The terminal's message, each line cut short of the window's last column.
  const std::string lines[] = {
      "Cuebatch needs a window of at least 80 x 19.",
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
                         ::testing::Values(SizeCase{"Small50x15", {50, 15}},
                                           SizeCase{"Narrow79x25", {79, 25}},
                                           SizeCase{"Tiny40x10", {40, 10}}),
                         SizeCaseName);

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
