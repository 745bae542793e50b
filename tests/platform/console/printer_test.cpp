// The printer service: a job goes to the host's printer once, and a printer that does not take it
// stops the program with the runtime's error for what went wrong, in module PRINTER.
#include "platform/console/printer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/record_file.h"
#include "platform/program_end.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using PrinterTest = Scenario;

TEST_F(PrinterTest, APrinterThatDoesNotTakeTheJobStopsTheProgram) {
  const struct {
    const char* name;
    PrinterFailure failure;
    int exit_code;
    const char* message;  // nullptr: none
  } cases[] = {
      {"taken", PrinterFailure::kNone, 0, nullptr},
      {"timeout", PrinterFailure::kTimeout, 24, "Device timeout in module PRINTER"},
      {"out of paper", PrinterFailure::kOutOfPaper, 27, "Out of paper in module PRINTER"},
      {"fault", PrinterFailure::kFault, 25, "Device fault in module PRINTER"},
  };
  host_.interactive = false;
  for (const auto& c : cases) {
    FreshMachine();
    host_.print_jobs.clear();
    host_.printer = [&c](std::string_view) { return c.failure; };
    const int code = Run([] {
      OpenRecordFile(1, "DATA\\VUDO.DAT", 4);
      PutRecord(1, 1, std::vector<std::uint8_t>{'a', 'b', 'c', 'd'});
      PrinterWrite("one");
      PrinterWrite("two", /*line_end=*/false);
      FlushPrinter();
      PrinterWrite("after");
      EndProgram();
    });
    EXPECT_EQ(code, c.exit_code) << c.name;
    // The job is handed over once: a failed one is not sent again at the end, and the program
    // went no further.
    std::vector<std::string> sent = {"one\r\ntwo"};
    if (c.failure == PrinterFailure::kNone) sent.push_back("after\r\n");
    EXPECT_EQ(host_.print_jobs, sent) << c.name;
    const std::vector<std::string> lines = ScreenLines();
    const auto reported = [&lines](std::string_view text) {
      return std::any_of(lines.begin(), lines.end(),
                         [text](const std::string& line) { return line.find(text) != line.npos; });
    };
    EXPECT_EQ(reported(" in module "), c.message != nullptr) << c.name;
    if (c.message != nullptr) {
      EXPECT_TRUE(reported(c.message)) << c.name;
    }
    EXPECT_FALSE(IsOpen(1)) << c.name;
    EXPECT_EQ(StoreBytes(), "abcd") << c.name;
  }
}

}  // namespace
}  // namespace cuebatch::testing
