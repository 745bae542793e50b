// A dry run: what a plain run would pass right now, and nothing run. For each active event, in
// file order, one line on standard output: its number, its name, its directory line and its
// program line (the run line before its carriage return), tab-separated, built as the run builds
// them and shown in the locale's character set. The store is read as a run reads it, under the
// same locks, and nothing is made or written.
#pragma once

namespace cuebatch {

// Shows the active events (a run as root that would be refused is said on standard error, and
// shown all the same), and ends the program with exit code 0.
[[noreturn]] void ShowActiveEvents();

}  // namespace cuebatch
