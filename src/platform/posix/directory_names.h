// The names of a directory, read in bulk: one open, a few large reads of the kernel's directory
// records, one close. A listing of a large directory costs little more than the kernel's own scan.
#pragma once

#include <cstddef>
#include <string>

namespace cuebatch {

// Every name of the directory at path ("." and ".." included), each followed by a NUL, appended
// to names; count is set to how many there are. False when the directory cannot be read; names
// may then hold part of it.
bool ReadDirectoryNames(const std::string& path, std::string& names, std::size_t& count);

}  // namespace cuebatch
