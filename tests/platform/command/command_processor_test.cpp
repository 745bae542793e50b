#include "platform/command/command_processor.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

class CommandProcessorTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    const char* path = std::getenv("PATH");
    saved_path_ = path == nullptr ? "" : path;
  }
  void TearDown() override {
    SetEnvironment("PATH", saved_path_);
    Scenario::TearDown();
  }

  // Runs one command line; the program must not end.
  void Command(std::string_view line) {
    ASSERT_EQ(Run([line] { RunCommand(line); }), -1) << line;
  }

  // What the screen shows from row 1 down to the cursor, lines without their trailing blanks.
  static std::vector<std::string> Messages() { return ScreenLines(); }

  // The names in a directory, sorted.
  static std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void Touch(const fs::path& path, std::string_view text = "x") const {
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string Relative() const { return fs::relative(fs::current_path(), dir_).string(); }

  std::string saved_path_;
};

using Lines = std::vector<std::string>;

// Host paths as POSIX writes them (one tree, slashes): POSIX.
#ifndef _WIN32
TEST_F(CommandProcessorTest, DirectoryChangesAreTheProgramsOwnAndStay) {
  fs::create_directories(dir_ / "games" / "chess");
  const std::string root = dir_.string();
  const struct {
    const char* start;  // relative to the scratch directory
    std::string line;
    const char* after;
    Lines messages;
  } cases[] = {
      {".", "CD GAMES", "games", {}},
      {".", "cd games\\chess", "games/chess", {}},
      {".", "CHDIR GAMES", "games", {}},
      {".", "CD " + root + "\\GAMES\\CHESS", "games/chess", {}},
      {".", "  CD   GAMES  ", "games", {}},
      {".", "CD GAMES\rEXIT", "games", {}},
      {"games/chess", "CD..", "games", {}},
      {"games/chess", "CD ..\\..", ".", {}},
      {"games", "CHDIR..", ".", {}},
      {"games", "CD\\" + root.substr(1) + "\\GAMES\\CHESS", "games/chess", {}},
      {"games", "CD NOWHERE", "games", {"Invalid directory"}},
      {"games", "CD ..\\DATA\\NOWHERE", "games", {"Invalid directory"}},
      {"games", "CD", "games", {root + "/games"}},
      {"games", "CD C:", "games", {root + "/games"}},
      {"games", "chdir   ", "games", {root + "/games"}},
  };
  for (const auto& c : cases) {
    fs::current_path(dir_ / c.start);
    Console().Reset();
    Command(c.line);
    EXPECT_EQ(Relative(), c.after) << c.line;
    EXPECT_EQ(Messages(), c.messages) << c.line;
  }
  EXPECT_TRUE(host_.spawned.empty());
}
#endif

// Host paths as POSIX writes them (one tree, slashes): POSIX.
#ifndef _WIN32
TEST_F(CommandProcessorTest, CdToTheRootOfTheTree) {
  Command("CD \\");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
  Command("CD\\TMP");
  EXPECT_EQ(fs::current_path(), fs::path("/tmp"));
}
#endif

TEST_F(CommandProcessorTest, ADirectoryChangeStaysForLaterCommands) {
  Touch(dir_ / "DATA" / "VUDO.DAT", "old");
  Touch(dir_ / "DATA" / "VUDO.TXT", "new");
  for (const char* line : {"CD DATA", "DEL VUDO.DAT", "REN VUDO.TXT VUDO.DAT", "CD.."}) {
    Command(line);
  }
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(Names(dir_ / "DATA"), Lines{"VUDO.DAT"});
  EXPECT_EQ(StoreBytes(), "new");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandProcessorTest, AWriteProtectedStoreSurvivesTheSwap) {
  Touch(dir_ / "DATA" / "VUDO.DAT", "old");
  Touch(dir_ / "DATA" / "VUDO.TXT", "new");
  fs::permissions(dir_ / "DATA" / "VUDO.DAT", fs::perms::owner_read);
  for (const char* line : {"CD DATA", "DEL VUDO.DAT", "REN VUDO.TXT VUDO.DAT", "CD.."}) {
    Command(line);
  }
  EXPECT_EQ(Messages(), (Lines{"Access denied", "Duplicate file name or file not found"}));
  EXPECT_EQ(Names(dir_ / "DATA"), (Lines{"VUDO.DAT", "VUDO.TXT"}));
  EXPECT_EQ(StoreBytes(), "old");
}

