// The text form of the event file, for scripts and for people: a first line naming the columns,
// then one line per record in file order, each ended by a line feed, its eight fields separated
// by tabs:
//
//   Active  EventName  EventPath  EventFile  Switches  Comments  DateCreated  TimeCreated
//
// - Active is YES for 1, NO for 0, and any other value its four bytes as one hexadecimal number
//   (0x7FC00000: the bytes 00 00 C0 7F of the file), so that nothing is lost.
// - A text field loses its trailing blanks and keeps everything else, its code page 437 bytes
//   written in the locale's character set. A tab, a line end, a backslash, a control byte and a
//   byte the set has no character for are written as escapes: \t \n \r \\, and \xHH for the
//   byte of the event file.
//
// Read back, every field is stored as given: an empty text makes a blank field, and a text
// longer than its field is cut to the field's width, with a warning. Lines may end in CR LF, a
// last line may lack its line end, and a UTF-8 byte order mark before the first line is passed
// over. Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/character_set.h"
#include "store/event_record.h"

namespace cuebatch {

inline constexpr std::string_view kEventTextHeader =
    "Active\tEventName\tEventPath\tEventFile\tSwitches\tComments\tDateCreated\tTimeCreated";
// A line longer than this is no record (a record's longest line, every byte an escape, has 937).
inline constexpr std::size_t kLongestEventLine = 4096;
// How many problems of each kind a reading keeps the words of; the rest are only counted.
inline constexpr std::size_t kNotesKept = 10;

// What one byte of a text field becomes in a line: its character in the set, or an escape.
struct TextPiece {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

// The text form written record by record into a buffer of its own, the header first.
class EventTextWriter {
 public:
  // Room is made for about this many records at once; more take a larger buffer.
  EventTextWriter(const CharacterSet& set, std::size_t records);
  void Add(const EventRecord& record);
  // What was written since the start or since Forget.
  std::string_view Text() const { return {buffer_.get(), used_}; }
  // Drops the text written so far (once it is sent on), keeping the room.
  void Forget() { used_ = 0; }

 private:
  void MakeRoom(std::size_t bytes);

  std::array<TextPiece, 256> pieces_;
  bool plain_ascii_;
  std::array<char, kEventRecordLength + 8> record_{};
  // Not cleared before use: only what is written is touched.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

// The header line and one line per record, each ended by "\n".
std::string EventText(std::span<const EventRecord> records, const CharacterSet& set);

// Something said of one line of a text: line counts from 1, the header being line 1.
struct TextNote {
  int line = 0;
  std::string what;
};

struct EventTextReading {
  std::vector<EventRecord> records;
  // The lines that are no record, the first kNotesKept of them; bad_lines counts them all. The
  // text is sound when it is 0.
  std::vector<TextNote> errors;
  std::size_t bad_lines = 0;
  // The texts that were cut to their field's width, the first kNotesKept of them.
  std::vector<TextNote> warnings;
  std::size_t cut_texts = 0;
};

// Reads the text form piece by piece, as a file gives it: each line is checked once it is whole,
// so that the text need not be held whole.
class EventTextReader {
 public:
  // expected_bytes: how long the text is likely to be (0 when not known), to make room once.
  EventTextReader(const CharacterSet& set, std::size_t expected_bytes);
  ~EventTextReader();
  EventTextReader(const EventTextReader&) = delete;
  EventTextReader& operator=(const EventTextReader&) = delete;

  void Feed(std::string_view bytes);
  // The text has ended: the records of it all, or why not.
  EventTextReading Finish();

 private:
  struct Lines;
  std::unique_ptr<Lines> lines_;
};

// The records of a text in the text form, checked line by line.
EventTextReading ReadEventText(std::string_view text, const CharacterSet& set);

}  // namespace cuebatch
