#include "screens/entry_form.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/keyboard/line_input.h"
#include "platform/text.h"
#include "screens/key_legends.h"
#include "screens/screen_layouts.h"
#include "screens/store_notice.h"
#include "store/event_record.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// The bits of FilledFields: the three fields an event cannot run without.
constexpr int kNameBit = 1;
constexpr int kPathBit = 2;
constexpr int kFileBit = 4;
constexpr int kAllRequired = kNameBit | kPathBit | kFileBit;

// The bit of FilledFields a field sets (0: not required).
int BitOf(TextField field) {
  if (field == EventName) return kNameBit;
  if (field == EventPath) return kPathBit;
  if (field == EventFile) return kFileBit;
  return 0;
}

// FilledFields changes only by adding or taking away one bit's value, so it stays the sum of
// the bits that are set.
void UpdateFilledFields(float& filled_fields, int bit, bool filled) {
  const bool set = (ToInt32(filled_fields) & bit) != 0;
  if (filled && !set) {
    filled_fields += static_cast<float>(bit);
  } else if (!filled && set) {
    filled_fields -= static_cast<float>(bit);
  }
}

// The typed line replaces the field; the row is not blanked first.
void TakeFieldInput(const FieldPlace& input, float& filled_fields) {
  Locate(input.row, kValueColumn);
  SetColor(15, 0);
  const std::span<char> field = CurrentEvent().Field(input.field);
  ReadLine(field);
  if (const int bit = BitOf(input.field); bit != 0) {
    const std::string_view typed(field.data(), field.size());
    UpdateFilledFields(filled_fields, bit, !Trim(typed).empty());
  }
}

// Stamps the event, and appends it and closes the store when it is complete. A complete event
// that could not be written is told of, and the form waits for a key before it is left.
void FinishEntry(float filled_fields) {
  EventRecord& event = CurrentEvent();
  event.Store(DateCreated, TodayText());
  event.Store(TimeCreated, NowText());
  if ((ToInt32(filled_fields) & kAllRequired) != kAllRequired) return;
  // Appended after the last record the file holds at this moment, which another session may
  // have added to since the form showed its number. Record numbers end at the count's limit,
  // so a full store takes no new event.
  if (const StoreWrite write = AppendEvent(); !write) {
    PostNotice(write.note);
    ShowPendingNotice();
    Locate(kScreenRows, 1);
    SetColor(15);
    PrintText("Press any key to return");
    WaitForKeyWhenInteractive();
    return;
  }
  CloseFile(kStoreChannel);
}

bool StoreFull() {
  return EventCount() >= kMaxEventCount;
}

}  // namespace

void AddEvent() {
  std::string pending_key;
  float filled_fields = 0;
  std::int16_t active_toggle = 0;
  ClearEvent();
  DrawScreen(EntryLayout);
  DrawLegend(EntryLegend);
  for (;;) {
    Locate(kEntryDateRow, kValueColumn);
    SetColor(15);
    PrintLine(TodayText());
    const float new_record_number = EventCount() + 1;
    ShowActiveFlag(kEntryActiveRow);
    // A full store has no number for a new event: the form says so instead.
    if (StoreFull()) PostNotice(kStoreFullNote);
    ShowPendingNotice();

    // The time and the status line are repainted on every poll; the rest only after a key.
    for (;;) {
      pending_key = UpperCase(ReadKey());
      SetColor(15);
      Locate(kEntryTimeRow, kValueColumn);
      PrintLine(NowText());
      if (!StoreFull()) ShowEventNumber(ToInt16(new_record_number), ToInt16(EventCount()));
      if (pending_key == "A") {
        CurrentEvent().SetActive(Toggle(active_toggle));
        // Removes the last letter of an earlier "YES".
        Locate(kEntryActiveRow, kValueColumn + 2);
        PrintSpaces(4);
        break;
      }
      if (const FieldPlace* input = PlaceOfKey(kEntryFieldPlaces, pending_key)) {
        TakeFieldInput(*input, filled_fields);
        break;
      }
      if (pending_key == "Q") {
        FinishEntry(filled_fields);
        return;
      }
    }
  }
}

}  // namespace cuebatch
