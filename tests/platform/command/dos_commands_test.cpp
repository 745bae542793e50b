// The internal commands of the built-in processor, with DOS's output and messages: their text
// byte for byte against golden texts for a small fixture directory whose dates and sizes the
// test sets, on the screen and redirected.
#include <gtest/gtest.h>

// The built-in processor is the one of a host without a processor of its own: POSIX.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "support/file_tree.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Sets the time a file or directory last changed to a local time.
void SetTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const timespec when{std::mktime(&local), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// DOS's serial number of the volume a path is on, as the program makes it from the device.
std::string SerialOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  const auto device = static_cast<std::uint64_t>(st.st_dev);
  const auto folded = static_cast<std::uint32_t>(device ^ (device >> 32));
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", folded >> 16, folded & 0xFFFF);
  return text;
}

class DosCommands : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    fixture_ = dir_ / "fixture";
    out_ = dir_ / "out";
    fs::create_directories(out_);
    MakeTree(fixture_, {{"README.TXT", std::string(1234, 'r')},
                        {"notes.txt", "line one\nline 2\n"},
                        {"Makefile", std::string(42, 'm')},
                        {"verylongname.document", ""},
                        {"archive.tar.gz", ""},
                        {".hidden", "not shown"},
                        {"SUB/", ""}});
    // A large file that takes no room.
    fs::resize_file(fixture_ / "archive.tar.gz", 1234567);
    SetTime(fixture_ / "README.TXT", 2026, 12, 1, 9, 30);
    SetTime(fixture_ / "notes.txt", 2026, 11, 30, 23, 59);
    SetTime(fixture_ / "archive.tar.gz", 2027, 1, 2, 0, 5);
    SetTime(fixture_ / "verylongname.document", 2026, 6, 15, 12, 0);
    SetTime(fixture_ / "Makefile", 2026, 12, 25, 14, 5);
    SetTime(fixture_ / "SUB", 2026, 12, 2, 8, 0);
    SetTime(fixture_, 2026, 12, 3, 10, 0);
    SetTime(dir_, 2026, 11, 11, 11, 11);
    fs::current_path(fixture_);
  }

  // Runs a line in the fixture directory; the program must not end.
  CommandOutcome Command(std::string_view line) {
    CommandOutcome outcome;
    EXPECT_EQ(Run([&] { outcome = RunCommand(line); }), -1) << line;
    return outcome;
  }

  // The header DIR and VOL begin with.
  std::string VolumeLines() const {
    return "\n Volume in drive C has no label\n Volume Serial Number is " + SerialOf(fixture_) +
           "\n";
  }

  // The line of free bytes DIR ends with, its figure (right-aligned to column 32) replaced by
  // "#", after checking it against the file system's own.
  static std::string WithoutFreeBytes(std::string text) {
    const std::string tail = " bytes free\n";
    const auto end = text.rfind(tail);
    if (end == std::string::npos || end + tail.size() != text.size()) return text;
    const auto start = text.find_last_of(' ', end - 1) + 1;
    const std::string figure = text.substr(start, end - start);
    std::string digits;
    for (std::size_t i = 0; i < figure.size(); ++i) {
      const bool comma = (figure.size() - i) % 4 == 0;
      EXPECT_EQ(figure[i] == ',', comma) << figure;
      if (!comma) digits += figure[i];
    }
    struct statvfs fs_stat {};
    EXPECT_EQ(::statvfs(".", &fs_stat), 0);
    const double free_now =
        static_cast<double>(fs_stat.f_bavail) * static_cast<double>(fs_stat.f_frsize);
    EXPECT_NEAR(std::strtod(digits.c_str(), nullptr), free_now, 64.0 * 1024 * 1024 + free_now / 100)
        << figure;
    const auto line_start = text.rfind('\n', end - 1) + 1;
    EXPECT_EQ(end, 32u + line_start) << "the figure ends in column 32";
    EXPECT_EQ(text.find_first_not_of(' ', line_start), start);
    return text.substr(0, line_start) + "#" + tail;
  }

  fs::path fixture_;
  fs::path out_;
};

