// The changes the host reports of watched directories and files, for the units that keep what
// they learnt of them (directory listings, the records read ahead). They are taken at most once
// between two moments when files may have changed: a child program ran, one of the program's own
// commands changed files, or a key was awaited. So a run between two events looks once, however
// many names it finds, and each change goes to the holder of its watch, in the order it came.
#pragma once

#include <functional>

#include "host/host_files.h"

namespace cuebatch {

using WatchHandler = std::function<void(const DirectoryChange&)>;

// The holder's handler gets the changes of the watch (and kLost, when changes were lost) from
// now on. One entry watched by several holders is one watch, held by each.
void HoldWatch(HostWatch watch, const void* holder, WatchHandler handler);
// The holder no longer holds the watch, which ends once nobody does.
void ReleaseWatch(HostWatch watch, const void* holder);
// Takes the changes reported since they were last taken, unless nothing may have changed since.
void TakeFileChanges();
// Takes them whatever may have changed: right after a watch was added, before what it watches is
// read, so that no change from before comes to it afterwards.
void TakeFileChangesNow();
// Files may have changed from now on: the next TakeFileChanges looks.
void FilesMayHaveChanged();

}  // namespace cuebatch
