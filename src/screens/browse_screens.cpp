#include "screens/browse_screens.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/command_processor.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "platform/text.h"
#include "print/event_listing.h"
#include "runner/event_runner.h"
#include "screens/browse_loop.h"
#include "screens/entry_form.h"
#include "screens/field_editors.h"
#include "screens/key_legends.h"
#include "screens/screen_layouts.h"
#include "screens/setup_menu.h"
#include "screens/store_notice.h"
#include "store/compaction.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

constexpr int kValueColumn = 18;
// A question or note stands for a moment one row below the screen's legend.
constexpr int kDeleteMessageRow = 19;
constexpr int kPrintMessageRow = 20;
constexpr int kMessageColumn = 3;
constexpr int kMessageColor = 14;

// The cells of the screen at one moment, to tell afterwards whether something else wrote there.
class ScreenSnapshot {
 public:
  ScreenSnapshot() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        cells_[Index(row, column)] = Console().At(row, column);
      }
    }
  }

  // True when every cell is as it was, leaving out row skip_row from skip_column on.
  bool UnchangedExcept(int skip_row, int skip_column) const {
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
// is pressed.
void WaitBeforeRepainting() {
  Locate(kScreenRows, 1);
  SetColor(15);
  PrintText(kReturnPrompt);
  WaitForKey();
}

// --- View ---

constexpr BrowseScreen kViewScreen{ViewLayout, ViewLegend, 0, 6};

// --- Edit ---

constexpr int kEditActiveRow = 8;

// A key of the Edit screen that retypes one field, and the row the field is typed on.
struct FieldEditor {
  std::string_view key;
  void (*edit)(std::int16_t&);
  int row;
};

constexpr FieldEditor kFieldEditors[] = {
    {"N", EditEventName, 9}, {"P", EditEventPath, 10}, {"F", EditEventFile, 11},
    {"S", EditSwitches, 12}, {"C", EditComments, 13},
};

// The stored Active switched over as the entry form does: 0 becomes 1, anything else 0. Written
// back at once and the store reopened, as the field editors do.
void SwitchActive(float shown_record_number) {
  std::int16_t n = ToInt16(shown_record_number);
  std::int16_t active = CurrentEvent().Active() == 0 ? 0 : 1;
  CurrentEvent().SetActive(Toggle(active));
  if (!RewriteShownEvent(n)) PostNotice(kChangedElsewhereNotice);
  OpenStore(1);
}

BrowseStep EditKey(std::string_view key, float& shown_record_number) {
  for (const FieldEditor& editor : kFieldEditors) {
    if (editor.key != key) continue;
    std::int16_t n = ToInt16(shown_record_number);
    const ScreenSnapshot before;
    editor.edit(n);
    // A line typed past the end of its row runs on over the labels and legend below it.
    return before.UnchangedExcept(editor.row, kValueColumn) ? BrowseStep::kShowAgain
                                                            : BrowseStep::kRepaint;
  }
  if (key == "A") {
    if (!ShownRecordExists(shown_record_number)) return BrowseStep::kKeepReading;
    SwitchActive(shown_record_number);
    return BrowseStep::kShowAgain;
  }
  return BrowseStep::kNotMine;
}

void ShowTodayOnEditScreen() {
  ShowTodayDate(6);
}

// The "Today's Time" row, kept current while the screen waits.
void ShowTimeOnEditScreen() {
  Locate(4, kValueColumn);
  SetColor(15);
  PrintLine(NowText());
}

constexpr BrowseScreen kEditScreen{EditLayout,          EditLegend, 1,
                                   kEditActiveRow,      EditKey,    ShowTodayOnEditScreen,
                                   ShowTimeOnEditScreen};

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

constexpr BrowseScreen kDeleteScreen{ViewLayout, DeleteLegend, 0, 6, DeleteKey};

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

constexpr BrowseScreen kPrintScreen{ViewLayout, PrintLegend, 0, 6, PrintKey};

// --- Test ---

// Runs the shown event as the runner runs an active one, whatever its Active value, and leaves
// its output on the screen until a key is pressed.
BrowseStep TestKey(std::string_view key, float& shown_record_number) {
  if (key != "T") return BrowseStep::kNotMine;
  if (!ShownRecordExists(shown_record_number)) return BrowseStep::kKeepReading;
  RunEvent(CurrentEvent());
  // The store is opened by a path relative to the starting directory.
  ReturnToStartDirectory();
  WaitBeforeRepainting();
  return BrowseStep::kRepaint;
}

constexpr BrowseScreen kTestScreen{ViewLayout, TestLegend, 0, 6, TestKey};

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
  RunBrowseLoop(kTestScreen);
  // Opened for -T: leaving the screen leads into the setup menu, which ends the program.
  if (flag == 1) SetupMenu();
}

}  // namespace cuebatch