TEST_F(CommandProcessorTest, DeleteFollowsDos) {
  const struct {
    Lines files;
    const char* line;
    Lines left;
    Lines messages;
  } cases[] = {
      {{"A.TXT", "B.TXT"}, "DEL A.TXT", {"B.TXT"}, {}},
      {{"a.txt"}, "del A.TXT", {}, {}},
      {{"a.txt"}, "ERASE a.Txt", {}, {}},
      {{"A.TXT"}, "DEL B.TXT", {"A.TXT"}, {"File not found"}},
      {{}, "DEL", {}, {"Required parameter missing"}},
      {{"A.TXT", "b.txt", "C.DAT"}, "DEL *.TXT", {"C.DAT"}, {}},
      {{"A1.TXT", "A22.TXT", "B1.TXT", "A.TXT"}, "DEL A?.TXT", {"A22.TXT", "B1.TXT"}, {}},
      {{"README", "A.TXT"}, "DEL *", {"A.TXT"}, {}},
      {{"README", "A.TXT"}, "DEL *.", {"A.TXT"}, {}},
      {{"AB.TXT", "ABC.TXT", "XB.TXT"}, "DEL AB*.*", {"XB.TXT"}, {}},
      {{"A.TXT"}, "DEL *.DAT", {"A.TXT"}, {"File not found"}},
      {{".hidden.txt", "A.TXT"}, "DEL *.TXT", {".hidden.txt"}, {}},
      {{"A.TXT"}, "DEL A.TXT /P", {}, {}},
      {{"A.TXT"}, "DEL A.TXT\rEXIT", {}, {}},
  };
  const fs::path work = dir_ / "work";
  for (const auto& c : cases) {
    fs::current_path(dir_);  // Windows cannot remove the working directory
    fs::remove_all(work);
    fs::create_directory(work);
    for (const std::string& name : c.files) Touch(work / name);
    fs::current_path(work);
    Console().Reset();
    Command(c.line);
    EXPECT_EQ(Names(work), c.left) << c.line;
    EXPECT_EQ(Messages(), c.messages) << c.line;
  }
  EXPECT_TRUE(host_.spawned.empty());
}

