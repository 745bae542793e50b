// The event entry form behind the setup menu's A key.
#pragma once

#include <cstdint>

namespace cuebatch {

// Fills a new event field by field and appends it to the store on Q, when its name, path and
// program file all hold text; then the store is closed. An incomplete event is dropped.
void AddEvent();
// 0 becomes 1, anything else 0; the new value is stored into value and returned.
std::int16_t Toggle(std::int16_t& value);

}  // namespace cuebatch
