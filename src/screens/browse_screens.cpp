#include "screens/browse_screens.h"

#include "screens/browse_loop.h"
#include "screens/key_legends.h"
#include "screens/screen_layouts.h"
#include "screens/setup_menu.h"

namespace cuebatch {
namespace {

constexpr BrowseScreen kViewScreen{ViewLayout, ViewLegend, 0, 6};

}  // namespace

void BrowseEvents() {
  RunBrowseLoop(kViewScreen);
}

void BrowseToEdit() {}
void BrowseToDelete() {}
void BrowseToPrint() {}
void BrowseToTest(std::int16_t /*flag*/) {
  SetupMenu();
}

}  // namespace cuebatch
