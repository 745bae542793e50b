// The setup screens on a real (pseudo-)terminal, from the key presses to the data file, the
// printer and the programs the events start.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/posix/e2e_fixture.h"
#include "support/case_names.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

using cuebatch::testing::MakeRecord;

// The built-in command processor, whatever the environment of the test holds.
const std::string kOwnProcessor = "COMSPEC=";

class ScreensEndToEnd : public TerminalEndToEnd {
 protected:
  void SetUp() override {
    TerminalEndToEnd::SetUp();
    events_ = pty_.ScratchDir() / "events";
    std::filesystem::create_directories(events_);
  }

  // A shell script in the events' directory, made executable.
  void WriteScript(const std::string& name, const std::string& body) const {
    const std::filesystem::path path = events_ / name;
    {
      std::ofstream script(path);
      script << "#!/bin/sh\n" << body;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  void WriteStore(const std::string& bytes) const {
    std::ofstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
    store << bytes;
  }
  std::string Store() const { return testing::ReadBytes(dir_ / "DATA" / "VUDO.DAT"); }

  // The events' directory as an event's path: a drive letter, then the directory with
  // backslashes.
  std::string EventsPath() const {
    std::string path = "C:" + events_.string();
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  bool WaitForTextAt(int row, int column, const std::string& text, ColourWanted fg = {}) {
    return pty_.WaitFor([&](const Screen& s) { return bool(s.TextAt(row, column, text, fg)); });
  }

  // "q" on the menu ends the program normally.
  void QuitFromMenu() {
    ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :")) << pty_.Capture().Dump();
    pty_.Type("q");
    ASSERT_TRUE(pty_.WaitForExit()) << pty_.Capture().Dump();
    EXPECT_EQ(pty_.ExitStatus(), 0);
  }

  std::filesystem::path events_;
};

// Text filled with blanks to a field's width.
std::string Field(std::string_view text, std::size_t width) {
  std::string field(text);
  field.resize(width, ' ');
  return field;
}

// Digits where pattern holds '9', the pattern's own character elsewhere.
::testing::AssertionResult Stamp(std::string_view text, std::string_view pattern) {
  bool matches = text.size() == pattern.size();
  for (std::size_t i = 0; matches && i < text.size(); ++i) {
    matches = pattern[i] == '9' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
  }
  if (matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << '"' << text << "\" is not of the form " << pattern;
}

const std::string kActiveOne("\x00\x00\x80\x3F", 4);

TEST_F(ScreensEndToEnd, AnEventAddedOnTheEntryFormRunsOnAPlainStart) {
  WriteScript("mark", "echo ran > mark.txt\necho 'the event ran here'\n");
  pty_.Start(dir_, {"-C"}, {kOwnProcessor});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("a");
  ASSERT_TRUE(pty_.WaitForText("Today's Date"));
  pty_.Type("n");
  pty_.Type("Nightly mark");
  pty_.SendKeys({"Enter"});
  pty_.Type("p");
  pty_.Type(EventsPath());
  pty_.SendKeys({"Enter"});
  pty_.Type("f");
  pty_.Type("mark");
  pty_.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTextAt(9, 18, "mark")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForTextAt(6, 18, "NO", 9));
  pty_.Type("a");
  ASSERT_TRUE(WaitForTextAt(6, 18, "YES", 11)) << pty_.Capture().Dump();
  const Screen form = pty_.Capture();
  EXPECT_TRUE(form.TextAt(7, 18, "Nightly mark", 15, 0));
  EXPECT_TRUE(form.TextAt(8, 18, EventsPath(), 15, 0));
  pty_.Type("q");
  QuitFromMenu();

  const std::string store = Store();
  ASSERT_EQ(store.size(), 234u);
  EXPECT_TRUE(Stamp(store.substr(0, 8), "99:99:99"));
  EXPECT_TRUE(Stamp(store.substr(8, 10), "99-99-9999"));
  EXPECT_EQ(store.substr(18, 4), kActiveOne);
  EXPECT_EQ(store.substr(22, 20), Field("Nightly mark", 20));
  EXPECT_EQ(store.substr(42, 60), Field(EventsPath(), 60));
  EXPECT_EQ(store.substr(102, 8), Field("mark", 8));
  EXPECT_EQ(store.substr(110), std::string(124, ' '));

  // A plain start runs it in its directory, and what it wrote stays on the screen.
  TmuxSession run;
  run.Start(dir_, {}, {kOwnProcessor});
  ASSERT_TRUE(run.WaitForExit());
  ASSERT_TRUE(run.WaitForText("the event ran here")) << run.Capture().Dump();
  EXPECT_EQ(run.ExitStatus(), 0);
  EXPECT_TRUE(run.Capture().TextAt(1, 1, "the event ran here"));
  EXPECT_EQ(testing::ReadBytes(events_ / "mark.txt"), "ran\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mark.txt"));
}

TEST_F(ScreensEndToEnd, TheViewScreenStepsThroughTheEvents) {
  const std::string records =
      MakeRecord("First of all", "C:\\ONE", "one", "", 1, "", "01-02-2026", "01:02:03") +
      MakeRecord("Second", "c:\\two", "two", "-x", 0, "a remark", "03-04-2026", "04:05:06") +
      MakeRecord("The third and last", "C:\\THREE", "three", "", 1, "", "05-06-2026", "07:08:09");
  WriteStore(records);
  pty_.Start(dir_, {"-C"});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("v");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  3 ")) << pty_.Capture().Dump();
  pty_.Type("+");
  pty_.Type("+");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  3  Of #  3 ")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForTextAt(7, 18, "THE THIRD AND LAST"));
  Screen third = pty_.Capture();
  EXPECT_TRUE(third.TextAt(2, 3, "Event #", 9, 0));
  EXPECT_TRUE(third.TextAt(2, 12, "3", 12, 0));
  EXPECT_TRUE(third.TextAt(2, 15, "Of #", 9, 0));
  EXPECT_TRUE(third.TextAt(2, 21, "3", 4, 0));
  EXPECT_TRUE(third.TextAt(4, 18, "07:08:09", 15, 0));
  EXPECT_TRUE(third.TextAt(5, 18, "05-06-2026", 15, 0));
  EXPECT_TRUE(third.TextAt(6, 18, "YES", 11, 0));
  EXPECT_TRUE(third.TextAt(7, 18, "THE THIRD AND LAST", 10, 0));
  EXPECT_TRUE(third.TextAt(8, 18, "C:\\THREE", 10, 0));
  EXPECT_TRUE(third.TextAt(9, 18, "THREE", 10, 0));
  EXPECT_TRUE(third.TextAt(16, 3, "<+> Increase   <-> Decrease"));
  EXPECT_TRUE(third.TextAt(17, 3, "<Q>uit"));

  // Back one: the longer values of the third are blanked, the second's shown in capitals.
  pty_.Type("-");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  2  Of #  3 ")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForTextAt(7, 18, Field("SECOND", 20))) << pty_.Capture().Dump();
  Screen second = pty_.Capture();
  EXPECT_TRUE(second.TextAt(7, 18, "SECOND", 10, 0));
  EXPECT_TRUE(second.TextAt(6, 18, "NO  ", ColourWanted::Any(), 0));
  EXPECT_TRUE(second.TextAt(6, 18, "NO", 9, 0));
  EXPECT_TRUE(second.TextAt(8, 18, Field("C:\\TWO", 10)));
  EXPECT_TRUE(second.TextAt(8, 18, "C:\\TWO", 10, 0));
  EXPECT_TRUE(second.TextAt(10, 18, "-X", 10, 0));
  EXPECT_TRUE(second.TextAt(11, 18, "A REMARK", 10, 0));
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_EQ(Store(), records);
}

TEST_F(ScreensEndToEnd, DeletingTheMiddleEventKeepsTheOthersByteForByte) {
  const std::string first = MakeRecord("Alpha", "C:\\A", "a", "", 1, "", "01-01-2026", "10:00:00");
  const std::string middle = MakeRecord("Beta", "C:\\B", "b", "", 0, "", "02-02-2026", "11:00:00");
  const std::string last =
      MakeRecord("Gamma ray", "C:\\G", "g", "-v", 1, "the last", "03-03-2026", "12:00:00");
  WriteStore(first + middle + last);
  pty_.Start(dir_, {"-C"}, {kOwnProcessor});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("d");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  3 ")) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(16, 3, "<+> Increase     <D>elete"));
  pty_.Type("+");
  ASSERT_TRUE(WaitForTextAt(7, 18, "BETA")) << pty_.Capture().Dump();
  pty_.Type("d");
  ASSERT_TRUE(WaitForTextAt(19, 3, "Delete this event? (Y/N)", 14)) << pty_.Capture().Dump();
  pty_.Type("y");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  2  Of #  2 ")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForTextAt(7, 18, "GAMMA RAY", 10)) << pty_.Capture().Dump();
  const Screen after = pty_.Capture();
  EXPECT_TRUE(after.TextAt(19, 3, std::string(24, ' '))) << after.Dump();
  EXPECT_TRUE(after.TextAt(6, 18, "YES", 11));
  EXPECT_TRUE(after.TextAt(11, 18, "THE LAST", 10));
  EXPECT_FALSE(after.Contains("Press any key to return"));
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_EQ(Store(), first + last);
  // The copy took the store's place: nothing is left beside it but the lock file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA" / "VUDO.TXT"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "DATA")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"VUDO.DAT", "VUDO.LCK"}));
}

TEST_F(ScreensEndToEnd, PrintAllWritesTheListingToThePrinterFile) {
  WriteStore(
      MakeRecord("Backup", "c:\\backup", "tar", "-c", 1, "nightly copy", "12-01-2026", "09:30:00") +
      MakeRecord("  disk check", "C:\\", "df", "", 0, "", "12-02-2026", "23:59:58"));
  const std::filesystem::path listing = pty_.ScratchDir() / "listing.txt";
  pty_.Start(dir_, {"-C"}, {"CUEBATCH_PRINTER=" + listing.string()});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("p");
  ASSERT_TRUE(WaitForTextAt(17, 3, "<P>rint All    <S>ingle")) << pty_.Capture().Dump();
  pty_.Type("p");
  const std::vector<std::string> lines = {
      "#  1  Of  2 ",
      "",
      "Date Created      : 12-01-2026          Time Created : 09:30:00",
      "Active Event      : YES",
      "Event Name        : BACKUP",
      "Event Path        : C:\\BACKUP",
      "Event File        : TAR",
      "Command Arguments : -C",
      "",
      "Comments : NIGHTLY COPY",
      "",
      "",
      "#  2  Of  2 ",
      "",
      "Date Created      : 12-02-2026          Time Created : 23:59:58",
      "Active Event      : NO",
      "Event Name        : DISK CHECK",
      "Event Path        : C:\\",
      "Event File        : DF",
      "Command Arguments : ",
      "",
      "Comments : ",
      "",
      "",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  ASSERT_TRUE(pty_.WaitFor([&](const Screen&) { return testing::ReadBytes(listing) == expected; }))
      << testing::ReadBytes(listing);
  // The screen shows event 1 again once the job is out.
  ASSERT_TRUE(WaitForTextAt(20, 3, std::string(11, ' '))) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(7, 18, "BACKUP", 10));
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_EQ(testing::ReadBytes(listing), expected);
}

TEST_F(ScreensEndToEnd, TestingAnEventLeavesItsOutputUntilAKey) {
  WriteScript("hello", "echo 'hello from the event'\n");
  // Inactive: the Test screen runs it all the same.
  WriteStore(MakeRecord("Greeting", EventsPath(), "hello", "", 0));
  pty_.Start(dir_, {"-T"}, {kOwnProcessor});
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(17, 3, "<T>est         <Q>uit"));
  pty_.Type("t");
  ASSERT_TRUE(WaitForTextAt(25, 1, "Press any key to return", 15)) << pty_.Capture().Dump();
  const Screen output = pty_.Capture();
  EXPECT_TRUE(output.TextAt(1, 1, "hello from the event")) << output.Dump();
  // The screen was cleared for the event.
  EXPECT_FALSE(output.Contains("Event #"));

  pty_.Type("x");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  const Screen repainted = pty_.Capture();
  EXPECT_TRUE(repainted.TextAt(7, 18, "GREETING", 10));
  EXPECT_TRUE(repainted.TextAt(6, 18, "NO", 9));
  EXPECT_FALSE(repainted.Contains("Press any key to return"));
  EXPECT_FALSE(repainted.Contains("hello from the event"));

  // The menu reopens the store from the directory the program started in.
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_FALSE(pty_.Capture().Contains("Path not found"));
}

// In a window of 24 rows the prompt on the bottom row is in sight, under the output that
// scrolled up; the screen after it shows from its first row again.
TEST_F(ScreensEndToEnd, In24RowsTheReturnPromptShowsBelowTheScrolledOutput) {
  WriteScript("many", "i=1; while [ $i -le 30 ]; do echo \"line $i\"; i=$((i+1)); done\n");
  WriteStore(MakeRecord("Lines", EventsPath(), "many", "", 1));
  pty_.Start(dir_, {"-T"}, {kOwnProcessor}, 24, 80);
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  pty_.Type("t");
  ASSERT_TRUE(WaitForTextAt(24, 1, "Press any key to return", 15)) << pty_.Capture().Dump();
  const Screen output = pty_.Capture();
  EXPECT_TRUE(output.TextAt(23, 1, "line 30")) << output.Dump();
  EXPECT_EQ(output.cursor_row, 24);
  EXPECT_EQ(output.cursor_column, 24);
  pty_.Type("x");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(7, 18, "LINES", 10));
  EXPECT_FALSE(pty_.Capture().Contains("line 30"));
  pty_.Type("q");
  QuitFromMenu();
}

