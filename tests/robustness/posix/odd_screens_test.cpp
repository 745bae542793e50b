// Odd event files shown and printed: every Active value and damaged fields on the View screen as
// the browse rules say, and in the printed listing as its rules say.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "platform/program_end.h"
#include "print/event_listing.h"
#include "robustness/fault_tools.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

class OddScreensTest : public Scenario {
 protected:
  // Opens the View screen with the keys given and stops there, when the keys have run out.
  void ShowViewScreen(std::deque<std::string> keys) {
    FreshMachine();
    host_.keys = std::move(keys);
    host_.idle_polls_allowed = 5;
    try {
      RunMain({"-C"});
    } catch (const ScriptExhausted&) {
    }
  }

  // The printed listing of the whole store, as one text.
  std::string Listing() {
    host_.print_jobs.clear();
    Run([] {
      OpenStore(1);
      PrintAllEvents();
      EndProgram();
    });
    std::string job;
    for (const std::string& part : host_.print_jobs) job += part;
    return job;
  }
};

std::string WithActiveBytes(std::string record, std::uint32_t bits) {
  std::memcpy(record.data() + 18, &bits, sizeof bits);
  return record;
}

TEST_F(OddScreensTest, YesOrNoOnScreenOnlyForExactlyOneOrZeroOnPaperNoOnlyForZero) {
  const struct {
    const char* what;
    std::uint32_t bits;
    const char* word;     // on the screen; "": none, the four cells stay blank
    const char* printed;  // in the listing
  } cases[] = {
      {"0", 0x00000000, "NO", "NO"},       {"-0", 0x80000000, "NO", "NO"},
      {"1", 0x3F800000, "YES", "YES"},     {"2", 0x40000000, "", "YES"},
      {"-1", 0xBF800000, "", "YES"},       {"NaN", 0x7FC00000, "", "YES"},
      {"infinity", 0x7F800000, "", "YES"}, {"denormal", 0x00000001, "", "YES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Record 2 is the odd one; it is shown after record 1, whose YES must be blanked.
    WriteStore(MakeRecord("first", "c:\\a", "a", "", 1) +
               WithActiveBytes(MakeRecord("odd", "c:\\odd", "odd", ""), c.bits));
    ShowViewScreen({"V", "+"});
    EXPECT_TRUE(TextAt(7, 18, "ODD"));
    EXPECT_TRUE(TextAt(6, 18, std::string(c.word) + std::string(4 - std::strlen(c.word), ' ')));
    const std::string listing = Listing();
    const std::string second_block = listing.substr(listing.find("#  2  Of  2 \r\n"));
    EXPECT_NE(second_block.find("\r\nActive Event      : " + std::string(c.printed) + "\r\n"),
              std::string::npos)
        << listing;
  }
}

TEST_F(OddScreensTest, ViewScreenShowsDamagedFieldsTrimmedAndInCapitals) {
  const std::string name("\x01z\0\x1b[2J\x7f\x81", 9);
  WriteStore(MakeRecord(name, std::string("c:\\\0x", 5), "\xe1q", "  s\x0c  ", 1));
  ShowViewScreen({"V"});
  EXPECT_TRUE(TextAt(7, 18, std::string("\x01Z\0\x1b[2J\x7f\x81", 9)));
  EXPECT_TRUE(TextAt(8, 18, std::string("C:\\\0X", 5)));
  EXPECT_TRUE(TextAt(9, 18, "\xe1Q"));
  EXPECT_TRUE(TextAt(10, 18, "S\x0c "));
  // On paper the fields are trimmed and in capitals too; NULs and code page 437 letters stay.
  const std::string listing = Listing();
  EXPECT_NE(listing.find("\r\nEvent Path        : " + std::string("C:\\\0X", 5) + "\r\n"),
            std::string::npos);
  EXPECT_NE(listing.find("\r\nEvent File        : \xe1Q\r\n"), std::string::npos);
}

}  // namespace
}  // namespace cuebatch::testing
