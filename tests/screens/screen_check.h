// Screen assertions for the setup screens: whole-screen comparisons against tables of texts, and
// copies of the screen taken while the program waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "support/test_platform.h"

namespace cuebatch::testing {

// One text expected on the screen, at row and column, in foreground colour fg (-1: any).
struct Expect {
  int row;
  int column;
  std::string_view text;
  int fg = -1;
};

// Each expected text stands in place; every other cell holds rest, in any colour.
::testing::AssertionResult ScreenIs(const ConsoleModel& screen, std::span<const Expect> texts,
                                    char rest = ' ');
inline ::testing::AssertionResult ScreenIs(std::span<const Expect> texts, char rest = ' ') {
  return ScreenIs(Console(), texts, rest);
}
// The text stands at row, column of screen, in colour fg (-1: any).
::testing::AssertionResult TextIn(const ConsoleModel& screen, int row, int column,
                                  std::string_view text, int fg = -1);
// Every cell of a and b holds the same character in the same colours (a blank's foreground
// colour, which does not show, left out).
::testing::AssertionResult SameCells(const ConsoleModel& a, const ConsoleModel& b);
// Row r of screen from column c to the end, blanks at the end removed.
std::string RowFrom(const ConsoleModel& screen, int row, int column = 1);

// Writes ch into every cell in colour 7, so that a test sees what a drawing leaves alone.
void FillScreen(char ch);

// A key that no setup screen answers to (F12); a test puts it into the script where it wants to
// see the screen.
inline const std::string kLook{'\0', static_cast<char>(134)};

// Copies of the screen, each taken when the next key in the script is the marker.
class Looks {
 public:
  // each_poll, when given, runs on every poll before the look is taken (to move the clock, say).
  explicit Looks(TestHost& host, std::string marker = kLook,
                 std::function<void()> each_poll = nullptr);
  std::size_t size() const { return shots_.size(); }
  const ConsoleModel& operator[](std::size_t i) const { return shots_.at(i); }
  const ConsoleModel& back() const { return shots_.back(); }

 private:
  std::vector<ConsoleModel> shots_;
};

}  // namespace cuebatch::testing