// A SIGTERM that comes while a tested event's program runs waits for the program, then ends
// Cuebatch with the terminal as it was and the store whole.
TEST_F(ScreensEndToEnd, ASignalWhileATestedEventRunsTakesEffectWhenItEnds) {
  WriteScript("waiter",
              "echo started > started.txt\n"
              "while [ ! -f go.txt ]; do sleep 0.02; done\n"
              "kill -0 $PPID && echo alive > alive.txt\n"
              "echo 'the event finished'\n");
  const std::string record = MakeRecord("Waiter", EventsPath(), "waiter", "", 1);
  WriteStore(record);
  pty_.StartShell(dir_,
                  "stty -a > before.txt; "
                  "COMSPEC= sh -c 'echo $$ > pid.txt; exec \"$CUEBATCH\" -T'; "
                  "echo \"status:$?\" > status.txt; stty -a > after.txt");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForFile(dir_ / "pid.txt"));
  const pid_t pid = std::stoi(testing::ReadBytes(dir_ / "pid.txt"));
  pty_.Type("t");
  ASSERT_TRUE(WaitForFile(events_ / "started.txt")) << pty_.Capture().Dump();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The event's program is not interrupted: it goes on until it is let finish.
  std::ofstream(events_ / "go.txt") << "go\n";
  ASSERT_TRUE(WaitForFile(dir_ / "after.txt")) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().Contains("the event finished")) << pty_.Capture().Dump();
  // Cuebatch was still there, waiting for its child, when the child finished.
  EXPECT_EQ(testing::ReadBytes(events_ / "alive.txt"), "alive\n");
  EXPECT_EQ(testing::ReadBytes(dir_ / "status.txt"),
            "status:" + std::to_string(128 + SIGTERM) + "\n");
  EXPECT_EQ(testing::ReadBytes(dir_ / "after.txt"), testing::ReadBytes(dir_ / "before.txt"));
  EXPECT_EQ(Store(), record);
}

