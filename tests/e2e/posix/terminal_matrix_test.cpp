// The setup screens on the terminals people have: each TERM, at 80 x 24, 80 x 25 and 132 x 43,
// in a UTF-8, an ASCII (C) and a Latin-1 locale. The program runs in a pseudo-terminal of that
// size; what it writes is read back by a terminal emulator of that type and character set,
// glyphs and colours included; keys are typed as that terminal sends them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "host/posix/terminfo.h"
#include "host/terminal/terminal_view.h"
#include "support/comspec_scripts.h"
#include "support/posix/locales.h"
#include "support/posix/pty_process.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

constexpr const char* kUnknownTerm = "no-such-terminal";

struct Size {
  int rows, columns;
};

enum class Locale { kUtf8, kC, kLatin1 };

std::string LocaleName(Locale locale) {
  return locale == Locale::kUtf8 ? "Utf8" : locale == Locale::kC ? "C" : "Latin1";
}

// How a case's size and locale are printed in its test's name.
void PrintTo(const Size& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}
void PrintTo(Locale locale, std::ostream* out) {
  *out << LocaleName(locale);
}

using MatrixParam = std::tuple<std::string, Size, Locale>;

class TerminalMatrix : public ::testing::TestWithParam<MatrixParam> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "DATA");
    term_ = std::get<0>(GetParam());
    size_ = std::get<1>(GetParam());
    locale_ = std::get<2>(GetParam());
    if (locale_ == Locale::kUtf8) env_ = {"LC_ALL=C.UTF-8"};
    if (locale_ == Locale::kC) env_ = {"LC_ALL=C"};
    if (locale_ == Locale::kLatin1) {
      std::string why;
      const std::string path = testing::Latin1LocalePath(&why);
      if (path.empty()) GTEST_SKIP() << why;
      env_ = {"LOCPATH=" + path, std::string("LC_ALL=") + testing::kLatin1Locale};
    }
    if (term_ != std::string(kUnknownTerm) && term_ != std::string("dumb")) {
      const auto caps = LoadTerminalCaps(term_);
      ASSERT_TRUE(caps) << "no terminfo entry for " << term_ << " (scripts/install-deps)";
      caps_ = *caps;
    } else {
      caps_ = AnsiTerminalCaps();
    }
  }

  // A key as this terminal sends it: its terminfo sequence, or the common one.
  std::string Key(const char* name, const char* common) const {
    const std::string sent =
        term_ == std::string(kUnknownTerm) ? "" : testing::Capability(term_, name);
    return sent.empty() ? common : sent;
  }

  // The cell shows DOS colour dos as this terminal can: the colour itself, the base colour in
  // bold with eight colours, bold (and for the key letters' yellow, underlined) without any.
  ::testing::AssertionResult Looks(const testing::VtScreen::Cell& cell, int dos) const {
    bool ok = false;
    if (!caps_.HasColors()) {
      ok = cell.bold == (dos >= 8) && cell.underline == (dos == kKeyLetterColor);
    } else if (caps_.colors >= 16) {
      ok = cell.fg == AnsiColor(dos) && !cell.bold;
    } else {
      ok = cell.fg == AnsiColor(dos & 7) && cell.bold == (dos >= 8);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << dos << " shown as fg " << testing::Describe(cell.fg)
           << (cell.bold ? " bold" : "") << (cell.underline ? " underlined" : "");
  }

  std::string Store() const { return testing::ReadBytes(dir_ / "DATA" / "VUDO.DAT"); }

  const testing::ScratchDirectory scratch_{"cuebatch-matrix"};
  const std::filesystem::path& dir_ = scratch_.path();
  std::string term_;
  Size size_{};
  Locale locale_ = Locale::kUtf8;
  std::vector<std::string> env_;
  TerminalCaps caps_;
};

