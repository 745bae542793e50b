#include "screens/entry_form.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/record_file.h"
#include "screens/key_legends.h"
#include "screens/screen_check.h"
#include "store/event_store.h"
#include "support/key_script.h"

namespace cuebatch::testing {
namespace {

class EntryFormTest : public Scenario {
 protected:
  // Opens the store as the setup menu does, then runs the form to its end.
  int RunForm() {
    return Run([] {
      OpenStore(0);
      AddEvent();
    });
  }
};

// Date and time as the form stamps and shows them. They match the test clock as long as a test
// does not set host_.clock itself.
constexpr const char* kToday = "12-22-2026";
constexpr const char* kNow = "14:05:09";

TEST_F(EntryFormTest, ACompleteEventIsAppendedWithItsStampsAndTheStoreClosed) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> steps;
    std::string record;
  };
  // Each steps list only refers to an array that lives as long as cases, so the loop takes its
  // elements by reference. A key starting with a zero byte needs the explicit length 2, because a
  // plain literal would end at that byte and give an empty string.
  const Case cases[] = {
      {"every field, active",
       {"n=Backup", "p=C:\\TOOLS", "f=BACKUP", "s=/A /B", "c=nightly copy", "a", "q"},
       MakeRecord("Backup", "C:\\TOOLS", "BACKUP", "/A /B", 1, "nightly copy", kToday, kNow)},
      {"the three required fields, keys in lower and upper case",
       {"N=Name", "p=D:\\", "F=RUN"},
       MakeRecord("Name", "D:\\", "RUN", "", 0, "", kToday, kNow)},
      {"a program file of ten characters keeps eight",
       {"n=N", "p=P", "f=ABCDEFGHIJ"},
       MakeRecord("N", "P", "ABCDEFGH", "", 0, "", kToday, kNow)},
      {"A twice is inactive again",
       {"a", "n=N", "a", "p=P", "f=F"},
       MakeRecord("N", "P", "F", "", 0, "", kToday, kNow)},
      {"a field typed again takes the last line, blanks kept as typed",
       {"n=First", "n=  Second", "p=P", "f=F"},
       MakeRecord("  Second", "P", "F", "", 0, "", kToday, kNow)},
      {"keys the form does not know do nothing",
       {std::string("\0H", 2), "x", "\r", "\x1b", "5", "n=N", std::string("\0;", 2), "p=P", "f=F"},
       MakeRecord("N", "P", "F", "", 0, "", kToday, kNow)},
      {"a name longer than its field is cut",
       {"n=ABCDEFGHIJKLMNOPQRSTUVWXY", "p=P", "f=F"},
       MakeRecord("ABCDEFGHIJKLMNOPQRST", "P", "F", "", 0, "", kToday, kNow)},
  };
  for (const Case& c : cases) {
    // With no file left from the case before, the form's event is record 1 and the whole file can
    // be compared with a single record.
    std::filesystem::remove(StorePath());
    host_.keys = KeyScript(c.steps);
    // The first case quits with a small q and the others get a capital Q here, so both spellings
    // of the key are covered.
    if (host_.keys.back() != "q") host_.keys.push_back("Q");
    EXPECT_EQ(RunForm(), -1) << c.what;
    EXPECT_EQ(StoreBytes(), c.record) << c.what;
    EXPECT_FALSE(IsOpen(1)) << c.what;
    // An empty queue shows that the form read the script to its end and did not stop at an earlier
    // key.
    EXPECT_TRUE(host_.keys.empty()) << c.what;
  }
}

TEST_F(EntryFormTest, AnIncompleteEventIsDroppedAndTheStoreStaysOpen) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> steps;
  };
  // Name, path and program file must each hold something other than blanks. Blank input here
  // replaces the earlier text, so "p=P" followed by "p=   " loses the event, whereas the field
  // editors ignore blank input.
  const Case cases[] = {
      {"Q at once", {"q"}},
      {"name cleared by Enter alone", {"n=N", "p=P", "f=F", "n=", "q"}},
      {"path cleared by blanks", {"n=N", "p=P", "f=F", "p=   ", "q"}},
      {"file cleared by blanks", {"f=F", "n=N", "p=P", "f= ", "q"}},
      {"no program file", {"n=N", "p=P", "s=/X", "c=C", "a", "q"}},
      {"no name", {"p=P", "f=F", "Q"}},
      {"a name of blanks", {"n=    ", "p=P", "f=F", "Q"}},
  };
  // The store starts with one record, so an unwanted append or overwrite would show up in the
  // bytes.
  const std::string existing = MakeRecord("OLD", "C:\\", "OLD");
  for (const Case& c : cases) {
    WriteStore(existing);
    FreshMachine();
    host_.keys = KeyScript(c.steps);
    EXPECT_EQ(RunForm(), -1) << c.what;
    EXPECT_EQ(StoreBytes(), existing) << c.what;
    EXPECT_TRUE(IsOpen(1)) << c.what;
    // The stamps are taken all the same.
    EXPECT_EQ(CurrentEvent().Text(DateCreated), kToday) << c.what;
    EXPECT_EQ(CurrentEvent().Text(TimeCreated), kNow) << c.what;
    // A dropped event leaves channel 1 open, so it is closed here before the next case rewrites
    // the file.
    CloseFile(1);
  }
}

