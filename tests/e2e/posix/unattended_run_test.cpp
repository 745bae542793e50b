// The built program run unattended with a report: its lines on standard error and in a log, parsed
// as a script would parse them; the exit status; two runs logging to one file; a log that cannot
// be written; and the plain run, which stays exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/posix/errors_apart.h"
#include "support/posix/locales.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

// One line of the report, split at its tabs.
using Fields = std::vector<std::string>;

std::vector<Fields> ParseReport(const std::string& text) {
  std::vector<Fields> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Fields fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
      fields.push_back(line.substr(at, tab - at));
    }
    fields.push_back(line.substr(at));
    lines.push_back(fields);
  }
  return lines;
}

// The time stamp, the process id and the kind of every line; what is left of each line.
struct Parsed {
  std::vector<Fields> rest;
  std::string problems;
};

Parsed CheckCommonFields(const std::vector<Fields>& lines) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  Parsed parsed;
  for (const Fields& line : lines) {
    if (line.size() < 3 || !std::regex_match(line[0], time) ||
        line[1].find_first_not_of("0123456789") != std::string::npos || line[1].empty()) {
      std::string joined;
      for (const std::string& f : line) joined += f + "|";
      parsed.problems += "malformed line: " + joined + "\n";
      continue;
    }
    parsed.rest.emplace_back(line.begin() + 2, line.end());
  }
  return parsed;
}

// A number of seconds to the millisecond: "0.012".
bool IsSeconds(const std::string& text) {
  static const std::regex seconds(R"(\d+\.\d{3})");
  return std::regex_match(text, seconds);
}

// The fields of each line without the time stamp, the process id and the seconds, which vary.
std::vector<Fields> Steady(std::vector<Fields> lines) {
  for (Fields& line : lines) {
    const std::size_t seconds = line[0] == "end" ? 3 : line[0] == "summary" ? 3 : 0;
    if (seconds != 0 && line.size() > seconds) {
      EXPECT_TRUE(IsSeconds(line[seconds])) << line[seconds];
      line[seconds] = "S";
    }
  }
  return lines;
}

std::string DosPath(const fs::path& path) {
  std::string dos = "C:" + path.string();
  for (char& c : dos) c = c == '/' ? '\\' : c;
  return dos;
}

class UnattendedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "DATA");
    fs::create_directory(dir_ / "bin");
    WriteProgram(dir_ / "bin" / "ok", "#!/bin/sh\necho ok ran\n");
    WriteProgram(dir_ / "bin" / "three", "#!/bin/sh\necho three ran\nexit 3\n");
    WriteProgram(dir_ / "bin" / "term", "#!/bin/sh\necho term ran\nkill -TERM $$\n");
    WriteProgram(dir_ / "bin" / "mark", "#!/bin/sh\necho \"$1\" >> " + ShellQuote(Marks()) + "\n");
  }

  fs::path Marks() const { return aside_.path() / "marks"; }

  void WriteStore(const std::string& bytes) const { WriteBytes(dir_ / "DATA" / "VUDO.DAT", bytes); }

  // The five outcomes a report tells, and an inactive event.
  std::string EveryOutcome() const {
    const std::string bin = DosPath(dir_ / "bin");
    return MakeRecord("Fine", bin, "ok") + MakeRecord("Three", bin, "three") +
           MakeRecord("Off", bin, "ok", "", 0) + MakeRecord("Term", bin, "term") +
           MakeRecord("Missing", bin, "nosuch", "-x") +
           MakeRecord("Nowhere", "C:\\nowhere\\at\\all", "ok");
  }

  SplitRun Cuebatch(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {CUEBATCH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.directory = dir_;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    return RunWithErrorsApart(argv, options);
  }

  const ScratchDirectory scratch_{"cuebatch-unattended"};
  const ScratchDirectory aside_{"cuebatch-unattended-aside"};
  const fs::path& dir_ = scratch_.path();
};

