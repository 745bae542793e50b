// DOS names on the host's file system. A name may use backslashes or slashes, start with a drive
// letter and colon (kept on a host with drives, dropped on one with a single tree), and be
// written in any case. An existing
// entry is found whatever its case, the exact spelling first; a missing one is made as written.
// Names are code page 437 bytes; the host gets UTF-8. The root of a DOS name ("\GAMES") is the
// root of the host's tree (of the current drive, on a host with drives).
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

// The host path for a DOS name, relative names against the current directory.
std::string ResolveDosPath(std::string_view dos_name);

// The entry of a host directory ("" for the current one) named name, whatever its case: name
// itself when it exists, otherwise its spelling in lower case when that exists, otherwise the
// lowest spelling that equals it without regard to a-z case; "" when there is none. Both are
// host (UTF-8) names.
std::string FindEntry(const std::string& directory, std::string_view name);
// The lowest spelling in the directory that equals name without regard to a-z case, or "".
std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name);

// Changes the working directory to a host path, as the program's own changes of directory do;
// false, with nothing changed, when it cannot. Names in the new directory are then found by its
// name, where it is known, without asking where the working directory is.
bool ChangeWorkingDirectory(const std::string& host_path);
// The working directory was changed some other way (to a directory held open).
void WorkingDirectoryChangedElsewise();

// True when the names are equal without regard to the case of a-z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace cuebatch
