#include "platform/keyboard/line_input.h"

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"
#include "support/case_names.h"
#include "support/test_platform.h"

namespace cuebatch {
namespace {

using testing::Scenario;

const std::string kLeft = ScanKey(scan::kLeft);
const std::string kRight = ScanKey(scan::kRight);
const std::string kHome = ScanKey(scan::kHome);
const std::string kEnd = ScanKey(scan::kEnd);
const std::string kIns = ScanKey(scan::kInsert);
const std::string kDel = ScanKey(scan::kDelete);
const std::string kCtrlLeft = ScanKey(scan::kCtrlLeft);
const std::string kCtrlRight = ScanKey(scan::kCtrlRight);
const std::string kCtrlEnd = ScanKey(scan::kCtrlEnd);
const std::string kBackspace = "\b";
const std::string kEsc = "\x1b";

class LineInput : public Scenario {
 protected:
  // Runs ReadLine at row, column with these keys (texts are typed one byte a key) and Enter.
  std::string Read(const std::vector<std::string>& keys, int row = 7, int column = 18) {
    Locate(row, column);
    for (const std::string& key : keys) {
      if (key.size() == 2 && key[0] == '\0') {
        host_.keys.push_back(key);
      } else if (key == kBackspace || key == kEsc) {
        host_.keys.push_back(key);
      } else {
        host_.Type(key);
      }
    }
    host_.keys.push_back("\r");
    std::string line;
    EXPECT_EQ(Run([&] { line = ReadLine(); }), -1);
    return line;
  }
};

struct EditCase {
  const char* what;
  std::vector<std::string> keys;
  std::string line;
};

class LineEditing : public LineInput, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditing, GivesTheEditedLine) {
  const EditCase& c = GetParam();
  const std::string line = Read(c.keys);
  EXPECT_EQ(line, c.line) << c.what;
  // The screen shows the line as it ended, at the place input began.
  EXPECT_TRUE(TextAt(7, 18, line)) << c.what;
  EXPECT_EQ(Console().CursorRow(), 8);
  EXPECT_EQ(Console().CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"typing", {"abc"}, "abc"}, EditCase{"nothing", {}, ""},
        EditCase{"overwrite is the start state", {"abc", kLeft, kLeft, "X"}, "aXc"},
        EditCase{"Ins inserts", {"abc", kLeft, kLeft, kIns, "XY"}, "aXYbc"},
        EditCase{"Ins again overwrites", {"abc", kHome, kIns, kIns, "Z"}, "Zbc"},
        EditCase{"Home", {"abc", kHome, "Z"}, "Zbc"},
        EditCase{"End", {"abc", kHome, kEnd, "d"}, "abcd"},
        EditCase{"Right", {"abc", kHome, kRight, "X"}, "aXc"},
        EditCase{"Right stops at the end", {"ab", kRight, kRight, "c"}, "abc"},
        EditCase{"Left stops at the start", {"ab", kHome, kLeft, "X"}, "Xb"},
        EditCase{"Backspace", {"abc", kBackspace}, "ab"},
        EditCase{"Backspace inside", {"abc", kLeft, kBackspace}, "ac"},
        EditCase{"Backspace at the start", {"abc", kHome, kBackspace}, "abc"},
        EditCase{"Del", {"abc", kHome, kDel}, "bc"},
        EditCase{"Del at the end", {"abc", kDel}, "abc"},
        EditCase{"Ctrl+End", {"abc def", kHome, kRight, kCtrlEnd}, "a"},
        EditCase{"Esc", {"abc", kEsc, "xy"}, "xy"},
        EditCase{"Ctrl+Left to this word's start", {"abc def", kCtrlLeft, "X"}, "abc Xef"},
        EditCase{"Ctrl+Left twice", {"abc  def", kCtrlLeft, kCtrlLeft, "X"}, "Xbc  def"},
        EditCase{"Ctrl+Right to the next word", {"abc  def", kHome, kCtrlRight, "X"}, "abc  Xef"},
        EditCase{"Ctrl+Right at the last word", {"abc", kHome, kCtrlRight, "d"}, "abcd"},
        EditCase{"keys that do not edit",
                 {"ab", ScanKey(scan::kUp), ScanKey(scan::kF1), "\t", "\x01", "c"},
                 "abc"},
        EditCase{"code page 437 bytes", {"\x82\xda"}, "\x82\xda"}),
    testing::NameFromWhat{});

