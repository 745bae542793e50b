// The options for scripts with the built program: the text form's round trip in the locales a
// machine may have, --list on terminals of two widths and without one, and the answers on
// standard output apart from every other line.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/posix/locales.h"
#include "support/posix/pty_process.h"
#include "support/process.h"
#include "support/random_events.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::ChildRun;

struct Locale {
  std::string label;
  std::vector<std::pair<std::string, std::string>> env;
};

// UTF-8, C and Latin-1; the last only where its locale can be made here.
std::vector<Locale> Locales(std::string* why_no_latin1) {
  std::vector<Locale> locales = {{"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}}, {"C", {{"LC_ALL", "C"}}}};
  const std::string latin1 = testing::Latin1LocalePath(why_no_latin1);
  if (!latin1.empty()) {
    locales.push_back({"Latin-1", {{"LOCPATH", latin1}, {"LC_ALL", testing::kLatin1Locale}}});
  }
  return locales;
}

class ScriptEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir_ / "DATA"); }
  fs::path Store() const { return dir_ / "DATA" / "VUDO.DAT"; }
  // The program with these arguments, its standard output apart from its standard error.
  ChildRun Cuebatch(std::vector<std::string> arguments,
                    const std::vector<std::pair<std::string, std::string>>& env = {},
                    const std::string& input = "") const {
    arguments.insert(arguments.begin(), CUEBATCH_BINARY);
    ChildOptions options;
    options.directory = dir_;
    options.env = env;
    options.input = input;
    options.errors_apart = true;
    return testing::RunChild(arguments, options);
  }

  const testing::ScratchDirectory scratch_{"cuebatch-script"};
  const fs::path& dir_ = scratch_.path();
};

// --export then --import gives the same file byte for byte, whatever the store holds, in every
// locale: by the set's own characters where it has them, by escapes where it has none.
TEST_F(ScriptEndToEnd, ExportThenImportGivesTheSameFileInEveryLocale) {
  std::string why;
  std::mt19937 random(1922);
  for (const Locale& locale : Locales(&why)) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(locale.label + ", round " + std::to_string(round));
      const std::vector<EventRecord> records =
          round == 0 ? testing::EveryByteEvents()
                     : testing::RandomEvents(random, 1 + static_cast<int>(random() % 20));
      const std::string store = testing::StoreOf(records);
      testing::WriteBytes(Store(), store);
      const ChildRun to_file = Cuebatch({"--export", "events.tsv"}, locale.env);
      ASSERT_EQ(to_file.exit_code, 0) << to_file.output;
      const ChildRun to_output = Cuebatch({"--export"}, locale.env);
      ASSERT_EQ(to_output.exit_code, 0);
      const std::string text = testing::ReadBytes(dir_ / "events.tsv");
      EXPECT_EQ(to_output.output, text);
      if (locale.label == "C") {
        for (const char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
      }
      testing::WriteBytes(Store(), testing::MakeRecord("something else", "C:\\", "x"));
      const ChildRun imported = Cuebatch({"--import", "events.tsv"}, locale.env);
      ASSERT_EQ(imported.exit_code, 0) << imported.output;
      EXPECT_EQ(imported.output, std::to_string(records.size()) +
                                     (records.size() == 1 ? " event" : " events") + " imported\n");
      ASSERT_EQ(testing::ReadBytes(Store()), store);
      EXPECT_FALSE(fs::exists(dir_ / "DATA" / "VUDO.TXT"));
    }
  }
  if (Locales(nullptr).size() < 3) GTEST_SKIP() << "Latin-1 not tried: " << why;
}

// An export larger than the pieces it is written in: to a file, to standard output that is a
// file, and to a pipe, the same text; and read back from a file in pieces, the same store.
TEST_F(ScriptEndToEnd, ALargeExportIsTheSameTextWhereverItGoes) {
  std::mt19937 random(1);
  const std::vector<EventRecord> records = testing::RandomEvents(random, 6000);
  const std::string store = testing::StoreOf(records);
  testing::WriteBytes(Store(), store);
  const ChildRun to_pipe = Cuebatch({"--export"});
  ASSERT_EQ(to_pipe.exit_code, 0);
  ASSERT_GT(to_pipe.output.size(), 1024u * 1024u);
  ASSERT_EQ(Cuebatch({"--export", "named.tsv"}).exit_code, 0);
  ChildOptions in_dir;
  in_dir.directory = dir_;
  const ChildRun redirected = testing::RunChild(
      {"/bin/sh", "-c", "exec \"$0\" --export > redirected.tsv", CUEBATCH_BINARY}, in_dir);
  ASSERT_EQ(redirected.exit_code, 0) << redirected.output;
  EXPECT_EQ(testing::ReadBytes(dir_ / "named.tsv"), to_pipe.output);
  EXPECT_EQ(testing::ReadBytes(dir_ / "redirected.tsv"), to_pipe.output);
  testing::WriteBytes(Store(), "");
  const ChildRun imported = Cuebatch({"--import", "named.tsv"});
  EXPECT_EQ(imported.output, "6000 events imported\n");
  EXPECT_EQ(testing::ReadBytes(Store()), store);
  testing::WriteBytes(Store(), "");
  const ChildRun piped = Cuebatch({"--import", "-"}, {}, to_pipe.output);
  EXPECT_EQ(piped.output, "6000 events imported\n");
  EXPECT_EQ(testing::ReadBytes(Store()), store);
}

