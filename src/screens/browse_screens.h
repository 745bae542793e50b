// The browse screens: View, Edit, Delete, Print and Test.
#pragma once

#include <cstdint>

namespace cuebatch {

void BrowseEvents();
void BrowseToEdit();
void BrowseToDelete();
void BrowseToPrint();
// flag 1: opened for the command-line option -T; leaving it leads into the setup menu.
void BrowseToTest(std::int16_t flag);

}  // namespace cuebatch