TEST_F(CommandProcessorTest, DeleteInAnotherDirectoryAndOfADirectory) {
  fs::create_directories(dir_ / "sub");
  Touch(dir_ / "sub" / "one.txt");
  Touch(dir_ / "sub" / "two.dat");
  Command("DEL SUB\\ONE.TXT");
  EXPECT_EQ(Names(dir_ / "sub"), Lines{"two.dat"});
  Command("DEL " + dir_.string() + "/SUB/*.DAT");
  EXPECT_TRUE(Names(dir_ / "sub").empty());
  EXPECT_TRUE(Messages().empty());
  // Naming a directory names every file in it; DOS asks first, and unattended the answer is no.
  Touch(dir_ / "sub" / "three");
  host_.interactive = false;
  Command("DEL SUB");
  EXPECT_EQ(Messages(), (Lines{"All files in directory will be deleted!", "Are you sure (Y/N)?"}));
  EXPECT_EQ(Names(dir_ / "sub"), Lines{"three"});
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(CommandProcessorTest, DeletingEveryFileAsksFirst) {
  const struct {
    std::vector<std::string> keys;
    const char* line;
    bool deleted;
    const char* answer_row;
  } cases[] = {
      {{"y"}, "DEL *.*", true, "Are you sure (Y/N)?Y"},
      {{"x", "", "N"}, "DEL *.*", false, "Are you sure (Y/N)?N"},
      {{"Y"}, "ERASE ????????.???", true, "Are you sure (Y/N)?Y"},
  };
  for (const auto& c : cases) {
    Touch(dir_ / "A.TXT");
    Touch(dir_ / "B");
    Console().Reset();
    host_.keys = {c.keys.begin(), c.keys.end()};
    Command(c.line);
    EXPECT_EQ(Messages(), (Lines{"All files in directory will be deleted!", c.answer_row}));
    EXPECT_EQ(fs::exists(dir_ / "A.TXT"), !c.deleted) << c.line;
    EXPECT_EQ(fs::exists(dir_ / "B"), !c.deleted) << c.line;
    EXPECT_TRUE(fs::is_directory(dir_ / "DATA"));  // directories are not files
    EXPECT_TRUE(host_.keys.empty());
  }
}

TEST_F(CommandProcessorTest, ReadOnlyFilesAreNotDeletedEvenForRoot) {
  Touch(dir_ / "RO.TXT");
  Touch(dir_ / "RW.TXT");
  fs::permissions(dir_ / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  Command("DEL RO.TXT");
  EXPECT_EQ(Messages(), Lines{"Access denied"});
  EXPECT_TRUE(fs::exists(dir_ / "RO.TXT"));
  Console().Reset();
  Command("DEL *.TXT");
  EXPECT_EQ(Messages(), Lines{"Access denied"});
  EXPECT_TRUE(fs::exists(dir_ / "RO.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "RW.TXT"));
}

TEST_F(CommandProcessorTest, RenameFollowsDos) {
  const struct {
    Lines files;
    const char* line;
    Lines after;
    Lines messages;
  } cases[] = {
      {{"VUDO.TXT"}, "REN VUDO.TXT VUDO.DAT", {"VUDO.DAT"}, {}},
      {{"vudo.txt"}, "REN VUDO.TXT VUDO.DAT", {"VUDO.DAT"}, {}},
      {{"A"}, "RENAME A b", {"b"}, {}},
      {{"A"}, "ren  a   B  ", {"B"}, {}},
      {{}, "REN A B", {}, {"Duplicate file name or file not found"}},
      {{"A", "B"}, "REN A B", {"A", "B"}, {"Duplicate file name or file not found"}},
      {{"A", "b"}, "REN A B", {"A", "b"}, {"Duplicate file name or file not found"}},
      {{"A"}, "REN A", {"A"}, {"Invalid number of parameters"}},
      {{"A"}, "REN", {"A"}, {"Invalid number of parameters"}},
      {{"A"}, "REN A B C", {"A"}, {"Invalid number of parameters"}},
      {{"A"}, "REN A SUB\\B", {"A"}, {"Invalid parameter"}},
      {{"A"}, "REN A B\rEXIT", {"B"}, {}},
  };
  const fs::path work = dir_ / "work";
  for (const auto& c : cases) {
    fs::current_path(dir_);  // Windows cannot remove the working directory
    fs::remove_all(work);
    fs::create_directory(work);
    for (const std::string& name : c.files) Touch(work / name, name);
    fs::current_path(work);
    Console().Reset();
    Command(c.line);
    EXPECT_EQ(Names(work), c.after) << c.line;
    EXPECT_EQ(Messages(), c.messages) << c.line;
  }
  fs::current_path(dir_);
  fs::create_directories(dir_ / "sub" / "dir");
  Touch(dir_ / "sub" / "a.txt", "a");
  Command("REN SUB\\A.TXT B.TXT");
  Command("REN SUB\\DIR OTHER");  // directories are not renamed
  EXPECT_EQ(Names(dir_ / "sub"), (Lines{"B.TXT", "dir"}));
}

// Host programs and command processors as shell scripts, and PATH: POSIX.
#ifndef _WIN32
TEST_F(CommandProcessorTest, ProgramsStartDirectlyUnlessTheLineNeedsAShell) {
  WriteProgram(dir_ / "tool", "#!/bin/sh\n");
  const std::string tool = (dir_ / "tool").string();
  // An internal command's line with shell syntax goes to the shell as any line does, its
  // command word looked for as a program.
  WriteProgram(dir_ / "echo", "#!/bin/sh\n");
  const std::string echo = (dir_ / "echo").string();
  const std::string quoted = "'" + tool + "'";
  const struct {
    std::string line;
    std::vector<std::string> argv;
  } cases[] = {
      {"TOOL", {tool}},
      {"tool A B", {tool, "A", "B"}},
      {"  Tool   A    B  ", {tool, "A", "B"}},
      {"TOOL /FAST\rEXIT", {tool, "/FAST"}},
      {"TOOL C:\\GAMES\\X.DAT", {tool, "C:\\GAMES\\X.DAT"}},
      {"TOOL A=B %1 -x +y @f", {tool, "A=B", "%1", "-x", "+y", "@f"}},
      {"TOOL \x8E", {tool, "\xC3\x84"}},
      {std::string("TOOL A\0B", 8), {tool, "A"}},
      {"TOOL 'A B'", {"/bin/sh", "-c", quoted + " 'A B'"}},
      {"TOOL \"A B\"", {"/bin/sh", "-c", quoted + " \"A B\""}},
      {"TOOL $HOME", {"/bin/sh", "-c", quoted + " $HOME"}},
      {"TOOL `date`", {"/bin/sh", "-c", quoted + " `date`"}},
      {"TOOL A;TOOL B", {"/bin/sh", "-c", quoted + " A;TOOL B"}},
      {"TOOL A&", {"/bin/sh", "-c", quoted + " A&"}},
      {"TOOL *.TXT", {"/bin/sh", "-c", quoted + " *.TXT"}},
      {"TOOL A?", {"/bin/sh", "-c", quoted + " A?"}},
      {"TOOL [AB]", {"/bin/sh", "-c", quoted + " [AB]"}},
      {"TOOL (A)", {"/bin/sh", "-c", quoted + " (A)"}},
      {"TOOL #1", {"/bin/sh", "-c", quoted + " #1"}},
      {"TOOL ~", {"/bin/sh", "-c", quoted + " ~"}},
      // Pipes and redirections with a character the shell reads, or in a form DOS does not know.
      {"TOOL $HOME > OUT", {"/bin/sh", "-c", quoted + " $HOME > OUT"}},
      {"TOOL 'A B' | MORE", {"/bin/sh", "-c", quoted + " 'A B' | MORE"}},
      {"TOOL *.TXT | MORE", {"/bin/sh", "-c", quoted + " *.TXT | MORE"}},
      {"TOOL A && TOOL B > OUT", {"/bin/sh", "-c", quoted + " A && TOOL B > OUT"}},
      {"TOOL A || TOOL B", {"/bin/sh", "-c", quoted + " A || TOOL B"}},
      {"TOOL A 2>/DEV/NULL", {"/bin/sh", "-c", quoted + " A 2>/DEV/NULL"}},
      {"TOOL A 2>>ERR.TXT", {"/bin/sh", "-c", quoted + " A 2>>ERR.TXT"}},
      {"TOOL A >&2", {"/bin/sh", "-c", quoted + " A >&2"}},
      {"TOOL <<END", {"/bin/sh", "-c", quoted + " <<END"}},
      {"TOOL >|OUT", {"/bin/sh", "-c", quoted + " >|OUT"}},
      {"TOOL <>OUT", {"/bin/sh", "-c", quoted + " <>OUT"}},
      {"ECHO \"A B\" > OUT", {"/bin/sh", "-c", "'" + echo + "' \"A B\" > OUT"}},
  };
  for (const auto& c : cases) {
    host_.spawned.clear();
    Command(c.line);
    ASSERT_EQ(host_.spawned.size(), 1u) << c.line;
    EXPECT_EQ(host_.spawned[0], c.argv) << c.line;
  }
  EXPECT_TRUE(Messages().empty());
}

// A line of DOS's own syntax is one pipeline of the programs found, whatever the case of their
// words; its arguments are passed as they stand, and nothing goes through the shell.
TEST_F(CommandProcessorTest, DosLinesArePipelinesOfTheProgramsFound) {
  WriteProgram(dir_ / "tool", "#!/bin/sh\n");
  WriteProgram(dir_ / "more", "#!/bin/sh\n");
  const std::string tool = (dir_ / "tool").string();
  const std::string more = (dir_ / "more").string();
  using From = PipelineStage::From;
  using To = PipelineStage::To;
  const struct {
    std::string line;
    std::vector<std::vector<std::string>> argv;
    std::vector<From> inputs;
    std::vector<To> outputs;
  } cases[] = {
      {"TOOL A>OUT", {{tool, "A"}}, {From::kInherit}, {To::kFile}},
      {"TOOL <IN", {{tool}}, {From::kFile}, {To::kInherit}},
      {"TOOL A|MORE",
       {{tool, "A"}, {more}},
       {From::kInherit, From::kPrevious},
       {To::kNext, To::kInherit}},
      {"Tool A /X | more +1 | TOOL",
       {{tool, "A", "/X"}, {more, "+1"}, {tool}},
       {From::kInherit, From::kPrevious, From::kPrevious},
       {To::kNext, To::kNext, To::kInherit}},
      {"TOOL \x8E>OUT", {{tool, "\xC3\x84"}}, {From::kInherit}, {To::kFile}},
      {"TOOL > NUL < NUL", {{tool}}, {From::kNull}, {To::kNull}},
      {"TOOL > PRN", {{tool}}, {From::kInherit}, {To::kCapture}},
      {"TOOL < CON > CON", {{tool}}, {From::kInherit}, {To::kInherit}},
  };
  WriteBytes(dir_ / "IN", "x");
  for (const auto& c : cases) {
    host_.pipelines.clear();
    Command(c.line);
    ASSERT_EQ(host_.pipelines.size(), 1u) << c.line;
    const std::vector<PipelineStage>& stages = host_.pipelines[0].stages;
    ASSERT_EQ(stages.size(), c.argv.size()) << c.line;
    for (std::size_t i = 0; i < stages.size(); ++i) {
      EXPECT_EQ(stages[i].argv, c.argv[i]) << c.line;
      EXPECT_EQ(stages[i].input, c.inputs[i]) << c.line;
      EXPECT_EQ(stages[i].output, c.outputs[i]) << c.line;
    }
    EXPECT_FALSE(host_.pipelines[0].environment.has_value()) << c.line;
  }
  EXPECT_TRUE(host_.spawned.empty());
  EXPECT_TRUE(fs::exists(dir_ / "OUT"));
  for (const char* device : {"NUL", "PRN", "CON"}) EXPECT_FALSE(fs::exists(dir_ / device));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandProcessorTest, TheProgramPathIsQuotedForTheShell) {
  fs::create_directory(dir_ / "it's");
  WriteProgram(dir_ / "it's" / "tool", "#!/bin/sh\n");
  Command("IT'S\\TOOL >OUT");
  ASSERT_EQ(host_.spawned.size(), 1u);
  EXPECT_EQ(host_.spawned[0], (std::vector<std::string>{
                                  "/bin/sh", "-c", "'" + dir_.string() + "/it'\\''s/tool' >OUT"}));
}

TEST_F(CommandProcessorTest, ProgramsAreFoundHereFirstThenAlongThePath) {
  const fs::path first = dir_ / "bin1";
  const fs::path second = dir_ / "bin2";
  fs::create_directories(first);
  fs::create_directories(second);
  WriteProgram(first / "Prog", "");
  WriteProgram(second / "PROG", "");
  WriteProgram(second / "other", "");
  WriteProgram(second / "here", "");
  WriteProgram(dir_ / "HERE", "");
  Touch(dir_ / "OTHER");  // not a program: the search goes on
  fs::create_directory(dir_ / "sub");
  WriteProgram(dir_ / "sub" / "inner", "");
  ::setenv("PATH", (":" + first.string() + "::" + second.string()).c_str(), 1);
  const struct {
    std::string line;
    std::string program;
  } cases[] = {
      {"PROG", (second / "PROG").string()},  // the exact spelling first
      {"prog", (first / "Prog").string()},   // then in order without regard to case
      {"Prog", (first / "Prog").string()},
      {"OTHER", (second / "other").string()},
      {"here", (dir_ / "HERE").string()},  // the current directory before PATH
      {"SUB\\INNER", (dir_ / "sub" / "inner").string()},
      {"sub/inner", (dir_ / "sub" / "inner").string()},
      {(dir_ / "BIN2" / "PROG").string(), (second / "PROG").string()},
  };
  for (const auto& c : cases) {
    host_.spawned.clear();
    Command(c.line);
    ASSERT_EQ(host_.spawned.size(), 1u) << c.line;
    EXPECT_EQ(host_.spawned[0], std::vector<std::string>{c.program}) << c.line;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandProcessorTest, ProgramsAddedToThePathLaterAreFound) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  WriteProgram(bin / "first", "");
  ::setenv("PATH", bin.string().c_str(), 1);
  for (const auto age : {std::chrono::hours(1), std::chrono::hours(0)}) {
    fs::remove(bin / "later");
    fs::last_write_time(bin, fs::file_time_type::clock::now() - age);
    host_.spawned.clear();
    Console().Reset();
    Command("FIRST");
    Command("LATER");
    WriteProgram(bin / "later", "");
    Command("LATER");
    EXPECT_EQ(Messages(), Lines{"Bad command or file name"});
    const std::vector<std::vector<std::string>> spawned = {{(bin / "first").string()},
                                                           {(bin / "later").string()}};
    EXPECT_EQ(host_.spawned, spawned);
  }
}

TEST_F(CommandProcessorTest, AProgramFoundAlongThePathIsLookedForAgainWhenItIsGone) {
  const fs::path first = dir_ / "bin1";
  const fs::path second = dir_ / "bin2";
  fs::create_directories(first);
  fs::create_directories(second);
  WriteProgram(first / "tool", "");
  WriteProgram(second / "tool", "");
  ::setenv("PATH", (first.string() + ":" + second.string()).c_str(), 1);
  Command("TOOL");
  fs::remove(first / "tool");
  Command("TOOL");  // the remembered place is gone: the search goes on along PATH
  ::setenv("PATH", first.string().c_str(), 1);
  Command("TOOL");  // another PATH: nothing remembered counts
  const std::vector<std::vector<std::string>> spawned = {{(first / "tool").string()},
                                                         {(second / "tool").string()}};
  EXPECT_EQ(host_.spawned, spawned);
  EXPECT_EQ(Messages(), Lines{"Bad command or file name"});
}

// A host that reports a missing program starts a remembered one without looking first; when
// the start fails, the search goes on along PATH as before.
TEST_F(CommandProcessorTest, ARememberedProgramThatFailsToStartIsLookedForAgain) {
  host_.on_spawn = RealSpawn;
  host_.reports_missing_programs = true;
  const fs::path first = dir_ / "bin1";
  const fs::path second = dir_ / "bin2";
  fs::create_directories(first);
  fs::create_directories(second);
  WriteProgram(first / "tool", "#!/bin/sh\necho first >> ran.txt\n");
  WriteProgram(second / "tool", "#!/bin/sh\necho second >> ran.txt\n");
  ::setenv("PATH", (first.string() + ":" + second.string()).c_str(), 1);
  Command("TOOL");
  fs::remove(first / "tool");
  Command("TOOL");  // tried where it was, then found further along
  Command("TOOL");
  fs::permissions(second / "tool", fs::perms::owner_read | fs::perms::owner_write);
  Command("TOOL");  // no longer a program anywhere
  const std::vector<std::vector<std::string>> spawned = {{(first / "tool").string()},
                                                         {(first / "tool").string()},
                                                         {(second / "tool").string()},
                                                         {(second / "tool").string()},
                                                         {(second / "tool").string()}};
  EXPECT_EQ(host_.spawned, spawned);
  std::string ran;
  std::getline(std::ifstream(dir_ / "ran.txt"), ran, '\0');
  EXPECT_EQ(ran, "first\nsecond\nsecond\n");
  EXPECT_EQ(Messages(), Lines{"Bad command or file name"});
}

TEST_F(CommandProcessorTest, AMissingProgramIsReportedAndTheRunGoesOn) {
  ::setenv("PATH", (dir_ / "empty").string().c_str(), 1);
  Touch(dir_ / "DATAFILE");
  for (const char* line : {"NOSUCH X", "DATAFILE", "SUB\\NOSUCH", "CDX", "-A\rEXIT", "EXIT"}) {
    Console().Reset();
    Command(line);
    EXPECT_EQ(Messages(), Lines{"Bad command or file name"}) << line;
  }
  for (const char* line : {"", "   ", " \rEXIT"}) {
    Console().Reset();
    Command(line);
    EXPECT_TRUE(Messages().empty()) << line;
  }
  EXPECT_TRUE(host_.spawned.empty());
}

TEST_F(CommandProcessorTest, ProgramsRunForRealWithTheirArguments) {
  host_.on_spawn = RealSpawn;
  WriteProgram(dir_ / "echoargs",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  // A script without a "#!" line cannot be started directly; the shell runs it.
  WriteProgram(dir_ / "plain", "printf 'ran %s\\n' \"$1\" > plain.txt\n");
  std::string text;
  Command("ECHOARGS one  C:\\X \x8E\rEXIT");
  std::getline(std::ifstream(dir_ / "args.txt"), text, '\0');
  EXPECT_EQ(text, "one\nC:\\X\n\xC3\x84\n");
  Command("ECHOARGS 'a b' >/dev/null");
  std::getline(std::ifstream(dir_ / "args.txt"), text, '\0');
  EXPECT_EQ(text, "a b\n");
  Command("PLAIN x");
  std::getline(std::ifstream(dir_ / "plain.txt"), text, '\0');
  EXPECT_EQ(text, "ran x\n");
  EXPECT_EQ(host_.spawned.size(), 4u);  // the plain script: directly, then through the shell
}

TEST_F(CommandProcessorTest, ComspecRunsEveryLineButDirectoryChanges) {
  WriteProgram(dir_ / "comspec",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"$0.log\"\n"
               "echo >> \"$0.log\"\n");
  const std::string comspec = (dir_ / "comspec").string();
  ::setenv("COMSPEC", comspec.c_str(), 1);
  host_.on_spawn = RealSpawn;
  fs::create_directory(dir_ / "games");
  Touch(dir_ / "A.TXT");
  for (const char* line : {"DEL A.TXT", "CD GAMES", "CHESS /FAST\rEXIT", "CD..", "REN X Y"}) {
    Command(line);
  }
  std::string log;
  std::getline(std::ifstream(dir_ / "comspec.log"), log, '\0');
  EXPECT_EQ(log, "/C|DEL A.TXT|\n/C|CHESS /FAST|\n/C|REN X Y|\n");
  EXPECT_TRUE(fs::exists(dir_ / "A.TXT"));  // the built-in DEL was not used
  EXPECT_EQ(fs::current_path(), dir_);
  const std::vector<std::vector<std::string>> expected = {
      {comspec, "/C", "DEL A.TXT"}, {comspec, "/C", "CHESS /FAST"}, {comspec, "/C", "REN X Y"}};
  EXPECT_EQ(host_.spawned, expected);
}

TEST_F(CommandProcessorTest, AnEmptyComspecMeansTheBuiltInProcessor) {
  ::setenv("COMSPEC", "", 1);
  Touch(dir_ / "A.TXT");
  Command("DEL A.TXT");
  EXPECT_FALSE(fs::exists(dir_ / "A.TXT"));
  EXPECT_TRUE(host_.spawned.empty());
}

// Each line says what became of it, as a run that reports its events needs: the exit status or
// the signal of its program (through the shell and through COMSPEC too), or the processor's own
// refusal in the words it printed.
TEST_F(CommandProcessorTest, EachLineTellsWhatBecameOfIt) {
  host_.on_spawn = RealSpawn;
  host_.on_pipeline = RealPipeline;
  host_.reports_missing_programs = true;
  ::setenv("PATH", "/bin:/usr/bin", 1);
  WriteProgram(dir_ / "three", "#!/bin/sh\nexit 3\n");
  WriteProgram(dir_ / "killed", "#!/bin/sh\nkill -TERM $$\n");
  WriteProgram(dir_ / "comspec", "#!/bin/sh\nexit 4\n");
  Touch(dir_ / "A.TXT");
  using Kind = CommandOutcome::Kind;
  const struct {
    const char* line;
    bool comspec;
    Kind kind;
    int status;
    const char* reason;
  } cases[] = {
      {"TRUE", false, Kind::kExited, 0, ""},
      {"THREE", false, Kind::kExited, 3, ""},
      {"THREE >/dev/null", false, Kind::kExited, 3, ""},
      {"TRUE | THREE > NUL", false, Kind::kExited, 3, ""},
      {"THREE | TRUE", false, Kind::kExited, 0, ""},
      {"KILLED | TRUE | KILLED", false, Kind::kSignalled, 15, ""},
      {"TRUE < NOSUCH.TXT", false, Kind::kRefused, 0, "File not found"},
      {"KILLED", false, Kind::kSignalled, 15, ""},
      {"NOSUCH", false, Kind::kRefused, 0, "Bad command or file name"},
      {"CD NOSUCH", false, Kind::kRefused, 0, "Invalid directory"},
      {"CD", false, Kind::kExited, 0, ""},
      {"DEL NOSUCH.TXT", false, Kind::kRefused, 0, "File not found"},
      {"REN A.TXT A.TXT", false, Kind::kRefused, 0, "Duplicate file name or file not found"},
      {"DEL A.TXT", false, Kind::kExited, 0, ""},
      {"ANYTHING", true, Kind::kExited, 4, ""},
      {"CD NOSUCH", true, Kind::kRefused, 0, "Invalid directory"},
  };
  for (const auto& c : cases) {
    if (c.comspec) ::setenv("COMSPEC", (dir_ / "comspec").string().c_str(), 1);
    CommandOutcome outcome;
    ASSERT_EQ(Run([&] { outcome = RunCommand(c.line); }), -1) << c.line;
    ::unsetenv("COMSPEC");
    EXPECT_EQ(outcome.kind, c.kind) << c.line;
    EXPECT_EQ(c.kind == Kind::kSignalled ? outcome.signal_number : outcome.exit_status, c.status)
        << c.line;
    EXPECT_EQ(outcome.reason, c.reason) << c.line;
    EXPECT_EQ(outcome.Succeeded(), c.kind == Kind::kExited && c.status == 0) << c.line;
  }
}

TEST_F(CommandProcessorTest, AComspecThatCannotStartIsFatal) {
  host_.interactive = false;
  ::setenv("COMSPEC", (dir_ / "no-such-processor").string().c_str(), 1);
  host_.on_spawn = RealSpawn;
  EXPECT_EQ(Run([] { RunCommand("CHESS"); }), 5);
  EXPECT_TRUE(TextAt(2, 1, "Illegal function call in module SHELL"));
}
#endif

TEST_F(CommandProcessorTest, LinesAreKeptExactlyAndLimitedTo124Characters) {
  host_.interactive = false;
  const std::string longest = "CD " + std::string(121, 'X');
  for (const std::string& line :
       {std::string("CHESS /FAST\rEXIT"), std::string(" \rEXIT"), longest}) {
    Command(line);
  }
  EXPECT_EQ(CommandLog(), (Lines{"CHESS /FAST\rEXIT", " \rEXIT", longest}));
  EXPECT_EQ(Run([&] { RunCommand(longest + "X"); }), 5);
  EXPECT_EQ(CommandLog().size(), 3u);
  EXPECT_TRUE(TextAt(Console().CursorRow() - 1, 1, "Illegal function call in module SHELL"));
}

TEST_F(CommandProcessorTest, ReturnsToTheStartDirectory) {
  fs::create_directory(dir_ / "games");
  Command("CD GAMES");
  ASSERT_EQ(Run([] { ReturnToStartDirectory(); }), -1);
  EXPECT_EQ(fs::current_path(), dir_);
}

}  // namespace
}  // namespace cuebatch::testing
