// The built program with no terminal: output to a pipe (as under cron) carries no control
// sequence, keys come from standard input's bytes, the end of input ends the program, and
// nothing waits for a key that cannot come.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/posix/locales.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

struct Outcome {
  std::string output;
  int exit_status = -1;  // -1: did not end in time, or ended by a signal
};

// Runs the program in dir with stdin fed from input (left open until the program ends when
// keep_open) and stdout and stderr read from a pipe.
Outcome RunPiped(const std::filesystem::path& dir, const std::vector<std::string>& args,
                 const std::string& input, bool keep_open = false,
                 const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"}) {
  std::vector<std::string> argv{CUEBATCH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::pair<std::string, std::string>> settings{{"TERM", "xterm-256color"}};
  for (const std::string& e : env) {
    const auto equals = e.find('=');
    settings.emplace_back(e.substr(0, equals), e.substr(equals + 1));
  }
  testing::PipedChild program(argv, dir, settings);
  program.Type(input);
  const int exit_status = program.Finish(keep_open, std::chrono::seconds(20));
  return {program.output(), exit_status};
}

class NoTerminal : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir_ / "DATA"); }
  const testing::ScratchDirectory scratch_{"cuebatch-notty"};
  const std::filesystem::path& dir_ = scratch_.path();
};

// A session from a pipe, whole: at each key wait the rows that changed since the last one, top
// to bottom, each row whole without its trailing blanks: the menu; V, the View screen on the
// demo's event 1; "+", the rows that differ for event 2; Q, the menu again; Q, the closing
// screen. The README shows this session.
constexpr const char* kSession =
    "                          ┌─────────────────────┐\n"
    "                          │ Cuebatch Setup Menu │\n"
    "                          └─────────────────────┘\n"
    "                              <A>dd Events\n"
    "                              <E>dit Events\n"
    "                              <D>elete Events\n"
    "                              <V>iew Events\n"
    "                              <P>rint Events\n"
    "                              <T>est An Event\n"
    "                              <Q>uit\n"
    "                          Please Enter Selection :\n"
    "  Event #  1  Of #  6\n"
    "  Time Created : 08:02:11\n"
    "  Date Created : 03-04-2025\n"
    "  Active Event : YES\n"
    "  Event Name   : DISK USAGE\n"
    "  Event Path   : C:\\TMP\n"
    "  Event File   : DF\n"
    "  Switches     : -H\n"
    "  Comments     : FREE SPACE ON EVERY MOUNTED FILE SYSTEM, IN POWERS OF 1000\n"
    "  <+> Increase   <-> Decrease\n"
    "  <Q>uit\n"
    "  Event #  2  Of #  6\n"
    "  Time Created : 08:05:47\n"
    "  Event Name   : WHO IS ON\n"
    "  Event Path   : C:\\\n"
    "  Event File   : WHO\n"
    "  Comments     : USERS LOGGED IN, WITH A LINE OF COLUMN HEADINGS\n"
    "                          ┌─────────────────────┐\n"
    "                          │ Cuebatch Setup Menu │\n"
    "                          └─────────────────────┘\n"
    "                              <A>dd Events\n"
    "                              <E>dit Events\n"
    "                              <D>elete Events\n"
    "                              <V>iew Events\n"
    "                              <P>rint Events\n"
    "                              <T>est An Event\n"
    "                              <Q>uit\n"
    "                          Please Enter Selection :\n"
    " Cuebatch Version 2.10\n"
    " A text-mode event launcher: it keeps a list of programs and starts them.\n"
    " Free software, distributed under the MIT licence.\n";

TEST_F(NoTerminal, ASessionComesOutAsTheRowsEachKeyChanged) {
  std::filesystem::copy_file(
      std::filesystem::path(CUEBATCH_SOURCE_DIR) / "demo" / "DATA" / "VUDO.DAT",
      dir_ / "DATA" / "VUDO.DAT");
  const Outcome run = RunPiped(dir_, {"-C"}, "v+qq");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, kSession);
}

TEST_F(NoTerminal, TheHelpStreamsAsLinesOfText) {
  const Outcome run = RunPiped(dir_, {"-H"}, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("-C      To configure the event file.\n"), std::string::npos);
  EXPECT_NE(run.output.find("Cuebatch      Will run the events that are tagged active.\n"),
            std::string::npos);
}

TEST_F(NoTerminal, KeysComeFromStandardInputAndItsEndEndsTheProgram) {
  struct Case {
    const char* what;
    std::string keys;
  };
  for (const Case& c : {Case{"menu, View, back, Quit", "vqq"},
                        Case{"input ends while the menu waits", "v"}, Case{"no input", ""}}) {
    const Outcome run = RunPiped(dir_, {"-C"}, c.keys);
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << c.what;
    EXPECT_NE(run.output.find("Cuebatch Setup Menu"), std::string::npos) << c.what;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "DATA" / "VUDO.DAT")) << c.what;
  }
}