TEST_F(EntryFormTest, TheNewEventFollowsTheStoredOnes) {
  const std::string stored = MakeRecord("ONE", "C:\\", "ONE") + MakeRecord("TWO", "C:\\", "TWO");
  WriteStore(stored);
  Looks looks(host_);
  host_.keys = KeyScript({"", kLook, "n=THREE", "p=C:\\", "f=THREE", "q"});
  EXPECT_EQ(RunForm(), -1);
  // This has to be an ASSERT, as looks[0] does not exist if no screen was captured.
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(RowFrom(looks[0], 2, 3), "Event #  3  Of #  2");
  EXPECT_EQ(StoreBytes(), stored + MakeRecord("THREE", "C:\\", "THREE", "", 0, "", kToday, kNow));
}

TEST_F(EntryFormTest, TheFormShowsTimeDateStatusAndActiveWord) {
  Looks looks(host_);
  host_.keys = KeyScript({"", kLook, "a", kLook, "a", kLook, "q"});
  EXPECT_EQ(RunForm(), -1);
  ASSERT_EQ(looks.size(), 3u);
  const ConsoleModel& first = looks[0];
  EXPECT_TRUE(TextIn(first, 2, 3, "Event #  1  Of #  0 "));
  EXPECT_TRUE(TextIn(first, 4, 3, "Time", 4));
  EXPECT_TRUE(TextIn(first, 4, 18, kNow, 15));
  EXPECT_TRUE(TextIn(first, 5, 18, kToday, 15));
  EXPECT_TRUE(TextIn(first, 6, 18, "NO  "));
  EXPECT_TRUE(TextIn(first, 6, 18, "NO", 9));
  EXPECT_TRUE(TextIn(first, 16, 3, "<A>ctive     <N>ame"));
  EXPECT_TRUE(TextIn(first, 19, 3, "<Q>uit"));
  EXPECT_EQ(RowFrom(first, 7, 17), "");
  // A once: YES in light cyan; twice: NO in light blue, the S of YES blanked.
  EXPECT_TRUE(TextIn(looks[1], 6, 18, "YES", 11));
  EXPECT_TRUE(TextIn(looks[2], 6, 18, "NO", 9));
  // TextIn compares just the two cells of NO and would accept a leftover S. RowFrom reads the row
  // to its end, so it proves the blanking that ShowActiveFlag does not do by itself.
  EXPECT_EQ(RowFrom(looks[2], 6, 18), "NO");
}

TEST_F(EntryFormTest, TheTimeMovesOnWhileTheDateWaitsForAHandledKey) {
  host_.clock = {2026, 12, 22, 23, 59, 58, 0};
  // The clock moves one second at each poll, before the screen is captured, so a capture shows the
  // time drawn after the previous poll. The first poll makes it 23:59:59, and the second moves it
  // to midnight while the captured screen still reads 23:59:59. Two empty steps later the fifth
  // poll captures 00:00:02.
  Looks looks(host_, kLook, [this] {
    ++host_.clock.second;
    // Only the step over midnight is modelled, which is enough because the clock starts two
    // seconds before it.
    if (host_.clock.second == 60) host_.clock = {2026, 12, 23, 0, 0, 0, 0};
  });
  host_.keys = KeyScript({"", kLook, "", "", kLook, "a", "", kLook, "q"});
  EXPECT_EQ(RunForm(), -1);
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_TRUE(TextIn(looks[0], 4, 18, "23:59:59"));
  EXPECT_TRUE(TextIn(looks[0], 5, 18, "12-22-2026"));
  EXPECT_TRUE(TextIn(looks[1], 4, 18, "00:00:02"));
  EXPECT_TRUE(TextIn(looks[1], 5, 18, "12-22-2026"));
  EXPECT_TRUE(TextIn(looks[2], 5, 18, "12-23-2026"));
}

TEST_F(EntryFormTest, AFullStoreTakesNoNewEvent) {
  // A file longer than the numbers reach: its record 32768 must not be overwritten.
  WriteStore("");
  std::filesystem::resize_file(StorePath(), 32768u * 234u);
  std::string said;
  host_.keys = KeyScript({"n=N", "p=P", "f=F", "q", " "});
  host_.on_poll = [&] {
    if (host_.keys.size() == 1) said = Row(22) + "|" + Row(25) + "|" + Row(2);
  };
  EXPECT_EQ(RunForm(), -1);
  // Said from the start, and again when Q finds the store full, before the form is left.
  EXPECT_TRUE(said.starts_with("  The event file is full: 32767 events")) << said;
  EXPECT_NE(said.find("|Press any key to return"), std::string::npos) << said;
  EXPECT_EQ(said.find("32767  Of"), std::string::npos) << "no number for a new event: " << said;
  EXPECT_EQ(std::filesystem::file_size(StorePath()), 32768u * 234u);
  EXPECT_EQ(StoreBytes().find_first_not_of('\0'), std::string::npos);
}

TEST(ToggleTest, ZeroBecomesOneAndEverythingElseZero) {
  struct Case {
    std::int16_t value, result;
  };
  for (const Case c :
       {Case{0, 1}, Case{1, 0}, Case{-1, 0}, Case{2, 0}, Case{32767, 0}, Case{-32768, 0}}) {
    // Toggle changes its argument as well as returning the result, so it works on a copy. Mapping
    // 0 to 1 and -1 to 0 rules out a bitwise NOT, which would turn 0 into -1.
    std::int16_t value = c.value;
    EXPECT_EQ(Toggle(value), c.result) << c.value;
    EXPECT_EQ(value, c.result) << c.value;
  }
}

}  // namespace
}  // namespace cuebatch::testing
