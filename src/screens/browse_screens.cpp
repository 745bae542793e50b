#include "screens/browse_screens.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"
#include "print/event_listing.h"
#include "runner/event_runner.h"
#include "screens/browse_loop.h"
#include "screens/field_editors.h"
#include "screens/key_legends.h"
#include "screens/screen_layouts.h"
#include "screens/setup_menu.h"
#include "screens/store_notice.h"
#include "store/compaction.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

// A question or note stands for a moment one row below the screen's legend.
constexpr int kDeleteMessageRow = 19;
constexpr int kPrintMessageRow = 20;
constexpr int kMessageColumn = 3;
constexpr int kMessageColor = 14;

// The cells of the screen at one moment, to tell afterwards whether something else wrote there.
// A child program that may have written on the screen meanwhile counts as a change: what it
// wrote is on the terminal, not in the cells.
class ScreenSnapshot {
 public:
  ScreenSnapshot() : child_outputs_(Console().ChildOutputCount()) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        cells_[Index(row, column)] = Console().At(row, column);
      }
    }
  }

  // True when every cell is as it was, leaving out row skip_row from skip_column on.
  bool UnchangedExcept(int skip_row, int skip_column) const {
    if (Console().ChildOutputCount() != child_outputs_) return false;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (row == skip_row && column >= skip_column) continue;
        if (cells_[Index(row, column)] != Console().At(row, column)) return false;
      }
    }
    return true;
  }
  bool Unchanged() const { return UnchangedExcept(0, 0); }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  static constexpr std::size_t kCells = std::size_t{kScreenRows} * kScreenColumns;
  std::array<Cell, kCells> cells_;
  std::uint64_t child_outputs_;
};

// The record on screen exists: the store is not empty (record 1 of an empty store is shown,
// but there is nothing there to switch, delete or run).
bool ShownRecordExists(float shown_record_number) {
  return shown_record_number <= EventCount();
}

void ShowMessage(int row, std::string_view text) {
  Locate(row, kMessageColumn);
  SetColor(kMessageColor);
  PrintText(text);
}

void EraseMessage(int row, std::string_view text) {
  Locate(row, kMessageColumn);
  PrintSpaces(static_cast<int>(text.size()));
}

constexpr std::string_view kReturnPrompt = "Press any key to return";

// What commands left on the screen stays there, under a prompt on the bottom row, until a key
// is pressed. Without a terminal the prompt is printed but nothing waits.
void WaitBeforeRepainting() {
  Locate(kScreenRows, 1);
  SetColor(15);
  PrintText(kReturnPrompt);
  WaitForKeyWhenInteractive();
}

// --- View ---

constexpr BrowseScreen kViewScreen{
    .layout = ViewLayout, .legend = ViewLegend, .fields_mode = 0, .active_row = kViewActiveRow};

// --- Edit ---

// The editor of each text field; its key and row are the edit layout's.
struct FieldKey {
  TextField field;
  void (*edit)(std::int16_t&);
};

constexpr FieldKey kFieldEditors[] = {
    {EventName, EditEventName}, {EventPath, EditEventPath}, {EventFile, EditEventFile},
    {Switches, EditSwitches},   {Comments, EditComments},
};

// The stored Active switched over as the entry form does: 0 becomes 1, anything else 0. Written
// back at once and the store reopened, as the field editors do.
void SwitchActive(float shown_record_number) {
  std::int16_t n = ToInt16(shown_record_number);
  std::int16_t active = CurrentEvent().Active() == 0 ? 0 : 1;
  CurrentEvent().SetActive(Toggle(active));
  if (const StoreWrite write = RewriteShownEvent(n); !write) PostNotice(write.note);
  OpenStore(1);
}

BrowseStep EditKey(std::string_view key, float& shown_record_number) {
  for (const FieldKey& editor : kFieldEditors) {
    const FieldPlace& place = *PlaceOf(kEditFieldPlaces, editor.field);
    if (place.key != key) continue;
    std::int16_t n = ToInt16(shown_record_number);
    const ScreenSnapshot before;
    editor.edit(n);
    // A line typed past the end of its row runs on over the labels and legend below it.
    if (!before.UnchangedExcept(place.row, kValueColumn)) return BrowseStep::kRepaint;
    // The typed line may reach further along its row than the value rows are blanked.
    Locate(place.row, kValueColumn);
    PrintText(std::string(kScreenColumns - kValueColumn + 1, ' '));
    return BrowseStep::kShowAgain;
  }
  if (key == "A") {
    if (!ShownRecordExists(shown_record_number)) return BrowseStep::kKeepReading;
    SwitchActive(shown_record_number);
    return BrowseStep::kShowAgain;
  }
  return BrowseStep::kNotMine;
}

void ShowTodayOnEditScreen() {
  ShowTodayDate(kEditDateRow);
}