// The text of one locale read in another: Latin-1's é is no UTF-8, and is refused as such.
TEST_F(ScriptEndToEnd, TextOfAnotherSetIsRefusedAndTheStoreKept) {
  const std::string before = testing::MakeRecord("kept", "C:\\", "x");
  testing::WriteBytes(Store(), before);
  testing::WriteBytes(dir_ / "latin1.tsv",
                      "Active\tEventName\tEventPath\tEventFile\tSwitches\tComments\tDateCreated\t"
                      "TimeCreated\nYES\tcaf\xE9\tC:\\\\\tx\t\t\t\t\n");
  ChildOptions options;
  options.directory = dir_;
  options.env = {{"LC_ALL", "C.UTF-8"}};
  const ChildRun run = testing::RunChild({CUEBATCH_BINARY, "--import", "latin1.tsv"}, options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output,
            "cuebatch: line 2: EventName: not UTF-8 text (the byte 0xE9)\n"
            "cuebatch: latin1.tsv holds 1 line that is no record: nothing was changed\n");
  EXPECT_EQ(testing::ReadBytes(Store()), before);
}

// Standard output carries the answer alone: a fatal error and a wait are on standard error, and
// nothing waits for a key though standard input stays open.
TEST_F(ScriptEndToEnd, OnlyTheAnswerIsOnStandardOutput) {
  fs::remove(dir_ / "DATA");
  testing::PipedChild program({CUEBATCH_BINARY, "--export"}, dir_);
  EXPECT_EQ(program.Finish(/*keep_input=*/true, std::chrono::seconds(20)), 76);
  EXPECT_NE(program.output().find("Path not found in module RECFILE"), std::string::npos);
  const ChildRun apart = Cuebatch({"--export"});
  EXPECT_EQ(apart.exit_code, 76);
  EXPECT_EQ(apart.output, "");
}

// One line an event that fits the terminal's width: 80 and 132 columns in a pseudo-terminal, 80
// without a terminal.
TEST_F(ScriptEndToEnd, ListFitsTheTerminalOrEightyColumns) {
  std::string store;
  for (int i = 1; i <= 3; ++i) {
    store += testing::MakeRecord("event " + std::to_string(i), "C:\\" + std::string(57, 'p'),
                                 "PROGRAM8", std::string(60, 's'), i == 2 ? 0 : 1);
  }
  testing::WriteBytes(Store(), store);
  const std::string first = "1  YES  event 1  C:\\" + std::string(57, 'p') + "  PROGRAM8  ";
  for (const int columns : {80, 132}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    testing::PtyProcess pty({CUEBATCH_BINARY, "--list"}, dir_, "xterm-256color", 25, columns);
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.WaitForEnd());
    EXPECT_EQ(pty.exit_code(), 0);
    // The terminal turns each line end into CR LF.
    const std::string& output = pty.output();
    std::vector<std::string> lines;
    for (std::size_t start = output.find("1  YES  "); start != std::string::npos;) {
      const std::size_t end = output.find("\r\n", start);
      lines.push_back(output.substr(start, end - start));
      start = end == std::string::npos || end + 2 == output.size() ? std::string::npos : end + 2;
    }
    ASSERT_EQ(lines.size(), 3u) << output;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.size(), static_cast<std::size_t>(columns)) << line;
      EXPECT_TRUE(line.ends_with("s~")) << line;
    }
    EXPECT_TRUE(lines[0].starts_with(columns == 80 ? first.substr(0, 28) : first)) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("2  NO   event 2")) << lines[1];
  }
  const ChildRun piped = Cuebatch({"--list"});
  EXPECT_EQ(piped.exit_code, 0);
  for (std::size_t start = 0, lines = 0; start < piped.output.size(); ++lines) {
    const std::size_t end = piped.output.find('\n', start);
    EXPECT_EQ(end - start, 80u) << piped.output;
    start = end + 1;
    EXPECT_LT(lines, 3u);
  }
  EXPECT_TRUE(piped.output.starts_with(first.substr(0, 28))) << piped.output;
}

}  // namespace
}  // namespace cuebatch::e2e
