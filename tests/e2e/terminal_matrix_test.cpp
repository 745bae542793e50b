// The setup screens on the terminals people have: each TERM, at 80 x 24, 80 x 25 and 132 x 43,
// in a UTF-8, an ASCII (C) and a Latin-1 locale. The program runs in a pseudo-terminal of that
// size; what it writes is read back by a terminal emulator of that type and character set,
// glyphs and colours included; keys are typed as that terminal sends them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/posix/terminfo.h"
#include "platform/terminal/terminal_view.h"
#include "support/locales.h"
#include "support/pty_process.h"
#include "support/scratch.h"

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

using MatrixParam = std::tuple<const char*, Size, Locale>;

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
           << "colour " << dos << " shown as fg " << cell.fg << (cell.bold ? " bold" : "")
           << (cell.underline ? " underlined" : "");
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
  EXPECT_EQ(screen.CursorRow(), 7);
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

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalMatrix,
    ::testing::Combine(::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                         "linux", "rxvt-unicode-256color", "st-256color", "vt100",
                                         "ansi", kUnknownTerm, "dumb"),
                       ::testing::Values(Size{24, 80}, Size{25, 80}, Size{43, 132}),
                       ::testing::Values(Locale::kUtf8, Locale::kC, Locale::kLatin1)),
    MatrixName);

}  // namespace
}  // namespace cuebatch::e2e