TEST_F(NoTerminal, TextOutsideAsciiIsUtf8AndTypedLinesAreKept) {
  // A new event typed through the entry form from a pipe, Enter as LF.
  const Outcome run = RunPiped(dir_, {"-C"}, "anCaf\xc3\xa9\npC:\\X\nfPROG\nqq");
  EXPECT_EQ(run.exit_status, 0);
  std::ifstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 234u);
  EXPECT_EQ(bytes.substr(22, 5), "Caf\x82 ");  // é in code page 437
  EXPECT_NE(run.output.find("Caf\xc3\xa9"), std::string::npos);
}

// The entry form repaints its clock on every poll; the lines show it once a key.
TEST_F(NoTerminal, TheClockOfTheEntryFormIsNotRepaintedInTheLines) {
  const std::string command = "cd " + testing::ShellQuote(dir_.string()) +
                              " && (printf a; sleep 1; printf qq) | TERM=xterm-256color " +
                              testing::ShellQuote(CUEBATCH_BINARY) + " -C > out.txt 2>&1";
  ASSERT_EQ(testing::RunChild({"/bin/sh", "-c", command}, {}).exit_code, 0);
  std::ifstream in(dir_ / "out.txt", std::ios::binary);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(output.find("Today's Date"), std::string::npos) << output;
  int clocks = 0;
  for (std::size_t at = output.find("Event #"); at != std::string::npos;
       at = output.find("Event #", at + 1)) {
    ++clocks;
  }
  // Once when the form is drawn, once after the Q that ends it.
  EXPECT_LE(clocks, 2) << output;
  EXPECT_LT(output.size(), 2000u) << output;
}

// The lines and the keys follow the locale's character set: UTF-8, Latin-1 or ASCII, with
// frames of + - | where the set has no box drawing.
TEST_F(NoTerminal, LinesAndKeysAreInTheLocalesCharacterSet) {
  std::string why;
  const std::string latin1 = testing::Latin1LocalePath(&why);
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string typed_e_acute;
    std::string stored;  // the name field's first bytes
    std::string shown;   // in the lines
    std::string frame;   // the menu frame's line
    std::string corner;  // its top corners
  };
  std::vector<Case> cases = {
      {"C.UTF-8",
       {"LC_ALL=C.UTF-8"},
       "\xc3\xa9",
       "Caf\x82",
       "Caf\xc3\xa9",
       "\xe2\x94\x80",
       "\xe2\x94\x8c"},
      {"C", {"LC_ALL=C"}, "\xc3\xa9", "Caf ", "Caf\n", "-", "+"},
  };
  if (!latin1.empty()) {
    cases.push_back({"Latin-1",
                     {"LOCPATH=" + latin1, std::string("LC_ALL=") + testing::kLatin1Locale},
                     "\xe9",
                     "Caf\x82",
                     "Caf\xe9",
                     "-",
                     "+"});
  }
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "DATA" / "VUDO.DAT");
    const Outcome run =
        RunPiped(dir_, {"-C"}, "anCaf" + c.typed_e_acute + "\npC:\\X\nfPROG\nqq", false, c.env);
    EXPECT_EQ(run.exit_status, 0) << c.what;
    std::ifstream store(dir_ / "DATA" / "VUDO.DAT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 234u) << c.what;
    EXPECT_EQ(bytes.substr(22, 4), c.stored) << c.what;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.what << ": " << run.output;
    // The first line is the menu frame's top row, whole.
    std::string top = std::string(26, ' ') + c.corner;
    for (int i = 0; i < 21; ++i) top += c.frame;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')),
              top + (c.corner == "+" ? "+" : "\xe2\x94\x90"))
        << c.what << ": " << run.output;
    if (c.frame == "-") {
      for (char ch : run.output) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
          EXPECT_TRUE(c.what == std::string("Latin-1") && (ch == '\xe9')) << c.what;
        }
      }
    }
  }
  if (latin1.empty()) GTEST_SKIP() << "Latin-1 case not run: " << why;
}

TEST_F(NoTerminal, AFatalErrorDoesNotWaitForAKey) {
  std::filesystem::remove(dir_ / "DATA");
  // Standard input stays open: a wait for a key would never end.
  const Outcome run = RunPiped(dir_, {"-H"}, "", /*keep_open=*/true);
  EXPECT_EQ(run.exit_status, 76);
  EXPECT_NE(run.output.find("Path not found in module"), std::string::npos);
  EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
}

