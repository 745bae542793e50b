#include "screens/screen_layouts.h"

#include <span>
#include <string>

#include "platform/console/console.h"

namespace cuebatch {
namespace {

constexpr char kVertical = static_cast<char>(179);
constexpr char kUpperRight = static_cast<char>(191);
constexpr char kLowerLeft = static_cast<char>(192);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kCross = static_cast<char>(197);
constexpr char kLowerRight = static_cast<char>(217);
constexpr char kUpperLeft = static_cast<char>(218);

// One text at a fixed cell, with the colour set before it (or none).
struct Piece {
  int row;
  int column;
  int color;
  std::string_view text;
};

void DrawPiece(const Piece& piece) {
  Locate(piece.row, piece.column);
  if (piece.color != kKeepColor) SetColor(piece.color);
  PrintLine(piece.text);
}

void DrawPieces(std::span<const Piece> pieces) {
  for (const Piece& piece : pieces) DrawPiece(piece);
}

void DrawCharacter(int row, int column, char ch) {
  Locate(row, column);
  PrintLine(std::string_view(&ch, 1));
}

constexpr Piece kViewLabels[] = {
    {4, 3, 4, "Time Created"},        {5, 3, kKeepColor, "Date Created"},
    {6, 3, 12, "Active Event"},       {7, 3, kKeepColor, "Event Name"},
    {8, 3, kKeepColor, "Event Path"}, {9, 3, kKeepColor, "Event File"},
    {10, 3, kKeepColor, "Switches"},  {11, 3, kKeepColor, "Comments"},
};

constexpr Piece kEditLabels[] = {
    {4, 3, 4, "Today's Time"},          {5, 3, kKeepColor, "Time Created"},
    {6, 3, kKeepColor, "Today's Date"}, {7, 3, kKeepColor, "Date Created"},
    {8, 3, 12, "Active Event"},         {9, 3, kKeepColor, "Event Name"},
    {10, 3, kKeepColor, "Event Path"},  {11, 3, kKeepColor, "Event File"},
    {12, 3, kKeepColor, "Switches"},    {13, 3, kKeepColor, "Comments"},
};

constexpr Piece kEntryLabels[] = {
    {4, 3, 4, "Time"},
    {5, 3, kKeepColor, "Today's Date"},
    {6, 3, 12, "Active Event"},
    {7, 3, kKeepColor, "Event Name"},
    {8, 3, kKeepColor, "Event Path"},
    {9, 3, kKeepColor, "Event File"},
    {10, 3, kKeepColor, "Switches"},
    {11, 3, kKeepColor, "Comments"},
};

constexpr Piece kMenuItems[] = {
    {5, 31, 9, "<"},  {5, 32, 14, "A"},  {5, 33, 9, ">dd Events"},
    {6, 31, 9, "<"},  {6, 32, 14, "E"},  {6, 33, 9, ">dit Events "},
    {7, 31, 9, "<"},  {7, 32, 14, "D"},  {7, 33, 9, ">elete Events "},
    {8, 31, 9, "<"},  {8, 32, 14, "V"},  {8, 33, 9, ">iew Events "},
    {9, 31, 9, "<"},  {9, 32, 14, "P"},  {9, 33, 9, ">rint Events"},
    {10, 31, 9, "<"}, {10, 32, 14, "T"}, {10, 33, 9, ">est An Event"},
    {11, 31, 9, "<"}, {11, 32, 14, "Q"}, {11, 33, 9, ">uit"},
};

constexpr std::string_view kCrossText{&kCross, 1};

constexpr Piece kListHeaderCrossesAndTitles[] = {
    {3, 8, 15, kCrossText},
    {3, 31, kKeepColor, kCrossText},
    {3, 42, kKeepColor, kCrossText},
    {3, 55, kKeepColor, kCrossText},
    {3, 66, kKeepColor, kCrossText},
    {2, 6, 4, "#"},
    {2, 10, kKeepColor, "Event Name"},
    {2, 33, kKeepColor, "File"},
    {2, 44, kKeepColor, "Date"},
    {2, 57, kKeepColor, "Time"},
    {2, 68, kKeepColor, "Active"},
};

// The record screens: a cleared screen, the labels, then their colons.
void DrawRecordLayout(std::span<const Piece> labels, std::int16_t colon_mode) {
  ClearScreen();
  DrawPieces(labels);
  DrawLabelColons(colon_mode);
}

// The frame is drawn column by column; the first column also draws the corners, the left side
// and the title, the last one the right side.
void DrawMenuLayout() {
  ClearScreen();
  for (int c = 28; c <= 48; ++c) {
    SetColor(4);
    DrawCharacter(1, c, kHorizontal);
    DrawCharacter(3, c, kHorizontal);
    if (c == 28) {
      SetColor(4);
      DrawCharacter(2, 27, kVertical);
      SetColor(8);
      DrawCharacter(1, 27, kUpperLeft);
      DrawCharacter(1, 49, kUpperRight);
      DrawCharacter(3, 27, kLowerLeft);
      DrawCharacter(3, 49, kLowerRight);
      DrawPiece({2, 29, 15, "Cuebatch Setup Menu"});
    } else if (c == 48) {
      SetColor(4);
      DrawCharacter(2, 49, kVertical);
    }
  }
  DrawMenuItems(0);
  // In the colour the last menu line leaves set.
  DrawPiece({14, 27, kKeepColor, "Please Enter Selection :"});
}

void DrawListHeaderLayout() {
  DrawPiece({3, 5, 9, std::string(70, kHorizontal)});
  DrawPieces(kListHeaderCrossesAndTitles);
}

}  // namespace

void DrawScreen(std::int16_t layout) {
  switch (layout) {
    case ViewLayout:
      DrawRecordLayout(kViewLabels, 1);
      break;
    case EditLayout:
      DrawRecordLayout(kEditLabels, 0);
      break;
    case EntryLayout:
      DrawRecordLayout(kEntryLabels, 1);
      break;
    case MenuLayout:
      DrawMenuLayout();
      break;
    case ListHeaderLayout:
      DrawListHeaderLayout();
      break;
    default:
      break;
  }
}

void DrawLabelColons(std::int16_t mode) {
  int last_row = 0;
  if (mode == 0) {
    last_row = 13;
  } else if (mode == 1) {
    last_row = 11;
  }
  for (int row = 4; row <= last_row; ++row) DrawPiece({row, 16, 8, ":"});
}

void DrawMenuItems(std::int16_t mode) {
  if (mode == 0) DrawPieces(kMenuItems);
}

}  // namespace cuebatch
