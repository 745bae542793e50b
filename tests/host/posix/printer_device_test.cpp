#include "host/printer_device.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/console/printer.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kDeviceTimeout = 24;
constexpr int kDeviceFault = 25;
constexpr int kOutOfPaper = 27;

const std::string kJob = "#  1  Of  1 \r\n\r\nEvent Name        : A\r\n\f\r\n";

class PrinterDeviceTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    host_.interactive = false;
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    ::unsetenv("CUEBATCH_PRINTER");
  }
  void TearDown() override {
    ::unsetenv("CUEBATCH_PRINTER");
    if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
    Scenario::TearDown();
  }

  static void UsePrinter(const std::string& setting) {
    ::setenv("CUEBATCH_PRINTER", setting.c_str(), 1);
  }
  // Prints a job through this printer as the program does; the exit code of the fatal error it
  // ended with, or -1.
  int Deliver(const std::string& job, std::chrono::milliseconds timeout = kPrinterTimeout) {
    host_.printer = [timeout](std::string_view bytes) { return DeliverPrintJob(bytes, timeout); };
    return Run([&] {
      PrinterWrite(job, /*line_end=*/false);
      FlushPrinter();
    });
  }
  std::string Contents(const std::string& name) const { return ReadBytes(dir_ / name); }
  // A program named name in a directory of its own, with that directory as the whole PATH.
  void InstallOnPath(const std::string& name, const std::string& script) {
    const std::filesystem::path bin = dir_ / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / name) << script;
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    ::setenv("PATH", bin.c_str(), 1);
  }

  std::optional<std::string> saved_path_;
};

TEST_F(PrinterDeviceTest, FileIsAppendedToOneJobAfterAnother) {
  UsePrinter((dir_ / "printer.out").string());
  EXPECT_EQ(Deliver(kJob), -1);
  EXPECT_EQ(Contents("printer.out"), kJob);
  EXPECT_EQ(Deliver("second\r\n"), -1);
  EXPECT_EQ(Contents("printer.out"), kJob + "second\r\n");
}

TEST_F(PrinterDeviceTest, CommandTakesTheJobOnItsInput) {
  // A job larger than a pipe holds shows that it is fed as the command reads it.
  const std::string large = [] {
    std::string job;
    for (int i = 0; job.size() < 1 << 20; ++i) job += "line " + std::to_string(i) + "\r\n";
    return job;
  }();
  for (const std::string& job : {kJob, large}) {
    UsePrinter("|cat > piped.out");
    EXPECT_EQ(Deliver(job), -1);
    EXPECT_EQ(Contents("piped.out"), job);
  }
}

TEST_F(PrinterDeviceTest, DefaultPrinterIsLp) {
  InstallOnPath("lp", "#!/bin/sh\nexec /bin/cat > \"" + (dir_ / "lp.out").string() + "\"\n");
  EXPECT_EQ(Deliver(kJob), -1);
  EXPECT_EQ(Contents("lp.out"), kJob);
}

TEST_F(PrinterDeviceTest, EmptyJobReachesNoPrinter) {
  UsePrinter((dir_ / "printer.out").string());
  EXPECT_EQ(Deliver(""), -1);
  EXPECT_EQ(DeliverPrintJob(""), PrinterFailure::kNone);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "printer.out"));
}

TEST_F(PrinterDeviceTest, PrinterThatCannotBeReachedIsFatal) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string setting;  // "" leaves CUEBATCH_PRINTER unset
    std::string job;
    int error;
  } cases[] = {
      {"a missing directory", (dir_ / "missing" / "printer.out").string(), kJob, kDeviceFault},
      {"a directory", dir_.string(), kJob, kDeviceFault},
      {"a full device", "/dev/full", kJob, kOutOfPaper},
      {"a failing command", "|cat > /dev/null; exit 3", kJob, kDeviceFault},
      {"a missing command", "|no-such-printer-command-here", kJob, kDeviceFault},
      {"a command killed by a signal", "|kill -9 $$", kJob, kDeviceFault},
      {"no lp", "", kJob, kDeviceFault},
      {"a pipe nobody reads", (dir_ / "fifo").string(), kJob, kDeviceTimeout},
      {"a command that does not end", "|echo $$ > pid; cat > /dev/null; sleep 30", kJob,
       kDeviceTimeout},
      {"a command that does not read", "|echo $$ > pid; sleep 30", std::string(1 << 20, 'x'),
       kDeviceTimeout},
  };
  for (const auto& c : cases) {
    ::unsetenv("CUEBATCH_PRINTER");
    if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
    if (!c.setting.empty()) UsePrinter(c.setting);
    if (c.setting.empty()) InstallOnPath("not-lp", "#!/bin/sh\n");
    std::filesystem::remove(dir_ / "pid");
    EXPECT_EQ(Deliver(c.job, 300ms), c.error) << c.what;
    if (c.setting.find("> pid") != std::string::npos) {
      // A command that timed out has been stopped and waited for.
      const pid_t pid = std::stoi(Contents("pid"));
      EXPECT_EQ(::kill(pid, 0), -1) << c.what;
      EXPECT_EQ(errno, ESRCH) << c.what;
    }
  }
}

TEST_F(PrinterDeviceTest, FailureMessageNamesThePrinter) {
  UsePrinter("/dev/full");
  EXPECT_EQ(Deliver(kJob), kOutOfPaper);
  EXPECT_TRUE(TextAt(2, 1, "Out of paper in module PRINTER"));
}

}  // namespace
}  // namespace cuebatch::testing