TEST_F(NoTerminal, TheTestScreensPromptTakesNoKey) {
  {
    std::ofstream script(dir_ / "mark");
    script << "#!/bin/sh\necho run >> runs.txt\n";
  }
  std::filesystem::permissions(dir_ / "mark", std::filesystem::perms::owner_all);
  std::string path = "C:" + dir_.string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  std::ofstream(dir_ / "DATA" / "VUDO.DAT", std::ios::binary)
      << cuebatch::testing::MakeRecord("Mark", path, "mark");
  // T, T, then Q to the menu and Q to the closing screen: both T's run the event.
  const Outcome run = RunPiped(dir_, {"-T"}, "ttqq");
  EXPECT_EQ(run.exit_status, 0);
  std::ifstream runs(dir_ / "runs.txt");
  std::string text((std::istreambuf_iterator<char>(runs)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "run\nrun\n") << run.output;
  const std::size_t first = run.output.find("Press any key to return");
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Press any key to return", first + 1), std::string::npos);
  EXPECT_NE(run.output.find("Cuebatch Version 2.10"), std::string::npos) << run.output;
}

// The event's directory as a DOS path with a drive letter.
std::string DosPathOf(const std::filesystem::path& dir) {
  std::string path = "C:" + dir.string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// DOS lines in a real run, with the built-in processor: a pipe, CON as the keyboard for "<" and
// the screen for ">", both for a program and for an internal command.
TEST_F(NoTerminal, DosLinesRunWithTheirPipesRedirectionsAndDevices) {
  testing::WriteProgram(dir_ / "reverse", "#!/bin/sh\nexec sed -n '1!G;h;$p'\n");
  testing::WriteProgram(dir_ / "emit", "#!/bin/sh\nprintf '%s\\n' \"$@\"\n");
  const std::string path = DosPathOf(dir_);
  std::ofstream(dir_ / "DATA" / "VUDO.DAT", std::ios::binary)
      << testing::MakeRecord("piped", path, "echo", "b a | reverse > piped.txt")
      << testing::MakeRecord("keyboard", path, "reverse", "< con > typed.txt")
      << testing::MakeRecord("to the screen", path, "emit", "from-a-program > CON")
      << testing::MakeRecord("echoed", path, "echo", "from echo > con:")
      << testing::MakeRecord("thrown away", path, "emit", "gone > nul");
  const Outcome run = RunPiped(dir_, {}, "one\ntwo\n", false, {"LC_ALL=C.UTF-8", "COMSPEC="});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::ReadBytes(dir_ / "PIPED.TXT"), "B A \n");
  EXPECT_EQ(testing::ReadBytes(dir_ / "TYPED.TXT"), "two\none\n");
  EXPECT_NE(run.output.find("FROM-A-PROGRAM\n"), std::string::npos) << run.output;
  // ECHO's line as the screen's row, its trailing blank dropped.
  EXPECT_NE(run.output.find("FROM ECHO\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("GONE"), std::string::npos) << run.output;
  for (const char* device : {"NUL", "CON", "CON:", "nul", "con"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / device)) << device;
  }
}

// CUEBATCH_CASE=keep: a Linux program gets its switches as the file holds them, in a run and
// from the Test screen; without it they are upper-cased, as on DOS.
TEST_F(NoTerminal, TheCaseOfTheSwitchesIsKeptOnRequest) {
  testing::WriteProgram(dir_ / "showargs",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> args.txt\n");
  std::ofstream(dir_ / "DATA" / "VUDO.DAT", std::ios::binary)
      << testing::MakeRecord("Args", DosPathOf(dir_), "showargs", "-la Mixed");
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
  } cases[] = {
      {{"CUEBATCH_CASE=keep"}, {}, "", "-la\nMixed\n"},
      {{"CUEBATCH_CASE=keep"}, {"-T"}, "tqq", "-la\nMixed\n"},
      {{}, {}, "", "-LA\nMIXED\n"},
      {{}, {"-T"}, "tqq", "-LA\nMIXED\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "args.txt");
    std::vector<std::string> env = {"LC_ALL=C.UTF-8", "COMSPEC="};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const Outcome run = RunPiped(dir_, c.args, c.input, false, env);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(testing::ReadBytes(dir_ / "args.txt"), c.expected) << run.output;
  }
  // A dry run shows the program line as a run under the same setting would pass it.
  for (const auto& [setting, line] :
       {std::pair<std::string, std::string>{"CUEBATCH_CASE=keep", "\tshowargs -la Mixed\n"},
        std::pair<std::string, std::string>{"CUEBATCH_CASE=", "\tSHOWARGS -LA MIXED\n"}}) {
    const Outcome run = RunPiped(dir_, {"--dry-run"}, "", false, {"LC_ALL=C.UTF-8", setting});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find(line), std::string::npos) << setting << ": " << run.output;
  }
}

TEST_F(NoTerminal, VersionIsTwoLinesWithoutTheEventFile) {
  std::filesystem::remove(dir_ / "DATA");
  const Outcome run = RunPiped(dir_, {"--version"}, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            "Cuebatch Version 2.10\nFree software, distributed under the MIT licence.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA"));
}

}  // namespace
}  // namespace cuebatch::e2e
