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

// The records of a text in the text form, checked line by line.
EventTextReading ReadEventText(std::string_view text, const CharacterSet& set);

}  // namespace cuebatch
