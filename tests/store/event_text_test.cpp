#include "store/event_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/random_events.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using namespace std::string_literals;

const std::string kHeader = std::string(kEventTextHeader) + "\n";

// A record as MakeRecord makes one, with Active's four bytes as given.
EventRecord Event(std::string_view name, std::string_view path, std::string_view file,
                  std::string_view switches = "", std::uint32_t active = 0x3F800000,
                  std::string_view comments = "", std::string_view date = "12-01-2026",
                  std::string_view time = "09:30:00") {
  EventRecord record =
      RecordsOf(MakeRecord(name, path, file, switches, 0, comments, date, time)).front();
  record.SetActiveBits(active);
  return record;
}

std::string ErrorsOf(const EventTextReading& reading) {
  std::string out;
  for (const TextNote& note : reading.errors) {
    out += "line " + std::to_string(note.line) + ": " + note.what + "\n";
  }
  return out;
}

// The demo's six events, as its data file holds them, in a UTF-8 locale: the form must not drift.
TEST(EventText, TheDemoStoreAsText) {
  const std::string store =
      ReadBytes(std::filesystem::path(CUEBATCH_SOURCE_DIR) / "demo" / "DATA" / "VUDO.DAT");
  ASSERT_EQ(store.size(), 6u * kEventRecordLength);
  EXPECT_EQ(EventText(RecordsOf(store), Utf8CharacterSet()),
            "Active\tEventName\tEventPath\tEventFile\tSwitches\tComments\tDateCreated\t"
            "TimeCreated\n"
            "YES\tDisk usage\tC:\\\\TMP\tDF\t-H\tFree space on every mounted file system, in "
            "powers of 1000\t03-04-2025\t08:02:11\n"
            "YES\tWho is on\tC:\\\\\tWHO\t-H\tUsers logged in, with a line of column "
            "headings\t03-04-2025\t08:05:47\n"
            "YES\tList home\tC:\\\\HOME\tLS\t-F\tThe home directories; a slash marks each "
            "directory\t03-04-2025\t08:09:30\n"
            "YES\tDate and time\tC:\\\\\tDATE\t\tToday's date and the time of day\t03-11-2025\t"
            "17:41:05\n"
            "NO\tCalendar\tC:\\\\\tCAL\t-3\tLast, this and next month; needs the ncal "
            "package\t04-01-2025\t09:15:00\n"
            "NO\tUptime\tC:\\\\\tUPTIME\t\tTime since the machine started; inactive, so runs "
            "skip it\t04-02-2025\t12:30:18\n");
  EXPECT_EQ(EventText({}, Utf8CharacterSet()), kHeader);
}

