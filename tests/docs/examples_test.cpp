// The examples shipped in doc/examples: the systemd service and timer pass systemd-analyze verify,
// and the crontab line runs the events and logs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "docs/shell_command.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(CUEBATCH_SOURCE_DIR) / "doc" / "examples";
constexpr const char* kInstalledProgram = "/usr/bin/cuebatch";

// The text with every installed program path put as the built program: verify checks that the
// program of ExecStart exists, and the line runs this build.
std::string WithBuiltProgram(std::string text) {
  const std::string built = CUEBATCH_BINARY;
  for (std::size_t at = text.find(kInstalledProgram); at != std::string::npos;
       at = text.find(kInstalledProgram, at + built.size())) {
    text.replace(at, std::string(kInstalledProgram).size(), built);
  }
  return text;
}

TEST(ExamplesTest, TheServiceAndTimerPassSystemdVerify) {
  const std::string service = ReadBytes(kExamples / "cuebatch.service");
  const std::string timer = ReadBytes(kExamples / "cuebatch.timer");
  ASSERT_NE(service.find("ExecStart=/usr/bin/cuebatch "), std::string::npos);
  EXPECT_NE(service.find(" --log="), std::string::npos);
  if (!HaveProgram("systemd-analyze")) {
    GTEST_SKIP() << "systemd-analyze is not installed (Debian's systemd package has it)";
  }
  const ScratchDirectory units;
  ASSERT_FALSE(units.path().empty());
  WriteBytes(units.path() / "cuebatch.service", WithBuiltProgram(service));
  WriteBytes(units.path() / "cuebatch.timer", timer);
  // Warnings (an unknown key, a bad value) come on standard error with exit status 0; the man
  // page of Documentation= need not be installed where the tests run.
  const ChildRun verify = RunShellCommand(
      "cd " + ShellQuote(units.path().string()) +
      " && systemd-analyze verify --man=no ./cuebatch.service ./cuebatch.timer 2>&1");
  EXPECT_EQ(verify.exit_code, 0) << verify.output;
  EXPECT_EQ(verify.output, "");
}

TEST(ExamplesTest, TheCrontabLineRunsTheEventsWithALog) {
  std::istringstream crontab(ReadBytes(kExamples / "crontab"));
  std::string entry;
  for (std::string line; std::getline(crontab, line);) {
    if (!line.empty() && line.front() != '#') entry = line;
  }
  // Five time fields, then the command, as cron gives it to /bin/sh.
  std::istringstream fields(entry);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::string command;
  std::getline(fields, command);
  ASSERT_NE(command.find(kInstalledProgram), std::string::npos) << entry;
  const ScratchDirectory home;
  ASSERT_FALSE(home.path().empty());
  fs::create_directories(home.path() / "events" / "DATA");
  WriteBytes(home.path() / "events" / "DATA" / "VUDO.DAT", MakeRecord("Ok", "C:.", "true"));
  const ChildRun run = RunShellCommand("HOME=" + ShellQuote(home.path().string()) + "; " +
                                       WithBuiltProgram(command));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string log = ReadBytes(home.path() / "events" / "cuebatch.log");
  EXPECT_NE(log.find("\tend\t1\tOk\t"), std::string::npos) << log;
  EXPECT_NE(log.find("\tsummary\t1\t0\t"), std::string::npos) << log;
}

}  // namespace
}  // namespace cuebatch::testing
