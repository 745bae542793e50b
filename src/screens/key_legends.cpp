#include "screens/key_legends.h"

#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "screens/screen_layouts.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// One legend row: a bracket text at column 3, and optionally a second one after some blanks.
// The key letters are drawn afterwards over the blank inside each pair of brackets.
struct LegendRow {
  int row;
  std::string_view left;
  int blanks;
  std::string_view right;  // empty: the row has one entry
  std::string_view left_letter;
  std::string_view right_letter;
  int right_letter_column;
};

constexpr int kLegendColumn = 3;
constexpr int kBracketColor = 9;
constexpr int kLetterColor = 4;

constexpr LegendRow kEntryRows[] = {
    {16, "< >ctive", 5, "< >ame", "A", "N", 17},
    {17, "< >omments", 3, "< >ath", "C", "P", 17},
    {18, "< >ile", 7, "< >witches", "F", "S", 17},
    {19, "< >uit", 0, "", "Q", "", 0},
};

constexpr LegendRow kDeleteRows[] = {
    {16, "< > Increase", 5, "< >elete", "+", "D", 21},
    {17, "< > Decrease", 5, "< >uit", "-", "Q", 21},
};

constexpr LegendRow kEditRows[] = {
    {16, "< > Increase", 3, "< > Decrease", "+", "-", 19},
    {17, "< >ctive", 7, "< >ame", "A", "N", 19},
    {18, "< >omments", 5, "< >ath", "C", "P", 19},
    {19, "< >ile", 9, "< >witches", "F", "S", 19},
    {20, "< >uit", 0, "", "Q", "", 0},
};

constexpr LegendRow kPrintRows[] = {
    {16, "< > Increase", 3, "< > Decrease", "+", "-", 19},
    {17, "< >rint All", 4, "< >ingle", "P", "S", 19},
    {18, "< >uit", 0, "", "Q", "", 0},
};

constexpr LegendRow kTestRows[] = {
    {16, "< > Increase", 3, "< > Decrease", "+", "-", 19},
    {17, "< >est", 9, "< >uit", "T", "Q", 19},
};

constexpr LegendRow kViewRows[] = {
    {16, "< > Increase", 3, "< > Decrease", "+", "-", 19},
    {17, "< >uit", 0, "", "Q", "", 0},
};

std::span<const LegendRow> LegendRows(std::int16_t mode) {
  switch (mode) {
    case EntryLegend:
      return kEntryRows;
    case DeleteLegend:
      return kDeleteRows;
    case EditLegend:
      return kEditRows;
    case PrintLegend:
      return kPrintRows;
    case TestLegend:
      return kTestRows;
    case ViewLegend:
      return kViewRows;
    default:
      return {};
  }
}

void DrawLetter(int row, int column, std::string_view letter) {
  Locate(row, column);
  PrintLine(letter);
}

}  // namespace

void DrawLegend(std::int16_t mode) {
  const std::span<const LegendRow> rows = LegendRows(mode);
  if (rows.empty()) return;
  SetColor(kBracketColor);
  for (const LegendRow& row : rows) {
    Locate(row.row, kLegendColumn);
    if (row.right.empty()) {
      PrintLine(row.left);
    } else {
      PrintText(row.left);
      PrintSpaces(row.blanks);
      PrintLine(row.right);
    }
  }
  SetColor(kLetterColor);
  for (const LegendRow& row : rows) {
    DrawLetter(row.row, kLegendColumn + 1, row.left_letter);
    if (!row.right.empty()) DrawLetter(row.row, row.right_letter_column, row.right_letter);
  }
}

void ShowEventNumber(std::int16_t number, std::int16_t count) {
  Locate(2, 3);
  SetColor(9);
  PrintText("Event #");
  PrintSpaces(1);
  SetColor(12);
  PrintNumber(number, false);
  PrintSpaces(1);
  SetColor(9);
  PrintText("Of #");
  PrintSpaces(1);
  SetColor(4);
  PrintNumber(count, true);
}

void ShowActiveFlag(std::int16_t row) {
  // Compared as stored: a value such as 0.5 or a NaN shows no word.
  const float active = CurrentEvent().Active();
  if (active == 0) {
    Locate(row, kValueColumn);
    SetColor(9);
    PrintLine("NO");
  }
  if (active == 1) {
    Locate(row, kValueColumn);
    SetColor(11);
    PrintLine("YES");
  }
}

std::int16_t Toggle(std::int16_t& value) {
  value = value == 0 ? 1 : 0;
  return value;
}

void ShowTodayDate(std::int16_t row) {
  Locate(row, kValueColumn);
  SetColor(2);
  PrintLine(TodayText());
}

}  // namespace cuebatch
