// The browse loop that every browse screen shares: one stored event at a time on a record
// screen, stepped through with "+" and "-", left with "Q". A screen is the loop with its own
// layout, legend, value rows and keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace cuebatch {

// What the loop does after one of a screen's own keys.
enum class BrowseStep {
  kNotMine,      // not the screen's key: dropped, and the loop reads again
  kKeepReading,  // handled; the screen stays as it is
  kShowAgain,    // the value rows blanked, then the display step
  kRedisplay,    // the display step alone
  kRepaint,      // layout, legend and the display step
  kLeave,        // the screen ends
};

struct BrowseScreen {
  std::int16_t layout;
  std::int16_t legend;
  std::int16_t fields_mode;
  // The row of the "Active Event" label; the five text fields take the rows below it.
  std::int16_t active_row;
  // Keys besides "-", "+" and "Q", upper-cased. The screen may change the shown record number.
  BrowseStep (*on_key)(std::string_view key, float& shown_record_number) = nullptr;
  // Run at the end of every display step.
  void (*after_display)() = nullptr;
  // Run after every read of the keyboard, whether a key came or not.
  void (*after_read)() = nullptr;
};

// Shows record 1 first; ends on "Q".
void RunBrowseLoop(const BrowseScreen& screen);

// The values of CurrentEvent, trimmed, the five text fields upper-cased: mode 0 at the places
// of the view layout, mode 1 at those of the edit layout; any other mode writes nothing.
void ShowEventFields(std::int16_t mode);
// Blanks the YES/NO word on row and the five value rows below it, from column 18.
void ClearEventFields(std::int16_t row);
// One record back, not below 1.
std::int16_t PreviousEvent(std::int16_t& n);
// One record on, not beyond EventCount, and not below 1.
std::int16_t NextEvent(std::int16_t& n);

}  // namespace cuebatch