const std::string kListing =
    ".            <DIR>         12-03-26  10:00a\n"
    "..           <DIR>         11-11-26  11:11a\n"
    "ARCHIVET GZ      1,234,567 01-02-27  12:05a\n"
    "MAKEFILE                42 12-25-26   2:05p\n"
    "NOTES    TXT            16 11-30-26  11:59p\n"
    "README   TXT         1,234 12-01-26   9:30a\n"
    "SUB          <DIR>         12-02-26   8:00a\n"
    "VERYLONG DOC             0 06-15-26  12:00p\n"
    "        8 file(s)      1,235,859 bytes\n";

TEST_F(DosCommands, DirListsInDosFormat) {
  const struct {
    const char* line;
    std::string directory;  // under the fixture
    std::string entries;
  } cases[] = {
      {"DIR", "", kListing + "#"},
      {"dir .", "", kListing + "#"},
      {"DIR/W", "",
       "[.]            [..]           ARCHIVET.GZ    MAKEFILE       NOTES.TXT\n"
       "README.TXT     [SUB]          VERYLONG.DOC\n"
       "        8 file(s)      1,235,859 bytes\n#"},
      {"DIR *.TXT", "",
       "NOTES    TXT            16 11-30-26  11:59p\n"
       "README   TXT         1,234 12-01-26   9:30a\n"
       "        2 file(s)          1,250 bytes\n#"},
      // A name without an extension stands for every extension, as on DOS.
      {"DIR readme", "",
       "README   TXT         1,234 12-01-26   9:30a\n"
       "        1 file(s)          1,234 bytes\n#"},
      {"DIR MAKEFILE.", "",
       "MAKEFILE                42 12-25-26   2:05p\n"
       "        1 file(s)             42 bytes\n#"},
      {"DIR *.GZ /W", "", "ARCHIVET.GZ\n        1 file(s)      1,234,567 bytes\n#"},
      {"DIR SUB", "/SUB",
       ".            <DIR>         12-02-26   8:00a\n"
       "..           <DIR>         12-03-26  10:00a\n"
       "        2 file(s)              0 bytes\n#"},
      {"DIR NOSUCH.*", "", "File not found\n"},
  };
  for (const auto& c : cases) {
    fs::remove(out_ / "LIST.TXT");
    const CommandOutcome outcome = Command(std::string(c.line) + " > ..\\OUT\\LIST.TXT");
    const std::string expected = VolumeLines() + " Directory of " + fixture_.string() +
                                 c.directory + "\n\n" + c.entries +
                                 (c.entries.back() == '#' ? " bytes free\n" : "");
    EXPECT_EQ(WithoutFreeBytes(ReadBytes(out_ / "LIST.TXT")), expected) << c.line;
    EXPECT_EQ(outcome.Succeeded(), c.entries != "File not found\n") << c.line;
  }
  EXPECT_TRUE(ScreenLines().empty());
}

TEST_F(DosCommands, DirOnTheScreenShowsTheSameLines) {
  Command("DIR *.TXT");
  const Lines expected = {"",
                          " Volume in drive C has no label",
                          " Volume Serial Number is " + SerialOf(fixture_),
                          " Directory of " + fixture_.string(),
                          "",
                          "NOTES    TXT            16 11-30-26  11:59p",
                          "README   TXT         1,234 12-01-26   9:30a",
                          "        2 file(s)          1,250 bytes"};
  Lines shown = ScreenLines();
  ASSERT_EQ(shown.size(), expected.size() + 1);
  EXPECT_NE(shown.back().find(" bytes free"), std::string::npos);
  shown.pop_back();
  EXPECT_EQ(shown, expected);
}

TEST_F(DosCommands, DirRefusesSwitchesItDoesNotKnow) {
  const CommandOutcome outcome = Command("DIR /X");
  EXPECT_EQ(ScreenLines(), Lines{"Invalid switch - /X"});
  EXPECT_EQ(outcome.reason, "Invalid switch - /X");
}

