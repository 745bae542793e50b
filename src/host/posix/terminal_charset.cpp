#include "host/posix/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace cuebatch {
namespace {

// One conversion between a set and UTF-8, by iconv.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole text converted; none when any of it cannot be.
  std::optional<std::string> Convert(std::string_view text) {
    if (!ok()) return std::nullopt;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    char out[32];
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out;
    std::size_t out_left = sizeof out;
    if (::iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0) {
      return std::nullopt;
    }
    // A set that shifts between states would end with a shift; one that needs it is not used.
    if (::iconv(cd_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(out_at - out));
  }

 private:
  iconv_t cd_;
};

bool IsUtf8(std::string codeset) {
  for (char& c : codeset) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return codeset == "UTF-8" || codeset == "UTF8";
}

// The sets whose bytes are the first code points of Unicode, one each: ASCII (the C locale's)
// and Latin-1. Their conversions need no iconv: the highest code point they hold, or 0 for
// another set.
char32_t DirectSetTop(const std::string& codeset) {
  std::string name;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII") return 0x7F;
  if (name == "ISO88591" || name == "LATIN1" || name == "ISO885911987") return 0xFF;
  return 0;
}

// A conversion from UTF-8 into a set, or back: by a direct set's own rule, else by iconv.
class SetConversion {
 public:
  SetConversion(const std::string& codeset, bool into_set) : top_(DirectSetTop(codeset)) {
    if (top_ == 0) {
      converter_.emplace(into_set ? codeset : "UTF-8", into_set ? "UTF-8" : codeset);
    }
  }

  // A character (a code point) as the set's bytes; none when the set lacks it.
  std::optional<std::string> Encode(char32_t cp) {
    if (top_ != 0) {
      if (cp > top_) return std::nullopt;
      return std::string(1, static_cast<char>(cp));
    }
    std::string utf8;
    AppendUtf8(utf8, cp);
    return converter_->Convert(utf8);
  }

  // A byte of the set as its character's UTF-8; none when it is no character alone.
  std::optional<std::string> Decode(std::uint8_t byte) {
    if (top_ != 0) {
      if (byte > top_) return std::nullopt;
      std::string utf8;
      AppendUtf8(utf8, byte);
      return utf8;
    }
    return converter_->Convert(std::string(1, static_cast<char>(byte)));
  }

 private:
  char32_t top_;
  std::optional<Converter> converter_;
};

// Whether the bytes can be sent as they are: none of them a control byte.
bool Printable(const std::string& bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return !bytes.empty();
}

}  // namespace

GlyphSet MakeGlyphSet(const std::string& codeset, const std::string& line_drawing) {
  if (IsUtf8(codeset)) return Utf8GlyphSet();
  GlyphSet set;
  set.utf8 = false;
  SetConversion out(codeset, /*into_set=*/true);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (b >= 0x20 && b < 0x7F) {
      set.glyphs[b] = std::string(1, static_cast<char>(b));
      continue;
    }
    if (const auto converted = out.Encode(Cp437ToUnicode(byte));
        converted && Printable(*converted)) {
      set.glyphs[b] = *converted;
    } else {
      SetFallbackGlyph(set, byte, line_drawing);
    }
  }
  SetConversion in(codeset, /*into_set=*/false);
  for (int b = 0x80; b < 0x100; ++b) {
    const auto utf8 = in.Decode(static_cast<std::uint8_t>(b));
    if (!utf8) continue;
    // One character, decoded from its UTF-8 form.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8->data());
    char32_t cp = 0;
    if (utf8->size() == 1) {
      cp = p[0];
    } else if (utf8->size() == 2) {
      cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    } else if (utf8->size() == 3) {
      cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    } else {
      continue;
    }
    if (const auto cp437 = UnicodeToCp437(cp)) set.typed[b - 0x80] = *cp437;
  }
  return set;
}

CharacterSet MakeCharacterSet(const std::string& codeset) {
  if (IsUtf8(codeset)) {
    CharacterSet set = Utf8CharacterSet();
    set.name = codeset;
    return set;
  }
  CharacterSet set;
  set.name = codeset;
  set.utf8 = false;
  SetConversion out(codeset, /*into_set=*/true);
  for (int b = 0; b < 256; ++b) {
    if (const auto converted = out.Encode(Cp437CodePoint(static_cast<std::uint8_t>(b))))
      set.of_cp437[static_cast<std::size_t>(b)] = *converted;
  }
  return set;
}

std::string LocaleCodeset() {
  if (::setlocale(LC_CTYPE, "") == nullptr) return "ANSI_X3.4-1968";
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset == nullptr || *codeset == '\0' ? "ANSI_X3.4-1968" : codeset;
}

}  // namespace cuebatch
