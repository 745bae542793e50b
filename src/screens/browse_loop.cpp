#include "screens/browse_loop.h"

#include <span>
#include <string>

#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"
#include "screens/key_legends.h"
#include "screens/screen_layouts.h"
#include "screens/store_notice.h"
#include "store/event_record.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// One value of ShowEventFields: its field, the colour set before it in each mode, and whether
// it is shown in capitals. Its row is the layout's.
struct ShownField {
  TextField field;
  int colors[2];
  bool upper_case;
};

constexpr ShownField kShownFields[] = {
    {TimeCreated, {15, 15}, false},
    {DateCreated, {kKeepColor, kKeepColor}, false},
    {EventName, {10, 15}, true},
    {EventPath, {kKeepColor, kKeepColor}, true},
    {EventFile, {kKeepColor, kKeepColor}, true},
    {Switches, {kKeepColor, kKeepColor}, true},
    {Comments, {kKeepColor, kKeepColor}, true},
};

// Mode 0 shows the view layout's places, mode 1 the edit layout's.
constexpr std::span<const FieldPlace> kModePlaces[] = {kViewFieldPlaces, kEditFieldPlaces};

// The blanks of ClearEventFields, row by row from the Active row: the YES/NO word, then the
// five text fields; the last reaches column 78.
constexpr int kClearedWidths[] = {4, 60, 60, 60, 60, 61};

// The status line at its widest, "Event #  32767  Of #  32767 ", from row 2, column 3. It is
// blanked before it is drawn, so that a number shorter than the last leaves none of its digits.
constexpr int kStatusRow = 2;
constexpr int kStatusColumn = 3;
constexpr int kStatusWidth = 28;

void DisplayStep(const BrowseScreen& screen, float shown_record_number) {
  ReadEvent(ToInt16(shown_record_number));
  Locate(kStatusRow, kStatusColumn);
  PrintSpaces(kStatusWidth);
  ShowEventNumber(ToInt16(shown_record_number), ToInt16(EventCount()));
  ShowEventFields(screen.fields_mode);
  ShowActiveFlag(screen.active_row);
  if (screen.after_display != nullptr) screen.after_display();
  ShowPendingNotice();
}

// Reads keys until one is handled, and returns what the loop does next.
BrowseStep ReadUntilHandled(const BrowseScreen& screen, float& shown_record_number) {
  for (;;) {
    const std::string key = UpperCase(ReadKey());
    if (screen.after_read != nullptr) screen.after_read();
    if (key == "-") {
      std::int16_t n = ToInt16(shown_record_number);
      shown_record_number = PreviousEvent(n);
      return BrowseStep::kShowAgain;
    }
    if (key == "+") {
      std::int16_t n = ToInt16(shown_record_number);
      shown_record_number = NextEvent(n);
      return BrowseStep::kShowAgain;
    }
    if (key == "Q") return BrowseStep::kLeave;
    if (key.empty() || screen.on_key == nullptr) continue;
    const BrowseStep step = screen.on_key(key, shown_record_number);
    if (step != BrowseStep::kNotMine && step != BrowseStep::kKeepReading) return step;
  }
}

}  // namespace

void RunBrowseLoop(const BrowseScreen& screen) {
  float shown_record_number = 1;
  BrowseStep step = BrowseStep::kRepaint;
  for (;;) {
    if (step == BrowseStep::kRepaint) {
      DrawScreen(screen.layout);
      DrawLegend(screen.legend);
    } else if (step == BrowseStep::kShowAgain) {
      ClearEventFields(screen.active_row);
    }
    // Another process may have deleted records since this one was shown.
    if (shown_record_number > EventCount() && EventCount() >= 1) {
      shown_record_number = EventCount();
    }
    DisplayStep(screen, shown_record_number);
    step = ReadUntilHandled(screen, shown_record_number);
    if (step == BrowseStep::kLeave) return;
  }
}

void ShowEventFields(std::int16_t mode) {
  if (mode != 0 && mode != 1) return;
  const EventRecord& event = CurrentEvent();
  for (const ShownField& shown : kShownFields) {
    if (shown.colors[mode] != kKeepColor) SetColor(shown.colors[mode]);
    const std::string_view value = Trim(event.Text(shown.field));
    Locate(PlaceOf(kModePlaces[mode], shown.field)->row, kValueColumn);
    PrintLine(shown.upper_case ? UpperCase(value) : std::string(value));
  }
}

void ClearEventFields(std::int16_t row) {
  int r = row;
  for (int width : kClearedWidths) {
    Locate(r++, kValueColumn);
    PrintLine(std::string(static_cast<std::size_t>(width), ' '));
  }
}

std::int16_t PreviousEvent(std::int16_t& n) {
  int previous = n - 1;
  if (previous < 1) previous = 1;
  n = static_cast<std::int16_t>(previous);
  return n;
}

std::int16_t NextEvent(std::int16_t& n) {
  int next = n + 1;
  if (static_cast<float>(next) > EventCount()) next = ToInt16(EventCount());
  if (next < 1) next = 1;
  n = static_cast<std::int16_t>(next);
  return n;
}

}  // namespace cuebatch