TEST_F(DosCommands, VolVerAndClsSayWhatDosSaid) {
  Command("VOL");
  EXPECT_EQ(ScreenLines(), (Lines{"", " Volume in drive C has no label",
                                  " Volume Serial Number is " + SerialOf(fixture_)}));
  Console().Reset();
  Command("VER");
  EXPECT_EQ(ScreenLines(), (Lines{"", "Cuebatch Version " CUEBATCH_VERSION, ""}));
  Command("VER > ..\\OUT\\VER.TXT");
  EXPECT_EQ(ReadBytes(out_ / "VER.TXT"), "\nCuebatch Version " CUEBATCH_VERSION "\n\n");
  Locate(10, 20);
  PrintText("something");
  // Its output sent elsewhere, CLS has no screen to clear.
  Command("CLS > NUL");
  EXPECT_TRUE(TextAt(10, 20, "something"));
  const auto clears = Console().ClearCount();
  EXPECT_TRUE(Command("CLS").Succeeded());
  EXPECT_EQ(Console().ClearCount(), clears + 1);
  EXPECT_EQ(Row(10), std::string(80, ' '));
  EXPECT_EQ(Console().CursorRow(), 1);
  EXPECT_EQ(Console().CursorColumn(), 1);
}

// A table of lines run in a copy of the fixture's files: the screen, the files after, and
// whether the command was refused.
struct CommandCase {
  const char* what;
  std::string line;
  Lines screen;
  FileTree changed = {};  // entries made or changed (directories end in "/"), by name
  FileTree removed = {};  // entries that are gone
  const char* refused = "";
  Lines print_jobs = {};
};

const std::string kNotes = "line one\nline 2\n";
const std::string kReadme(1234, 'r');
const Lines kCopied = {"        1 file(s) copied"};
const Lines kNoneCopied = {"        0 file(s) copied"};

