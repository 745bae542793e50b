// The printer on Windows: a file or device is appended to, a command runs through cmd.exe with
// the job on its standard input and must end with 0, and a printer that cannot be reached stops
// the program with the runtime's message.
#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/printer_device.h"
#include "platform/console/printer.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

constexpr int kDeviceFault = 25;
const std::string kJob = "#  1  Of  1 \r\n\r\nEvent Name        : A\r\n\f\r\n";

class PrinterDeviceWindowsTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    host_.interactive = false;
  }
  void TearDown() override {
    UnsetEnvironment("CUEBATCH_PRINTER");
    Scenario::TearDown();
  }
  int Deliver(const std::string& setting, const std::string& job) {
    SetEnvironment("CUEBATCH_PRINTER", setting);
    host_.printer = [](std::string_view bytes) { return DeliverPrintJob(bytes); };
    return Run([&] {
      PrinterWrite(job, /*line_end=*/false);
      FlushPrinter();
    });
  }
};

TEST_F(PrinterDeviceWindowsTest, AFileGetsEachJobAppendedByteForByte) {
  const std::filesystem::path listing = dir_ / "LISTING.TXT";
  EXPECT_EQ(Deliver(listing.string(), kJob), -1);
  EXPECT_EQ(Deliver(listing.string(), "second\r\n"), -1);
  EXPECT_EQ(ReadBytes(listing), kJob + "second\r\n");
}

TEST_F(PrinterDeviceWindowsTest, ACommandMustTakeTheJobAndEndWithZero) {
  const struct {
    const char* command;
    int exit_code;
  } cases[] = {
      {"|exit 0", -1},
      {"|exit 3", kDeviceFault},
      {"|no-such-program-here", kDeviceFault},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Deliver(c.command, kJob), c.exit_code) << c.command;
  }
  // What the command reads is the job: here a copy of standard input to a file.
  const std::filesystem::path copy = dir_ / "COPY.TXT";
  EXPECT_EQ(Deliver("|more > \"" + copy.string() + "\"", "one\r\ntwo\r\n"), -1);
  EXPECT_EQ(ReadBytes(copy).substr(0, 10), "one\r\ntwo\r\n");
}

TEST_F(PrinterDeviceWindowsTest, APrinterThatCannotBeReachedIsFatal) {
  // A directory cannot be appended to.
  EXPECT_EQ(Deliver(dir_.string(), kJob), kDeviceFault);
  EXPECT_EQ(Deliver((dir_ / "missing" / "LISTING.TXT").string(), kJob), kDeviceFault);
  bool reported = false;
  for (int row = 1; row <= 25; ++row) {
    reported = reported || Row(row).starts_with("Device fault in module PRINTER");
  }
  EXPECT_TRUE(reported);
}

// Unset, the job goes to the spooler, which the program loads only then; with no default
// printer (wine has none) that is a device fault.
TEST_F(PrinterDeviceWindowsTest, TheSpoolerWithNoDefaultPrinterIsADeviceFault) {
  DWORD size = 0;
  if (GetDefaultPrinterW(nullptr, &size) != 0 || size != 0) {
    GTEST_SKIP() << "this system has a default printer, which would print the job";
  }
  EXPECT_EQ(Deliver("", kJob), kDeviceFault);
}

}  // namespace
}  // namespace cuebatch::testing
