#include "screens/browse_screens.h"

#include "screens/setup_menu.h"

namespace cuebatch {

void BrowseEvents() {}
void BrowseToEdit() {}
void BrowseToDelete() {}
void BrowseToPrint() {}
void BrowseToTest(std::int16_t /*flag*/) {
  SetupMenu();
}

}  // namespace cuebatch
