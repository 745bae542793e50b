// The key legends of the setup screens, the "Event #" status line and the YES/NO word of the
// active flag. None of them clears anything: each writes over what the screen holds.
#pragma once

#include <cstdint>

namespace cuebatch {

// Legend modes of DrawLegend.
inline constexpr std::int16_t EntryLegend = 0;
inline constexpr std::int16_t DeleteLegend = 1;
inline constexpr std::int16_t EditLegend = 2;
inline constexpr std::int16_t PrintLegend = 3;
inline constexpr std::int16_t TestLegend = 4;
inline constexpr std::int16_t ViewLegend = 5;

// A mode's legend on rows 16 onwards; any other mode draws nothing and sets no colour.
void DrawLegend(std::int16_t mode);
// Row 2: "Event #", the number, "Of #", the count.
void ShowEventNumber(std::int16_t number, std::int16_t count);
// "NO" for an Active of exactly 0, "YES" for exactly 1, at row, column 18; nothing otherwise.
void ShowActiveFlag(std::int16_t row);
// The switch of the active flag: 0 becomes 1, anything else 0; the new value is stored into
// value and returned.
std::int16_t Toggle(std::int16_t& value);
// Today's date at row, column 18, in green.
void ShowTodayDate(std::int16_t row);

}  // namespace cuebatch
