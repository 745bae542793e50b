// Whole files read and written through a descriptor, for the host-file seam and for standard
// input and output, with failures as FileError kinds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace cuebatch {

// fd read to its end into bytes: kNoRoom when it holds more than max_bytes.
FileError ReadDescriptor(int fd, std::size_t max_bytes, std::string& bytes);
// All of bytes to fd, waiting while a pipe is full.
FileError WriteDescriptor(int fd, std::string_view bytes);

}  // namespace cuebatch
