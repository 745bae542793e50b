// The field editors of the Edit screen: each retypes one text field of CurrentEvent, which
// holds record n, and writes the record back at once. Blank input changes nothing.
#pragma once

#include <cstdint>

namespace cuebatch {

void EditEventName(std::int16_t& n);
void EditEventPath(std::int16_t& n);
void EditEventFile(std::int16_t& n);
// Also renews DateCreated, then TimeCreated.
void EditSwitches(std::int16_t& n);
void EditComments(std::int16_t& n);

}  // namespace cuebatch