TEST_F(LineInput, EchoesInTheCurrentColourOverWhatTheRowShows) {
  Locate(7, 18);
  SetColor(8, 0);
  PrintText("OLDVALUE");
  SetColor(15, 0);
  EXPECT_EQ(Read({"ab"}), "ab");
  EXPECT_TRUE(TextAt(7, 18, "ab", 15));
  EXPECT_TRUE(TextAt(7, 20, "DVALUE", 8));
}

TEST_F(LineInput, CellsOfDeletedCharactersAreBlanked) {
  Locate(7, 18);
  PrintText("OLDVALUE");
  EXPECT_EQ(Read({"abcd", kHome, kDel, kEnd, kBackspace}), "bc");
  EXPECT_TRUE(TextAt(7, 18, "bc  ALUE"));
  EXPECT_EQ(Read({"xyz", kEsc}, 9, 1), "");
  EXPECT_TRUE(TextAt(9, 1, "   "));
}

TEST_F(LineInput, TheCursorFollowsTheEditingPosition) {
  Locate(7, 18);
  host_.Type("abc");
  host_.keys.push_back(kLeft);
  host_.keys.push_back(kLeft);
  int row = 0;
  int column = 0;
  host_.keys.push_back("\r");
  host_.on_poll = [&] {
    if (host_.keys.size() == 1) {
      row = Console().CursorRow();
      column = Console().CursorColumn();
    }
  };
  Run([] { ReadLine(); });
  EXPECT_EQ(row, 7);
  EXPECT_EQ(column, 19);
}

TEST_F(LineInput, ALineLongerThanTheRowWrapsAndEditsAcrossTheWrap) {
  const std::string typed = "abcdefghijklmno";  // 11 cells on row 10, 4 on row 11
  EXPECT_EQ(Read({typed, kHome, kIns, "X"}, 10, 70), "X" + typed);
  EXPECT_TRUE(TextAt(10, 70, "Xabcdefghij"));
  EXPECT_TRUE(TextAt(11, 1, "klmno"));
  EXPECT_EQ(Console().CursorRow(), 12);
  EXPECT_EQ(Console().CursorColumn(), 1);
  // Shortened again across the wrap, the cells left behind are blanked.
  EXPECT_EQ(Read({typed, kHome, kCtrlEnd, "Z"}, 15, 70), "Z");
  EXPECT_TRUE(TextAt(15, 70, "Z          "));
  EXPECT_TRUE(TextAt(16, 1, "    "));
}

TEST_F(LineInput, ALineThatRunsPastTheLastScrollingRowScrollsTheScreen) {
  Locate(1, 1);
  PrintText("top");
  EXPECT_EQ(Read({"0123456789"}, 24, 75), "0123456789");
  // Typing scrolled once so that the line fits; Enter on the last row scrolled again.
  EXPECT_TRUE(TextAt(22, 75, "012345"));
  EXPECT_TRUE(TextAt(23, 1, "6789"));
  EXPECT_EQ(Console().CursorRow(), 24);
  EXPECT_EQ(Console().CursorColumn(), 1);
  EXPECT_NE(Row(1).substr(0, 3), "top");
}

TEST_F(LineInput, AtMost255CharactersAndFurtherKeysBeep) {
  const std::string full(255, 'a');
  EXPECT_EQ(Read({full, "bc"}), full);
  EXPECT_EQ(host_.beeps, 2);
  // Full, it still takes overwriting, but no insertion.
  EXPECT_EQ(Read({full, kHome, "b", kIns, "c"}), "b" + full.substr(1));
  EXPECT_EQ(host_.beeps, 3);
}

TEST_F(LineInput, IntoAFieldCutOrFilledWithBlanks) {
  Locate(7, 18);
  host_.Type("abcdef\r");
  host_.Type("xy\r");
  char short_field[4];
  char long_field[5];
  Run([&] {
    ReadLine(short_field);
    ReadLine(long_field);
  });
  EXPECT_EQ(std::string(short_field, 4), "abcd");
  EXPECT_EQ(std::string(long_field, 5), "xy   ");
}

}  // namespace
}  // namespace cuebatch
