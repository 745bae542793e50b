// The options for scripts on the test platform: what each does to the store and says, what each
// refuses, and that none draws a screen or waits for a key.
#include "shell/script_commands.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "store/event_text.h"
#include "store/store_lock.h"
#include "support/held_lock.h"
#include "support/process.h"
#include "support/random_events.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSwapLines = {"CD DATA", "DEL VUDO.DAT", "REN VUDO.TXT VUDO.DAT",
                                             "CD.."};
const std::string kHeader = std::string(kEventTextHeader) + "\n";

std::string Events(std::initializer_list<const char*> names) {
  std::string bytes;
  for (const char* name : names) bytes += MakeRecord(name, "C:\\", "true", "-x", 1);
  return bytes;
}

class ScriptCommandsTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    // Someone is at the keyboard: the options must not wait for a key all the same.
    host_.interactive = true;
  }
  // Runs the program afresh with these arguments.
  int Script(std::vector<std::string> arguments) {
    FreshMachine();
    RememberStartDirectory();
    Console().Reset();
    host_.standard_output.clear();
    host_.standard_error.clear();
    CommandLog().clear();
    host_.scripted = false;
    return RunMain(std::move(arguments));
  }
  // Nothing of a screen: no cell written, no key asked for.
  ::testing::AssertionResult NoScreen() const {
    for (int row = 1; row <= 25; ++row) {
      if (Row(row) != std::string(80, ' ')) {
        return ::testing::AssertionFailure() << "row " << row << " reads " << Row(row);
      }
    }
    if (host_.polls != 0) return ::testing::AssertionFailure() << host_.polls << " key polls";
    return ::testing::AssertionSuccess();
  }
  fs::path File(const char* name) const { return dir_ / name; }
  fs::path Scratch() const { return dir_ / "DATA" / "VUDO.TXT"; }
};

TEST_F(ScriptCommandsTest, ExportWritesEveryRecordToStandardOutputOrAFile) {
  std::mt19937 random(22);
  const std::vector<EventRecord> records = RandomEvents(random, 9);
  WriteStore(StoreOf(records));
  const std::string text = EventText(records, Utf8CharacterSet());
  const struct {
    std::vector<std::string> arguments;
    const char* file;  // nullptr: standard output
  } cases[] = {
      {{"--export"}, nullptr},
      {{"--export", "-"}, nullptr},
      {{"--EXPORT", "events.tsv"}, "events.tsv"},
      {{"--export=listed.tsv"}, "listed.tsv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Script(c.arguments), 0) << c.arguments.back();
    EXPECT_EQ(host_.standard_output, c.file == nullptr ? text : "") << c.arguments.back();
    if (c.file != nullptr) {
      EXPECT_EQ(ReadBytes(File(c.file)), text) << c.file;
    }
    EXPECT_EQ(host_.standard_error, "");
    EXPECT_TRUE(NoScreen());
    EXPECT_EQ(StoreBytes(), StoreOf(records));
  }
  // An export into an existing file replaces all of it.
  WriteBytes(File("events.tsv"), std::string(100000, 'x'));
  EXPECT_EQ(Script({"--export", "events.tsv"}), 0);
  EXPECT_EQ(ReadBytes(File("events.tsv")), text);
}

TEST_F(ScriptCommandsTest, ExportTakesTheRecordsPast32767Too) {
  std::string store;
  for (int i = 0; i < 32768; ++i) store += MakeRecord(i < 32767 ? "early" : "late", "C:\\", "f");
  WriteStore(store);
  EXPECT_EQ(Script({"--export"}), 0);
  const std::string& text = host_.standard_output;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32769);
  EXPECT_TRUE(text.ends_with("YES\tlate\tC:\\\\\tf\t\t\t12-01-2026\t09:30:00\n"))
      << text.substr(text.size() - 100);
}

