#include "support/random_events.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace cuebatch::testing {
namespace {

constexpr std::array<TextField, 7> kTextFields = {TimeCreated, DateCreated, EventName, EventPath,
                                                  EventFile,   Switches,    Comments};

std::uint32_t ActiveBits(std::mt19937& random) {
  switch (random() % 8) {
    case 0:
    case 1:
      return 0x3F800000;  // 1
    case 2:
    case 3:
      return 0;
    case 4:
      return 0x7FC00000;  // a NaN
    case 5:
      return 0x80000000;  // -0, equal to 0 but not the same bytes
    case 6:
      return 0x40000000;  // 2
    default:
      return static_cast<std::uint32_t>(random());
  }
}

char AnyByte(std::mt19937& random) {
  return static_cast<char>(random() % 256);
}

void FillField(std::mt19937& random, EventRecord& record, TextField field) {
  std::string text;
  const auto width = static_cast<std::size_t>(field.width);
  switch (random() % 6) {
    case 0:
      break;  // blank
    case 1:
      while (text.size() < width) text += AnyByte(random);
      break;
    case 2:
      text.resize(random() % (width + 1));
      for (char& c : text) c = AnyByte(random);
      break;
    case 3:
      text = std::string(1 + random() % 3, ' ') + "leading blanks";
      break;
    case 4:
      while (text.size() < width / 2) text += static_cast<char>(0x80 + random() % 128);
      break;
    default:
      text = "ends in blanks and a NUL";
      text += '\0';
      break;
  }
  record.Store(field, text);
}

}  // namespace

std::vector<EventRecord> RandomEvents(std::mt19937& random, int count) {
  std::vector<EventRecord> records(static_cast<std::size_t>(count));
  for (EventRecord& record : records) {
    record.SetActiveBits(ActiveBits(random));
    for (const TextField field : kTextFields) FillField(random, record, field);
  }
  return records;
}

std::vector<EventRecord> EveryByteEvents() {
  std::vector<EventRecord> records(2);
  int byte = 0;
  for (EventRecord& record : records) {
    record.SetActiveBits(0x3F800000);
    for (const TextField field : kTextFields) {
      std::string text;
      while (byte < 256 && static_cast<int>(text.size()) < field.width) {
        text += static_cast<char>(byte++);
      }
      record.Store(field, text);
    }
  }
  return records;
}

std::string StoreOf(const std::vector<EventRecord>& records) {
  std::string bytes;
  for (const EventRecord& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  return bytes;
}

std::vector<EventRecord> RecordsOf(const std::string& store) {
  std::vector<EventRecord> records(store.size() / kEventRecordLength);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::copy_n(store.begin() + static_cast<std::ptrdiff_t>(i * kEventRecordLength),
                kEventRecordLength, records[i].bytes.begin());
  }
  return records;
}

CharacterSet Latin1CharacterSet() {
  CharacterSet set;
  set.name = "ISO-8859-1";
  set.utf8 = false;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp437CodePoint(static_cast<std::uint8_t>(b));
    if (cp < 0x100)
      set.of_cp437[static_cast<std::size_t>(b)] = std::string(1, static_cast<char>(cp));
  }
  return set;
}

CharacterSet AsciiCharacterSet() {
  CharacterSet set;
  set.name = "ANSI_X3.4-1968";
  set.utf8 = false;
  for (int b = 0; b < 128; ++b)
    set.of_cp437[static_cast<std::size_t>(b)] = std::string(1, static_cast<char>(b));
  return set;
}

}  // namespace cuebatch::testing