// What the report of a run over EveryOutcome holds, line by line, less what varies.
std::vector<Fields> EveryOutcomeReport(const fs::path& dir) {
  return {
      {"begin", dir.string()},
      {"start", "1", "Fine", "OK "},
      {"end", "1", "Fine", "S", "exit 0"},
      {"start", "2", "Three", "THREE "},
      {"end", "2", "Three", "S", "exit 3"},
      {"start", "4", "Term", "TERM "},
      {"end", "4", "Term", "S", "signal SIGTERM"},
      {"start", "5", "Missing", "NOSUCH -X"},
      {"end", "5", "Missing", "S", "not started", "Bad command or file name"},
      {"start", "6", "Nowhere", "OK "},
      {"end", "6", "Nowhere", "S", "no directory", "Invalid directory", "CD \\NOWHERE\\AT\\ALL"},
      {"summary", "5", "4", "S"},
  };
}

TEST_F(UnattendedRun, TheReportTellsEveryOutcomeOnStandardError) {
  WriteStore(EveryOutcome());
  const SplitRun plain = Cuebatch({});
  const SplitRun reported = Cuebatch({"--report"});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(reported.exit_code, 1) << reported.errors;
  // What the programs print goes where it went; only the report's lines are added.
  EXPECT_EQ(reported.output, plain.output);
  EXPECT_EQ(plain.errors, "");
  const Parsed parsed = CheckCommonFields(ParseReport(reported.errors));
  EXPECT_EQ(parsed.problems, "");
  EXPECT_EQ(Steady(parsed.rest), EveryOutcomeReport(dir_)) << reported.errors;
}