TEST_F(ScriptCommandsTest, ImportMakesTheStoreHoldExactlyTheFilesEventsThroughTheSwap) {
  WriteStore(Events({"old 1", "old 2", "old 3"}));
  std::mt19937 random(2022);
  const std::vector<EventRecord> records = RandomEvents(random, 5);
  const std::string text = EventText(records, Utf8CharacterSet());
  WriteBytes(File("events.tsv"), text);
  EXPECT_EQ(Script({"--import", "events.tsv"}), 0);
  EXPECT_EQ(StoreBytes(), StoreOf(records));
  EXPECT_EQ(host_.standard_output, "5 events imported\n");
  EXPECT_EQ(host_.standard_error, "");
  EXPECT_EQ(CommandLog(), kSwapLines);
  EXPECT_FALSE(fs::exists(Scratch()));
  EXPECT_TRUE(NoScreen());

  // A store as long as the list that differs in its last byte only is replaced all the same.
  std::string almost = StoreOf(records);
  almost.back() = static_cast<char>(almost.back() ^ 1);
  WriteStore(almost);
  EXPECT_EQ(Script({"--import", "events.tsv"}), 0);
  EXPECT_EQ(host_.standard_output, "5 events imported\n");
  EXPECT_EQ(StoreBytes(), StoreOf(records));

  // The same again changes nothing, and swaps nothing.
  EXPECT_EQ(Script({"--import=events.tsv"}), 0);
  EXPECT_EQ(host_.standard_output,
            "The event file holds these 5 events already: nothing was changed\n");
  EXPECT_TRUE(CommandLog().empty());
  EXPECT_EQ(StoreBytes(), StoreOf(records));

  // From standard input; a header alone empties the store.
  host_.standard_input = kHeader;
  EXPECT_EQ(Script({"--import", "-"}), 0);
  EXPECT_EQ(host_.standard_output, "0 events imported\n");
  EXPECT_EQ(StoreBytes(), "");
}

TEST_F(ScriptCommandsTest, AppendAddsAfterTheLastRecordAndStampsWhatHasNoStamp) {
  WriteStore(Events({"one", "two", "three"}));
  host_.clock = ClockReading{2026, 3, 4, 5, 6, 7, 0};
  WriteBytes(File("new.tsv"), kHeader + "YES\tstamped\tC:\\\\\tdf\t-h\t\t\t\n" +
                                  "NO\tkept\tC:\\\\\tls\t\t\t01-02-1999\t10:11:12\n" +
                                  "NO\thalf\tC:\\\\\tls\t\t\t \t11:00:00\n");
  EXPECT_EQ(Script({"--append", "new.tsv"}), 0);
  EXPECT_EQ(host_.standard_output, "3 events appended as events 4 to 6\n");
  EXPECT_EQ(StoreBytes(),
            Events({"one", "two", "three"}) +
                MakeRecord("stamped", "C:\\", "df", "-h", 1, "", "03-04-2026", "05:06:07") +
                MakeRecord("kept", "C:\\", "ls", "", 0, "", "01-02-1999", "10:11:12") +
                MakeRecord("half", "C:\\", "ls", "", 0, "", "03-04-2026", "11:00:00"));
  EXPECT_TRUE(CommandLog().empty());
  EXPECT_TRUE(NoScreen());

  host_.standard_input = kHeader + "YES\tlast\tC:\\\\\tx\t\t\t\t\n";
  EXPECT_EQ(Script({"--append", "-"}), 0);
  EXPECT_EQ(host_.standard_output, "1 event appended as event 7\n");
}

TEST_F(ScriptCommandsTest, AnAppendThatWouldPassTheLastNumberAddsNothing) {
  std::string store;
  for (int i = 0; i < 32766; ++i) store += MakeRecord("e", "C:\\", "f");
  WriteStore(store);
  WriteBytes(File("two.tsv"), kHeader + "YES\ta\tC:\\\\\tx\t\t\t\t\nYES\tb\tC:\\\\\tx\t\t\t\t\n");
  EXPECT_EQ(Script({"--append", "two.tsv"}), kNotDoneExitCode);
  EXPECT_EQ(host_.standard_error,
            "The event file is full: it holds 32766 events, and 2 more would pass 32767: nothing "
            "was added\n");
  EXPECT_EQ(host_.standard_output, "");
  EXPECT_EQ(StoreBytes(), store);
}