TEST_F(ScreensEndToEnd, EditingRenamesAndSwitchesActiveInTheFile) {
  const std::string record =
      MakeRecord("Old name", "C:\\OLD", "old", "-q", 0, "kept", "07-07-2026", "07:07:07");
  WriteStore(record);
  pty_.Start(dir_, {"-C"});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("e");
  ASSERT_TRUE(WaitForTextAt(9, 18, "OLD NAME", 15)) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(8, 18, "NO", 9));
  pty_.Type("n");
  pty_.Type("Renamed event");
  ASSERT_TRUE(WaitForTextAt(9, 18, "Renamed event")) << pty_.Capture().Dump();
  pty_.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTextAt(9, 18, Field("RENAMED EVENT", 20))) << pty_.Capture().Dump();
  EXPECT_TRUE(pty_.Capture().TextAt(9, 18, "RENAMED EVENT", 15, 0));
  pty_.Type("a");
  ASSERT_TRUE(WaitForTextAt(8, 18, "YES", 11)) << pty_.Capture().Dump();
  const Screen edited = pty_.Capture();
  EXPECT_TRUE(edited.TextAt(5, 18, "07:07:07", 15));
  EXPECT_TRUE(edited.TextAt(7, 18, "07-07-2026", 15));
  EXPECT_TRUE(edited.TextAt(13, 18, "KEPT", 15));
  pty_.Type("q");
  QuitFromMenu();

  // Only the name, as typed, and Active changed.
  std::string expected = record;
  expected.replace(18, 4, kActiveOne);
  expected.replace(22, 20, Field("Renamed event", 20));
  EXPECT_EQ(Store(), expected);
}