TEST_F(UnattendedRun, TheLogGetsTheSameLinesAppendedAndIsMadePrivate) {
  WriteStore(EveryOutcome());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool on_standard_error;
  };
  const fs::path log = aside_.path() / "events.log";
  for (const Case& c : {Case{"--log alone", {"--log=" + log.string()}, false},
                        Case{"--log and --report", {"--report", "--log", log.string()}, true}}) {
    fs::remove(log);
    const SplitRun first = Cuebatch(c.args);
    const SplitRun second = Cuebatch(c.args);
    EXPECT_EQ(first.exit_code, 1) << c.what << first.errors;
    EXPECT_EQ(second.exit_code, 1) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
    const std::string text = ReadBytes(log);
    const Parsed parsed = CheckCommonFields(ParseReport(text));
    EXPECT_EQ(parsed.problems, "") << c.what;
    std::vector<Fields> twice = EveryOutcomeReport(dir_);
    const std::vector<Fields> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Steady(parsed.rest), twice) << c.what << "\n" << text;
    if (c.on_standard_error) {
      EXPECT_EQ(text.substr(text.size() / 2), second.errors) << c.what;
    } else {
      EXPECT_EQ(second.errors, "") << c.what;
    }
  }
  // A log that is there already keeps what it holds, and its rights.
  WriteBytes(log, "kept\n");
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Cuebatch({"--log=" + log.string()}).exit_code, 1);
  EXPECT_EQ(ReadBytes(log).substr(0, 5), "kept\n");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(UnattendedRun, TheExitStatusTellsAndExitOnErrorStopsAtTheFirstFailure) {
  const std::string bin = DosPath(dir_ / "bin");
  const std::string failing = MakeRecord("One", bin, "mark", "1") +
                              MakeRecord("Three", bin, "three") +
                              MakeRecord("Two", bin, "mark", "2");
  const std::string fine =
      MakeRecord("One", bin, "mark", "1") + MakeRecord("Two", bin, "mark", "2");
  struct Case {
    const char* what;
    std::string store;
    std::vector<std::string> args;
    int exit_code;
    std::string marks;  // which events ran
  };
  const std::string log = "--log=" + (aside_.path() / "log").string();
  const Case cases[] = {
      {"plain run, a failure", failing, {}, 0, "1\n2\n"},
      {"--report, a failure", failing, {"--report"}, 1, "1\n2\n"},
      {"--log, a failure", failing, {log}, 1, "1\n2\n"},
      {"--report, all fine", fine, {"--report"}, 0, "1\n2\n"},
      {"--log, all fine", fine, {log}, 0, "1\n2\n"},
      {"--exit-on-error, a failure", failing, {"--exit-on-error"}, 1, "1\n"},
      {"--exit-on-error, all fine", fine, {"--exit-on-error"}, 0, "1\n2\n"},
      {"--exit-on-error first, with --report", failing, {"--exit-on-error", "--report"}, 1, "1\n"},
      {"empty store, --report", "", {"--report"}, 0, ""},
  };
  for (const Case& c : cases) {
    WriteStore(c.store);
    fs::remove(Marks());
    const SplitRun run = Cuebatch(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.errors;
    EXPECT_EQ(ReadBytes(Marks()), c.marks) << c.what;
  }
  // The stop is said in the report, after the end of the event it stops at.
  WriteStore(failing);
  const SplitRun stopped = Cuebatch({"--report", "--exit-on-error"});
  const Parsed parsed = CheckCommonFields(ParseReport(stopped.errors));
  const std::vector<Fields> expected = {
      {"begin", dir_.string()},
      {"start", "1", "One", "MARK 1"},
      {"end", "1", "One", "S", "exit 0"},
      {"start", "2", "Three", "THREE "},
      {"end", "2", "Three", "S", "exit 3"},
      {"stop", "2", "Three"},
      {"summary", "2", "1", "S"},
  };
  EXPECT_EQ(Steady(parsed.rest), expected) << stopped.errors;
}

TEST_F(UnattendedRun, TwoRunsLoggingToOneFileInterleaveByWholeLines) {
  std::string events;
  for (int i = 1; i <= 300; ++i) events += MakeRecord("e" + std::to_string(i), "C:.", "true");
  WriteStore(events);
  // A second DATA directory, so that the two runs do not wait for each other.
  const ScratchDirectory other_scratch{"cuebatch-unattended-other"};
  const fs::path other = other_scratch.path();
  fs::create_directory(other / "DATA");
  WriteBytes(other / "DATA" / "VUDO.DAT", events);
  const fs::path log = aside_.path() / "shared.log";
  std::vector<std::unique_ptr<PipedChild>> runs;
  for (const fs::path& where : {dir_, other}) {
    runs.push_back(std::make_unique<PipedChild>(
        std::vector<std::string>{CUEBATCH_BINARY, "--log=" + log.string()}, where));
  }
  for (auto& run : runs) EXPECT_EQ(run->Finish(), 0) << run->output();
  const Parsed parsed = CheckCommonFields(ParseReport(ReadBytes(log)));
  EXPECT_EQ(parsed.problems, "");
  // Each run's lines, by its process id, are whole and in order.
  std::map<std::string, std::vector<std::string>> kinds;
  const std::vector<Fields> lines = ParseReport(ReadBytes(log));
  for (const Fields& line : lines) {
    if (line.size() < 3) continue;
    std::string kind = line[2];
    if (kind == "start" || kind == "end") kind += " " + line[3] + " " + line[4];
    kinds[line[1]].push_back(kind);
  }
  ASSERT_EQ(kinds.size(), 2u);
  std::vector<std::string> expected = {"begin"};
  for (int i = 1; i <= 300; ++i) {
    expected.push_back("start " + std::to_string(i) + " e" + std::to_string(i));
    expected.push_back("end " + std::to_string(i) + " e" + std::to_string(i));
  }
  expected.push_back("summary");
  for (const auto& [pid, seen] : kinds) EXPECT_EQ(seen, expected) << pid;
}

TEST_F(UnattendedRun, ALogThatCannotBeWrittenStopsTheRunBeforeAnyEvent) {
  WriteStore(MakeRecord("One", DosPath(dir_ / "bin"), "mark", "1"));
  fs::create_directory(aside_.path() / "a-directory");
  struct Case {
    const char* what;
    std::string log;
  };
  const Case cases[] = {
      {"its directory is missing", (aside_.path() / "missing" / "log").string()},
      {"it is a directory", (aside_.path() / "a-directory").string()},
      {"the disk is full", "/dev/full"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--log=" + c.log}, {"--report", "--log=" + c.log}}) {
      const SplitRun run = Cuebatch(args);
      EXPECT_EQ(run.exit_code, 6) << c.what;
      // One line that names the log, in our words.
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << c.what << run.errors;
      EXPECT_NE(run.errors.find("cuebatch: the log " + c.log), std::string::npos) << run.errors;
      EXPECT_EQ(run.errors.find("in module"), std::string::npos) << run.errors;
      EXPECT_FALSE(fs::exists(Marks())) << c.what;
    }
  }
}

TEST_F(UnattendedRun, BadCommandLinesAreRefusedAndRunNothing) {
  WriteStore(MakeRecord("One", DosPath(dir_ / "bin"), "mark", "1"));
  const std::vector<std::vector<std::string>> lines = {
      {"--report", "-C"},
      {"--report=yes"},
      {"--log"},
      {"--log="},
      {"--dry-run", "--report"},
      {"--log=a", "--log=b"},
      {"--exit-on-error", "x"},
      {"--report", "--version"},
  };
  for (const auto& args : lines) {
    const SplitRun run = Cuebatch(args);
    EXPECT_EQ(run.exit_code, 2) << args.front();
    EXPECT_EQ(run.errors.rfind("cuebatch: ", 0), 0u) << run.errors;
    EXPECT_FALSE(fs::exists(Marks())) << args.front();
  }
}

// The plain run byte for byte: what the programs and the command processor print, in order, on
// standard output, nothing on standard error, exit status 0 whatever failed.
TEST_F(UnattendedRun, ThePlainRunIsUnchanged) {
  WriteStore(EveryOutcome());
  const SplitRun plain = Cuebatch({});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.output,
            "ok ran\nthree ran\nterm ran\nBad command or file name\nInvalid directory\nok ran\n");
  EXPECT_EQ(plain.errors, "");
}