// Every line that is no record is named on standard error, the exit code is 2, and the store is
// as it was: nothing made, nothing swapped.
TEST_F(ScriptCommandsTest, AFileWithABadLineChangesNothing) {
  const std::string before = Events({"one", "two"});
  const std::string good = "YES\tgood\tC:\\\\\tx\t\t\t\t\n";
  const struct {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::string file;
    std::string errors;
  } cases[] = {
      {"a missing file", [](const fs::path&) {}, "missing.tsv",
       "cuebatch: cannot read missing.tsv: no such file or directory: nothing was changed\n"},
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "folder"); }, "folder",
       "cuebatch: cannot read folder: a directory: nothing was changed\n"},
      {"a wrong number of fields",
       [&](const fs::path& d) {
         WriteBytes(d / "bad.tsv", kHeader + good + "YES\tshort\tC:\n" + good);
       },
       "bad.tsv",
       "cuebatch: line 3: 3 fields where a record has 8, separated by tabs\n"
       "cuebatch: bad.tsv holds 1 line that is no record: nothing was changed\n"},
      {"an unknown Active word and a bad escape",
       [&](const fs::path& d) {
         WriteBytes(d / "bad.tsv",
                    kHeader + "MAYBE\tx\tC:\\\\\tx\t\t\t\t\n" + good + "NO\tx\tC:\\q\tx\t\t\t\t\n");
       },
       "bad.tsv",
       "cuebatch: line 2: Active is \"MAYBE\": YES, NO or 0x and eight hexadecimal digits\n"
       "cuebatch: line 4: EventPath: \"\\q\" is no escape: \\t \\n \\r \\\\ or \\x and two "
       "hexadecimal digits\n"
       "cuebatch: bad.tsv holds 2 lines that are no record: nothing was changed\n"},
      {"no text in the locale's set",
       [&](const fs::path& d) {
         WriteBytes(d / "bad.tsv", kHeader + "YES\t\xFF\xFE\tC:\\\\\tx\t\t\t\t\n");
       },
       "bad.tsv",
       "cuebatch: line 2: EventName: not UTF-8 text (the byte 0xFF)\n"
       "cuebatch: bad.tsv holds 1 line that is no record: nothing was changed\n"},
      {"an over-long line",
       [&](const fs::path& d) {
         WriteBytes(d / "bad.tsv", kHeader + std::string(5000, 'y') + "\n");
       },
       "bad.tsv",
       "cuebatch: line 2: longer than 4096 bytes\n"
       "cuebatch: bad.tsv holds 1 line that is no record: nothing was changed\n"},
      {"no header", [&](const fs::path& d) { WriteBytes(d / "bad.tsv", good); }, "bad.tsv",
       "cuebatch: line 1: the first line must name the columns: Active EventName EventPath "
       "EventFile Switches Comments DateCreated TimeCreated, separated by tabs\n"
       "cuebatch: bad.tsv holds 1 line that is no record: nothing was changed\n"},
      {"an empty standard input", [](const fs::path&) {}, "-",
       "cuebatch: line 1: the text is empty, but the first line must name the columns: Active "
       "EventName EventPath EventFile Switches Comments DateCreated TimeCreated, separated by "
       "tabs\n"
       "cuebatch: standard input holds 1 line that is no record: nothing was changed\n"},
  };
  for (const char* option : {"--import", "--append"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(option) + ", " + c.what);
      fs::remove_all(File("folder"));
      WriteStore(before);
      host_.standard_input.clear();
      c.prepare(dir_);
      EXPECT_EQ(Script({option, c.file}), 2);
      EXPECT_EQ(host_.standard_error, c.errors);
      EXPECT_EQ(host_.standard_output, "");
      EXPECT_EQ(StoreBytes(), before);
      EXPECT_TRUE(CommandLog().empty());
      EXPECT_FALSE(fs::exists(Scratch()));
      EXPECT_TRUE(NoScreen());
    }
  }
}

TEST_F(ScriptCommandsTest, MoreTextThanAnyListOfEventsIsRefusedUnread) {
  const std::string before = Events({"one"});
  WriteStore(before);
  host_.standard_input = std::string(kLongestEventText + 1, '\n');
  EXPECT_EQ(Script({"--import", "-"}), 2);
  EXPECT_EQ(host_.standard_error,
            "cuebatch: standard input holds more than 64 MiB, more than any list of events: "
            "nothing was changed\n");
  EXPECT_EQ(StoreBytes(), before);
}

TEST_F(ScriptCommandsTest, ATextTooLongForItsFieldIsCutWithAWarning) {
  WriteBytes(File("long.tsv"), kHeader + "YES\tan event name that runs on\tC:\\\\\tx\t\t\t\t\n");
  EXPECT_EQ(Script({"--import", "long.tsv"}), 0);
  EXPECT_EQ(host_.standard_error, "cuebatch: line 2: EventName has 26 characters, cut to its 20\n");
  EXPECT_EQ(StoreBytes().substr(EventName.offset, 20), "an event name that r");
}

