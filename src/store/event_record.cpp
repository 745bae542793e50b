#include "store/event_record.h"

#include <bit>
#include <cstring>

#include "platform/text.h"

namespace cuebatch {

void EventRecord::Store(TextField field, std::string_view text) {
  StoreFixed(Field(field), text);
}

float EventRecord::Active() const {
  return std::bit_cast<float>(ActiveBits());
}

void EventRecord::SetActive(float value) {
  SetActiveBits(std::bit_cast<std::uint32_t>(value));
}

std::uint32_t EventRecord::ActiveBits() const {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[kActiveOffset + i];
  return bits;
}

void EventRecord::SetActiveBits(std::uint32_t bits) {
  for (int i = 0; i < 4; ++i) {
    bytes[kActiveOffset + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

}  // namespace cuebatch