// A typed line that reaches the last columns of its row is cut to the field, and the row then
// shows the stored value alone, blanks to its end.
TEST_F(ScreensEndToEnd, EditingALineToTheRowsEndShowsOnlyWhatIsStored) {
  WriteStore(MakeRecord("Old name", "C:\\OLD", "old", "", 1, "", "07-07-2026", "07:07:07"));
  pty_.Start(dir_, {"-C"}, {kOwnProcessor});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("e");
  ASSERT_TRUE(WaitForTextAt(10, 18, "C:\\OLD", 15)) << pty_.Capture().Dump();
  const std::string typed = "c:/tmp/" + std::string(52, 'p') + "abc";
  pty_.Type("p");
  pty_.Type(typed);
  ASSERT_TRUE(WaitForTextAt(10, 18, typed)) << pty_.Capture().Dump();
  pty_.SendKeys({"Enter"});
  const std::string stored = typed.substr(0, 60);
  std::string shown = stored;
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(WaitForTextAt(10, 18, Field(shown, 63))) << pty_.Capture().Dump();
  const Screen edited = pty_.Capture();
  EXPECT_TRUE(edited.TextAt(10, 18, shown, 15, 0));
  EXPECT_TRUE(edited.TextAt(10, 3, "Event Path", 12));
  EXPECT_TRUE(edited.TextAt(11, 18, "OLD", 15));
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_EQ(Store().substr(42, 60), stored);
}

