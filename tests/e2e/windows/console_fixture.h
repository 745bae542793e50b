// The fixture of the end-to-end tests of cuebatch.exe in a console: a scratch directory with an
// empty DATA, COMSPEC unset (the program falls back to the system's cmd.exe), and the screens
// the program paints, compared cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/windows/console_driver.h"
#include "platform/console/console.h"
#include "screens/screen_layouts.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {

class WindowsConsoleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDirectory("cuebatch-console");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::create_directory(dir_ / "DATA");
    UnsetEnvironment("COMSPEC");
  }
  void TearDown() override {
    UnsetEnvironment("COMSPEC");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Store() const { return ReadBytes(dir_ / "DATA" / "VUDO.DAT"); }
  void WriteStore(const std::string& bytes) const {
    std::ofstream(dir_ / "DATA" / "VUDO.DAT", std::ios::binary) << bytes;
  }

  // Checks the console cell by cell, character and colours, against the model: its rows from
  // rows_above + 1 on, as many as the console shows.
  static ::testing::AssertionResult ShownCellByCell(const ConsoleProgram& program,
                                                    const ConsoleModel& want, int rows_above = 0,
                                                    int rows = kScreenRows) {
    for (int row = 1; row <= rows; ++row) {
      const std::vector<ConsoleCell> cells = program.RowCells(row);
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = want.At(row + rows_above, column);
        const ConsoleCell& got = cells[column - 1];
        const int want_attribute = cell.fg | (cell.bg << 4);
        // A blank shows no foreground (a clear leaves whatever colour was set last), so blanks
        // are compared by their background alone.
        const bool blank = cell.ch == ' ' && got.ch == ' ';
        const int mask = blank ? 0xF0 : 0xFF;
        if (got.ch != cell.ch || (got.attribute & mask) != (want_attribute & mask)) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column << ": '" << static_cast<char>(got.ch)
                 << "' in " << got.attribute << ", expected '" << static_cast<char>(cell.ch)
                 << "' in " << want_attribute << "\n"
                 << program.Screen();
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Waits for the menu and checks it cell by cell against the menu as the program paints it.
  static ::testing::AssertionResult MenuShown(const ConsoleProgram& program,
                                              int rows = kScreenRows) {
    ConsoleModel& screen = Console();
    screen.Reset();
    ClearScreen();
    DrawScreen(MenuLayout);
    if (!program.WaitForScreenText("Please Enter Selection :")) {
      return ::testing::AssertionFailure() << "no menu:\n" << program.Screen();
    }
    return ShownCellByCell(program, screen, 0, rows);
  }

  static void Quit(ConsoleProgram& program) {
    program.Type("q");
    ASSERT_TRUE(program.WaitForText(3, 2, "Cuebatch Version 2.10")) << program.Screen();
    EXPECT_EQ(program.WaitForExit(), 0);
  }

  std::filesystem::path dir_;
};

}  // namespace cuebatch::testing