// The report's and the dry run's text in the locale's character set: the name and the command
// lines are code page 437 in the file.
TEST_F(UnattendedRun, TextIsInTheLocalesCharacterSet) {
  WriteStore(MakeRecord("Caf\x82 \x9c", "C:\\",
                        "\x82"
                        "cho"));
  std::string why;
  const std::string latin1 = Latin1LocalePath(&why);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::string name;     // as the lines show it
    std::string program;  // the program line
  };
  std::vector<Case> cases = {
      {"UTF-8",
       {{"LC_ALL", "C.UTF-8"}},
       "Caf\xc3\xa9 \xc2\xa3",
       "\xc3\xa9"
       "CHO "},
      {"ASCII", {{"LC_ALL", "C"}}, "Cafe L", "eCHO "},
  };
  if (!latin1.empty()) {
    cases.push_back({"Latin-1",
                     {{"LOCPATH", latin1}, {"LC_ALL", kLatin1Locale}},
                     "Caf\xe9 \xa3",
                     "\xe9"
                     "CHO "});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildOptions options;
    options.directory = dir_;
    options.env = c.env;
    const SplitRun dry = RunWithErrorsApart({CUEBATCH_BINARY, "--dry-run"}, options);
    EXPECT_EQ(dry.output, "1\t" + c.name + "\tCD \\\t" + c.program + "\n");
    const SplitRun reported = RunWithErrorsApart({CUEBATCH_BINARY, "--report"}, options);
    EXPECT_NE(reported.errors.find("\tstart\t1\t" + c.name + "\t" + c.program + "\n"),
              std::string::npos)
        << reported.errors;
  }
  if (latin1.empty()) GTEST_SKIP() << "Latin-1 case not run: " << why;
}

}  // namespace
}  // namespace cuebatch::testing