// What a command processor's children print during a deletion stays under the prompt, with the
// program's own line below it; a key then brings the Delete screen back whole.
TEST_F(ScreensEndToEnd, DeletingThroughACommandProcessorShowsItsOutputThenRepaints) {
  // It deletes but does not rename: the program then puts the copy in place and says so.
  WriteScript("processor",
              "echo \"processor: $2\"\nset -- $2\n[ \"$1\" = DEL ] && rm -f -- \"$2\"\n"
              "exit 0\n");
  const std::string first = MakeRecord("Alpha", "C:\\A", "a", "", 1);
  const std::string second = MakeRecord("Beta", "C:\\B", "b", "", 1);
  WriteStore(first + second);
  pty_.Start(dir_, {"-C"}, {"COMSPEC=" + (events_ / "processor").string()});
  ASSERT_TRUE(pty_.WaitForText("Please Enter Selection :"));
  pty_.Type("d");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  2 ")) << pty_.Capture().Dump();
  pty_.Type("d");
  ASSERT_TRUE(WaitForTextAt(19, 3, "Delete this event? (Y/N)", 14)) << pty_.Capture().Dump();
  pty_.Type("y");
  ASSERT_TRUE(WaitForTextAt(25, 1, "Press any key to return", 15)) << pty_.Capture().Dump();
  const Screen waiting = pty_.Capture();
  int del_row = 0;
  for (int row = 1; row <= 25; ++row) {
    if (waiting.Row(row).find("processor: DEL VUDO.DAT") != std::string::npos) del_row = row;
  }
  ASSERT_GT(del_row, 0) << waiting.Dump();
  EXPECT_TRUE(waiting.TextAt(del_row + 1, 1, "processor: REN VUDO.TXT VUDO.DAT")) << waiting.Dump();
  EXPECT_TRUE(waiting.TextAt(del_row + 2, 1, "The event file was restored from DATA\\VUDO.TXT"))
      << waiting.Dump();
  pty_.Type("k");
  ASSERT_TRUE(WaitForTextAt(2, 3, "Event #  1  Of #  1 ")) << pty_.Capture().Dump();
  ASSERT_TRUE(WaitForTextAt(7, 18, "BETA", 10)) << pty_.Capture().Dump();
  const Screen after = pty_.Capture();
  EXPECT_FALSE(after.Contains("processor:")) << after.Dump();
  EXPECT_FALSE(after.Contains("Press any key to return")) << after.Dump();
  EXPECT_TRUE(after.TextAt(16, 3, "<+> Increase     <D>elete"));
  pty_.Type("q");
  QuitFromMenu();
  EXPECT_EQ(Store(), second);
}

