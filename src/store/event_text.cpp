#include "store/event_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>

namespace cuebatch {
namespace {

constexpr std::uint32_t kActiveNo = 0x00000000;
constexpr std::uint32_t kActiveYes = 0x3F800000;  // 1 as a single
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kNoHeader =
    "the first line must name the columns: Active EventName EventPath EventFile Switches "
    "Comments DateCreated TimeCreated, separated by tabs";

struct Column {
  std::string_view name;
  TextField field;
};

// The text columns in the order of the line; Active comes first, before all of them.
constexpr std::array<Column, 7> kTextColumns = {{
    {"EventName", EventName},
    {"EventPath", EventPath},
    {"EventFile", EventFile},
    {"Switches", Switches},
    {"Comments", Comments},
    {"DateCreated", DateCreated},
    {"TimeCreated", TimeCreated},
}};
constexpr std::size_t kFieldsPerLine = kTextColumns.size() + 1;

using Piece = TextPiece;

// The longest line a record gives (every text byte an escape), and the bytes a piece or a run of
// eight may write past its length.
constexpr std::size_t kLongestWrittenLine = 10 + 230 * 4 + kFieldsPerLine;
constexpr std::size_t kPieceOverrun = 7;

Piece EscapePiece(std::uint8_t byte) {
  switch (byte) {
    case '\t':
      return {{'\\', 't'}, 2};
    case '\n':
      return {{'\\', 'n'}, 2};
    case '\r':
      return {{'\\', 'r'}, 2};
    case '\\':
      return {{'\\', '\\'}, 2};
    default:
      return {{'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 15]}, 4};
  }
}

bool IsControl(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// The set's own character is used only where reading it gives the same byte back, and where it
// holds no byte that the line's structure or the escapes would take for their own.
std::array<Piece, 256> PiecesFor(const CharacterSet& set) {
  const CharacterReader reader(set);
  std::array<Piece, 256> pieces;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string& bytes = set.of_cp437[byte];
    const bool usable =
        byte != '\\' && !IsControl(byte) && !bytes.empty() && bytes.size() <= 4 &&
        bytes.find_first_of(std::string_view("\t\n\r\\\0", 5)) == std::string::npos &&
        reader.At(bytes, 0).byte == b && reader.At(bytes, 0).length == bytes.size();
    if (!usable) {
      pieces[byte] = EscapePiece(byte);
      continue;
    }
    Piece piece;
    std::memcpy(piece.bytes.data(), bytes.data(), bytes.size());
    piece.length = static_cast<std::uint8_t>(bytes.size());
    pieces[byte] = piece;
  }
  return pieces;
}

char* AppendActive(char* out, std::uint32_t bits) {
  if (bits == kActiveYes) return std::copy_n("YES", 3, out);
  if (bits == kActiveNo) return std::copy_n("NO", 2, out);
  *out++ = '0';
  *out++ = 'x';
  for (int shift = 28; shift >= 0; shift -= 4) *out++ = kHexDigits[(bits >> shift) & 15];
  return out;
}

// Of eight bytes, how many from the first are plain: printable ASCII other than the backslash,
// which every set the program meets writes as itself, and the text form too. 8 when all are.
// Each test's lowest flag is exact (a borrow only ever runs upward from a byte it flags), so the
// lowest of them all is the first byte that is not plain.
std::size_t PlainPrefix(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t not_plain = (x & kHigh) | ((x - kOnes * 0x20) & ~x & kHigh) |
                                  zero(x ^ (kOnes * 0x7F)) | zero(x ^ (kOnes * '\\'));
  return not_plain == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(not_plain)) / 8;
}

// Eight bytes of text from at, those past its end (up to at + 8) taken as plain.
std::uint64_t EightFrom(std::string_view text, std::size_t at) {
  std::uint64_t eight = 0;
  std::memcpy(&eight, text.data() + at, 8);
  const std::size_t left = text.size() - at;
  if (left < 8) {
    const std::uint64_t kept = (std::uint64_t{1} << (8 * left)) - 1;
    eight = (eight & kept) | (0x4141414141414141 & ~kept);
  }
  return eight;
}

// Whether a table leaves printable ASCII but the backslash as it is.
bool KeepsPlainAscii(const std::array<Piece, 256>& pieces) {
  for (int b = 0x20; b < 0x7F; ++b) {
    const Piece& piece = pieces[static_cast<std::size_t>(b)];
    if (b != '\\' && (piece.length != 1 || piece.bytes[0] != static_cast<char>(b))) return false;
  }
  return true;
}

// Runs of plain ASCII are copied eight bytes at a time; every other byte's piece is copied whole
// (four bytes) and the end moved by its length. text may be read up to eight bytes past its end.
char* AppendField(char* out, std::string_view text, const std::array<Piece, 256>& pieces,
                  bool plain_ascii) {
  std::size_t length = text.size();
  // The blanks that fill the field, eight at a time first.
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  std::uint64_t eight = 0;
  while (length >= 8 && (std::memcpy(&eight, text.data() + length - 8, 8), eight == kBlanks)) {
    length -= 8;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  text = text.substr(0, length);
  std::size_t i = 0;
  while (i < length) {
    if (plain_ascii) {
      // The plain bytes up to the first that is not, eight at a time; all eight are copied.
      const std::size_t plain = PlainPrefix(EightFrom(text, i));
      std::memcpy(out, text.data() + i, 8);
      const std::size_t step = std::min(plain, length - i);
      out += step;
      i += step;
      if (plain == 8 || i == length) continue;
    }
    const Piece& piece = pieces[static_cast<std::uint8_t>(text[i++])];
    std::memcpy(out, piece.bytes.data(), piece.bytes.size());
    out += piece.length;
  }
  return out;
}

// --- Reading -----------------------------------------------------------------------------------

// A few bytes of what a line holds, safe to put in a message: printable ASCII as it is, every
// other byte as its escape.
std::string Quoted(std::string_view raw) {
  constexpr std::size_t kShown = 24;
  std::string out = "\"";
  for (std::size_t i = 0; i < raw.size() && i < kShown; ++i) {
    const auto byte = static_cast<std::uint8_t>(raw[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"') {
      out += static_cast<char>(byte);
    } else {
      const Piece piece = EscapePiece(byte);
      out.append(piece.bytes.data(), piece.length);
    }
  }
  if (raw.size() > kShown) out += "...";
  return out + "\"";
}

std::string HexByte(std::uint8_t byte) {
  return std::string("0x") + kHexDigits[byte >> 4] + kHexDigits[byte & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether text is the word upper, its letters in either case.
bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

std::optional<std::uint32_t> ParseActive(std::string_view word) {
  if (SameLetters(word, "YES")) return kActiveYes;
  if (SameLetters(word, "NO")) return kActiveNo;
  if (word.size() != 10 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) {
    return std::nullopt;
  }
  std::uint32_t bits = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const int digit = HexValue(word[i]);
    if (digit < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return bits;
}

// The code point of the UTF-8 character at text[at], or none when the bytes there are not one.
std::optional<char32_t> Utf8CodePoint(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  const std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t cp = length == 1   ? lead
                : length == 2 ? lead & 0x1F
                : length == 3 ? lead & 0x0F
                              : lead & 7;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Over-long forms and surrogates are no UTF-8.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Why the bytes at text[at] are no character of the code page in the set.
std::string UnreadableWhy(std::string_view text, std::size_t at, const CharacterSet& set) {
  const auto byte = static_cast<std::uint8_t>(text[at]);
  if (!set.utf8) {
    return "the byte " + HexByte(byte) + " is no code page 437 character in " + set.name +
           " (write \\xHH for a byte of the event file)";
  }
  const std::optional<char32_t> cp = Utf8CodePoint(text, at);
  if (!cp) return "not UTF-8 text (the byte " + HexByte(byte) + ")";
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*cp));
  return std::string("the character ") + name +
         " is not in code page 437 (write \\xHH for a byte of the event file)";
}

// Whether a set reads printable ASCII as itself.
bool ReadsPlainAscii(const CharacterReader& reader) {
  for (int b = 0x20; b < 0x7F; ++b) {
    if (reader.Single(static_cast<std::uint8_t>(b)) != b) return false;
  }
  return true;
}

class LineReader {
 public:
  LineReader(const CharacterSet& set, EventTextReading& reading)
      : set_(set), reader_(set), reading_(reading), plain_ascii_(ReadsPlainAscii(reader_)) {}

  void Header(int line, std::string_view text) {
    if (text != kEventTextHeader) Error(line, std::string(kNoHeader));
  }

  // text may be read up to readable_end, past its own end. A sound line is read in one pass; a
  // line that is not is read again, field by field, to say what is wrong with it first.
  void Record(int line, std::string_view text, const char* readable_end) {
    text_end_ = readable_end;
    const std::size_t tab = text.find('\t');
    const std::optional<std::uint32_t> active =
        tab == std::string_view::npos ? std::nullopt : ParseActive(text.substr(0, tab));
    if (active) {
      EventRecord& record = reading_.records.emplace_back();
      record.SetActiveBits(*active);
      cuts_.clear();
      std::size_t at = tab;
      bool sound = true;
      for (std::size_t i = 0; sound && i < kTextColumns.size(); ++i) {
        sound = at < text.size() && text[at] == '\t';
        if (sound) sound = Field(line, kTextColumns[i], text, ++at, record, /*note=*/false);
      }
      if (sound && at == text.size()) {
        for (TextNote& cut : cuts_) Cut(std::move(cut));
        return;
      }
      reading_.records.pop_back();
    }
    FieldByField(line, text);
  }

  void Error(int line, std::string what) {
    if (reading_.bad_lines++ < kNotesKept) reading_.errors.push_back({line, std::move(what)});
  }

 private:
  // The slower reading, which names the first thing wrong: a NUL, the number of fields, Active,
  // then each field in turn.
  void FieldByField(int line, std::string_view text) {
    if (text.empty()) return Error(line, "an empty line where a record should be");
    if (text.find('\0') != std::string_view::npos) {
      return Error(line, "a NUL byte: this is no text (write \\x00 for a NUL of a field)");
    }
    std::array<std::string_view, kFieldsPerLine> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = text.find('\t', start);
      const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
      if (count < fields.size()) fields[count] = text.substr(start, end - start);
      ++count;
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (count != kFieldsPerLine) {
      return Error(line, std::to_string(count) + (count == 1 ? " field" : " fields") +
                             " where a record has 8, separated by tabs");
    }
    const std::optional<std::uint32_t> active = ParseActive(fields[0]);
    if (!active) {
      return Error(
          line, "Active is " + Quoted(fields[0]) + ": YES, NO or 0x and eight hexadecimal digits");
    }
    EventRecord& record = reading_.records.emplace_back();
    record.SetActiveBits(*active);
    cuts_.clear();
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
      std::size_t at = 0;
      if (!Field(line, kTextColumns[i], fields[i + 1], at, record, /*note=*/true)) {
        reading_.records.pop_back();
        return;
      }
    }
    for (TextNote& cut : cuts_) Cut(std::move(cut));
  }

  void Cut(TextNote note) {
    if (reading_.cut_texts++ < kNotesKept) reading_.warnings.push_back(std::move(note));
  }

  // The field that begins at text[at], up to the next tab or the end, into the record; at is
  // left there. False when a byte of it is a NUL, no character of the set, or begins no escape;
  // with note, that is then the line's error. A text cut to the field's width is kept in cuts_.
  bool Field(int line, const Column& column, std::string_view text, std::size_t& at,
             EventRecord& record, bool note) {
    // A field holds no more bytes than its line, and each character gives one byte at most.
    std::size_t used = 0;
    while (at < text.size()) {
      if (plain_ascii_ && text.data() + at + 8 <= text_end_) {
        const std::size_t plain = PlainPrefix(EightFrom(text, at));
        std::memcpy(field_.data() + used, text.data() + at, 8);
        const std::size_t step = std::min(plain, text.size() - at);
        used += step;
        at += step;
        if (plain == 8 || at == text.size()) continue;
      }
      const auto c = static_cast<std::uint8_t>(text[at]);
      if (c == '\t') break;
      if (c == 0) return false;
      if (const int byte = reader_.Single(c); byte >= 0 && c != '\\') {
        field_[used++] = static_cast<char>(byte);
        ++at;
        continue;
      }
      if (c == '\\') {
        const std::size_t escape = at;
        const std::optional<char> byte = Escape(text, at);
        if (!byte) {
          if (note) {
            Error(line, std::string(column.name) + ": " + Quoted(text.substr(escape, 4)) +
                            " is no escape: \\t \\n \\r \\\\ or \\x and two hexadecimal digits");
          }
          return false;
        }
        field_[used++] = *byte;
        continue;
      }
      const CharacterReader::Character character = reader_.At(text, at);
      if (character.byte < 0) {
        if (note) Error(line, std::string(column.name) + ": " + UnreadableWhy(text, at, set_));
        return false;
      }
      field_[used++] = static_cast<char>(character.byte);
      at += character.length;
    }
    while (used > 0 && field_[used - 1] == ' ') --used;
    if (used > static_cast<std::size_t>(column.field.width)) {
      cuts_.push_back({line, std::string(column.name) + " has " + std::to_string(used) +
                                 " characters, cut to its " + std::to_string(column.field.width)});
    }
    record.Store(column.field, std::string_view(field_.data(), used));
    return true;
  }

  // The byte an escape at text[at] stands for, at moved past it; none for a bad escape.
  static std::optional<char> Escape(std::string_view text, std::size_t& at) {
    if (at + 1 >= text.size()) return std::nullopt;
    const char kind = text[at + 1];
    at += 2;
    switch (kind) {
      case 't':
        return '\t';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case '\\':
        return '\\';
      case 'x': {
        if (at + 2 > text.size()) return std::nullopt;
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        at += 2;
        return static_cast<char>(high * 16 + low);
      }
      default:
        return std::nullopt;
    }
  }

  const CharacterSet& set_;
  const CharacterReader reader_;
  EventTextReading& reading_;
  const bool plain_ascii_;
  // Where the memory of the line being read ends: eight bytes at a time are read up to there.
  const char* text_end_ = nullptr;
  // The texts of the line being read that were cut to their field's width.
  std::vector<TextNote> cuts_;
  // Room for eight bytes copied at once past the last.
  std::array<char, kLongestEventLine + 8> field_;
};

}  // namespace

EventTextWriter::EventTextWriter(const CharacterSet& set, std::size_t records)
    : pieces_(PiecesFor(set)), plain_ascii_(KeepsPlainAscii(pieces_)) {
  // A line of a typical record takes well under a quarter of its longest.
  MakeRoom(kEventTextHeader.size() + 1 + records * (kLongestWrittenLine / 4));
  std::memcpy(buffer_.get(), kEventTextHeader.data(), kEventTextHeader.size());
  used_ = kEventTextHeader.size();
  buffer_[used_++] = '\n';
}

void EventTextWriter::MakeRoom(std::size_t bytes) {
  if (used_ + bytes + kPieceOverrun <= capacity_) return;
  const std::size_t capacity = std::max(capacity_ * 2, used_ + bytes + kPieceOverrun);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

void EventTextWriter::Add(const EventRecord& record) {
  MakeRoom(kLongestWrittenLine);
  // The record with room behind it, so that the last field may be read eight bytes at a time.
  std::memcpy(record_.data(), record.bytes.data(), record.bytes.size());
  char* out = AppendActive(buffer_.get() + used_, record.ActiveBits());
  for (const Column& column : kTextColumns) {
    *out++ = '\t';
    const std::string_view text(record_.data() + column.field.offset,
                                static_cast<std::size_t>(column.field.width));
    out = AppendField(out, text, pieces_, plain_ascii_);
  }
  *out++ = '\n';
  used_ = static_cast<std::size_t>(out - buffer_.get());
}

std::string EventText(std::span<const EventRecord> records, const CharacterSet& set) {
  EventTextWriter writer(set, records.size());
  for (const EventRecord& record : records) writer.Add(record);
  return std::string(writer.Text());
}

struct EventTextReader::Lines {
  explicit Lines(const CharacterSet& character_set) : set(character_set), reader(set, reading) {}

  // One whole line, without its line feed; its memory may be read up to readable_end.
  void Line(std::string_view text, const char* readable_end) {
    ++number;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (number == 1 && set.utf8 && text.starts_with(kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.size() > kLongestEventLine) {
      TooLong();
    } else if (number == 1) {
      reader.Header(number, text);
    } else {
      reader.Record(number, text, readable_end);
    }
  }
  void TooLong() {
    reader.Error(number, "longer than " + std::to_string(kLongestEventLine) + " bytes");
  }

  // A copy of its own: the reader may outlive the set it was given.
  const CharacterSet set;
  EventTextReading reading;
  LineReader reader;
  // A line begun in an earlier piece; once it is longer than any line may be (a carriage
  // return beside), its bytes are dropped and only that is kept.
  std::string pending;
  bool overlong = false;
  bool any_byte = false;
  int number = 0;
};

EventTextReader::EventTextReader(const CharacterSet& set, std::size_t expected_bytes)
    : lines_(std::make_unique<Lines>(set)) {
  // A record's line is rarely shorter than this.
  constexpr std::size_t kShortLine = 48;
  lines_->reading.records.reserve(expected_bytes / kShortLine);
}

EventTextReader::~EventTextReader() = default;

void EventTextReader::Feed(std::string_view bytes) {
  Lines& lines = *lines_;
  const char* const piece_end = bytes.data() + bytes.size();
  if (!bytes.empty()) lines.any_byte = true;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    const bool ends = newline != std::string_view::npos;
    const std::string_view part = bytes.substr(0, newline);
    bytes = ends ? bytes.substr(newline + 1) : std::string_view();
    if (ends && lines.pending.empty() && !lines.overlong) {
      lines.Line(part, piece_end);
      continue;
    }
    if (!lines.overlong && lines.pending.size() + part.size() > kLongestEventLine + 1) {
      lines.overlong = true;
      lines.pending.clear();
    }
    if (!lines.overlong) lines.pending.append(part);
    if (!ends) continue;
    if (lines.overlong) {
      ++lines.number;
      lines.TooLong();
    } else {
      lines.Line(lines.pending, lines.pending.data() + lines.pending.size());
    }
    lines.pending.clear();
    lines.overlong = false;
  }
}

EventTextReading EventTextReader::Finish() {
  Lines& lines = *lines_;
  // A last line may lack its line feed.
  if (lines.overlong) {
    ++lines.number;
    lines.TooLong();
  } else if (!lines.pending.empty()) {
    lines.Line(lines.pending, lines.pending.data() + lines.pending.size());
  }
  const bool only_a_mark = lines.number == 1 && lines.reading.bad_lines == 1 &&
                           lines.pending == "\xEF\xBB\xBF" && lines.set.utf8;
  if (!lines.any_byte || only_a_mark) {
    lines.reading = EventTextReading{};
    lines.reader.Error(1, "the text is empty, but " + std::string(kNoHeader));
  }
  lines.pending.clear();
  return std::move(lines.reading);
}

EventTextReading ReadEventText(std::string_view text, const CharacterSet& set) {
  EventTextReader reader(set, 0);
  reader.Feed(text);
  return reader.Finish();
}

}  // namespace cuebatch