TEST_F(ScriptCommandsTest, EnableDisableAndDeleteChangeOneEventAndSaySo) {
  const std::string one = MakeRecord("one", "C:\\", "a", "", 1);
  const std::string two = MakeRecord("two", "C:\\", "b", "", 0);
  const std::string odd = MakeRecord("odd", "C:\\", "c", "", 2);
  const std::string blank = MakeRecord("", "C:\\", "d", "", 1);
  const struct {
    std::vector<std::string> arguments;
    std::string after;
    std::string said;
    bool swapped;
  } cases[] = {
      {{"--enable", "2"},
       one + MakeRecord("two", "C:\\", "b", "", 1) + odd + blank,
       "Event 2, two, enabled\n",
       false},
      {{"--enable=3"},
       one + two + MakeRecord("odd", "C:\\", "c", "", 1) + blank,
       "Event 3, odd, enabled\n",
       false},
      {{"--enable", "1"}, one + two + odd + blank, "Event 1, one, enabled\n", false},
      {{"--disable", "1"},
       MakeRecord("one", "C:\\", "a", "", 0) + two + odd + blank,
       "Event 1, one, disabled\n",
       false},
      {{"--disable", "003"},
       one + two + MakeRecord("odd", "C:\\", "c", "", 0) + blank,
       "Event 3, odd, disabled\n",
       false},
      {{"--delete", "2"}, one + odd + blank, "Event 2, two, deleted\n", true},
      {{"--delete", "4"}, one + two + odd, "Event 4, deleted\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    WriteStore(one + two + odd + blank);
    EXPECT_EQ(Script(c.arguments), 0);
    EXPECT_EQ(StoreBytes(), c.after);
    EXPECT_EQ(host_.standard_output, c.said);
    EXPECT_EQ(host_.standard_error, "");
    EXPECT_EQ(CommandLog(), c.swapped ? kSwapLines : std::vector<std::string>{});
    EXPECT_TRUE(NoScreen());
  }
}

TEST_F(ScriptCommandsTest, AnEventNumberOutsideTheStoreOrNoNumberIsRefused) {
  const std::string before = Events({"one", "two", "three"});
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--delete", "4"}, "there is no event 4: the event file holds 3 events"},
      {{"--enable", "0"}, "there is no event 0: the event file holds 3 events"},
      {{"--disable", "99999999"}, "there is no event 99999999: the event file holds 3 events"},
      {{"--delete", "-1"}, "option --delete takes an event number, not -1"},
      {{"--delete", "1x"}, "option --delete takes an event number, not 1x"},
      {{"--delete", "1234567890"}, "option --delete takes an event number, not 1234567890"},
      {{"--enable"}, "option --enable needs an event number"},
      {{"--enable="}, "option --enable needs an event number"},
      {{"--disable", "1", "2"}, "option --disable takes an event number, and 2 is one too many"},
      {{"--delete=1", "2"}, "option --delete takes an event number, and 2 is one too many"},
      {{"--delete", "--list"}, "option --delete takes an event number, not the option --list"},
      {{"--import"}, "option --import needs a FILE (- for standard input)"},
      {{"--append", "a", "b"},
       "option --append takes a FILE (- for standard input), and b is one too many"},
      {{"--export", "a", "b"}, "option --export takes one FILE, and b is one too many"},
      {{"--list", "x"}, "option --list takes no operand, not x"},
      {{"--list=x"}, "option --list takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    WriteStore(before);
    EXPECT_EQ(Script(c.arguments), 2);
    EXPECT_EQ(host_.standard_error, "cuebatch: " + std::string(c.error) + "\n");
    EXPECT_EQ(host_.standard_output, "");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_TRUE(NoScreen());
  }
  WriteStore("");
  EXPECT_EQ(Script({"--delete", "1"}), 2);
  EXPECT_EQ(host_.standard_error,
            "cuebatch: there is no event 1: the event file holds no events\n");
}

// Missing DATA is the fatal "Path not found" as for every command line, on standard error and
// with no key waited for, though someone is at the keyboard.
TEST_F(ScriptCommandsTest, MissingDataIsFatalWithoutAKeyWait) {
  WriteBytes(File("events.tsv"), kHeader);
  fs::remove_all(dir_ / "DATA");
  const std::vector<std::vector<std::string>> command_lines = {
      {"--export"}, {"--export", "out.tsv"}, {"--import", "events.tsv"}, {"--append", "events.tsv"},
      {"--list"},   {"--enable", "1"},       {"--disable", "1"},         {"--delete", "1"}};
  for (const auto& arguments : command_lines) {
    SCOPED_TRACE(arguments.front());
    EXPECT_EQ(Script(arguments), 76);
    EXPECT_EQ(host_.standard_error, "\nPath not found in module RECFILE\n");
    EXPECT_EQ(host_.standard_output, "");
    EXPECT_EQ(host_.polls, 0);
    EXPECT_FALSE(fs::exists(dir_ / "DATA"));
    EXPECT_FALSE(fs::exists(File("out.tsv")));
  }
}

// File modes, and a user without root's rights: POSIX.
#ifndef _WIN32
TEST_F(ScriptCommandsTest, AStoreThatCannotBeWrittenIsPermissionDenied) {
  const std::string before = Events({"one", "two"});
  WriteBytes(File("events.tsv"), kHeader + "YES\tnew\tC:\\\\\tx\t\t\t\t\n");
  WriteStore(before);
  fs::permissions(StorePath(), fs::perms::owner_read);
  Unprivileged user(dir_);
  if (!user.ok()) GTEST_SKIP() << "running as root, and the rights could not be dropped";
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--import", "events.tsv"},
                                             {"--append", "events.tsv"},
                                             {"--enable", "1"},
                                             {"--disable", "1"}}) {
    SCOPED_TRACE(arguments.front());
    EXPECT_EQ(Script(arguments), 70);
    EXPECT_NE(host_.standard_error.find("Permission denied in module"), std::string::npos)
        << host_.standard_error;
    EXPECT_EQ(host_.standard_output, "");
    EXPECT_EQ(host_.polls, 0);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(fs::exists(Scratch()));
  }
}

