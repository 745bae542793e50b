// Whole files read and written through a handle, for the host-file seam and for standard input
// and output, with failures as FileError kinds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace cuebatch {

// The handle read to its end into bytes: kNoRoom when it holds more than max_bytes.
FileError ReadHandle(HANDLE handle, std::size_t max_bytes, std::string& bytes);
// All of bytes to the handle.
FileError WriteHandle(HANDLE handle, std::string_view bytes);

}  // namespace cuebatch