Lines With(Lines first, const Lines& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const CommandCase kCommandCases[] = {
    // ECHO
    {"ECHO alone says echo is on", "ECHO", {"ECHO is on"}},
    {"ECHO and a blank, as a run passes it", "ECHO \rEXIT", {"ECHO is on"}},
    {"ECHO dot is an empty line", "ECHO.", {""}},
    {"ECHO keeps the blanks of its text", "ECHO HELLO  WORLD", {"HELLO  WORLD"}},
    {"ECHO skips one blank only", "ECHO  LEAD", {" LEAD"}},
    {"ECHO dot and text", "ECHO.TEXT", {"TEXT"}},
    {"ECHO OFF prints nothing", "ECHO OFF", {}},
    {"echo on prints nothing", "echo on", {}},
    {"ECHO keeps the blank before a redirection", "ECHO x > E.TXT", {}, {{"E.TXT", "x \n"}}},
    {"ECHO dot into a file", "ECHO.>E.TXT", {}, {{"E.TXT", "\n"}}},
    {"ECHO of code page 437 text into a file", "ECHO \x8E>E.TXT", {}, {{"E.TXT", "\xC3\x84\n"}}},
    // TYPE
    {"TYPE shows a file", "TYPE NOTES.TXT", {"line one", "line 2"}},
    {"type finds a file of another case", "type Notes.Txt", {"line one", "line 2"}},
    {"TYPE into a file copies its bytes",
     "TYPE ARCHIVE.TAR.GZ > T.DAT",
     {},
     {{"T.DAT", std::string(1234567, '\0')}}},
    {"TYPE of a missing file", "TYPE NOSUCH.TXT", {"File not found"}, {}, {}, "File not found"},
    {"TYPE of a directory", "TYPE SUB", {"Access denied"}, {}, {}, "Access denied"},
    {"TYPE alone", "TYPE", {"Required parameter missing"}, {}, {}, "Required parameter missing"},
    {"TYPE of two files",
     "TYPE NOTES.TXT README.TXT",
     {"Too many parameters - README.TXT"},
     {},
     {},
     "Too many parameters - README.TXT"},
    {"TYPE NUL shows nothing", "TYPE NUL", {}},
    {"TYPE of a serial port",
     "TYPE COM1",
     {"Read fault error reading device COM1"},
     {},
     {},
     "Read fault error reading device COM1"},
    // COPY
    {"COPY to a new file", "COPY NOTES.TXT COPY.TXT", kCopied, {{"COPY.TXT", kNotes}}},
    {"COPY replaces a file of another case",
     "COPY NOTES.TXT readme.txt",
     kCopied,
     {{"README.TXT", kNotes}}},
    {"COPY into a directory keeps the name",
     "copy notes.txt sub",
     kCopied,
     {{"SUB/notes.txt", kNotes}}},
    {"COPY into a directory with its separator",
     "COPY NOTES.TXT SUB\\",
     kCopied,
     {{"SUB/notes.txt", kNotes}}},
    {"COPY joins files with +",
     "COPY NOTES.TXT+README.TXT BOTH.TXT",
     kCopied,
     {{"BOTH.TXT", kNotes + kReadme}}},
    {"COPY joins files with + between blanks",
     "COPY NOTES.TXT + README.TXT BOTH.TXT",
     kCopied,
     {{"BOTH.TXT", kNotes + kReadme}}},
    {"COPY with + and no target appends to the first",
     "COPY NOTES.TXT+README.TXT",
     kCopied,
     {{"notes.txt", kNotes + kReadme}}},
    {"COPY of a file onto itself",
     "COPY NOTES.TXT notes.txt",
     With({"File cannot be copied onto itself"}, kNoneCopied),
     {},
     {},
     "File cannot be copied onto itself"},
    {"COPY without a target, here",
     "COPY NOTES.TXT",
     With({"File cannot be copied onto itself"}, kNoneCopied),
     {},
     {},
     "File cannot be copied onto itself"},
    {"COPY without a target, from elsewhere",
     "COPY SUB\\..\\NOTES.TXT",
     With({"File cannot be copied onto itself"}, kNoneCopied),
     {},
     {},
     "File cannot be copied onto itself"},
    {"COPY of a missing file",
     "COPY NOSUCH.TXT X.TXT",
     With({"File not found - NOSUCH.TXT"}, kNoneCopied),
     {},
     {},
     "File not found - NOSUCH.TXT"},
    {"COPY joining a missing file writes nothing",
     "COPY NOTES.TXT+NOSUCH.TXT BOTH.TXT",
     With({"File not found - NOSUCH.TXT"}, kNoneCopied),
     {},
     {},
     "File not found - NOSUCH.TXT"},
    {"COPY onto a later source keeps it",
     "COPY README.TXT+NOTES.TXT NOTES.TXT",
     With({"Content of destination lost before copy"}, kNoneCopied),
     {},
     {},
     "Content of destination lost before copy"},
    {"COPY alone", "COPY", {"Required parameter missing"}, {}, {}, "Required parameter missing"},
    {"COPY with wildcards into a directory",
     "COPY *.TXT SUB",
     {"notes.txt", "README.TXT", "        2 file(s) copied"},
     {{"SUB/README.TXT", kReadme}, {"SUB/notes.txt", kNotes}}},
    {"COPY to NUL", "COPY NOTES.TXT NUL", kCopied},
    {"COPY to NUL.TXT", "COPY NOTES.TXT NUL.TXT", kCopied},
    {"COPY to CON", "COPY NOTES.TXT CON", With({"line one", "line 2"}, kCopied)},
    {"COPY to PRN", "COPY NOTES.TXT PRN", kCopied, {}, {}, "", {kNotes}},
    {"COPY to LPT1:", "COPY NOTES.TXT LPT1:", kCopied, {}, {}, "", {kNotes}},
    {"COPY to a serial port",
     "COPY NOTES.TXT COM1",
     With({"Write fault error writing device COM1"}, kNoneCopied),
     {},
     {},
     "Write fault error writing device COM1"},
    {"COPY of NUL makes an empty file", "COPY NUL EMPTY.TXT", kCopied, {{"EMPTY.TXT", ""}}},
    {"COPY's count into NUL", "COPY NOTES.TXT C.TXT > NUL", {}, {{"C.TXT", kNotes}}},
    // MD and RD
    {"MD makes a directory as written", "MD NewDir", {}, {{"NewDir/", ""}}},
    {"MKDIR in a directory of another case", "MKDIR sub\\inner", {}, {{"SUB/inner/", ""}}},
    {"MD of an existing directory of another case",
     "md sub",
     {"Unable to create directory"},
     {},
     {},
     "Unable to create directory"},
    {"MD under a missing directory",
     "MD NOSUCH\\INNER",
     {"Unable to create directory"},
     {},
     {},
     "Unable to create directory"},
    {"MD of a device name",
     "MD NUL",
     {"Unable to create directory"},
     {},
     {},
     "Unable to create directory"},
    {"MD alone", "MD", {"Required parameter missing"}, {}, {}, "Required parameter missing"},
    {"RD removes an empty directory of another case", "rd sub", {}, {}, {{"SUB/", ""}}},
    {"RMDIR of a directory that holds files",
     "RMDIR ..",
     {"Invalid path, not directory,", "or directory not empty"},
     {},
     {},
     "Invalid path, not directory,\nor directory not empty"},
    {"RD of a missing directory",
     "RD NOSUCH",
     {"Invalid path, not directory,", "or directory not empty"},
     {},
     {},
     "Invalid path, not directory,\nor directory not empty"},
    {"RD of a file",
     "RD NOTES.TXT",
     {"Invalid path, not directory,", "or directory not empty"},
     {},
     {},
     "Invalid path, not directory,\nor directory not empty"},
    {"RD alone", "RD", {"Required parameter missing"}, {}, {}, "Required parameter missing"},
};

// A case shows as its label in the test list.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.what;
}