TEST_F(ScriptCommandsTest, AFileThisUserMayNotReadChangesNothing) {
  const std::string before = Events({"one"});
  WriteStore(before);
  WriteBytes(File("secret.tsv"), kHeader);
  fs::permissions(File("secret.tsv"), fs::perms::none);
  Unprivileged user(dir_);
  if (!user.ok()) GTEST_SKIP() << "running as root, and the rights could not be dropped";
  for (const char* option : {"--import", "--append"}) {
    EXPECT_EQ(Script({option, "secret.tsv"}), 2) << option;
    EXPECT_EQ(host_.standard_error,
              "cuebatch: cannot read secret.tsv: permission denied: nothing was changed\n");
    EXPECT_EQ(StoreBytes(), before);
  }
}
#endif

TEST_F(ScriptCommandsTest, AnExportNeverLandsOnTheEventFileItself) {
  const std::string before = Events({"one", "two"});
  WriteStore(before);
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"DATA/VUDO.DAT",
       "cuebatch: DATA/VUDO.DAT is the event file itself (DATA\\VUDO.DAT): export to another "
       "file\n"},
      {"./DATA/../DATA/VUDO.LCK",
       "cuebatch: ./DATA/../DATA/VUDO.LCK is the lock file of the event file (DATA\\VUDO.LCK): "
       "export to another file\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Script({"--export", c.file}), 2) << c.file;
    EXPECT_EQ(host_.standard_error, c.error);
    EXPECT_EQ(StoreBytes(), before);
  }
#ifndef _WIN32
  fs::create_symlink(StorePath(), File("link.tsv"));
  EXPECT_EQ(Script({"--export", "link.tsv"}), 2);
  EXPECT_EQ(StoreBytes(), before);
#endif
}

TEST_F(ScriptCommandsTest, AnAnswerThatCannotBeWrittenSaysSo) {
  WriteStore(Events({"one"}));
  host_.output_error = FileError::kNoRoom;
  EXPECT_EQ(Script({"--export"}), kNotDoneExitCode);
  EXPECT_EQ(host_.standard_error, "cuebatch: cannot write standard output: no room left\n");
  EXPECT_EQ(Script({"--list"}), kNotDoneExitCode);
  host_.output_error = FileError::kNone;
  EXPECT_EQ(Script({"--export", "no/such/directory/events.tsv"}), kNotDoneExitCode);
  EXPECT_EQ(host_.standard_error,
            "cuebatch: cannot write no/such/directory/events.tsv: no such file or directory\n");
}

