// The event entry form behind the setup menu's A key.
#pragma once

#include <cstdint>

namespace cuebatch {

// Fills a new event field by field and appends it to the store on Q, when its name, path and
// program file all hold text; then the store is closed. An incomplete event is dropped.
void AddEvent();

}  // namespace cuebatch
