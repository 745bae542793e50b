// The long options for scripts and for people without a full screen: the event list as text
// (--export, --import, --append), as lines to read (--list), and one event changed (--enable,
// --disable, --delete). Each answers a script: it draws no screen and never waits for a key, a
// wait for another process gives up in time (kGaveUpWaitingExitCode), its answer is on standard
// output and every other line on standard error. Each goes through the event store as the
// screens do, with its locks, fresh reads, checked writes and syncs.
#pragma once

#include <string>
#include <vector>

namespace cuebatch {

// Exit code of a change the event store did not make, and said why (another session changed the
// event meanwhile, the store is full or cannot be locked, the command processor did not swap the
// files), or of an answer that could not be written. Nothing was changed.
inline constexpr int kNotDoneExitCode = 9;
// The most text --import and --append read (a store of 32767 records, every byte an escape, is
// under half of it).
inline constexpr std::size_t kLongestEventText = 64 * 1024 * 1024;

// Each is given every argument, its own option first.
void ExportOption(const std::vector<std::string>& arguments);
void ImportOption(const std::vector<std::string>& arguments);
void AppendOption(const std::vector<std::string>& arguments);
void ListOption(const std::vector<std::string>& arguments);
void EnableOption(const std::vector<std::string>& arguments);
void DisableOption(const std::vector<std::string>& arguments);
void DeleteOption(const std::vector<std::string>& arguments);

}  // namespace cuebatch