TEST_F(ScriptCommandsTest, ListFitsTheTerminalsWidthOrEightyColumns) {
  WriteStore(MakeRecord(std::string(20, 'n'), "C:\\" + std::string(57, 'p'), "PROGRAM8",
                        std::string(60, 's'), 1) +
             MakeRecord("short", "C:\\", "P", "", 0));
  const struct {
    int columns;
    std::size_t widest;
  } cases[] = {{0, 80}, {132, 132}, {200, 162}};
  for (const auto& c : cases) {
    host_.output_columns = c.columns;
    EXPECT_EQ(Script({"--list"}), 0) << c.columns;
    std::size_t widest = 0;
    int lines = 0;
    for (std::size_t start = 0; start < host_.standard_output.size(); ++lines) {
      const std::size_t end = host_.standard_output.find('\n', start);
      widest = std::max(widest, end - start);
      start = end + 1;
    }
    EXPECT_EQ(lines, 2) << c.columns;
    EXPECT_EQ(widest, c.widest) << c.columns;
    EXPECT_TRUE(host_.standard_output.starts_with("1  YES  nnnn")) << host_.standard_output;
    EXPECT_TRUE(NoScreen());
  }
  WriteStore("");
  EXPECT_EQ(Script({"--list"}), 0);
  EXPECT_EQ(host_.standard_output, "");
}

// Where the event file cannot be locked, nothing is written: each change is refused with the
// store's own line, exit code 9, while the options that only read go on.
TEST_F(ScriptCommandsTest, AStoreThatCannotBeLockedIsNotChanged) {
  const std::string before = Events({"one", "two"});
  WriteStore(before);
  WriteBytes(File("events.tsv"), kHeader + "YES\tnew\tC:\\\\\tx\t\t\t\t\n");
  fs::create_directory(dir_ / "DATA" / "VUDO.LCK");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--import", "events.tsv"},
                                             {"--append", "events.tsv"},
                                             {"--enable", "2"},
                                             {"--disable", "1"},
                                             {"--delete", "1"}}) {
    SCOPED_TRACE(arguments.front());
    EXPECT_EQ(Script(arguments), kNotDoneExitCode);
    EXPECT_TRUE(host_.standard_error.starts_with(
        "The event file cannot be locked: DATA\\VUDO.LCK is not a regular file"))
        << host_.standard_error;
    EXPECT_EQ(host_.standard_output, "");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(fs::exists(Scratch()));
  }
  EXPECT_EQ(Script({"--export"}), 0);
  EXPECT_EQ(host_.standard_output, EventText(RecordsOf(before), Utf8CharacterSet()));
}

// A lock another process keeps past the waiting limit: the existing give-up, exit code 4, with
// the wait explained and nothing changed, though someone is at the keyboard.
TEST_F(ScriptCommandsTest, AStoreKeptLockedGivesUpAfterTheWaitingLimit) {
  const std::string before = Events({"one", "two"});
  WriteBytes(File("events.tsv"), kHeader + "YES\tnew\tC:\\\\\tx\t\t\t\t\n");
  const struct {
    std::int64_t range;
    bool exclusive;
    std::vector<std::string> arguments;
    const char* waiting_for;
  } cases[] = {
      {kStoreLockOffset, true, {"--export"}, "another Cuebatch to finish writing the event file"},
      {kStoreLockOffset, true, {"--list"}, "another Cuebatch to finish writing the event file"},
      {kStoreLockOffset,
       true,
       {"--enable", "2"},
       "another Cuebatch to finish writing the event file"},
      {kStoreLockOffset,
       true,
       {"--append", "events.tsv"},
       "another Cuebatch to finish writing the event file"},
      {kRunLockOffset, false, {"--import", "events.tsv"}, "a run of the events to end"},
      {kRunLockOffset, false, {"--delete", "1"}, "a run of the events to end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    WriteStore(before);
    const HeldLock other(dir_ / "DATA" / "VUDO.LCK", c.range, c.exclusive);
    ASSERT_TRUE(other.locked());
    EXPECT_EQ(Script(c.arguments), kGaveUpWaitingExitCode);
    EXPECT_NE(host_.standard_error.find("Waiting for " + std::string(c.waiting_for) + "..."),
              std::string::npos)
        << host_.standard_error;
    EXPECT_NE(host_.standard_error.find("Gave up after 30 seconds of waiting for " +
                                        std::string(c.waiting_for) + ": nothing was changed"),
              std::string::npos)
        << host_.standard_error;
    EXPECT_EQ(host_.standard_output, "");
    EXPECT_EQ(host_.polls, 0);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(fs::exists(Scratch()));
  }
}

}  // namespace
}  // namespace cuebatch::testing