TEST_P(TerminalMatrix, MenuViewAndEntryFormWithATypedAndEditedLine) {
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_, term_, size_.rows, size_.columns,
                              env_);
  ASSERT_TRUE(program.started());
  if (term_ == "dumb") {
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.exit_code(), 1);
    EXPECT_NE(program.output().find("need a terminal that places the cursor; TERM=dumb cannot"),
              std::string::npos)
        << program.output();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA" / "VUDO.DAT"));
    return;
  }
  const bool utf8 = locale_ == Locale::kUtf8;
  testing::VtScreen screen(size_.rows, size_.columns, utf8, caps_.line_drawing,
                           caps_.wraps_at_margin && !caps_.delays_wrap);
  program.ShowOn(screen);

  // The menu: its frame, title and key letters, each in its colour.
  ASSERT_TRUE(program.ReadUntil([&] {
    return screen.Text(14, 27, 24) == "Please Enter Selection :";
  })) << screen.Dump();
  EXPECT_EQ(screen.Text(1, 27, 3), "┌──") << screen.Dump();
  EXPECT_EQ(screen.Text(2, 27, 1), "│") << screen.Dump();
  EXPECT_EQ(screen.Text(2, 29, 19), "Cuebatch Setup Menu");
  EXPECT_TRUE(Looks(screen.At(2, 29), 15));
  EXPECT_EQ(screen.Text(5, 31, 12), "<A>dd Events");
  EXPECT_TRUE(Looks(screen.At(5, 31), 9));
  EXPECT_TRUE(Looks(screen.At(5, 32), 14));
  EXPECT_TRUE(screen.Errors().empty()) << screen.Errors().front();

  // The entry form: a name typed with a slip and mended with Left, Ins and a letter, as this
  // terminal sends those keys; a comment with a letter outside ASCII where the locale has one.
  program.Type("a");
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(5, 3, 12) == "Today's Date"; }))
      << screen.Dump();
  program.Type("nHelo" + Key("kcub1", "\x1b[D") + Key("kich1", "\x1b[2~") + "l\r");
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(7, 18, 6) == "Hello "; }))
      << screen.Dump();
  EXPECT_TRUE(Looks(screen.At(7, 18), 15));
  program.Type("pC:\\WORK\r");
  program.Type("fPROG\r");
  const std::string e_acute = locale_ == Locale::kUtf8 ? "\xc3\xa9" : "\xe9";
  program.Type(locale_ == Locale::kC ? "cCafe\r" : "cCaf" + e_acute + "\r");
  const std::string comment = locale_ == Locale::kC ? "Cafe" : "Café";
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(11, 18, 4) == comment; }))
      << screen.Dump();
  EXPECT_EQ(screen.Text(9, 18, 4), "PROG");

  // Stored, and shown by View.
  program.Type("q");
  ASSERT_TRUE(program.ReadUntil([&] {
    return screen.Text(14, 27, 24) == "Please Enter Selection :";
  })) << screen.Dump();
  program.Type("v");
  // View shows the texts in capitals (a-z only).
  ASSERT_TRUE(program.ReadUntil([&] { return screen.Text(7, 18, 5) == "HELLO"; })) << screen.Dump();
  EXPECT_EQ(screen.Text(7, 3, 10), "Event Name");
  EXPECT_EQ(screen.Text(8, 18, 7), "C:\\WORK");
  EXPECT_EQ(screen.Text(11, 18, 4), locale_ == Locale::kC ? "CAFE" : "CAFé");
  EXPECT_TRUE(Looks(screen.At(7, 18), 10));

  program.Type("q");
  ASSERT_TRUE(
      program.ReadUntil([&] { return screen.Text(14, 27, 24) == "Please Enter Selection :"; }));
  program.Type("q");
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.exit_code(), 0);
  EXPECT_EQ(screen.Text(3, 2, 16), "Cuebatch Version") << screen.Dump();
  if (term_ == kUnknownTerm) {
    // The line that says so comes after the end, below the closing screen, where it stays.
    const std::string notice =
        "cuebatch: TERM=no-such-terminal is not in the terminfo database; using built-in ANSI "
        "(ECMA-48) sequences";
    const int width = static_cast<int>(notice.size());
    EXPECT_EQ(screen.Text(7, 1, std::min(width, size_.columns)), notice.substr(0, size_.columns))
        << screen.Dump();
    const int lines = (width + size_.columns - 1) / size_.columns;
    EXPECT_EQ(screen.CursorRow(), 7 + lines) << screen.Dump();
  } else {
    EXPECT_EQ(screen.CursorRow(), 7);
  }
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.Errors().empty()) << screen.Errors().front();

  const std::string store = Store();
  ASSERT_EQ(store.size(), 234u);
  EXPECT_EQ(store.substr(22, 6), "Hello ");
  EXPECT_EQ(store.substr(42, 8), "C:\\WORK ");
  EXPECT_EQ(store.substr(102, 5), "PROG ");
  EXPECT_EQ(store.substr(170, 5), locale_ == Locale::kC ? "Cafe " : "Caf\x82 ");
}

