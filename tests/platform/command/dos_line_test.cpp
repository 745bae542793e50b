// DOS command lines without COMSPEC: pipes and redirections split and carried out by the program
// itself, redirection targets found whatever their case, DOS's device names, the status of the
// last stage; and the same lines handed unchanged to a host's own command processor.
#include <gtest/gtest.h>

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

using Files = FileTree;
using Lines = std::vector<std::string>;

// What a line must do: the files of the directory it runs in before and after (every entry, so
// that a file named like a device would show), the print jobs, the screen, and what became of it.
struct DosLineCase {
  const char* what;
  Files before;
  std::string line;
  Files after;
  int status = 0;            // the exit status, when the line ran
  const char* refused = "";  // else the processor's words
  Lines print_jobs = {};
  Lines screen = {};
};

const DosLineCase kDosLines[] = {
    // Pipes: every stage's program word is found as a plain line's is.
    {"two stages", {}, "EMIT B A | BACKWARDS > OUT.TXT", {{"OUT.TXT", "A\nB\n"}}},
    {"three stages", {}, "EMIT C B A | BACKWARDS | COUNT > OUT.TXT", {{"OUT.TXT", "3\n"}}},
    {"three stages without blanks",
     {},
     "EMIT C B|BACKWARDS|BACKWARDS>OUT.TXT",
     {{"OUT.TXT", "C\nB\n"}}},
    {"the last stage's status", {}, "EMIT A | PASS3 > OUT.TXT", {{"OUT.TXT", "A\n"}}, 3},
    {"an earlier stage's status counts for nothing",
     {},
     "PASS3 < NUL | EMIT X > OUT.TXT",
     {{"OUT.TXT", "X\n"}}},
    {"a missing program as the last stage",
     {},
     "EMIT A | NOSUCH",
     {},
     0,
     "Bad command or file name",
     {},
     {"Bad command or file name"}},
    {"a missing program gives the next stage nothing",
     {},
     "NOSUCH | COUNT > OUT.TXT",
     {{"OUT.TXT", "0\n"}},
     0,
     "",
     {},
     {"Bad command or file name"}},
    {"an internal command into a program",
     {},
     "ECHO B A | BACKWARDS > OUT.TXT",
     {{"OUT.TXT", "B A \n"}}},
    {"a file typed into two programs",
     {{"notes.txt", "1\n2\n3\n"}},
     "TYPE NOTES.TXT | BACKWARDS | COUNT > OUT.TXT",
     {{"OUT.TXT", "3\n"}, {"notes.txt", "1\n2\n3\n"}}},
    {"a stage's own redirection leaves the next stage nothing",
     {},
     "EMIT A > A.TXT | COUNT > N.TXT",
     {{"A.TXT", "A\n"}, {"N.TXT", "0\n"}}},
    {"a stage's own input wins over the pipe",
     {{"IN.TXT", "x\ny\n"}},
     "PASS3 < NUL | BACKWARDS < IN.TXT > OUT.TXT",
     {{"IN.TXT", "x\ny\n"}, {"OUT.TXT", "y\nx\n"}}},
    {"an empty stage", {}, "EMIT A |", {}, 0, "Syntax error", {}, {"Syntax error"}},
    {"a redirection without a name", {}, "EMIT A >", {}, 0, "Syntax error", {}, {"Syntax error"}},

    // Redirection targets are DOS names: found whatever their case, made as written.
    {"> makes a new file as written", {}, "EMIT X > New.Txt", {{"New.Txt", "X\n"}}},
    {"> replaces a file of another case",
     {{"out.txt", "old\n"}},
     "EMIT X > OUT.TXT",
     {{"out.txt", "X\n"}}},
    {">> appends to a file of another case",
     {{"Log.Txt", "one\n"}},
     "EMIT TWO >> LOG.TXT",
     {{"Log.Txt", "one\nTWO\n"}}},
    {">> makes a missing file", {}, "EMIT X >> LOG.TXT", {{"LOG.TXT", "X\n"}}},
    {"> into a directory of another case",
     {{"Sub/", ""}},
     "EMIT X > SUB\\OUT.TXT",
     {{"Sub/", ""}, {"Sub/OUT.TXT", "X\n"}}},
    {"< reads a file of another case",
     {{"in.txt", "a\nb\n"}},
     "BACKWARDS < IN.TXT > OUT.TXT",
     {{"OUT.TXT", "b\na\n"}, {"in.txt", "a\nb\n"}}},
    {"< and > without blanks",
     {{"IN.TXT", "a\nb\n"}},
     "BACKWARDS<IN.TXT>OUT.TXT",
     {{"IN.TXT", "a\nb\n"}, {"OUT.TXT", "b\na\n"}}},
    {"< of a missing file runs nothing",
     {},
     "TOUCHIT < NOSUCH.TXT > OUT.TXT",
     {},
     0,
     "File not found",
     {},
     {"File not found"}},
    // ECHO's text is all up to the sign, its blank too, as on DOS.
    {"an internal command's output appended",
     {{"log.txt", "one\n"}},
     "ECHO two >> LOG.TXT",
     {{"log.txt", "one\ntwo \n"}}},

    // NUL: thrown away, and empty as input.
    {"> NUL", {}, "EMIT X > NUL", {}},
    {"> nul", {}, "EMIT X > nul", {}},
    {"> NUL:", {}, "EMIT X > NUL:", {}},
    {"> Nul.Txt", {}, "EMIT X > Nul.Txt", {}},
    {">> NUL.DAT", {}, "EMIT X >> NUL.DAT", {}},
    {"> NUL in a directory", {{"SUB/", ""}}, "EMIT X > SUB\\NUL", {{"SUB/", ""}}},
    {"< NUL", {}, "COUNT < NUL > OUT.TXT", {{"OUT.TXT", "0\n"}}},
    {"< nul:", {}, "COUNT < nul: > OUT.TXT", {{"OUT.TXT", "0\n"}}},
    {"an internal command into NUL", {}, "ECHO HELLO > NUL", {}},
    {"an internal command's complaint into NUL",
     {},
     "DEL NOSUCH.TXT > NUL",
     {},
     0,
     "File not found"},

    // CON: the screen for what is written.
    {"an internal command into CON", {}, "ECHO HELLO > CON", {}, 0, "", {}, {"HELLO"}},
    {"an internal command into con:", {}, "ECHO HELLO > con:", {}, 0, "", {}, {"HELLO"}},
    {"an internal command into CON.TXT", {}, "ECHO HELLO > CON.TXT", {}, 0, "", {}, {"HELLO"}},

    // PRN and LPT1-3: the printer, one job for the whole line.
    {"> PRN", {}, "EMIT X > PRN", {}, 0, "", {"X\n"}},
    {"> prn", {}, "EMIT X > prn", {}, 0, "", {"X\n"}},
    {"> Prn:", {}, "EMIT X > Prn:", {}, 0, "", {"X\n"}},
    {"> LPT1", {}, "EMIT X > LPT1", {}, 0, "", {"X\n"}},
    {"> lpt2:", {}, "EMIT X > lpt2:", {}, 0, "", {"X\n"}},
    {"> LPT3.TXT", {}, "EMIT X > LPT3.TXT", {}, 0, "", {"X\n"}},
    {">> LPT1", {}, "EMIT X >> LPT1", {}, 0, "", {"X\n"}},
    {"an internal command to PRN", {}, "ECHO HELLO> PRN", {}, 0, "", {"HELLO\r\n"}},
    {"two stages to the printer make one job",
     {},
     "EMIT A > PRN | EMIT B > LPT1",
     {},
     0,
     "",
     {"A\nB\n"}},

    // AUX and COM1-4: refused with DOS's words, and nothing runs.
    {"> AUX",
     {},
     "TOUCHIT > AUX",
     {},
     0,
     "Write fault error writing device AUX",
     {},
     {"Write fault error writing device AUX"}},
    {"> aux:",
     {},
     "TOUCHIT > aux:",
     {},
     0,
     "Write fault error writing device AUX",
     {},
     {"Write fault error writing device AUX"}},
    {"> COM1",
     {},
     "TOUCHIT > COM1",
     {},
     0,
     "Write fault error writing device COM1",
     {},
     {"Write fault error writing device COM1"}},
    {"> com2.txt",
     {},
     "TOUCHIT > com2.txt",
     {},
     0,
     "Write fault error writing device COM2",
     {},
     {"Write fault error writing device COM2"}},
    {">> COM3:",
     {},
     "TOUCHIT >> COM3:",
     {},
     0,
     "Write fault error writing device COM3",
     {},
     {"Write fault error writing device COM3"}},
    {"> Com4",
     {},
     "TOUCHIT > Com4",
     {},
     0,
     "Write fault error writing device COM4",
     {},
     {"Write fault error writing device COM4"}},
    {"< COM1",
     {},
     "TOUCHIT < COM1",
     {},
     0,
     "Read fault error reading device COM1",
     {},
     {"Read fault error reading device COM1"}},
    {"an internal command to AUX",
     {},
     "ECHO HELLO > AUX",
     {},
     0,
     "Write fault error writing device AUX",
     {},
     {"Write fault error writing device AUX"}},
};

