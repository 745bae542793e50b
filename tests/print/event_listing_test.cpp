#include "print/event_listing.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/console/printer.h"
#include "platform/files/record_file.h"
#include "platform/text.h"
#include "store/event_store.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

class EventListingTest : public Scenario {
 protected:
  // The one print job sent so far ("" when none was sent).
  std::string Job() {
    FlushPrinter();
    EXPECT_LE(host_.print_jobs.size(), 1u);
    return host_.print_jobs.empty() ? std::string() : host_.print_jobs.back();
  }
  // The job's lines, without their CR LF.
  std::vector<std::string> Lines() {
    const std::string job = Job();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(job.substr(start, end - start));
    }
    EXPECT_EQ(start, job.size()) << "the job ends inside a line";
    return lines;
  }
  void PrintRecord(const std::string& record, std::int16_t n = 1) {
    WriteStore(record);
    ASSERT_EQ(Run([n] {
                OpenStore(0);
                ReadEvent(1);
                PrintEvent(n);
              }),
              -1);
  }
};

// The block every event of a listing store prints, event n of count.
std::string Block(int n, int count) {
  return "#  " + std::to_string(n) + "  Of  " + std::to_string(count) +
         " \r\n"
         "\r\n"
         "Date Created      : 12-01-2026          Time Created : 09:30:00\r\n"
         "Active Event      : YES\r\n"
         "Event Name        : EVENT " +
         std::to_string(n) +
         "\r\n"
         "Event Path        : C:\\WORK\r\n"
         "Event File        : RUN\r\n"
         "Command Arguments : /Q\r\n"
         "\r\n"
         "Comments : NIGHTLY\r\n"
         "\r\n"
         "\r\n";
}

TEST_F(EventListingTest, OneEventByteForByte) {
  WriteStore(MakeRecord("a", "c:\\", "x") + MakeRecord("  Backup", "c:\\dos\\tools", "bk",
                                                       "/all /v", 1, "weekly, Sunday", "11-30-2026",
                                                       "23:59:59"));
  Run([] {
    OpenStore(0);
    ReadEvent(2);
    PrintEvent(2);
  });
  EXPECT_EQ(Job(),
            "#  2  Of  2 \r\n"
            "\r\n"
            "Date Created      : 11-30-2026          Time Created : 23:59:59\r\n"
            "Active Event      : YES\r\n"
            "Event Name        : BACKUP\r\n"
            "Event Path        : C:\\DOS\\TOOLS\r\n"
            "Event File        : BK\r\n"
            "Command Arguments : /ALL /V\r\n"
            "\r\n"
            "Comments : WEEKLY, SUNDAY\r\n"
            "\r\n"
            "\r\n");
}

TEST_F(EventListingTest, WholeStoreFiveBlocksToAPage) {
  const struct {
    int events;
    std::vector<int> form_feed_before;
  } cases[] = {{0, {}}, {1, {}}, {5, {}}, {6, {6}}, {10, {6}}, {11, {6, 11}}, {16, {6, 11, 16}}};
  for (const auto& c : cases) {
    std::string store;
    std::string expected;
    for (int n = 1; n <= c.events; ++n) {
      store += MakeRecord("event " + std::to_string(n), "c:\\work", "run", "/q", 1, "nightly");
      for (int before : c.form_feed_before) {
        if (before == n) expected += "\f\r\n";
      }
      expected += Block(n, c.events);
    }
    WriteStore(store);
    host_.print_jobs.clear();
    ASSERT_EQ(Run([] {
                OpenStore(1);
                PrintAllEvents();
              }),
              -1);
    FlushPrinter();
    if (c.events == 0) {
      EXPECT_TRUE(host_.print_jobs.empty()) << "an empty store sends nothing";
      continue;
    }
    ASSERT_EQ(host_.print_jobs.size(), 1u) << c.events << " events";
    EXPECT_EQ(host_.print_jobs[0], expected) << c.events << " events";
    // The last record of the store is left in CurrentEvent.
    EXPECT_EQ(Trim(CurrentEvent().Text(EventName)), "event " + std::to_string(c.events));
  }
}

TEST_F(EventListingTest, ActiveWordIsNoForZeroOnly) {
  const struct {
    float active;
    const char* word;
  } cases[] = {{0, "NO"},
               {-0.0f, "NO"},
               {1, "YES"},
               {2, "YES"},
               {-1, "YES"},
               {0.5f, "YES"},
               {std::numeric_limits<float>::quiet_NaN(), "YES"}};
  for (const auto& c : cases) {
    host_.print_jobs.clear();
    CloseFile(kStoreChannel);
    PrintRecord(MakeRecord("n", "c:\\", "f", "", c.active));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], std::string("Active Event      : ") + c.word) << c.active;
  }
}

TEST_F(EventListingTest, EmptyFieldsEndAfterTheColonAndItsBlank) {
  PrintRecord(MakeRecord("", "", "", "", 0, "", "", ""));
  const std::vector<std::string> expected = {
      "#  1  Of  1 ",
      "",
      "Date Created      : " + std::string(10, ' ') + "Time Created : ",
      "Active Event      : NO",
      "Event Name        : ",
      "Event Path        : ",
      "Event File        : ",
      "Command Arguments : ",
      "",
      "Comments : ",
      "",
      ""};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(EventListingTest, TextIsTrimmedAndUpperCasedStampsAsStored) {
  PrintRecord(MakeRecord("  mixed Case  ", "  d:\\\x84pps ", " run.bat", "  -v ", 1, "  note  ",
                         " dec 1 ", " 9pm "));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "Date Created      : dec 1          Time Created : 9pm");
  EXPECT_EQ(lines[4], "Event Name        : MIXED CASE");
  EXPECT_EQ(lines[5], "Event Path        : D:\\\x84PPS");  // only a-z change case
  EXPECT_EQ(lines[6], "Event File        : RUN.BAT");
  EXPECT_EQ(lines[7], "Command Arguments : -V");
  EXPECT_EQ(lines[9], "Comments : NOTE");
}

TEST_F(EventListingTest, ColumnsOfTheBlock) {
  const std::string full(60, 'p');
  WriteStore(MakeRecord("n", "c:" + full.substr(2), "f", full, 1, std::string(64, 'c')));
  Run([] {
    OpenStore(0);
    SetEventCount(12);  // the count printed is EventCount as it stands
    ReadEvent(1);
    PrintEvent(3);
  });
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  // Columns counted from 1.
  const auto at = [](const std::string& line, std::size_t column, std::size_t length) {
    return line.size() < column ? std::string() : line.substr(column - 1, length);
  };
  EXPECT_EQ(lines[0], "#  3  Of  12 ");
  EXPECT_EQ(at(lines[0], 4, 1), "3");
  EXPECT_EQ(at(lines[0], 7, 2), "Of");
  EXPECT_EQ(at(lines[0], 11, 3), "12 ");
  EXPECT_EQ(at(lines[2], 41, 12), "Time Created");
  EXPECT_EQ(at(lines[2], 54, 1), ":");
  EXPECT_EQ(at(lines[2], 56, 8), "09:30:00");
  for (int line = 2; line <= 7; ++line) {
    EXPECT_EQ(at(lines[line], 19, 2), ": ") << "line " << line + 1;
  }
  EXPECT_EQ(lines[5].size(), 80u);  // a full path ends in column 80
  EXPECT_EQ(lines[7].size(), 80u);
  EXPECT_EQ(at(lines[9], 10, 3), ": C");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u);
}

}  // namespace
}  // namespace cuebatch::testing