// What each kind of byte becomes in each set: the set's character where it has one, an escape
// where it has none, and always an escape for the line's own bytes and the control range.
TEST(EventText, EachByteIsItsCharacterInTheSetOrAnEscape) {
  const EventRecord record =
      Event("a\tb\nc\rd\\e", "\x82t\xC4", "\x01\x7F\0"s, "  lead", 0x7FC00000, "\xFF", "", "");
  const struct {
    const char* set;
    CharacterSet (*make)();
    std::string line;
  } cases[] = {
      {"UTF-8", Utf8CharacterSet,
       "0x7FC00000\ta\\tb\\nc\\rd\\\\e\t\xC3\xA9t\xE2\x94\x80\t\\x01\\x7F\\x00\t  "
       "lead\t\xC2\xA0\t\t"},
      {"Latin-1", Latin1CharacterSet,
       "0x7FC00000\ta\\tb\\nc\\rd\\\\e\t\xE9t\\xC4\t\\x01\\x7F\\x00\t  lead\t\xA0\t\t"},
      {"ASCII", AsciiCharacterSet,
       "0x7FC00000\ta\\tb\\nc\\rd\\\\e\t\\x82t\\xC4\t\\x01\\x7F\\x00\t  lead\t\\xFF\t\t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EventText({&record, 1}, c.make()), kHeader + c.line + "\n") << c.set;
  }
}

TEST(EventText, ActiveIsYesNoOrItsFourBytesInHex) {
  const struct {
    std::uint32_t bits;
    const char* word;
  } cases[] = {{0x3F800000, "YES"},        {0x00000000, "NO"},         {0x80000000, "0x80000000"},
               {0x40000000, "0x40000000"}, {0x7FC00000, "0x7FC00000"}, {0x0000803F, "0x0000803F"}};
  for (const auto& c : cases) {
    const EventRecord record = Event("n", "p", "f", "", c.bits);
    const std::string text = EventText({&record, 1}, Utf8CharacterSet());
    EXPECT_EQ(text.substr(kHeader.size(), text.find('\t', kHeader.size()) - kHeader.size()),
              c.word);
    const EventTextReading back = ReadEventText(text, Utf8CharacterSet());
    ASSERT_EQ(back.records.size(), 1u) << ErrorsOf(back);
    EXPECT_EQ(back.records[0].ActiveBits(), c.bits) << c.word;
  }
}

struct SetCase {
  std::string label;
  std::function<CharacterSet()> make;
};

void PrintTo(const SetCase& c, std::ostream* out) {
  *out << c.label;
}

class EventTextInEverySet : public ::testing::TestWithParam<SetCase> {};

// Any store comes back byte for byte, and its text is text: no control byte in it but the tabs
// and line feeds of its structure, and in ASCII nothing above 0x7F.
TEST_P(EventTextInEverySet, ARandomStoreComesBackByteForByte) {
  const CharacterSet set = GetParam().make();
  std::mt19937 random(2212);
  for (int round = 0; round < 300; ++round) {
    const std::vector<EventRecord> records =
        round == 0 ? EveryByteEvents() : RandomEvents(random, static_cast<int>(random() % 12));
    const std::string text = EventText(records, set);
    for (const char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      ASSERT_FALSE((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F)
          << "round " << round << ": byte " << int{byte};
      if (!set.utf8 && set.name != "ISO-8859-1") {
        ASSERT_LT(byte, 0x80) << "round " << round;
      }
    }
    const EventTextReading back = ReadEventText(text, set);
    ASSERT_EQ(back.bad_lines, 0u) << "round " << round << "\n" << ErrorsOf(back);
    EXPECT_EQ(back.cut_texts, 0u) << "round " << round;
    ASSERT_EQ(StoreOf(back.records), StoreOf(records)) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, EventTextInEverySet,
                         ::testing::Values(SetCase{"Utf8", Utf8CharacterSet},
                                           SetCase{"Latin1", Latin1CharacterSet},
                                           SetCase{"Ascii", AsciiCharacterSet}),
                         [](const ::testing::TestParamInfo<SetCase>& set) {
                           return set.param.label;
                         });

const std::string kGoodLine = "YES\tname\tC:\\\\\tprog\t-x\tnote\t12-01-2026\t09:30:00";

// Every line that is no record is named, with why; nothing of such a text is taken.
TEST(EventText, ALineThatIsNoRecordIsNamedWithWhy) {
  const struct {
    const char* what;
    std::string text;
    CharacterSet (*set)();
    int line;
    std::string why;
  } cases[] = {
      {"an empty text", "", Utf8CharacterSet, 1, "the text is empty, but the first line must name"},
      {"no header", kGoodLine + "\n", Utf8CharacterSet, 1, "the first line must name the columns"},
      {"a header of other words", "Active\tName\n" + kGoodLine + "\n", Utf8CharacterSet, 1,
       "the first line must name the columns"},
      {"seven fields", kHeader + "YES\ta\tb\tc\td\te\tf\n", Utf8CharacterSet, 2,
       "7 fields where a record has 8"},
      {"nine fields", kHeader + kGoodLine + "\textra\n", Utf8CharacterSet, 2,
       "9 fields where a record has 8"},
      {"one field", kHeader + kGoodLine + "\nYES\n", Utf8CharacterSet, 3,
       "1 field where a record has 8"},
      {"an empty line", kHeader + "\n" + kGoodLine + "\n", Utf8CharacterSet, 2,
       "an empty line where a record should be"},
      {"a trailing empty line", kHeader + kGoodLine + "\n\n", Utf8CharacterSet, 3,
       "an empty line where a record should be"},
      {"an unknown Active word", kHeader + "MAYBE" + kGoodLine.substr(3) + "\n", Utf8CharacterSet,
       2, "Active is \"MAYBE\": YES, NO or 0x and eight hexadecimal digits"},
      {"Active as a number", kHeader + "1" + kGoodLine.substr(3) + "\n", Utf8CharacterSet, 2,
       "Active is \"1\""},
      {"a short hex Active", kHeader + "0x7FC0" + kGoodLine.substr(3) + "\n", Utf8CharacterSet, 2,
       "Active is \"0x7FC0\""},
      {"a bad hex digit", kHeader + "0x7FC0000G" + kGoodLine.substr(3) + "\n", Utf8CharacterSet, 2,
       "Active is \"0x7FC0000G\""},
      {"an unknown escape", kHeader + "YES\tna\\qme\tp\tf\t\t\t\t\n", Utf8CharacterSet, 2,
       "EventName: \"\\qme\" is no escape: \\t \\n \\r \\\\ or \\x and two hexadecimal digits"},
      {"a hex escape cut short", kHeader + "YES\tn\tp\tf\t\t\t\t\\x4\n", Utf8CharacterSet, 2,
       "TimeCreated: \"\\x4\" is no escape"},
      {"a hex escape of no hex", kHeader + "YES\tn\tp\t\\xZZ\t\t\t\t\n", Utf8CharacterSet, 2,
       "EventFile: \"\\xZZ\" is no escape"},
      {"a backslash at the end of a field", kHeader + "YES\tn\tC:\\\tf\t\t\t\t\n", Utf8CharacterSet,
       2, "EventPath: \"\\\" is no escape"},
      {"bytes that are no UTF-8", kHeader + "YES\tn\tp\tf\t\t\xC3(\t\t\n", Utf8CharacterSet, 2,
       "Comments: not UTF-8 text (the byte 0xC3)"},
      {"an over-long UTF-8 form", kHeader + "YES\tn\tp\tf\t\xC0\xAF\t\t\t\n", Utf8CharacterSet, 2,
       "Switches: not UTF-8 text (the byte 0xC0)"},
      {"a character the code page lacks", kHeader + "YES\t\xE2\x82\xAC\tp\tf\t\t\t\t\n",
       Utf8CharacterSet, 2,
       "EventName: the character U+20AC is not in code page 437 (write \\xHH for a byte of the "
       "event file)"},
      {"a Latin-1 byte the code page lacks", kHeader + "YES\tn\tp\tf\t\t\xA4\t\t\n",
       Latin1CharacterSet, 2,
       "Comments: the byte 0xA4 is no code page 437 character in ISO-8859-1"},
      {"a byte above ASCII in the C locale", kHeader + "YES\tcaf\xE9\tp\tf\t\t\t\t\n",
       AsciiCharacterSet, 2,
       "EventName: the byte 0xE9 is no code page 437 character in ANSI_X3.4-1968"},
      {"a NUL byte", kHeader + "YES\tn\0x\tp\tf\t\t\t\t\n"s, Utf8CharacterSet, 2,
       "a NUL byte: this is no text (write \\x00 for a NUL of a field)"},
      {"an over-long line", kHeader + "YES\t" + std::string(5000, 'n') + "\tp\tf\t\t\t\t\n",
       Utf8CharacterSet, 2, "longer than 4096 bytes"},
      {"a bad line among good ones",
       kHeader + kGoodLine + "\n" + kGoodLine + "\n" + "NO\tx\n" + kGoodLine + "\n",
       Utf8CharacterSet, 4, "2 fields where a record has 8"},
  };
  for (const auto& c : cases) {
    const EventTextReading reading = ReadEventText(c.text, c.set());
    ASSERT_EQ(reading.bad_lines, 1u) << c.what << "\n" << ErrorsOf(reading);
    ASSERT_EQ(reading.errors.size(), 1u) << c.what;
    EXPECT_EQ(reading.errors[0].line, c.line) << c.what;
    EXPECT_TRUE(reading.errors[0].what.starts_with(c.why))
        << c.what << "\n  said: " << reading.errors[0].what << "\n  want: " << c.why;
  }
}

TEST(EventText, EveryBadLineIsCountedAndTheFirstOnesNamed) {
  std::string text = kHeader;
  for (int i = 0; i < 15; ++i) text += kGoodLine + "\n" + "BAD\n";
  const EventTextReading reading = ReadEventText(text, Utf8CharacterSet());
  EXPECT_EQ(reading.bad_lines, 15u);
  ASSERT_EQ(reading.errors.size(), kNotesKept);
  for (std::size_t i = 0; i < kNotesKept; ++i) {
    EXPECT_EQ(reading.errors[i].line, 3 + 2 * static_cast<int>(i));
  }
}

// What a person or a tool may write beside what --export writes, read as it means.
TEST(EventText, TextWrittenByHandOrByOtherToolsIsRead) {
  const EventRecord expected = Event("name", "C:\\", "prog", "-x", 0x3F800000, "note");
  const std::string good = kHeader + kGoodLine + "\n";
  const struct {
    const char* what;
    std::string text;
    std::uint32_t active;
  } cases[] = {
      {"as exported", good, 0x3F800000},
      {"lines ended CR LF", kHeader.substr(0, kHeader.size() - 1) + "\r\n" + kGoodLine + "\r\n",
       0x3F800000},
      {"no line end after the last line", good.substr(0, good.size() - 1), 0x3F800000},
      {"a UTF-8 byte order mark first", "\xEF\xBB\xBF" + good, 0x3F800000},
      {"yes in small letters", kHeader + "yes" + kGoodLine.substr(3) + "\n", 0x3F800000},
      {"No", kHeader + "No" + kGoodLine.substr(3) + "\n", 0},
      {"hex in small letters", kHeader + "0x7fc00000" + kGoodLine.substr(3) + "\n", 0x7FC00000},
      {"blanks past a field's width",
       kHeader + "YES\tname" + std::string(30, ' ') + kGoodLine.substr(8) + "\n", 0x3F800000},
  };
  for (const auto& c : cases) {
    const EventTextReading reading = ReadEventText(c.text, Utf8CharacterSet());
    ASSERT_EQ(reading.bad_lines, 0u) << c.what << "\n" << ErrorsOf(reading);
    EXPECT_EQ(reading.cut_texts, 0u) << c.what;
    ASSERT_EQ(reading.records.size(), 1u) << c.what;
    EventRecord want = expected;
    want.SetActiveBits(c.active);
    EXPECT_EQ(StoreOf(reading.records), StoreOf({want})) << c.what;
  }
}

// A file comes in pieces: cut anywhere (inside a line, a CR LF, an escape, the byte order mark,
// a line too long), it reads as it does whole.
TEST(EventText, ATextFedInPiecesReadsAsItDoesWhole) {
  std::mt19937 random(24);
  std::string text = "\xEF\xBB\xBF" + EventText(RandomEvents(random, 40), Utf8CharacterSet());
  text.insert(text.find('\n', 2000), "\r");
  text += "BAD\n" + std::string(5000, 'y') + "\nNO\tx\0\n"s + std::string(4096, 'z') + "\n" +
          kGoodLine;  // the last line has no line feed
  const EventTextReading whole = ReadEventText(text, Utf8CharacterSet());
  ASSERT_EQ(whole.records.size(), 41u) << ErrorsOf(whole);
  ASSERT_EQ(whole.bad_lines, 4u) << ErrorsOf(whole);
  for (const std::size_t size : {1, 2, 3, 7, 64, 4095, 4097, 100000}) {
    EventTextReader reader(Utf8CharacterSet(), text.size());
    for (std::size_t at = 0; at < text.size(); at += size) {
      reader.Feed(std::string_view(text).substr(at, size));
    }
    const EventTextReading pieces = reader.Finish();
    EXPECT_EQ(StoreOf(pieces.records), StoreOf(whole.records)) << "pieces of " << size;
    EXPECT_EQ(ErrorsOf(pieces), ErrorsOf(whole)) << "pieces of " << size;
  }
}

TEST(EventText, ATextLongerThanItsFieldIsCutWithAWarning) {
  const std::string text = kHeader + "NO\tan event name of 24 char\tC:\\\\\tprogram.exe\t\t\t\t\n";
  const EventTextReading reading = ReadEventText(text, Utf8CharacterSet());
  ASSERT_EQ(reading.bad_lines, 0u) << ErrorsOf(reading);
  ASSERT_EQ(reading.records.size(), 1u);
  EXPECT_EQ(reading.records[0].Text(EventName), "an event name of 24 ");
  EXPECT_EQ(reading.records[0].Text(EventFile), "program.");
  EXPECT_EQ(reading.cut_texts, 2u);
  ASSERT_EQ(reading.warnings.size(), 2u);
  EXPECT_EQ(reading.warnings[0].line, 2);
  EXPECT_EQ(reading.warnings[0].what, "EventName has 24 characters, cut to its 20");
  EXPECT_EQ(reading.warnings[1].what, "EventFile has 11 characters, cut to its 8");
}

TEST(EventText, AnEmptyFieldIsBlankAndLeadingBlanksStay) {
  const std::string text = kHeader + "YES\t  two blanks\tC:\\\\\tf\t\t\t\t\n";
  const EventTextReading reading = ReadEventText(text, Utf8CharacterSet());
  ASSERT_EQ(reading.records.size(), 1u) << ErrorsOf(reading);
  EXPECT_EQ(reading.records[0].Text(EventName), "  two blanks" + std::string(8, ' '));
  EXPECT_EQ(reading.records[0].Text(DateCreated), std::string(10, ' '));
  EXPECT_EQ(reading.records[0].Text(TimeCreated), std::string(8, ' '));
}

}  // namespace
}  // namespace cuebatch::testing