// A case shows as its label in the test list.
void PrintTo(const DosLineCase& c, std::ostream* out) {
  *out << c.what;
}

std::string NameOf(const ::testing::TestParamInfo<DosLineCase>& info) {
  return CaseName(info.param.what);
}

class DosLines : public Scenario, public ::testing::WithParamInterface<DosLineCase> {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    const char* path = std::getenv("PATH");
    saved_path_ = path == nullptr ? "" : path;
    work_ = dir_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override {
    SetEnvironment("PATH", saved_path_);
    Scenario::TearDown();
  }

  std::string saved_path_;
  fs::path work_;
};

// Real programs on POSIX: shell scripts.
#ifndef _WIN32
// The programs the lines name, in lower case as programs are here; the lines name them in capitals.
void WritePrograms(const fs::path& bin) {
  fs::create_directories(bin);
  WriteProgram(bin / "emit", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
  WriteProgram(bin / "backwards", "#!/bin/sh\nexec sed -n '1!G;h;$p'\n");
  WriteProgram(bin / "count", "#!/bin/sh\nwc -l | tr -d ' '\n");
  WriteProgram(bin / "pass3", "#!/bin/sh\ncat\nexit 3\n");
  WriteProgram(bin / "touchit", "#!/bin/sh\n: > ran.txt\n");
}

TEST_P(DosLines, AreCarriedOutByTheProgram) {
  const DosLineCase& c = GetParam();
  WritePrograms(dir_ / "bin");
  SetEnvironment("PATH", (dir_ / "bin").string() + ":/bin:/usr/bin");
  host_.on_spawn = RealSpawn;
  host_.on_pipeline = RealPipeline;
  host_.reports_missing_programs = true;
  MakeTree(work_, c.before);
  fs::current_path(work_);
  CommandOutcome outcome;
  ASSERT_EQ(Run([&] { outcome = RunCommand(c.line); }), -1);
  fs::current_path(dir_);
  EXPECT_EQ(ReadTree(work_), c.after);
  EXPECT_EQ(host_.print_jobs, c.print_jobs);
  EXPECT_EQ(ScreenLines(), c.screen);
  if (*c.refused != '\0') {
    EXPECT_EQ(outcome.kind, CommandOutcome::Kind::kRefused);
    EXPECT_EQ(outcome.reason, c.refused);
  } else {
    EXPECT_EQ(outcome.kind, CommandOutcome::Kind::kExited);
    EXPECT_EQ(outcome.exit_status, c.status);
  }
  // A DOS line never goes through the shell.
  for (const auto& argv : host_.spawned) EXPECT_NE(argv.front(), "/bin/sh");
}
#endif

// Where the host has a command processor of its own (cmd.exe on Windows), every one of these
// lines goes to it as it stands, and the program does nothing else with it.
TEST_P(DosLines, GoToTheHostsOwnProcessorUnchanged) {
  const DosLineCase& c = GetParam();
  const std::string processor = (dir_ / "cmd.exe").string();
  host_.default_processor = processor;
  MakeTree(work_, c.before);
  fs::current_path(work_);
  CommandOutcome outcome;
  ASSERT_EQ(Run([&] { outcome = RunCommand(c.line); }), -1);
  fs::current_path(dir_);
  const std::vector<std::vector<std::string>> spawned = {{processor, "/C", c.line}};
  EXPECT_EQ(host_.spawned, spawned);
  EXPECT_TRUE(host_.pipelines.empty());
  EXPECT_EQ(ReadTree(work_), Sorted(c.before));
  EXPECT_TRUE(host_.print_jobs.empty());
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_TRUE(outcome.Succeeded());
}

INSTANTIATE_TEST_SUITE_P(Table, DosLines, ::testing::ValuesIn(kDosLines), NameOf);

}  // namespace
}  // namespace cuebatch::testing
