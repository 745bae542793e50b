#include "platform/character_set.h"

#include <algorithm>

#include "platform/text.h"

namespace cuebatch {
namespace {

// Up to four bytes and their count, as one key.
std::uint64_t KeyOf(std::string_view bytes) {
  std::uint64_t key = bytes.size();
  for (const char c : bytes) key = (key << 8) | static_cast<std::uint8_t>(c);
  return key;
}

}  // namespace

CharacterSet Utf8CharacterSet() {
  CharacterSet set;
  for (int b = 0; b < 256; ++b) {
    AppendUtf8(set.of_cp437[static_cast<std::size_t>(b)],
               Cp437CodePoint(static_cast<std::uint8_t>(b)));
  }
  return set;
}

CharacterReader::CharacterReader(const CharacterSet& set) {
  single_.fill(-1);
  for (int b = 0; b < 256; ++b) {
    const std::string& bytes = set.of_cp437[static_cast<std::size_t>(b)];
    if (bytes.empty() || bytes.size() > 4) continue;
    if (bytes.size() == 1) {
      single_[static_cast<std::uint8_t>(bytes[0])] = static_cast<std::int16_t>(b);
    } else {
      multi_.emplace(KeyOf(bytes), static_cast<std::uint8_t>(b));
      longest_ = std::max(longest_, bytes.size());
    }
  }
}

CharacterReader::Character CharacterReader::At(std::string_view text, std::size_t at) const {
  const std::int16_t one = single_[static_cast<std::uint8_t>(text[at])];
  if (one >= 0) return {one, 1};
  for (std::size_t length = 2; length <= longest_ && at + length <= text.size(); ++length) {
    const auto found = multi_.find(KeyOf(text.substr(at, length)));
    if (found != multi_.end()) return {found->second, length};
  }
  return {-1, 1};
}

}  // namespace cuebatch