std::string CommandCaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  return CaseName(info.param.what);
}

class InternalCommands : public DosCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(InternalCommands, PrintDosTextsAndChangeTheFiles) {
  const CommandCase& c = GetParam();
  host_.interactive = false;
  const FileTree before = ReadTree(fixture_);
  const CommandOutcome outcome = Command(c.line);
  EXPECT_EQ(ScreenLines(), c.screen);
  EXPECT_EQ(host_.print_jobs, c.print_jobs);
  FileTree expected;
  for (const auto& entry : before) {
    bool gone = false;
    for (const auto& r : c.removed) gone = gone || r.first == entry.first;
    bool changed = false;
    for (const auto& m : c.changed) changed = changed || m.first == entry.first;
    if (!gone && !changed) expected.push_back(entry);
  }
  expected.insert(expected.end(), c.changed.begin(), c.changed.end());
  EXPECT_EQ(ReadTree(fixture_), Sorted(expected));
  if (*c.refused != '\0') {
    EXPECT_EQ(outcome.kind, CommandOutcome::Kind::kRefused);
    EXPECT_EQ(outcome.reason, c.refused);
  } else {
    EXPECT_TRUE(outcome.Succeeded()) << outcome.reason;
  }
  EXPECT_TRUE(host_.spawned.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, InternalCommands, ::testing::ValuesIn(kCommandCases),
                         CommandCaseName);

TEST_F(DosCommands, TypeShowsTabsAndStopsAtTheEndOfFileMark) {
  WriteBytes(fixture_ / "tabs.txt", "a\tb\r\ncol\tx\r\nend\x1Anot shown\n");
  Command("TYPE TABS.TXT");
  EXPECT_EQ(ScreenLines(), (Lines{"a       b", "col     x"}));
  // The last line has no line end, and the cursor stays after it, as on DOS.
  EXPECT_EQ(Row(3), "end" + std::string(77, ' '));
  EXPECT_EQ(Console().CursorRow(), 3);
  EXPECT_EQ(Console().CursorColumn(), 4);
}

TEST_F(DosCommands, CopyOfAReadOnlyTargetIsRefusedEvenForRoot) {
  WriteBytes(fixture_ / "RO.TXT", "kept");
  fs::permissions(fixture_ / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  const CommandOutcome outcome = Command("COPY NOTES.TXT RO.TXT");
  EXPECT_EQ(ScreenLines(), With({"Access denied"}, kNoneCopied));
  EXPECT_EQ(outcome.reason, "Access denied");
  EXPECT_EQ(ReadBytes(fixture_ / "RO.TXT"), "kept");
}

// COPY CON reads what is typed, echoed, up to Ctrl+Z (or F6) and Enter; nobody at the keyboard,
// it reads nothing and waits for nothing.
TEST_F(DosCommands, CopyConReadsTheKeyboardUntilTheEndOfFileMark) {
  host_.keys = {"a", "b", "x", "\b", "\r", "c", std::string("\0@", 2), "\r", "left"};
  Command("COPY CON TYPED.TXT");
  EXPECT_EQ(ReadBytes(fixture_ / "TYPED.TXT"), "ab\nc");
  EXPECT_EQ(ScreenLines(), (Lines{"ab", "c^Z", "        1 file(s) copied"}));
  EXPECT_EQ(host_.keys, std::deque<std::string>{"left"});
  Console().Reset();
  host_.interactive = false;
  Command("COPY CON EMPTY.TXT");
  EXPECT_EQ(ReadBytes(fixture_ / "EMPTY.TXT"), "");
  EXPECT_EQ(ScreenLines(), (Lines{"        1 file(s) copied"}));
}

// DIR /P waits for a key after each screenful when it writes on the screen, and says where it
// goes on.
TEST_F(DosCommands, DirPWaitsAfterEachScreenful) {
  for (int i = 0; i < 30; ++i) WriteBytes(fixture_ / "SUB" / ("F" + std::to_string(100 + i)), "");
  host_.keys = {"k"};
  Command("DIR SUB /P");
  EXPECT_TRUE(host_.keys.empty());
  const Lines shown = ScreenLines();
  const auto prompt = std::find(shown.begin(), shown.end(), "Press any key to continue . . .");
  ASSERT_NE(prompt, shown.end());
  ASSERT_GE(shown.end() - prompt, 3);
  EXPECT_EQ(prompt[2], "(continuing " + (fixture_ / "SUB").string() + ")");
  // Written to a file, it never waits.
  host_.keys = {"k"};
  Command("DIR SUB /P > ..\\OUT\\LIST.TXT");
  EXPECT_EQ(host_.keys, std::deque<std::string>{"k"});
  EXPECT_EQ(ReadBytes(out_ / "LIST.TXT").find("Press any key"), std::string::npos);
}

TEST_F(DosCommands, RdOfTheCurrentDirectoryIsRefused) {
  fs::current_path(fixture_ / "SUB");
  const CommandOutcome outcome = Command("RD .");
  const std::string message =
      "Attempt to remove current directory - " + (fixture_ / "SUB").string();
  std::string shown;
  for (const std::string& line : ScreenLines()) shown += line;  // a long path wraps
  EXPECT_EQ(shown, message);
  EXPECT_EQ(outcome.reason, message);
  EXPECT_TRUE(fs::is_directory(fixture_ / "SUB"));
}

TEST_F(DosCommands, PauseWaitsForAKeyOnlyWhenSomeoneCanPressOne) {
  host_.interactive = false;
  Command("PAUSE");
  EXPECT_EQ(ScreenLines(), Lines{"Press any key to continue . . ."});
  EXPECT_EQ(host_.polls, 0);
  Console().Reset();
  host_.interactive = true;
  host_.keys = {"", "x", "y"};
  Command("PAUSE");
  EXPECT_EQ(ScreenLines(), Lines{"Press any key to continue . . ."});
  EXPECT_EQ(host_.keys, std::deque<std::string>{"y"});
  // Its text can be thrown away; the key is still waited for.
  Console().Reset();
  Command("PAUSE > NUL");
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_TRUE(host_.keys.empty());
}

TEST_F(DosCommands, SetShowsTheEnvironmentAndSetsOnlyForItsLine) {
  SetEnvironment("CUEBATCH_PROBE", "Value One");
  Command("SET > ..\\OUT\\ENV.TXT");
  const std::string all = ReadBytes(out_ / "ENV.TXT");
  EXPECT_NE(all.find("\nCUEBATCH_PROBE=Value One\n"), std::string::npos) << all;
  EXPECT_NE(all.find("PATH="), std::string::npos);
  // A name is made capitals, its value kept; the change holds for the rest of the line.
  Command("SET cuebatch_line=abc| SET > ..\\OUT\\ENV.TXT");
  EXPECT_NE(ReadBytes(out_ / "ENV.TXT").find("\nCUEBATCH_LINE=abc\n"), std::string::npos);
  Command("SET CUEBATCH_PROBE=| SET > ..\\OUT\\ENV.TXT");
  EXPECT_EQ(ReadBytes(out_ / "ENV.TXT").find("CUEBATCH_PROBE="), std::string::npos);
  // The line's processor ends with the line: nothing stays.
  EXPECT_EQ(std::getenv("CUEBATCH_LINE"), nullptr);
  EXPECT_STREQ(std::getenv("CUEBATCH_PROBE"), "Value One");
  EXPECT_TRUE(ScreenLines().empty());
  const CommandOutcome outcome = Command("SET CUEBATCH_PROBE");
  EXPECT_EQ(ScreenLines(), Lines{"Syntax error"});
  EXPECT_EQ(outcome.reason, "Syntax error");
  UnsetEnvironment("CUEBATCH_PROBE");
}

TEST_F(DosCommands, ASetReachesTheProgramsLaterInItsLine) {
  host_.on_pipeline = RealPipeline;
  Command("SET GREETING=Hello there| PRINTENV GREETING > ..\\OUT\\G.TXT");
  EXPECT_EQ(ReadBytes(out_ / "G.TXT"), "Hello there\n");
  EXPECT_EQ(std::getenv("GREETING"), nullptr);
}

TEST_F(DosCommands, AProgramOfTheSameNameDoesNotHideAnInternalCommand) {
  const char* path = std::getenv("PATH");
  const std::string saved = path == nullptr ? "" : path;
  fs::create_directories(dir_ / "bin");
  for (const char* name : {"echo", "dir", "type", "copy", "set", "ver"}) {
    WriteProgram(dir_ / "bin" / name, "#!/bin/sh\n: > \"$0.ran\"\n");
  }
  SetEnvironment("PATH", (dir_ / "bin").string());
  host_.on_spawn = RealSpawn;
  host_.on_pipeline = RealPipeline;
  for (const char* line : {"ECHO HI", "echo hi > NUL", "DIR > NUL", "TYPE NOTES.TXT", "SET > NUL",
                           "Ver", "COPY NOTES.TXT NUL"}) {
    Command(line);
  }
  SetEnvironment("PATH", saved);
  EXPECT_TRUE(host_.spawned.empty());
  EXPECT_TRUE(host_.pipelines.empty());
  for (const auto& entry : fs::directory_iterator(dir_ / "bin")) {
    EXPECT_NE(entry.path().extension(), ".ran") << entry.path();
  }
  const Lines shown = ScreenLines();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "HI");
}

TEST_F(DosCommands, DelTakesItsAnswerFromAPipe) {
  const struct {
    const char* line;
    const char* answer_row;
    bool deleted;
  } cases[] = {
      {"ECHO Y | DEL *.*", "Are you sure (Y/N)?Y", true},
      {"ECHO n | DEL *.*", "Are you sure (Y/N)?N", false},
      {"TYPE NUL | DEL *.*", "Are you sure (Y/N)?", false},
  };
  for (const auto& c : cases) {
    WriteBytes(fixture_ / "SUB" / "A.TXT", "a");
    fs::current_path(fixture_ / "SUB");
    Console().Reset();
    host_.interactive = true;  // the pipe answers, not the keyboard
    Command(c.line);
    EXPECT_EQ(ScreenLines(), (Lines{"All files in directory will be deleted!", c.answer_row}))
        << c.line;
    EXPECT_EQ(fs::exists(fixture_ / "SUB" / "A.TXT"), !c.deleted) << c.line;
    EXPECT_EQ(host_.polls, 0) << c.line;
  }
}

}  // namespace
}  // namespace cuebatch::testing
#endif
