// The fixed layouts of the setup screens: the labels of the record screens, the frame and item
// list of the setup menu, and the column titles of a one-line-per-event list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/event_record.h"

namespace cuebatch {

// Layout numbers of DrawScreen.
inline constexpr std::int16_t ViewLayout = 0;
inline constexpr std::int16_t EditLayout = 1;
inline constexpr std::int16_t EntryLayout = 2;
inline constexpr std::int16_t MenuLayout = 3;
// Drawn over the screen as it stands; no screen of the program uses it yet.
inline constexpr std::int16_t ListHeaderLayout = 4;

// The column every value of a record screen starts in, after the labels and their colons.
inline constexpr int kValueColumn = 18;
// A colour of -1 in a table of pieces: the colour set before is kept.
inline constexpr int kKeepColor = -1;

// Where a field of the record stands on a layout, and the key that types it there ("" for none).
struct FieldPlace {
  TextField field;
  std::string_view key;
  int row;
};

// The view layout: the stamps, then the five text fields under the Active row.
inline constexpr int kViewActiveRow = 6;
inline constexpr FieldPlace kViewFieldPlaces[] = {
    {TimeCreated, "", 4}, {DateCreated, "", 5}, {EventName, "", 7}, {EventPath, "", 8},
    {EventFile, "", 9},   {Switches, "", 10},   {Comments, "", 11},
};
// The edit layout: today's time and date on rows 4 and 6, between them and the stamps; the text
// fields with the keys of their editors.
inline constexpr int kEditTimeRow = 4;
inline constexpr int kEditDateRow = 6;
inline constexpr int kEditActiveRow = 8;
inline constexpr FieldPlace kEditFieldPlaces[] = {
    {TimeCreated, "", 5}, {DateCreated, "", 7}, {EventName, "N", 9}, {EventPath, "P", 10},
    {EventFile, "F", 11}, {Switches, "S", 12},  {Comments, "C", 13},
};
// The entry layout: the time, today's date and Active on rows 4 to 6, then the text fields with
// the keys that take them.
inline constexpr int kEntryTimeRow = 4;
inline constexpr int kEntryDateRow = 5;
inline constexpr int kEntryActiveRow = 6;
inline constexpr FieldPlace kEntryFieldPlaces[] = {
    {EventName, "N", 7}, {EventPath, "P", 8}, {EventFile, "F", 9},
    {Switches, "S", 10}, {Comments, "C", 11},
};

// The place of a field in a layout's table, or nullptr when the layout does not show it.
constexpr const FieldPlace* PlaceOf(std::span<const FieldPlace> places, TextField field) {
  for (const FieldPlace& place : places) {
    if (place.field == field) return &place;
  }
  return nullptr;
}
// The place a key types, or nullptr.
constexpr const FieldPlace* PlaceOfKey(std::span<const FieldPlace> places, std::string_view key) {
  for (const FieldPlace& place : places) {
    if (!place.key.empty() && place.key == key) return &place;
  }
  return nullptr;
}

// Paints a layout; layouts 0 to 3 clear the screen first. Any other number paints nothing.
void DrawScreen(std::int16_t layout);
// The dark-grey colon at column 16 after each label: mode 0 rows 4-13, mode 1 rows 4-11.
void DrawLabelColons(std::int16_t mode);
// Mode 0: the seven lines of the setup menu, rows 5-11; leaves colour 9 set.
void DrawMenuItems(std::int16_t mode);

}  // namespace cuebatch
