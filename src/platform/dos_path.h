// DOS names on the host's file system. A name may use backslashes or slashes, start with a drive
// letter and colon (dropped: this machine has one tree), and be written in any case. An existing
// entry is found whatever its case, the exact spelling first; a missing one is made as written.
// Names are code page 437 bytes; the host gets UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

// The host path for a DOS name, relative names against the current directory.
std::string ResolveDosPath(std::string_view dos_name);

}  // namespace cuebatch
