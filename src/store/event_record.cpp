#include "store/event_record.h"

#include <bit>
#include <cstring>

#include "platform/text.h"

namespace cuebatch {

void EventRecord::Store(TextField field, std::string_view text) {
  StoreFixed(Field(field), text);
}

float EventRecord::Active() const {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[kActiveOffset + i];
  return std::bit_cast<float>(bits);
}

void EventRecord::SetActive(float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    bytes[kActiveOffset + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

}  // namespace cuebatch
