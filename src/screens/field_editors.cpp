// The five editors are one procedure; they differ only in the row they read on and the field they
// store into, and the switches editor renews the creation stamps.
#include "screens/field_editors.h"

#include <string>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/keyboard/line_input.h"
#include "platform/text.h"
#include "screens/screen_layouts.h"
#include "screens/store_notice.h"
#include "store/event_record.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// One editor: the field it retypes, at that field's row of the edit layout.
struct FieldRetyping {
  TextField field;
  bool renews_stamp;
};

constexpr FieldRetyping kNameEditor{EventName, false};
constexpr FieldRetyping kPathEditor{EventPath, false};
constexpr FieldRetyping kFileEditor{EventFile, false};
constexpr FieldRetyping kSwitchesEditor{Switches, true};
constexpr FieldRetyping kCommentsEditor{Comments, false};

void EditField(const FieldRetyping& editor, std::int16_t n) {
  Locate(PlaceOf(kEditFieldPlaces, editor.field)->row, kValueColumn);
  SetColor(15, 0);
  const std::string input = ReadLine();
  // Blank input is no change; other input is stored as typed, blanks and all.
  if (Trim(input).empty()) return;
  EventRecord& event = CurrentEvent();
  event.Store(editor.field, input);
  if (editor.renews_stamp) {
    event.Store(DateCreated, TodayText());
    event.Store(TimeCreated, NowText());
  }
  // Written only while the record is still the one on the screen; either way the screen then
  // shows the record as the file holds it.
  if (const StoreWrite write = RewriteShownEvent(n); !write) PostNotice(write.note);
  OpenStore(1);
}

}  // namespace

void EditEventName(std::int16_t& n) {
  EditField(kNameEditor, n);
}
void EditEventPath(std::int16_t& n) {
  EditField(kPathEditor, n);
}
void EditEventFile(std::int16_t& n) {
  EditField(kFileEditor, n);
}
void EditSwitches(std::int16_t& n) {
  EditField(kSwitchesEditor, n);
}
void EditComments(std::int16_t& n) {
  EditField(kCommentsEditor, n);
}

}  // namespace cuebatch
