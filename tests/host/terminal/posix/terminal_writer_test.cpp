#include "host/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "host/posix/terminal_charset.h"
#include "host/posix/terminfo.h"
#include "support/case_names.h"

namespace cuebatch {
namespace {

// A writer for a terminal, in UTF-8 or in ASCII with the terminal's line-drawing set.
TerminalWriter Writer(const std::string& term, bool utf8 = true) {
  const auto caps = LoadTerminalCaps(term);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  const TerminalCaps found = caps.value_or(TerminalCaps{});
  return TerminalWriter(found,
                        utf8 ? Utf8GlyphSet() : MakeGlyphSet("ANSI_X3.4-1968", found.line_drawing));
}

class PenCost : public ::testing::TestWithParam<std::string> {};

// What a pen would cost is what setting it then sends, and asking changes nothing: the same
// question has the same answer, and the pen set afterwards sends those bytes.
TEST_P(PenCost, IsWhatSettingThePenSendsAndAskingChangesNothing) {
  TerminalWriter writer = Writer(GetParam());
  const Ink inks[] = {
      {7, 0, false, false}, {15, 1, false, false}, {14, 1, false, false}, {14, 1, false, false},
      {0, 7, true, false},  {7, 1, true, true},    {9, 4, false, false},  {7, 0, false, false},
  };
  for (const Ink& ink : inks) {
    const std::size_t cost = writer.PenCost(ink);
    EXPECT_EQ(writer.PenCost(ink), cost);
    std::string out;
    writer.SetPen(out, ink);
    EXPECT_EQ(out.size(), cost) << int{ink.fg} << " on " << int{ink.bg};
    // Set once, the same pen costs nothing more.
    EXPECT_EQ(writer.PenCost(ink), 0u);
  }
  writer.ForgetPen();
  EXPECT_GT(writer.PenCost(inks[0]), 0u);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PenCost,
                         ::testing::Values("xterm-256color", "xterm", "vt100", "linux"),
                         testing::NameFromText{});

// A pen set while the terminal is in its line-drawing set takes it out of that set, and what it
// would cost counts what that takes.
TEST(TerminalWriter, APenCostsLeavingTheLineDrawingSet) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    TerminalWriter writer = Writer(term, false);
    std::string out;
    writer.SetCursor(TerminalWriter::Position{1, 1});
    writer.ResetPen(out);
    EXPECT_NE(writer.PlainGlyph('A'), nullptr) << term;
    writer.Put(out, 0xC4, false);  // a line of a frame
    EXPECT_EQ(writer.PlainGlyph('A'), nullptr) << term;
    writer.ForgetPen();
    const std::size_t cost = writer.PenCost({7, 0, false, false});
    out.clear();
    writer.SetPen(out, {7, 0, false, false});
    EXPECT_EQ(out.size(), cost) << term;
    EXPECT_NE(writer.PlainGlyph('A'), nullptr) << term;
  }
}

}  // namespace
}  // namespace cuebatch
