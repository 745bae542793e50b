// The children a Windows program holds to itself: while held (a count, as the store's locks
// nest), the programs it starts go into a job of its own that kills them when the program ends.
// They die with it, and so with its locks, which on Windows are not held by a child for its
// parent. The file seam holds them while it lends its locks; the starter of children asks.
#pragma once

#include <windows.h>

namespace cuebatch {

void HoldChildrenToThisProgram(bool hold);

// The job a child started now goes into, or null when children are not held (or no job could be
// made).
HANDLE JobOfHeldChildren();

}  // namespace cuebatch
