#include "screens/browse_screens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/record_file.h"
#include "platform/text.h"
#include "screens/screen_check.h"
#include "screens/store_notice.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "support/comspec_scripts.h"
#include "support/key_script.h"
#include "support/process.h"
#include "support/scratch.h"

namespace cuebatch::testing {
namespace {

// The date and time of the host's clock in the form in which they are stored and shown. They match
// the clock 2026, 12, 22, 14, 5, 9 that the field test sets, so a renewed stamp can be compared
// exactly.
constexpr const char* kToday = "12-22-2026";
constexpr const char* kNow = "14:05:09";

// Shared helpers for the four screens: running one of them, building stores of known records, and
// queuing typed lines.
class BrowseScreensTest : public Scenario {
 protected:
  // Opens the store as the setup menu does, then runs one screen until it returns. A table of
  // cases runs one screen after another, each starting from closed files.
  int RunScreen(void (*screen)()) {
    CloseAllFiles();
    return Run([screen] {
      OpenStore(0);
      screen();
    });
  }
  // Gives BrowseToTest, which takes an argument, the plain signature that RunScreen and the tables
  // of screens need.
  static void TestFromMenu() { BrowseToTest(0); }

  // Records named ONE, TWO, ... as they are written to the store.
  static std::vector<std::string> Events(int count) {
    // Five names, so count must not be above 5. Name and file are the same word, and the stamps
    // are earlier than the host's clock, which makes a renewed stamp visible.
    static const char* const kNames[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
    std::vector<std::string> events;
    for (int i = 0; i < count; ++i) {
      events.push_back(
          MakeRecord(kNames[i], "C:\\", kNames[i], "", 1, "", "12-01-2026", "09:30:00"));
    }
    return events;
  }
  // Records lie in the store one after another with nothing between them, so the joined string is
  // the expected content of the whole file.
  static std::string Join(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    return bytes;
  }
  void Type(std::string_view line) {
    // The line goes to the end of the key script, followed by the Enter that finishes it. A test
    // therefore assigns host_.keys first and calls this afterwards.
    host_.Type(line);
    host_.keys.push_back("\r");
  }
#ifndef _WIN32
  // The deletion's file swap runs through a command processor that COMSPEC names.
  void UseProcessor(const char* script) {
    // The swap only happens if the script really runs, so spawns are passed on to RealSpawn
    // instead of being answered by the test.
    UseComspec(dir_, script);
    host_.on_spawn = RealSpawn;
  }
#endif
};

// --- Edit ---

TEST_F(BrowseScreensTest, EditScreenShowsTheRecordWithTodaysDateAndAMovingTime) {
  WriteStore(Join(Events(2)));
  // The clock moves on by one second for each key the screen asks for, an empty poll or a look
  // included. From 14:05:09, two keys come before the first look, which shows 14:05:11; five come
  // before the second, which shows 14:05:14.
  Looks looks(host_, kLook, [this] { ++host_.clock.second; });
  host_.keys = {"+", "", kLook, "", "", kLook, "q"};
  EXPECT_EQ(RunScreen(BrowseToEdit), -1);
  ASSERT_EQ(looks.size(), 2u);
  const ConsoleModel& screen = looks[0];
  const std::vector<Expect> expected = {
      {2, 3, "Event # ", 9},
      {2, 11, " 2  ", 12},
      {2, 15, "Of # ", 9},
      {2, 20, " 2 ", 4},
      {4, 3, "Today's Time", 4},
      {5, 3, "Time Created", 4},
      {6, 3, "Today's Date", 4},
      {7, 3, "Date Created", 4},
      {8, 3, "Active Event", 12},
      {9, 3, "Event Name", 12},
      {10, 3, "Event Path", 12},
      {11, 3, "Event File", 12},
      {12, 3, "Switches", 12},
      {13, 3, "Comments", 12},
      {4, 16, ":", 8},
      {5, 16, ":", 8},
      {6, 16, ":", 8},
      {7, 16, ":", 8},
      {8, 16, ":", 8},
      {9, 16, ":", 8},
      {10, 16, ":", 8},
      {11, 16, ":", 8},
      {12, 16, ":", 8},
      {13, 16, ":", 8},
      {4, 18, "14:05:11", 15},
      {5, 18, "09:30:00", 15},
      {6, 18, kToday, 2},
      {7, 18, "12-01-2026", 15},
      {8, 18, "YES", 11},
      {9, 18, "TWO", 15},
      {10, 18, "C:\\", 15},
      {11, 18, "TWO", 15},
      {16, 3, "<+> Increase   <-> Decrease"},
      {17, 3, "<A>ctive       <N>ame"},
      {18, 3, "<C>omments     <P>ath"},
      {19, 3, "<F>ile         <S>witches"},
      {20, 3, "<Q>uit"},
  };
  EXPECT_TRUE(ScreenIs(screen, expected));
  // The legend was compared above without colors; these two checks pick out key letters, which
  // stand in color 4.
  EXPECT_TRUE(TextIn(screen, 17, 4, "A", 4));
  EXPECT_TRUE(TextIn(screen, 17, 19, "N", 4));
  // The time is written again on every poll.
  EXPECT_TRUE(TextIn(looks[1], 4, 18, "14:05:14", 15));
}

TEST_F(BrowseScreensTest, EditFieldKeysWriteTheShownRecordAndShowItAsStored) {
  struct Case {
    std::string key;
    std::string line;
    TextField field;
    int row;
    std::string_view shown;
  };
  // Keys work in both cases. "  lower" is stored with its leading blanks but shown without them,
  // so the store and the screen are compared with different texts.
  const Case cases[] = {
      {"N", "Renamed", EventName, 9, "RENAMED"},  {"n", "  lower", EventName, 9, "LOWER"},
      {"P", "d:\\new", EventPath, 10, "D:\\NEW"}, {"f", "newprog", EventFile, 11, "NEWPROG"},
      {"S", "/q /r", Switches, 12, "/Q /R"},      {"c", "a note", Comments, 13, "A NOTE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> events = Events(3);
    WriteStore(Join(events));
    Console().Reset();
    // Set for each case, so that the stamps renewed by S come out as kToday and kNow.
    host_.clock = {2026, 12, 22, 14, 5, 9, 0};
    Looks looks(host_);
    // Record 2 of 3 is edited: a write to the wrong place would damage a neighbor and show in the
    // comparison of the whole store.
    host_.keys = {"+", c.key};
    Type(c.line);
    host_.keys.push_back(kLook);
    host_.keys.push_back("q");
    EXPECT_EQ(RunScreen(BrowseToEdit), -1) << c.key;
    // The expected record starts from the old bytes and takes the typed line through the same
    // Store call, which cuts or pads it to the field. Whatever else differs in the file is then an
    // unwanted change.
    EventRecord expected;
    std::memcpy(expected.bytes.data(), events[1].data(), events[1].size());
    expected.Store(c.field, c.line);
    // Changing the switches renews both creation stamps; the other four fields leave them as they
    // were.
    const bool renews_stamps = c.key == "S";
    if (renews_stamps) {
      expected.Store(DateCreated, kToday);
      expected.Store(TimeCreated, kNow);
    }
    events[1].assign(reinterpret_cast<const char*>(expected.bytes.data()), expected.bytes.size());
    EXPECT_EQ(StoreBytes(), Join(events)) << c.key;
    ASSERT_EQ(looks.size(), 1u) << c.key;
    EXPECT_EQ(RowFrom(looks[0], c.row, 18), c.shown) << c.key;
    EXPECT_TRUE(TextIn(looks[0], c.row, 18, c.shown, 15)) << c.key;
    EXPECT_EQ(RowFrom(looks[0], 5, 18), renews_stamps ? kNow : "09:30:00") << c.key;
    EXPECT_EQ(RowFrom(looks[0], 7, 18), renews_stamps ? kToday : "12-01-2026") << c.key;
    EXPECT_EQ(RowFrom(looks[0], 2, 3), "Event #  2  Of #  3") << c.key;
    // The store must be open again after the write, as the screen goes on reading records from it.
    EXPECT_TRUE(IsOpen(1)) << c.key;
  }
}

TEST_F(BrowseScreensTest, EditWithBlankInputWritesNothing) {
  // An empty line and a line of blanks both mean that the field keeps its value, which is then
  // shown again.
  for (const char* line : {"", "   "}) {
    const std::string stored = Join(Events(2));
    WriteStore(stored);
    Looks looks(host_);
    host_.keys = {"n"};
    Type(line);
    host_.keys.push_back(kLook);
    host_.keys.push_back("q");
    EXPECT_EQ(RunScreen(BrowseToEdit), -1);
    EXPECT_EQ(StoreBytes(), stored);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(RowFrom(looks[0], 9, 18), "ONE");
  }
}

TEST_F(BrowseScreensTest, EditLineRunningPastItsRowLeavesTheScreenWhole) {
  WriteStore(Join(Events(1)));
  Looks looks(host_);
  // Long enough to run over two rows: from column 18, 63 characters fill row 13 and 80 fill row
  // 14, which leaves 7 for row 15. That row is among those that must look as before.
  const std::string typed(150, 'z');
  host_.keys = {kLook, "c"};
  Type(typed);
  host_.keys.push_back(kLook);
  host_.keys.push_back("q");
  EXPECT_EQ(RunScreen(BrowseToEdit), -1);
  ASSERT_EQ(looks.size(), 2u);
  // Apart from the clock and the new comment the screen is as it was.
  for (int row = 1; row <= 25; ++row) {
    // Row 4 holds the running clock; rows 13 and 14 hold the comment and are checked below.
    if (row == 4 || row == 13 || row == 14) continue;
    EXPECT_EQ(looks[1].RowText(row), looks[0].RowText(row)) << row;
  }
  EXPECT_TRUE(TextIn(looks[1], 13, 3, "Comments", 12));
  // The field keeps 64 of the 150 characters. They do not fit between column 18 and 80, so row 13
  // stays empty after its colon and the value starts on row 14.
  EXPECT_EQ(RowFrom(looks[1], 13, 17), "");
  EXPECT_EQ(RowFrom(looks[1], 14, 1), std::string(64, 'Z'));
  EXPECT_EQ(Trim(CurrentEvent().Text(Comments)), std::string(64, 'z'));
}

// A line that ends in the last columns of its row, past what the value rows' blanking covers,
// leaves none of its characters behind: the row shows the stored value and blanks after it.
TEST_F(BrowseScreensTest, EditLineEndingAtTheRowsEndShowsOnlyWhatIsStored) {
  struct Case {
    std::string key;
    std::string line;
    TextField field;
    int row;
  };
  // The blanking of a value row covers 60 cells, up to column 77. In the first case 62 characters
  // are typed and the path holds 60, so "bc" in columns 78 and 79 is neither stored nor covered by
  // that blanking.
  const Case cases[] = {
      {"P", "c:/tmp/" + std::string(52, 'p') + "abc", EventPath, 10},  // to column 79
      {"N", std::string(60, 'n') + "xyz", EventName, 9},               // to column 80
      {"F", std::string(62, 'f'), EventFile, 11},
      {"S", std::string(63, 's'), Switches, 12},
      {"C", std::string(60, 'c') + "end", Comments, 13},  // all 63 kept: the field holds 64
  };
  for (const Case& c : cases) {
    const std::vector<std::string> events = Events(2);
    WriteStore(Join(events));
    Console().Reset();
    Looks looks(host_);
    host_.keys = {c.key};
    Type(c.line);
    host_.keys.push_back(kLook);
    host_.keys.push_back("q");
    EXPECT_EQ(RunScreen(BrowseToEdit), -1) << c.key;
    EventRecord expected;
    std::memcpy(expected.bytes.data(), events[0].data(), events[0].size());
    expected.Store(c.field, c.line);
    // S also renews the stamps, so they belong to the expected record.
    if (c.key == "S") {
      expected.Store(DateCreated, kToday);
      expected.Store(TimeCreated, kNow);
    }
    const std::string record(reinterpret_cast<const char*>(expected.bytes.data()),
                             expected.bytes.size());
    EXPECT_EQ(StoreBytes(), record + events[1]) << c.key;
    ASSERT_EQ(looks.size(), 1u) << c.key;
    // The text is taken from the expected record, not from the typed line, because a field may
    // hold less than was typed: a name keeps 20 of its 63 characters.
    const std::string shown = UpperCase(Trim(expected.Text(c.field)));
    EXPECT_TRUE(TextIn(looks[0], c.row, 18, shown, 15)) << c.key;
    EXPECT_EQ(RowFrom(looks[0], c.row, 18), shown) << c.key;
    // Nothing of the typed line may have run on to the row below the comments.
    EXPECT_EQ(RowFrom(looks[0], 14, 1), "") << c.key;
    EXPECT_TRUE(TextIn(looks[0], 16, 3, "<+> Increase   <-> Decrease")) << c.key;
  }
}

TEST_F(BrowseScreensTest, EditActiveSwitchesTheStoredValueAndTheWord) {
  struct Case {
    std::string key;
    float stored;
    float written;
    std::string_view word;
    int color;
  };
  // Just a stored 0 turns into 1. Anything else, NaN and negative values included, counts as set
  // and becomes 0, so one press is enough to bring an odd value back to a plain one.
  const Case cases[] = {
      {"A", 1, 0, "NO", 9},
      {"a", 0, 1, "YES", 11},
      {"A", 2.5f, 0, "NO", 9},
      {"a", -1, 0, "NO", 9},
      {"A", std::numeric_limits<float>::quiet_NaN(), 0, "NO", 9},
  };
  for (const Case& c : cases) {
    const std::string before = MakeRecord("ONE", "C:\\", "ONE", "", c.stored);
    const std::string after = MakeRecord("ONE", "C:\\", "ONE", "", c.written);
    // The record in front must come through unchanged, which shows that the write went to record
    // 2.
    WriteStore(MakeRecord("ZERO", "C:\\", "ZERO", "", 1) + before);
    Looks looks(host_);
    host_.keys = {"+", kLook, c.key, kLook, "q"};
    EXPECT_EQ(RunScreen(BrowseToEdit), -1) << c.stored;
    EXPECT_EQ(StoreBytes(), MakeRecord("ZERO", "C:\\", "ZERO", "", 1) + after) << c.stored;
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_TRUE(TextIn(looks[1], 8, 18, c.word, c.color)) << c.stored;
    // RowFrom reads to the end of the row, so a NO written over YES must not leave the S behind.
    EXPECT_EQ(RowFrom(looks[1], 8, 18), c.word) << c.stored;
    EXPECT_EQ(RowFrom(looks[1], 9, 18), "ONE") << c.stored;
    EXPECT_TRUE(IsOpen(1));
  }
}

TEST_F(BrowseScreensTest, EditActiveOnAnEmptyStoreWritesNothing) {
  Looks looks(host_);
  host_.keys = {"a", "A", kLook, "q"};
  EXPECT_EQ(RunScreen(BrowseToEdit), -1);
  EXPECT_EQ(StoreBytes(), "");
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(RowFrom(looks[0], 2, 3), "Event #  1  Of #  0");
  EXPECT_TRUE(TextIn(looks[0], 8, 18, "NO", 9));
}

// The notice of a change that could not be made (another session changed the event since it was
// shown) goes with the screen that showed it: that screen's cursor rests where its display step
// leaves it, and the next screen's display step neither writes on the notice's row nor leaves
// its cursor there.
TEST_F(BrowseScreensTest, EditNoticeGoesWithItsScreenAndTheCursorRestsWhereTheScreenSays) {
  WriteStore(Join(Events(2)));
  bool changed = false;
  Looks looks(host_, kLook, [&] {
    if (!changed && !host_.keys.empty() && host_.keys.front().empty()) {
      changed = true;
      WriteStore(MakeRecord("CHANGED", "C:\\", "ONE", "", 1) + Events(2)[1]);
    }
  });
  host_.keys = KeyScript({"e", "", "a", kLook, "q", "v", kLook, "q", "q"});
  EXPECT_EQ(RunMain({"-C"}), 0);
  ASSERT_EQ(looks.size(), 2u);
  const ConsoleModel& edit = looks[0];
  EXPECT_TRUE(TextIn(edit, 22, 3, kChangedElsewhereNotice, 14));
  EXPECT_TRUE(TextIn(edit, 9, 18, "CHANGED"));  // shown as the file holds it
  EXPECT_EQ(edit.CursorRow(), 7);
  EXPECT_EQ(edit.CursorColumn(), 1);
  const ConsoleModel& view = looks[1];
  EXPECT_EQ(RowFrom(view, 22), "");
  EXPECT_TRUE(TextIn(view, 7, 18, "CHANGED", 10));
  EXPECT_EQ(view.CursorRow(), 7);
  EXPECT_EQ(view.CursorColumn(), 1);
}

// --- Delete ---

// The file swap through a shell script processor: POSIX.
#ifndef _WIN32
TEST_F(BrowseScreensTest, DeleteAsksAndOnlyYesDeletes) {
  UseProcessor(kDosProcessorScript);
  struct Case {
    std::string key;
    std::string answer;
    bool deletes;
  };
  const Case cases[] = {
      {"D", "Y", true},     {"d", "y", true},
      {"D", "N", false},    {"d", "n", false},
      {"D", "x", false},    {"D", "\r", false},
      {"D", "\x1b", false}, {"D", std::string("\0\x15", 2), false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> events = Events(5);
    WriteStore(Join(events));
    Console().Reset();
    CommandLog().clear();
    // A look while the question waits for its answer; the screen stays as it is after "q".
    Looks asked(host_, c.answer);
    host_.keys = {"+", "+", c.key, c.answer, "q"};
    // The command processor's children had the screen: a key to go on.
    if (c.deletes) host_.keys.insert(host_.keys.end() - 1, "k");
    EXPECT_EQ(RunScreen(BrowseToDelete), -1) << c.answer;
    ASSERT_EQ(asked.size(), 1u) << c.answer;
    EXPECT_TRUE(TextIn(asked[0], 19, 3, "Delete this event? (Y/N)", 14)) << c.answer;
    const ConsoleModel& after = Console();
    EXPECT_EQ(RowFrom(after, 19, 1), "") << c.answer;
    if (c.deletes) {
      EXPECT_EQ(StoreBytes(), events[0] + events[1] + events[3] + events[4]) << c.answer;
      EXPECT_EQ(RowFrom(after, 2, 3), "Event #  3  Of #  4") << c.answer;
      EXPECT_EQ(RowFrom(after, 7, 18), "FOUR") << c.answer;
      EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD DATA", "DEL VUDO.DAT",
                                                        "REN VUDO.TXT VUDO.DAT", "CD.."}))
          << c.answer;
    } else {
      EXPECT_EQ(StoreBytes(), Join(events)) << c.answer;
      EXPECT_EQ(RowFrom(after, 2, 3), "Event #  3  Of #  5") << c.answer;
      EXPECT_EQ(RowFrom(after, 7, 18), "THREE") << c.answer;
      EXPECT_TRUE(CommandLog().empty()) << c.answer;
    }
    EXPECT_TRUE(TextIn(after, 16, 3, "<+> Increase     <D>elete")) << c.answer;
    EXPECT_EQ(std::filesystem::current_path(), dir_) << c.answer;
    EXPECT_TRUE(IsOpen(1)) << c.answer;
  }
}
#endif

// The file swap through a shell script processor: POSIX.
#ifndef _WIN32
TEST_F(BrowseScreensTest, DeleteKeepsTheShownNumberWithinTheStore) {
  UseProcessor(kDosProcessorScript);
  struct Case {
    int events;
    int shown;
    const char* status;
    std::string name;  // row 7 afterwards
  };
  const Case cases[] = {
      {5, 5, "Event #  4  Of #  4", "FOUR"},
      {5, 1, "Event #  1  Of #  4", "TWO"},
      // A record past the end: zero bytes.
      {1, 1, "Event #  1  Of #  0", std::string(20, '\0')},
  };
  for (const Case& c : cases) {
    WriteStore(Join(Events(c.events)));
    Looks looks(host_);
    host_.keys.clear();
    for (int i = 1; i < c.shown; ++i) host_.keys.push_back("+");
    for (const char* key : {"d", "y", "k"}) host_.keys.push_back(key);
    host_.keys.push_back(kLook);
    host_.keys.push_back("q");
    EXPECT_EQ(RunScreen(BrowseToDelete), -1) << c.events << "/" << c.shown;
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(RowFrom(looks[0], 2, 3), c.status) << c.events << "/" << c.shown;
    EXPECT_EQ(RowFrom(looks[0], 7, 18), c.name) << c.events << "/" << c.shown;
    EXPECT_EQ(StoreBytes().size(), static_cast<std::size_t>(c.events - 1) * 234u);
  }
  // The last event gone, the empty store shows record 1 as NO.
  EXPECT_TRUE(TextAt(6, 18, "NO", 9));
}
#endif

TEST_F(BrowseScreensTest, DeleteOnAnEmptyStoreAsksNothing) {
  Looks looks(host_);
  host_.keys = {"d", "", kLook, "y", "q"};
  EXPECT_EQ(RunScreen(BrowseToDelete), -1);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(RowFrom(looks[0], 19, 1), "");
  EXPECT_TRUE(CommandLog().empty());
  EXPECT_EQ(StoreBytes(), "");
}

// The file swap through a shell script processor: POSIX.
#ifndef _WIN32
TEST_F(BrowseScreensTest, DeleteShowsWhatTheFileSwapPrintedThenRepaints) {
  WriteStore(Join(Events(3)));
  // Without REN the swap stops halfway; the store is then put back from the scratch file with a
  // line about it on the screen.
  UseProcessor(kProcessorWithoutRenScript);
  Looks looks(host_);
  host_.keys = {kLook, "d", "y", kLook, kLook, "q"};
  EXPECT_EQ(RunScreen(BrowseToDelete), -1);
  ASSERT_EQ(looks.size(), 3u);
  // The line stays until a key is pressed.
  const ConsoleModel& waiting = looks[1];
  bool line_shown = false;
  for (int row = 1; row <= 24; ++row) {
    line_shown |= waiting.RowText(row).find("restored") != std::string::npos;
  }
  EXPECT_TRUE(line_shown);
  EXPECT_TRUE(TextIn(waiting, 25, 1, "Press any key to return", 15));
  // Then the screen is whole again: only the count and the values differ from before.
  const ConsoleModel& after = looks[2];
  EXPECT_EQ(RowFrom(after, 2, 3), "Event #  1  Of #  2");
  for (int row = 1; row <= 25; ++row) {
    if (row == 2 || (row >= 7 && row <= 9)) continue;
    EXPECT_EQ(after.RowText(row), looks[0].RowText(row)) << row;
  }
  EXPECT_EQ(RowFrom(after, 7, 18), "TWO");
  EXPECT_EQ(StoreBytes(), Events(3)[1] + Events(3)[2]);
}
#endif

// Whenever something but the program may have written on the screen during the swap (a child of
// the command processor that COMSPEC names, unless the host saw that it wrote nothing, or the
// built-in processor's complaint), the screen waits under "Press any key to return" and is then
// painted again; without someone to answer, the prompt is printed but takes no key of the
// script.
TEST_F(BrowseScreensTest, DeleteWaitsAfterTheSwapWroteAndOnlyWithSomeoneToAnswer) {
  struct Case {
    const char* what;
    const char* processor;  // nullptr: the built-in one
    bool children_write;    // as far as the host can tell
    bool read_only_store;
    bool interactive;
    bool prompts;
    const char* status;  // after "+"
  };
  const Case cases[] = {
      {"built-in, silent", nullptr, true, false, true, false, "Event #  2  Of #  2"},
#ifndef _WIN32  // a shell script processor
      {"COMSPEC", kDosProcessorScript, true, false, true, true, "Event #  1  Of #  2"},
      {"COMSPEC, seen to write nothing", kDosProcessorScript, false, false, true, false,
       "Event #  2  Of #  2"},
      {"COMSPEC, no terminal", kDosProcessorScript, true, false, false, true,
       "Event #  2  Of #  2"},
      {"COMSPEC, seen to write nothing, Access denied", kDosProcessorScript, false, true, true,
       true, "Event #  1  Of #  3"},
#endif
      {"built-in, Access denied", nullptr, true, true, true, true, "Event #  1  Of #  3"},
      {"built-in, Access denied, no terminal", nullptr, true, true, false, true,
       "Event #  2  Of #  3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnsetEnvironment("COMSPEC");
    host_.on_spawn = nullptr;
    host_.children_write = c.children_write;
#ifndef _WIN32
    if (c.processor != nullptr) UseProcessor(c.processor);
#endif
    std::filesystem::remove(dir_ / "DATA" / "VUDO.TXT");
    WriteStore(Join(Events(3)));
    std::filesystem::permissions(StorePath(), c.read_only_store
                                                  ? std::filesystem::perms::owner_read
                                                  : std::filesystem::perms::owner_all);
    Console().Reset();
    host_.lines.clear();
    host_.interactive = c.interactive;
    Looks looks(host_);
    host_.keys = {"d", "y", "+", kLook, "q"};
    EXPECT_EQ(RunScreen(BrowseToDelete), -1);
    EXPECT_EQ(host_.lines.find("Press any key to return") != std::string::npos, c.prompts);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(RowFrom(looks[0], 2, 3), c.status);
    EXPECT_EQ(StoreBytes(), c.read_only_store ? Join(Events(3)) : Events(3)[1] + Events(3)[2]);
    // Painted again: the legend whole, the prompt and the swap's lines gone.
    EXPECT_TRUE(TextIn(looks[0], 17, 3, "<-> Decrease     <Q>uit"));
    for (int row = 18; row <= 25; ++row) EXPECT_EQ(RowFrom(looks[0], row), "") << row;
  }
}

// A count that loses a digit leaves none of it behind on the status line.
TEST_F(BrowseScreensTest, DeleteStatusLineShowsOnlyTheNewNumbers) {
  struct Case {
    int shown;
    const char* before;
    const char* status;
  };
  // With 10 events shown at 10, the last digit of the count is in column 23. The new status line
  // ends in column 22, so that 0 would remain if nothing blanked it.
  const Case cases[] = {
      {10, "Event #  10  Of #  10", "Event #  9  Of #  9"},
      {1, "Event #  1  Of #  10", "Event #  1  Of #  9"},
  };
  for (const Case& c : cases) {
    std::string store;
    for (int i = 1; i <= 10; ++i) {
      const std::string name = "E" + std::to_string(i);
      store += MakeRecord(name, "C:\\", name);
    }
    WriteStore(store);
    Console().Reset();
    Looks looks(host_);
    host_.keys.clear();
    for (int i = 1; i < c.shown; ++i) host_.keys.push_back("+");
    // No key for a prompt follows the answer: the built-in processor is at work and prints
    // nothing, so the screen does not wait.
    host_.keys.insert(host_.keys.end(), {kLook, "d", "y", kLook, "q"});
    EXPECT_EQ(RunScreen(BrowseToDelete), -1) << c.shown;
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(RowFrom(looks[0], 2, 3), c.before) << c.shown;
    EXPECT_EQ(RowFrom(looks[1], 2, 3), c.status) << c.shown;
    // Index 22 is column 23, the first one after the new line; the 58 cells from there to column
    // 80 must be blank.
    EXPECT_EQ(looks[1].RowText(2).substr(22), std::string(58, ' ')) << c.shown;
    EXPECT_TRUE(TextIn(looks[1], 2, 3, "Event # ", 9)) << c.shown;
    // Deleting the tenth event moves the number down to 9, while deleting the first one leaves it
    // at 1.
    EXPECT_TRUE(TextIn(looks[1], 2, 11, " " + std::to_string(c.shown == 10 ? 9 : 1) + " ", 12));
    EXPECT_TRUE(TextIn(looks[1], 2, 15, "Of # ", 9)) << c.shown;
    EXPECT_TRUE(TextIn(looks[1], 2, 20, " 9 ", 4)) << c.shown;
    EXPECT_EQ(StoreBytes().size(), 9u * kEventRecordLength) << c.shown;
  }
}

// --- Print ---

TEST_F(BrowseScreensTest, PrintAllThenSinglePrintsTheShownEvent) {
  WriteStore(Join(Events(3)));
  Looks looks(host_);
  // Four jobs come of this: "p" prints every event, "s" record 1, "S" after the plus record 2, and
  // "P" every event again. The looks lie before, between and after them.
  host_.keys = {kLook, "p", kLook, "s", "+", "S", "P", kLook, "Q"};
  EXPECT_EQ(RunScreen(BrowseToPrint), -1);
  ASSERT_EQ(host_.print_jobs.size(), 4u);
  // Printing the whole store makes one job with all the names in it, not one job per event.
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    EXPECT_NE(host_.print_jobs[0].find(name), std::string::npos) << name;
    EXPECT_NE(host_.print_jobs[3].find(name), std::string::npos) << name;
  }
  // After printing every event the shown one is read again, so S prints record 1.
  EXPECT_NE(host_.print_jobs[1].find("ONE"), std::string::npos);
  EXPECT_EQ(host_.print_jobs[1].find("THREE"), std::string::npos);
  EXPECT_NE(host_.print_jobs[2].find("TWO"), std::string::npos);
  EXPECT_EQ(host_.print_jobs[2].find("THREE"), std::string::npos);
  ASSERT_EQ(looks.size(), 3u);
  // Printing must not leave a mark on the screen or move away from the shown event.
  EXPECT_TRUE(SameCells(looks[0], looks[1]));
  EXPECT_EQ(RowFrom(looks[2], 20, 1), "");
  EXPECT_EQ(RowFrom(looks[2], 7, 18), "TWO");
  EXPECT_TRUE(TextIn(looks[2], 17, 3, "<P>rint All    <S>ingle"));
}

TEST_F(BrowseScreensTest, PrintAllOfAnEmptyStoreSendsNothing) {
  // Neither key may send an empty job to the printer.
  host_.keys = {"p", "P", "q"};
  EXPECT_EQ(RunScreen(BrowseToPrint), -1);
  EXPECT_TRUE(host_.print_jobs.empty());
}

// --- Test ---

TEST_F(BrowseScreensTest, TestRunsTheShownEventAndComesBackToTheStartDirectory) {
  // The program, found whatever the case of its name.
  std::filesystem::create_directories(dir_ / "work" / "tools");
  const std::filesystem::path program = dir_ / "work" / "tools" / "tool";
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const std::string second =
      MakeRecord("Tool", "C:WORK\\TOOLS", "tool", "/x 1", 0, "", "12-01-2026", "09:30:00");
  WriteStore(Events(1)[0] + second);
  for (const char* key : {"T", "t"}) {
    CommandLog().clear();
    host_.spawned.clear();
    Console().Reset();
    std::filesystem::path run_in;
    host_.on_spawn = [&run_in](const std::vector<std::string>&) {
      run_in = std::filesystem::current_path();
      return SpawnResult::kRan;
    };
    // A look while the prompt waits for its key; the screen stays as it is after "q".
    Looks at_prompt(host_, "k");
    host_.keys = {"+", key, "k", "q"};
    EXPECT_EQ(RunScreen(TestFromMenu), -1) << key;
    // An inactive event runs too, as the runner would run it.
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD WORK\\TOOLS", "TOOL /X 1\rEXIT"})) << key;
    EXPECT_EQ(run_in, dir_ / "work" / "tools") << key;
    EXPECT_EQ(std::filesystem::current_path(), dir_) << key;
    ASSERT_EQ(at_prompt.size(), 1u) << key;
    for (int row = 1; row < 25; ++row) EXPECT_EQ(RowFrom(at_prompt[0], row), "") << row;
    EXPECT_TRUE(TextIn(at_prompt[0], 25, 1, "Press any key to return", 15)) << key;
    EXPECT_EQ(RowFrom(Console(), 2, 3), "Event #  2  Of #  2") << key;
    EXPECT_TRUE(TextAt(4, 3, "Time Created", 4)) << key;
    EXPECT_EQ(RowFrom(Console(), 7, 18), "TOOL") << key;
    EXPECT_TRUE(TextAt(17, 3, "<T>est         <Q>uit")) << key;
    EXPECT_EQ(Row(25), std::string(80, ' ')) << key;
  }
}

// Without someone to answer, the prompt after a run takes no key: "ttq" runs the event twice.
TEST_F(BrowseScreensTest, TestPromptWaitsOnlyWithSomeoneToAnswer) {
  for (const bool interactive : {true, false}) {
    WriteStore(Join(Events(1)));
    Console().Reset();
    host_.lines.clear();
    CommandLog().clear();
    host_.interactive = interactive;
    host_.keys = {"t", "t", "q"};
    EXPECT_EQ(RunScreen(TestFromMenu), -1) << interactive;
    EXPECT_EQ(CommandLog().size(), interactive ? 2u : 4u) << interactive;
    const std::string& transcript = host_.lines;
    std::size_t prompts = 0;
    for (std::size_t at = transcript.find("Press any key to return"); at != std::string::npos;
         at = transcript.find("Press any key to return", at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, interactive ? 1u : 2u) << interactive;
    EXPECT_TRUE(TextAt(17, 3, "<T>est         <Q>uit")) << interactive;
  }
}

TEST_F(BrowseScreensTest, TestOnAnEmptyStoreRunsNothing) {
  host_.keys = {"t", "T", "q"};
  EXPECT_EQ(RunScreen(TestFromMenu), -1);
  EXPECT_TRUE(CommandLog().empty());
}

TEST_F(BrowseScreensTest, TestScreenOfTheCommandLineLeadsIntoTheSetupMenu) {
  WriteStore(Join(Events(1)));
  Looks looks(host_);
  // The first "q" leaves the Test screen for the setup menu, which polls once without a key before
  // the second look; the second "q" ends the program.
  host_.keys = {kLook, "q", "", kLook, "q"};
  EXPECT_EQ(RunMain({"-T"}), 0);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(TextIn(looks[0], 17, 3, "<T>est         <Q>uit"));
  EXPECT_EQ(RowFrom(looks[0], 2, 3), "Event #  1  Of #  1");
  EXPECT_TRUE(TextIn(looks[1], 2, 29, "Cuebatch Setup Menu", 15));
  EXPECT_EQ(looks[1].CursorRow(), 13);
  EXPECT_TRUE(TextAt(3, 2, "Cuebatch Version 2.10"));
  // Here the whole program has ended, not just a screen, so the store must be closed.
  EXPECT_FALSE(IsOpen(1));
}

TEST_F(BrowseScreensTest, EveryScreenIgnoresKeysItDoesNotList) {
  struct Case {
    void (*screen)();
    std::vector<std::string> foreign;
  };
  const Case cases[] = {
      {BrowseToEdit, {"d", "t", "x", "\r", std::string("\0H", 2)}},
      {BrowseToDelete, {"a", "n", "p", "s", "t", "\r", std::string("\0P", 2)}},
      {BrowseToPrint, {"a", "d", "n", "t", "\x1b", std::string("\0;", 2)}},
      {TestFromMenu, {"a", "d", "n", "p", "s", "\r", std::string("\0K", 2)}},
  };
  for (const Case& c : cases) {
    WriteStore(Join(Events(2)));
    Looks looks(host_);
    host_.keys = {"+", "", kLook};
    host_.keys.insert(host_.keys.end(), c.foreign.begin(), c.foreign.end());
    host_.keys.push_back(kLook);
    host_.keys.push_back("q");
    EXPECT_EQ(RunScreen(c.screen), -1);
    ASSERT_EQ(looks.size(), 2u);
    // The Edit screen's clock is the one thing that may move.
    for (int row = 1; row <= 25; ++row) {
      if (row == 4 && c.screen == BrowseToEdit) continue;
      EXPECT_EQ(looks[1].RowText(row), looks[0].RowText(row)) << row;
    }
    EXPECT_EQ(StoreBytes(), Join(Events(2)));
    EXPECT_TRUE(CommandLog().empty());
    EXPECT_TRUE(host_.print_jobs.empty());
  }
}

}  // namespace
}  // namespace cuebatch::testing