// The "Today's Time" row, kept current while the screen waits.
void ShowTimeOnEditScreen() {
  Locate(kEditTimeRow, kValueColumn);
  SetColor(15);
  PrintLine(NowText());
}

constexpr BrowseScreen kEditScreen{.layout = EditLayout,
                                   .legend = EditLegend,
                                   .fields_mode = 1,
                                   .active_row = kEditActiveRow,
                                   .on_key = EditKey,
                                   .after_display = ShowTodayOnEditScreen,
                                   .after_read = ShowTimeOnEditScreen};

// --- Delete ---

constexpr std::string_view kDeleteQuestion = "Delete this event? (Y/N)";

// Asks on the message row; any key but Y keeps the event.
bool ConfirmDeletion() {
  ShowMessage(kDeleteMessageRow, kDeleteQuestion);
  const std::string answer = UpperCase(WaitForKey());
  EraseMessage(kDeleteMessageRow, kDeleteQuestion);
  return answer == "Y";
}

BrowseStep DeleteKey(std::string_view key, float& shown_record_number) {
  if (key != "D") return BrowseStep::kNotMine;
  if (!ShownRecordExists(shown_record_number) || !ConfirmDeletion()) {
    return BrowseStep::kKeepReading;
  }
  const ScreenSnapshot before;
  CompactStore(ToInt16(shown_record_number));
  if (shown_record_number > EventCount()) shown_record_number = EventCount();
  if (shown_record_number < 1) shown_record_number = 1;
  if (before.Unchanged()) return BrowseStep::kShowAgain;
  // The file swap printed on the screen (a command's complaint, say): the user reads it first.
  WaitBeforeRepainting();
  return BrowseStep::kRepaint;
}

constexpr BrowseScreen kDeleteScreen{.layout = ViewLayout,
                                     .legend = DeleteLegend,
                                     .fields_mode = 0,
                                     .active_row = kViewActiveRow,
                                     .on_key = DeleteKey};

// --- Print ---

constexpr std::string_view kPrintingNote = "Printing...";

// Each command is one print job, sent before the note goes away.
BrowseStep PrintKey(std::string_view key, float& shown_record_number) {
  if (key == "P") {
    ShowMessage(kPrintMessageRow, kPrintingNote);
    PrintAllEvents();
    FlushPrinter();
    EraseMessage(kPrintMessageRow, kPrintingNote);
    // Printing went through CurrentEvent: the shown record is read again for "S".
    return BrowseStep::kRedisplay;
  }
  if (key == "S") {
    ShowMessage(kPrintMessageRow, kPrintingNote);
    PrintEvent(ToInt16(shown_record_number));
    FlushPrinter();
    EraseMessage(kPrintMessageRow, kPrintingNote);
    return BrowseStep::kKeepReading;
  }
  return BrowseStep::kNotMine;
}

constexpr BrowseScreen kPrintScreen{.layout = ViewLayout,
                                    .legend = PrintLegend,
                                    .fields_mode = 0,
                                    .active_row = kViewActiveRow,
                                    .on_key = PrintKey};

// --- Test ---

// Runs the shown event as the runner runs an active one, whatever its Active value, and leaves
// its output on the screen until a key is pressed.
BrowseStep TestKey(std::string_view key, float& shown_record_number) {
  if (key != "T") return BrowseStep::kNotMine;
  if (!ShownRecordExists(shown_record_number)) return BrowseStep::kKeepReading;
  // Not an event another session has changed or deleted since it was shown: the screen shows
  // it as the file now holds it instead.
  if (!ShownEventStillOnFile(ToInt16(shown_record_number))) {
    PostNotice(kNotRunNotice);
    return BrowseStep::kShowAgain;
  }
  RunEvent(CurrentEvent());
  // The store is opened by a path relative to the starting directory.
  ReturnToStartDirectory();
  WaitBeforeRepainting();
  return BrowseStep::kRepaint;
}

constexpr BrowseScreen kTestScreen{.layout = ViewLayout,
                                   .legend = TestLegend,
                                   .fields_mode = 0,
                                   .active_row = kViewActiveRow,
                                   .on_key = TestKey};

}  // namespace

void BrowseEvents() {
  RunBrowseLoop(kViewScreen);
}

void BrowseToEdit() {
  RunBrowseLoop(kEditScreen);
}

void BrowseToDelete() {
  RunBrowseLoop(kDeleteScreen);
}

void BrowseToPrint() {
  RunBrowseLoop(kPrintScreen);
}

void BrowseToTest(std::int16_t flag) {
  try {
    RunBrowseLoop(kTestScreen);
  } catch (const WaitGivenUp&) {
    // Esc during a wait for the event file leaves the screen, as Q does.
    if (flag != 1) throw;
  }
  // Opened for -T: leaving the screen leads into the setup menu, which ends the program.
  if (flag == 1) SetupMenu();
}

}  // namespace cuebatch
