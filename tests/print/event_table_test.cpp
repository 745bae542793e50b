#include "print/event_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuebatch::testing {
namespace {

EventRecord Event(std::string_view name, std::string_view path, std::string_view file,
                  std::string_view switches, float active) {
  EventRecord record;
  record.Store(EventName, name);
  record.Store(EventPath, path);
  record.Store(EventFile, file);
  record.Store(Switches, switches);
  record.SetActive(active);
  return record;
}

TEST(EventTable, OneLineAnEventInColumnsAsWideAsTheirWidestText) {
  const std::vector<EventRecord> events = {
      Event("Disk usage", "C:\\TMP", "DF", "-H", 1),
      Event("  Who is on  ", "C:\\", "WHO", "", 0),
      Event("odd", "C:\\", "X", "-a -b", 2),
  };
  EXPECT_EQ(EventTable(events, 80),
            (std::vector<std::string>{"1  YES  Disk usage  C:\\TMP  DF   -H",
                                      "2  NO   Who is on   C:\\     WHO",
                                      "3       odd         C:\\     X    -a -b"}));
  EXPECT_TRUE(EventTable({}, 80).empty());
}

TEST(EventTable, NumbersAreRightAlignedToTheLastOne) {
  std::vector<EventRecord> events(12, Event("e", "C:\\", "f", "", 1));
  const std::vector<std::string> lines = EventTable(events, 80);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " 1  YES  e  C:\\  f");
  EXPECT_EQ(lines[11], "12  YES  e  C:\\  f");
}

// Full fields take 162 columns; a narrower line narrows the switches, then the path, then the
// name, each cut text ending in "~", and no line is longer than the width.
TEST(EventTable, ColumnsNarrowToTheWidth) {
  const std::string path = "C:\\" + std::string(57, 'p');
  const std::string switches = std::string(59, 's') + "S";
  const std::vector<EventRecord> events = {
      Event(std::string(20, 'n'), path, "PROGRAM8", switches, 1),
      Event("short", "C:\\", "P", "-x", 0),
  };
  const struct {
    int width;
    std::string first;
    std::string second;
  } cases[] = {
      {200, "1  YES  " + std::string(20, 'n') + "  " + path + "  PROGRAM8  " + switches,
       "2  NO   short" + std::string(15, ' ') + "  C:\\" + std::string(57, ' ') + "  P" +
           std::string(7, ' ') + "  -x"},
      {132,
       "1  YES  " + std::string(20, 'n') + "  " + path + "  PROGRAM8  " + std::string(29, 's') +
           "~",
       "2  NO   short" + std::string(15, ' ') + "  C:\\" + std::string(57, ' ') + "  P" +
           std::string(7, ' ') + "  -x"},
      {80,
       "1  YES  " + std::string(20, 'n') + "  " + path.substr(0, 27) + "~  PROGRAM8  " +
           std::string(9, 's') + "~",
       "2  NO   short" + std::string(15, ' ') + "  C:\\" + std::string(25, ' ') + "  P" +
           std::string(7, ' ') + "  -x"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = EventTable(events, c.width);
    ASSERT_EQ(lines.size(), 2u) << c.width;
    EXPECT_EQ(lines[0], c.first) << c.width;
    EXPECT_EQ(lines[1], c.second) << c.width;
    for (const std::string& line : lines) EXPECT_LE(line.size(), std::size_t(c.width));
  }
  // Narrower than anything can be narrowed: the line is cut at the width.
  for (const std::string& line : EventTable(events, 30)) {
    EXPECT_LE(line.size(), 30u) << line;
  }
}

// A column counts bytes of the code page, each one character wide however the host shows it.
TEST(EventTable, EachByteOfTheCodePageIsOneColumn) {
  const std::vector<EventRecord> events = {Event("caf\x82 \x01", "C:\\\xC4", "F", "", 1),
                                           Event("ab", "C:\\", "G", "", 1)};
  EXPECT_EQ(EventTable(events, 80), (std::vector<std::string>{"1  YES  caf\x82 \x01  C:\\\xC4  F",
                                                              "2  YES  ab      C:\\   G"}));
}

}  // namespace
}  // namespace cuebatch::testing