std::string MatrixName(const ::testing::TestParamInfo<MatrixParam>& info) {
  std::string term = std::get<0>(info.param);
  for (char& c : term) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  const Size size = std::get<1>(info.param);
  return term + "_" + std::to_string(size.columns) + "x" + std::to_string(size.rows) + "_" +
         LocaleName(std::get<2>(info.param));
}

// 80 x 23 is what tmux's status line leaves of an 80 x 24 terminal; 80 x 19 the smallest window
// every screen is drawn in.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalMatrix,
    ::testing::Combine(::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                         "linux", "rxvt-unicode-256color", "st-256color", "vt100",
                                         "ansi", kUnknownTerm, "dumb"),
                       ::testing::Values(Size{19, 80}, Size{23, 80}, Size{24, 80}, Size{25, 80},
                                         Size{43, 132}),
                       ::testing::Values(Locale::kUtf8, Locale::kC, Locale::kLatin1)),
    MatrixName);

// The terminals that draw screens, each as this program knows it.
const auto kScreenTerminals =
    ::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color", "linux",
                      "rxvt-unicode-256color", "st-256color", "vt100", "ansi", kUnknownTerm);

// A case of the matrix that runs the program with events: its programs are scripts in a
// directory of their own.
class TerminalMatrixWithEvents : public TerminalMatrix {
 protected:
  void SetUp() override {
    TerminalMatrix::SetUp();
    std::filesystem::create_directory(dir_ / "ev");
  }

  // An event that runs the shell script body, named name (its program word).
  std::string Event(const std::string& name, const std::string& body) const {
    const std::filesystem::path script = dir_ / "ev" / name;
    testing::WriteProgram(script, "#!/bin/sh\n" + body);
    std::string path = "C:" + (dir_ / "ev").string();
    return testing::MakeRecord(name, path, name, "", 1);
  }
  void WriteStore(const std::string& bytes) const {
    testing::WriteBytes(dir_ / "DATA" / "VUDO.DAT", bytes);
  }

