#include "screens/field_editors.h"

#include <string>

#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "screens/key_legends.h"
#include "store/event_store.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using FieldEditorsTest = Scenario;

// One row of the table that drives the tests. The editor takes the record number by reference, row
// is where the typed text is echoed, and renews_stamp marks an editor whose write also replaces
// the creation date and time.
struct EditorCase {
  void (*edit)(std::int16_t&);
  const char* name;
  int row;
  TextField field;
  bool renews_stamp;
};

// The name editor has to stay first, since the test of the 25-character name picks it as
// kEditors[0].
const EditorCase kEditors[] = {
    {EditEventName, "EditEventName", 9, EventName, false},
    {EditEventPath, "EditEventPath", 10, EventPath, false},
    {EditEventFile, "EditEventFile", 11, EventFile, false},
    {EditSwitches, "EditSwitches", 12, Switches, true},
    {EditComments, "EditComments", 13, Comments, false},
};

// Two stored events; the test clock reads 12-22-2026 14:05:09.
const std::string kFirst =
    MakeRecord("first", "c:\\one", "one", "-1", 1, "note", "01-02-2020", "03:04:05");
const std::string kSecond =
    MakeRecord("second", "c:\\two", "two", "-2", 0, "more", "06-07-2021", "08:09:10");

// Record n read as the Edit screen reads it, then the editor run on typed input.
void ReadAndEdit(const EditorCase& editor, std::int16_t n) {
  OpenStore(0);
  ReadEvent(n);
  editor.edit(n);
}

// Returns the record with one field replaced: the text is cut to the field's width, padded with
// blanks and laid over the bytes at the field's offset, so the record keeps its length. For
// EventName, 20 bytes from offset 22, "renamed" becomes 7 letters and 13 blanks in bytes 22 to 41.
std::string Expected(std::string record, TextField field, std::string_view text) {
  std::string value(text.substr(0, static_cast<std::size_t>(field.width)));
  value.resize(static_cast<std::size_t>(field.width), ' ');
  record.replace(static_cast<std::size_t>(field.offset), value.size(), value);
  return record;
}

TEST_F(FieldEditorsTest, TypedTextIsStoredIntoItsFieldAndWritten) {
  const std::string inputs[] = {"new text", "  two leading blanks", "lower case stays",
                                std::string(70, 'w') + "cut"};
  for (const EditorCase& editor : kEditors) {
    for (const std::string& input : inputs) {
      // Both records are restored for each input, so no result depends on the edit before it.
      WriteStore(kFirst + kSecond);
      host_.Type(input + "\r");
      std::int16_t n = 2;
      ASSERT_EQ(Run([&] {
                  OpenStore(1);
                  ReadEvent(n);
                  editor.edit(n);
                }),
                -1);
      EXPECT_EQ(n, 2) << editor.name;
      std::string second = Expected(kSecond, editor.field, input);
      if (editor.renews_stamp) {
        second = Expected(Expected(second, DateCreated, "12-22-2026"), TimeCreated, "14:05:09");
      }
      // Comparing the whole file also catches a write that lands in record 1 or changes the file's
      // length.
      EXPECT_EQ(StoreBytes(), kFirst + second) << editor.name << " [" << input << "]";
      // The input is echoed at the value column in bright white.
      EXPECT_TRUE(TextAt(editor.row, 18, input.substr(0, 10), 15)) << editor.name;
      EXPECT_EQ(Console().Background(), 0);
    }
  }
}

TEST_F(FieldEditorsTest, BlankInputChangesNothing) {
  for (const EditorCase& editor : kEditors) {
    for (const char* input : {"\r", "   \r"}) {
      WriteStore(kFirst + kSecond);
      host_.Type(input);
      ASSERT_EQ(Run([&] {
                  OpenStore(1);
                  ReadEvent(2);
                  // Changed behind the program's back: a write would put kSecond back as
                  // record 2, and a reopening would count three records.
                  WriteStore(kFirst + kFirst + kFirst);
                  std::int16_t n = 2;
                  editor.edit(n);
                }),
                -1);
      EXPECT_EQ(StoreBytes(), kFirst + kFirst + kFirst) << editor.name << " wrote";
      // Two is the count from the opening, when the file held two records; the file now holds
      // three.
      EXPECT_EQ(EventCount(), 2) << editor.name << " reopened the store";
      // The record in memory is checked as well, because a field blanked only there would leave
      // the file unchanged.
      EXPECT_EQ(std::string(CurrentEvent().bytes.begin(), CurrentEvent().bytes.end()), kSecond)
          << editor.name;
    }
  }
}

TEST_F(FieldEditorsTest, StoreIsReopenedAfterTheWrite) {
  WriteStore(kFirst);
  host_.Type("renamed\r");
  Run([this] {
    OpenStore(0);
    ReadEvent(1);
    WriteStore(kFirst + kSecond);  // appended behind the program's back
    std::int16_t n = 1;
    EditEventName(n);
  });
  // The store held one record when it was opened, so a count of 2 can only come from opening it
  // again after the edit.
  EXPECT_EQ(EventCount(), 2);
  EXPECT_EQ(StoreBytes(), Expected(kFirst, EventName, "renamed") + kSecond);
}

TEST_F(FieldEditorsTest, TwentyFiveCharacterNameKeepsTwenty) {
  WriteStore(kFirst);
  host_.Type("abcdefghijklmnopqrstuvwxy\r");
  Run([] { ReadAndEdit(kEditors[0], 1); });
  EXPECT_EQ(CurrentEvent().Text(EventName), "abcdefghijklmnopqrst");
  EXPECT_EQ(StoreBytes().substr(22, 20), "abcdefghijklmnopqrst");
  // The name ends at byte 41. Equal bytes from 42 on show that the five surplus letters did not
  // spill into the next field.
  EXPECT_EQ(StoreBytes().substr(42), kFirst.substr(42));
}

TEST_F(FieldEditorsTest, EditingRecordOneOfAnEmptyStoreWritesOneRecord) {
  for (const EditorCase& editor : kEditors) {
    WriteStore("");
    host_.Type("x\r");
    Run([&] { ReadAndEdit(editor, 1); });
    // Reading record 1 of an empty store leaves a record of zero bytes, so the written one is zero
    // everywhere except in the edited field and any renewed stamp.
    std::string expected(kEventRecordLength, '\0');
    expected = Expected(expected, editor.field, "x");
    if (editor.renews_stamp) {
      expected = Expected(Expected(expected, DateCreated, "12-22-2026"), TimeCreated, "14:05:09");
    }
    EXPECT_EQ(StoreBytes(), expected) << editor.name;
    EXPECT_EQ(CurrentEvent().Active(), 0);
    EXPECT_EQ(EventCount(), 1) << editor.name;
    CloseFile(kStoreChannel);
  }
}

TEST_F(FieldEditorsTest, TodaysDateInGreenAtColumnEighteen) {
  Console().Reset();
  // A background other than black is set first, so that a call changing both colours would be
  // noticed.
  SetColor(7, 1);
  Run([] { ShowTodayDate(6); });
  EXPECT_TRUE(TextAt(6, 18, "12-22-2026", 2));
  EXPECT_EQ(Console().At(6, 18).bg, 1) << "only the foreground is set";
  // The date is printed with a line end, which takes the cursor from row 6 to the start of row 7.
  EXPECT_EQ(Console().CursorRow(), 7);
  EXPECT_EQ(Console().CursorColumn(), 1);
}

}  // namespace
}  // namespace cuebatch::testing
