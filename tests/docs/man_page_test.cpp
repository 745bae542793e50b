// The manual page renders without a warning, names the program's version, and is installed
// with the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "docs/shell_command.h"
#include "screens/title_screens.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kManPage = fs::path(CUEBATCH_SOURCE_DIR) / "doc" / "cuebatch.1";

TEST(ManPageTest, RendersWithoutWarningsAtUsualWidths) {
  if (!HaveProgram("groff"))
    GTEST_SKIP() << "groff is not installed (scripts/install-deps adds it)";
  // Warnings go to the pipe, the page itself to /dev/null.
  for (const char* width : {"", "-rLL=70n -rLT=70n", "-rLL=80n -rLT=80n", "-rLL=132n -rLT=132n"}) {
    const ChildRun result = RunShellCommand("groff -t -ww -man -Tutf8 " + std::string(width) + " " +
                                            ShellQuote(kManPage) + " 2>&1 >/dev/null");
    EXPECT_EQ(result.exit_code, 0) << width;
    EXPECT_EQ(result.output, "") << width;
  }
  if (HaveProgram("man")) {
    const ChildRun result = RunShellCommand("MANWIDTH=80 man --warnings -l " +
                                            ShellQuote(kManPage) + " 2>&1 >/dev/null");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "");
  }
}

TEST(ManPageTest, RendersEverySectionAsText) {
  if (!HaveProgram("groff"))
    GTEST_SKIP() << "groff is not installed (scripts/install-deps adds it)";
  const ChildRun result =
      RunShellCommand("groff -t -man -Tascii -P-cbou " + ShellQuote(kManPage) + " 2>/dev/null");
  ASSERT_EQ(result.exit_code, 0);
  for (const char* heading : {"NAME",       "SYNOPSIS",        "DESCRIPTION",
                              "OPTIONS",    "SCREENS",         "RUNNING AN EVENT",
                              "RUN REPORT", "RUNNING AS ROOT", "COMMAND PROCESSOR",
                              "DOS NAMES",  "DATA FILE",       "EVENTS FROM SCRIPTS",
                              "TEXT FORM",  "PRINTING",        "TERMINAL",
                              "WINDOWS",    "ENVIRONMENT",     "EXIT STATUS",
                              "FILES",      "EXAMPLES",        "SEE ALSO"}) {
    EXPECT_NE(result.output.find("\n" + std::string(heading) + "\n"), std::string::npos) << heading;
  }
  // The record table, row by row, with the offsets the program uses.
  for (const char* row : {"0       8   Time created", "18       4   Active",
                          "42      60   Event path", "170      64   Comments"}) {
    EXPECT_NE(result.output.find(row), std::string::npos) << row;
  }
  // The exit status table, with the codes of a run that tells; the blanks of adjusted lines
  // taken as one.
  std::string words;
  for (const char c : result.output) {
    if (c != ' ' || words.empty() || words.back() != ' ') words += c;
  }
  for (const char* row :
       {" 0 the normal end", " 1 a run given --report, --log or --exit-on-error",
        " 8 a run as root refused", " 6 the log of --log could not be", " 76 Path not found"}) {
    EXPECT_NE(words.find(row), std::string::npos) << row;
  }
}

TEST(ManPageTest, TitleCarriesTheProgramsVersion) {
  const std::string page = ReadBytes(kManPage);
  const std::size_t title = page.find("\n.TH CUEBATCH 1 ");
  ASSERT_NE(title, std::string::npos);
  const std::string line = page.substr(title + 1, page.find('\n', title + 1) - title - 1);
  EXPECT_NE(line.find("\"Cuebatch" + std::string(kVersionText) + "\""), std::string::npos) << line;
}

TEST(ManPageTest, InstallPlacesTheProgramAndThePage) {
  const ScratchDirectory prefix;
  ASSERT_FALSE(prefix.path().empty());
  const fs::path build = fs::path(CUEBATCH_BINARY).parent_path();
  const ChildRun install =
      RunShellCommand(ShellQuote(CUEBATCH_CMAKE) + " --install " + ShellQuote(build) +
                      " --prefix " + ShellQuote(prefix.path()) + " 2>&1");
  ASSERT_EQ(install.exit_code, 0) << install.output;

  // The page compressed, as man reads it; the README and the licence in the doc directory.
  const fs::path page = prefix.path() / "share" / "man" / "man1" / "cuebatch.1.gz";
  ASSERT_TRUE(fs::exists(page));
  EXPECT_EQ(RunShellCommand("gzip -dc " + ShellQuote(page)).output, ReadBytes(kManPage));
  const fs::path docs = prefix.path() / "share" / "doc" / "cuebatch";
  const fs::path source = CUEBATCH_SOURCE_DIR;
  EXPECT_EQ(FileBytes(docs / "README.md"), FileBytes(source / "README.md"));
  EXPECT_EQ(FileBytes(docs / "LICENSE"), FileBytes(source / "LICENSE"));

  const fs::path program = prefix.path() / "bin" / "cuebatch";
  ASSERT_TRUE(fs::exists(program));
  // The installed program runs: its help screen, in a directory that holds DATA.
  const ScratchDirectory work;
  fs::create_directory(work.path() / "DATA");
  const ChildRun help = RunShellCommand("cd " + ShellQuote(work.path()) + " && " +
                                        ShellQuote(program) + " -H </dev/null 2>&1");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Cuebatch Version 2.10"), std::string::npos) << help.output;
  EXPECT_TRUE(fs::exists(work.path() / "DATA" / "VUDO.DAT"));
}

}  // namespace
}  // namespace cuebatch::testing
