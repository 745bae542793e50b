// The printed listing: a twelve-line block per event, five blocks to a page.
#pragma once

#include <cstdint>

namespace cuebatch {

// Prints CurrentEvent, which holds record n.
void PrintEvent(std::int16_t n);
// Prints every record of the store in order, a form feed before events 6, 11, 16 ...
void PrintAllEvents();

}  // namespace cuebatch
