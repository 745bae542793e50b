// The fixed layouts of the setup screens: the labels of the record screens, the frame and item
// list of the setup menu, and the column titles of a one-line-per-event list.
#pragma once

#include <cstdint>

namespace cuebatch {

// Layout numbers of DrawScreen.
inline constexpr std::int16_t ViewLayout = 0;
inline constexpr std::int16_t EditLayout = 1;
inline constexpr std::int16_t EntryLayout = 2;
inline constexpr std::int16_t MenuLayout = 3;
// Drawn over the screen as it stands; no screen of the program uses it yet.
inline constexpr std::int16_t ListHeaderLayout = 4;

// Paints a layout; layouts 0 to 3 clear the screen first. Any other number paints nothing.
void DrawScreen(std::int16_t layout);
// The dark-grey colon at column 16 after each label: mode 0 rows 4-13, mode 1 rows 4-11.
void DrawLabelColons(std::int16_t mode);
// Mode 0: the seven lines of the setup menu, rows 5-11; leaves colour 9 set.
void DrawMenuItems(std::int16_t mode);

}  // namespace cuebatch