// Ctrl+C and Ctrl+\ typed while a run's event program runs are that program's alone: it ends,
// Cuebatch goes on with the next event, and the terminal keeps its normal modes throughout.
struct KeyDuringARun {
  const char* what;
  const char* tmux_key;
};

class KeysDuringARun : public ScreensEndToEnd,
                       public ::testing::WithParamInterface<KeyDuringARun> {};

TEST_P(KeysDuringARun, EndTheEventsProgramAndTheRunGoesOn) {
  WriteScript("sleeper", "stty -g > during.txt\necho started > started.txt\nexec sleep 30\n");
  WriteScript("after", "echo ran > after.txt\n");
  WriteStore(MakeRecord("Sleeper", EventsPath(), "sleeper", "", 1) +
             MakeRecord("After", EventsPath(), "after", "", 1));
  pty_.StartShell(dir_,
                  "trap : INT QUIT; stty -g > before.txt; COMSPEC= \"$CUEBATCH\"; "
                  "echo \"status:$?\" > status.txt; "
                  "stty -g > after.txt");
  ASSERT_TRUE(WaitForFile(events_ / "started.txt")) << pty_.Capture().Dump();
  pty_.SendKeys({GetParam().tmux_key});
  ASSERT_TRUE(WaitForFile(dir_ / "after.txt")) << pty_.Capture().Dump();
  EXPECT_EQ(testing::ReadBytes(dir_ / "status.txt"), "status:0\n");
  EXPECT_EQ(testing::ReadBytes(events_ / "after.txt"), "ran\n");
  EXPECT_EQ(testing::ReadBytes(events_ / "during.txt"), testing::ReadBytes(dir_ / "before.txt"));
  EXPECT_EQ(testing::ReadBytes(dir_ / "after.txt"), testing::ReadBytes(dir_ / "before.txt"));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysDuringARun,
                         ::testing::Values(KeyDuringARun{"Ctrl+C", "C-c"},
                                           KeyDuringARun{"Ctrl+Backslash", "C-\\"}),
                         testing::NameFromWhat{});

}  // namespace
}  // namespace cuebatch::e2e
