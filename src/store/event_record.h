// The event record: 234 bytes, as the event file holds them, with no gaps.
//
//   offset width field        encoding
//        0     8 TimeCreated  text, HH:MM:SS when set by the program
//        8    10 DateCreated  text, MM-DD-YYYY when set by the program
//       18     4 Active       IEEE 754 single, little-endian; the program writes 0 or 1
//       22    20 EventName    text
//       42    60 EventPath    text: drive letter and colon, then the directory
//      102     8 EventFile    text: the program to run
//      110    60 Switches     text: its arguments
//      170    64 Comments     text
//
// Text fields are code page 437 bytes, left-aligned and filled with blanks, with no terminator.
// The record is kept as its bytes, so that copying one never changes a bit of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cuebatch {

inline constexpr int kEventRecordLength = 234;

// A text field: where it lies in the record and how wide it is.
struct TextField {
  int offset;
  int width;
  friend constexpr bool operator==(const TextField&, const TextField&) = default;
};

inline constexpr TextField TimeCreated{0, 8};
inline constexpr TextField DateCreated{8, 10};
inline constexpr int kActiveOffset = 18;
inline constexpr TextField EventName{22, 20};
inline constexpr TextField EventPath{42, 60};
inline constexpr TextField EventFile{102, 8};
inline constexpr TextField Switches{110, 60};
inline constexpr TextField Comments{170, 64};

struct EventRecord {
  std::array<std::uint8_t, kEventRecordLength> bytes{};

  // The field's bytes as they stand, blanks and NULs included.
  std::string_view Text(TextField field) const {
    return {reinterpret_cast<const char*>(bytes.data()) + field.offset,
            static_cast<std::size_t>(field.width)};
  }
  std::span<char> Field(TextField field) {
    return {reinterpret_cast<char*>(bytes.data()) + field.offset,
            static_cast<std::size_t>(field.width)};
  }
  // Stores text into a field: cut to its width, or filled out with blanks.
  void Store(TextField field, std::string_view text);

  float Active() const;
  void SetActive(float value);
  // The four bytes of Active as one number (little-endian), exactly as stored: 1 is 0x3F800000.
  std::uint32_t ActiveBits() const;
  void SetActiveBits(std::uint32_t bits);
};

}  // namespace cuebatch