  testing::VtScreen Screen() const {
    return testing::VtScreen(size_.rows, size_.columns, locale_ == Locale::kUtf8,
                             caps_.line_drawing, caps_.wraps_at_margin && !caps_.delays_wrap);
  }
  // Waits until text stands at row, column of screen.
  static bool Shows(testing::PtyProcess& program, const testing::VtScreen& screen, int row,
                    int column, const std::string& text) {
    return program.ReadUntil(
        [&] { return screen.Text(row, column, static_cast<int>(text.size())) == text; });
  }
  // Q on a screen, then Q on the menu: the program ends, normally.
  static ::testing::AssertionResult QuitTwice(testing::PtyProcess& program) {
    program.Type("qq");
    if (!program.WaitForEnd()) return ::testing::AssertionFailure() << "the program did not end";
    if (program.exit_code() != 0) {
      return ::testing::AssertionFailure() << "exit code " << program.exit_code();
    }
    return ::testing::AssertionSuccess();
  }
  // Whether text stands anywhere on screen.
  static bool Contains(const testing::VtScreen& screen, const std::string& text) {
    for (int row = 1; row <= screen.Rows(); ++row) {
      if (screen.Text(row, 1, 200).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Esc and the key typed after it, sent in one write (as tmux and screen send a held-back Esc, and
// every terminal Alt+key): the second key acts at once, with no byte after it.
class EscAndAKeyInOneWrite : public TerminalMatrixWithEvents {};

TEST_P(EscAndAKeyInOneWrite, BothKeysActWithNoByteAfterThem) {
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_, term_, size_.rows, size_.columns,
                              env_);
  testing::VtScreen screen = Screen();
  program.ShowOn(screen);
  ASSERT_TRUE(Shows(program, screen, 14, 27, "Please Enter Selection :")) << screen.Dump();
  // At the menu: Esc is no command, V opens View.
  program.Type("\x1bv");
  ASSERT_TRUE(Shows(program, screen, 7, 3, "Event Name")) << screen.Dump();
  program.Type("q");
  ASSERT_TRUE(Shows(program, screen, 14, 27, "Please Enter Selection :")) << screen.Dump();
  // In the line editor: Esc clears the line and Enter takes it; the form is back to its keys,
  // its cursor on the status line.
  program.Type("a");
  ASSERT_TRUE(Shows(program, screen, 5, 3, "Today's Date")) << screen.Dump();
  program.Type("nHello");
  ASSERT_TRUE(Shows(program, screen, 7, 18, "Hello")) << screen.Dump();
  program.Type("\x1b\r");
  ASSERT_TRUE(program.ReadUntil([&] { return screen.CursorRow() == 3; })) << screen.Dump();
  EXPECT_EQ(screen.Text(7, 18, 5), "     ") << screen.Dump();
  ASSERT_TRUE(QuitTwice(program));
  EXPECT_EQ(Store(), "");  // the name was taken empty: nothing to save
}

INSTANTIATE_TEST_SUITE_P(Terminals, EscAndAKeyInOneWrite,
                         ::testing::Combine(kScreenTerminals,
                                            ::testing::Values(Size{24, 80}, Size{25, 80}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

// After an event's program, the program asks the terminal where the program left the cursor.
// The answer counts however long it takes, as long as the program waits for it; one that comes
// later is still an answer, never a key.
class LateCursorAnswer : public TerminalMatrixWithEvents {};

// An event that prints nothing leaves the cursor on row 1, whose answer has the form of F3 with
// a modifier; it comes after the wait, and the prompt stays until a key is pressed.
TEST_P(LateCursorAnswer, IsNoKeyAndThePromptWaits) {
  WriteStore(Event("quiet", "exit 0\n"));
  testing::PtyProcess program({CUEBATCH_BINARY, "-T"}, dir_, term_, size_.rows, size_.columns,
                              env_);
  testing::VtScreen screen = Screen();
  program.ShowOn(screen, std::chrono::milliseconds(2500));
  ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
  program.Type("t");
  const int prompt_row = std::min(size_.rows, kScreenRows);
  ASSERT_TRUE(Shows(program, screen, prompt_row, 1, "Press any key to return")) << screen.Dump();
  const int typed = program.answers_typed();
  ASSERT_TRUE(program.ReadUntil([&] { return program.answers_typed() > typed; }));
  ASSERT_TRUE(program.ReadUntilIdle());
  EXPECT_EQ(screen.Text(prompt_row, 1, 23), "Press any key to return") << screen.Dump();
  EXPECT_FALSE(Contains(screen, "<T>est")) << screen.Dump();
  program.Type("x");
  ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
  ASSERT_TRUE(QuitTwice(program));
}

INSTANTIATE_TEST_SUITE_P(Terminals, LateCursorAnswer,
                         ::testing::Combine(kScreenTerminals, ::testing::Values(Size{25, 80}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

// A window taller than the screen: the prompt comes below the event's last line, wherever that
// is, also when the terminal's answer takes as long as over a slow link.
class TallWindow : public TerminalMatrixWithEvents {};

TEST_P(TallWindow, ThePromptComesBelowTheEventsLastLine) {
  WriteStore(Event("many", "i=1; while [ $i -le 30 ]; do echo \"line $i\"; i=$((i+1)); done\n"));
  for (const int delay_ms : {0, 300}) {
    SCOPED_TRACE("answers after " + std::to_string(delay_ms) + " ms");
    testing::PtyProcess program({CUEBATCH_BINARY, "-T"}, dir_, term_, size_.rows, size_.columns,
                                env_);
    testing::VtScreen screen = Screen();
    program.ShowOn(screen, std::chrono::milliseconds(delay_ms));
    ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
    program.Type("t");
    ASSERT_TRUE(Shows(program, screen, 31, 1, "Press any key to return")) << screen.Dump();
    EXPECT_EQ(screen.Text(30, 1, 7), "line 30") << screen.Dump();
    EXPECT_EQ(screen.Text(25, 1, 7), "line 25") << screen.Dump();
    EXPECT_EQ(screen.CursorRow(), 31);
    program.Type("x");
    ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
    EXPECT_FALSE(Contains(screen, "line 1")) << screen.Dump();
    ASSERT_TRUE(QuitTwice(program));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TallWindow,
                         ::testing::Combine(kScreenTerminals, ::testing::Values(Size{43, 132}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

// What the program leaves to others (an event's program, the shell after it ends) is in the
// terminal's own colours: before the event runs, and below the closing screen.
class TheTerminalsOwnColours : public TerminalMatrixWithEvents {};

TEST_P(TheTerminalsOwnColours, AreLeftWhereTheProgramDoesNotDraw) {
  if (!caps_.HasColors()) GTEST_SKIP() << term_ << " has no colours";
  WriteStore(Event("hello", "echo hello from the event\n"));
  testing::PtyProcess program({CUEBATCH_BINARY, "-T"}, dir_, term_, size_.rows, size_.columns,
                              env_);
  testing::VtScreen screen = Screen();
  program.ShowOn(screen);
  ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
  // The program's own screen is black.
  EXPECT_EQ(screen.At(12, 40).bg, 0);
  program.Type("t");
  const int prompt_row = std::min(size_.rows, kScreenRows);
  ASSERT_TRUE(Shows(program, screen, prompt_row, 1, "Press any key to return")) << screen.Dump();
  ASSERT_EQ(screen.Text(1, 1, 20), "hello from the event");
  // The event wrote on a screen in the terminal's own colours, and so did its line.
  for (const auto& [row, column] :
       {std::pair{1, 1}, {1, 30}, {2, 1}, {12, 40}, {prompt_row - 1, 80}}) {
    EXPECT_EQ(screen.At(row, column).bg, testing::kTerminalColour)
        << "row " << row << " column " << column << "\n"
        << screen.Dump();
  }
  // The prompt is the program's own, in its colours.
  EXPECT_EQ(screen.At(prompt_row, 1).bg, 0);
  program.Type("x");
  ASSERT_TRUE(Shows(program, screen, 17, 3, "<T>est")) << screen.Dump();
  EXPECT_EQ(screen.At(12, 40).bg, 0);
  program.Type("qq");
  ASSERT_TRUE(program.WaitForEnd());
  ASSERT_EQ(screen.Text(3, 2, 16), "Cuebatch Version") << screen.Dump();
  // The closing screen stays black; what is below it, where the shell writes, is not.
  EXPECT_EQ(screen.At(3, 40).bg, 0);
  for (int row = 7; row <= screen.Rows(); ++row) {
    EXPECT_EQ(screen.At(row, 1).bg, testing::kTerminalColour) << "row " << row << "\n"
                                                              << screen.Dump();
    EXPECT_EQ(screen.At(row, 80).bg, testing::kTerminalColour) << "row " << row << "\n"
                                                               << screen.Dump();
  }
  EXPECT_EQ(screen.Pen().bg, testing::kTerminalColour);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TheTerminalsOwnColours,
                         ::testing::Combine(kScreenTerminals,
                                            ::testing::Values(Size{24, 80}, Size{25, 80},
                                                              Size{43, 132}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

// A deletion waits under "Press any key to return" only when its command processor printed
// something: a COMSPEC that prints nothing on success (cmd.exe, most shells' DEL and REN)
// leaves the Delete screen at once on the next event, as it was.
class DeletionThroughComspec : public TerminalMatrixWithEvents {
 protected:
  // The program on the Delete screen, event 1 of 3 deleted after Y, COMSPEC running script.
  void DeleteTheFirst(testing::PtyProcess& program, testing::VtScreen& screen, const char* script) {
    const std::filesystem::path comspec = testing::WriteComspec(dir_ / "ev" / "processor", script);
    WriteStore(Event("one", "") + Event("two", "") + Event("three", ""));
    (void)comspec;
    program.ShowOn(screen);
    ASSERT_TRUE(Shows(program, screen, 14, 27, "Please Enter Selection :")) << screen.Dump();
    program.Type("d");
    ASSERT_TRUE(Shows(program, screen, 2, 3, "Event #  1  Of #  3")) << screen.Dump();
    program.Type("d");
    ASSERT_TRUE(Shows(program, screen, 19, 3, "Delete this event? (Y/N)")) << screen.Dump();
    program.Type("y");
  }
  std::vector<std::string> Comspec() const {
    std::vector<std::string> env = env_;
    env.push_back("COMSPEC=" + (dir_ / "ev" / "processor").string());
    return env;
  }
};

TEST_P(DeletionThroughComspec, ThatPrintedNothingDoesNotWait) {
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_, term_, size_.rows, size_.columns,
                              Comspec());
  testing::VtScreen screen = Screen();
  DeleteTheFirst(program, screen, testing::kDosProcessorScript);
  ASSERT_TRUE(Shows(program, screen, 2, 3, "Event #  1  Of #  2")) << screen.Dump();
  ASSERT_TRUE(program.ReadUntilIdle());
  EXPECT_EQ(screen.Text(7, 18, 3), "TWO") << screen.Dump();
  EXPECT_FALSE(Contains(screen, "Press any key to return")) << screen.Dump();
  // The screen is whole again: black where the program had left the rows to the commands.
  if (caps_.HasColors()) {
    for (int row = 18; row <= std::min(size_.rows, kScreenRows); ++row) {
      EXPECT_EQ(screen.At(row, 40).bg, 0) << "row " << row << "\n" << screen.Dump();
    }
  }
  EXPECT_EQ(screen.Text(16, 3, 25), "<+> Increase     <D>elete");
  program.Type("qq");
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(Store().size(), 2u * 234u);
}

TEST_P(DeletionThroughComspec, ThatPrintedWaitsBelowWhatItPrinted) {
  std::string talkative = "#!/bin/sh\ni=1; while [ $i -le 12 ]; do echo \"$2 says $i\"; ";
  talkative += "i=$((i+1)); done\n";
  talkative += testing::kDosProcessorScript + std::string("#!/bin/sh\n").size();
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_, term_, size_.rows, size_.columns,
                              Comspec());
  testing::VtScreen screen = Screen();
  DeleteTheFirst(program, screen, talkative.c_str());
  // Two commands of twelve lines each from row 19: below row 25 in a tall window.
  const int prompt_row = size_.rows > kScreenRows ? 19 + 24 : std::min(size_.rows, kScreenRows);
  ASSERT_TRUE(Shows(program, screen, prompt_row, 1, "Press any key to return")) << screen.Dump();
  EXPECT_EQ(screen.Text(prompt_row - 1, 1, 24), "REN VUDO.TXT VUDO.DAT sa") << screen.Dump();
  program.Type("x");
  ASSERT_TRUE(Shows(program, screen, 2, 3, "Event #  1  Of #  2")) << screen.Dump();
  EXPECT_FALSE(Contains(screen, "says")) << screen.Dump();
  program.Type("qq");
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(Store().size(), 2u * 234u);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DeletionThroughComspec,
                         ::testing::Combine(kScreenTerminals,
                                            ::testing::Values(Size{24, 80}, Size{25, 80},
                                                              Size{43, 132}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

// The notice of a change that another session kept from being written goes with the screen that
// showed it; the next screen's cursor rests where that screen puts it (View: row 7, column 1).
// In a short window the notice's row is brought into sight.
class TheNoticeOfAnotherSession : public TerminalMatrixWithEvents {};

TEST_P(TheNoticeOfAnotherSession, GoesWithItsScreen) {
  WriteStore(Event("one", "") + Event("two", ""));
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_, term_, size_.rows, size_.columns,
                              env_);
  testing::VtScreen screen = Screen();
  program.ShowOn(screen);
  // The rows of the screen as the window shows them: a short one shows the band that ends on the
  // lowest row used, the legend's (20) or the notice's (22).
  const int edit_top = std::max(0, 20 - size_.rows);
  const int top = std::max(0, 22 - size_.rows);
  ASSERT_TRUE(Shows(program, screen, 14, 27, "Please Enter Selection :")) << screen.Dump();
  program.Type("e");
  ASSERT_TRUE(Shows(program, screen, 9 - edit_top, 18, "ONE")) << screen.Dump();
  // Another session renames the event, then this one switches it.
  WriteStore(testing::MakeRecord("renamed", "C:.", "one", "", 1) + Event("two", ""));
  program.Type("a");
  const std::string notice = "Another session changed this event since it was shown";
  ASSERT_TRUE(Shows(program, screen, 22 - top, 3, notice)) << screen.Dump();
  EXPECT_EQ(screen.Text(9 - top, 18, 7), "RENAMED") << screen.Dump();
  program.Type("q");
  ASSERT_TRUE(Shows(program, screen, 14, 27, "Please Enter Selection :")) << screen.Dump();
  program.Type("v");
  ASSERT_TRUE(Shows(program, screen, 7, 18, "RENAMED")) << screen.Dump();
  ASSERT_TRUE(program.ReadUntilIdle());
  EXPECT_FALSE(Contains(screen, notice)) << screen.Dump();
  EXPECT_EQ(screen.CursorRow(), 7) << screen.Dump();
  EXPECT_EQ(screen.CursorColumn(), 1) << screen.Dump();
  ASSERT_TRUE(QuitTwice(program));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TheNoticeOfAnotherSession,
                         ::testing::Combine(kScreenTerminals,
                                            ::testing::Values(Size{19, 80}, Size{24, 80},
                                                              Size{25, 80}),
                                            ::testing::Values(Locale::kUtf8)),
                         MatrixName);

}  // namespace
}  // namespace cuebatch::e2e
