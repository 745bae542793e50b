#include "store/event_text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/text.h"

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

// What one byte of a text field becomes in the line: its character in the set, or an escape.
struct Piece {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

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

void AppendActive(std::string& out, std::uint32_t bits) {
  if (bits == kActiveYes) {
    out += "YES";
  } else if (bits == kActiveNo) {
    out += "NO";
  } else {
    out += "0x";
    for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(bits >> shift) & 15];
  }
}

void AppendField(std::string& out, std::string_view text, const std::array<Piece, 256>& pieces) {
  const auto last = text.find_last_not_of(' ');
  text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
  for (const char c : text) {
    const Piece& piece = pieces[static_cast<std::uint8_t>(c)];
    out.append(piece.bytes.data(), piece.length);
  }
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

bool SameLetters(std::string_view text, std::string_view upper) {
  return UpperCase(text) == upper;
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

class LineReader {
 public:
  LineReader(const CharacterSet& set, EventTextReading& reading)
      : set_(set), reader_(set), reading_(reading) {}

  void Header(int line, std::string_view text) {
    if (text != kEventTextHeader) Error(line, std::string(kNoHeader));
  }

  void Record(int line, std::string_view text) {
    if (text.empty()) return Error(line, "an empty line where a record should be");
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
    EventRecord record;
    const std::optional<std::uint32_t> active = ParseActive(fields[0]);
    if (!active) {
      return Error(
          line, "Active is " + Quoted(fields[0]) + ": YES, NO or 0x and eight hexadecimal digits");
    }
    record.SetActiveBits(*active);
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
      if (!Field(line, kTextColumns[i], fields[i + 1], record)) return;
    }
    reading_.records.push_back(record);
  }

  void Error(int line, std::string what) {
    if (reading_.bad_lines++ < kNotesKept) reading_.errors.push_back({line, std::move(what)});
  }

 private:
  // One text field into the record: false, with the line's error noted, when it cannot be read.
  bool Field(int line, const Column& column, std::string_view text, EventRecord& record) {
    bytes_.clear();
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == '\\') {
        const std::size_t escape = at;
        const std::optional<char> byte = Escape(text, at);
        if (!byte) {
          Error(line, std::string(column.name) + ": " + Quoted(text.substr(escape, 4)) +
                          " is no escape: \\t \\n \\r \\\\ or \\x and two hexadecimal digits");
          return false;
        }
        bytes_ += *byte;
        continue;
      }
      const CharacterReader::Character character = reader_.At(text, at);
      if (character.byte < 0) {
        Error(line, std::string(column.name) + ": " + UnreadableWhy(text, at, set_));
        return false;
      }
      bytes_ += static_cast<char>(character.byte);
      at += character.length;
    }
    const std::string_view kept = TrimTrailing(bytes_);
    if (kept.size() > static_cast<std::size_t>(column.field.width)) {
      if (reading_.cut_texts++ < kNotesKept) {
        reading_.warnings.push_back(
            {line, std::string(column.name) + " has " + std::to_string(kept.size()) +
                       " characters, cut to its " + std::to_string(column.field.width)});
      }
    }
    record.Store(column.field, kept);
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

  static std::string_view TrimTrailing(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
  }

  const CharacterSet& set_;
  const CharacterReader reader_;
  EventTextReading& reading_;
  std::string bytes_;
};

}  // namespace

std::string EventText(std::span<const EventRecord> records, const CharacterSet& set) {
  const std::array<Piece, 256> pieces = PiecesFor(set);
  std::string out;
  out.reserve(kEventTextHeader.size() + 1 + records.size() * 128);
  out += kEventTextHeader;
  out += '\n';
  for (const EventRecord& record : records) {
    AppendActive(out, record.ActiveBits());
    for (const Column& column : kTextColumns) {
      out += '\t';
      AppendField(out, record.Text(column.field), pieces);
    }
    out += '\n';
  }
  return out;
}

EventTextReading ReadEventText(std::string_view text, const CharacterSet& set) {
  EventTextReading reading;
  LineReader lines(set, reading);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (set.utf8 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.empty()) {
    lines.Error(1, "the text is empty, but " + std::string(kNoHeader));
    return reading;
  }
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kLongestEventLine) {
      lines.Error(number, "longer than " + std::to_string(kLongestEventLine) + " bytes");
    } else if (line.find('\0') != std::string_view::npos) {
      lines.Error(number, "a NUL byte: this is no text (write \\x00 for a NUL of a field)");
    } else if (number == 1) {
      lines.Header(number, line);
    } else {
      lines.Record(number, line);
    }
  }
  return reading;
}

}  // namespace cuebatch
