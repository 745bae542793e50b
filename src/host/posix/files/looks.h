// The looks the program takes at the file system (an entry's status, a lock, a read of the event
// file, the names of a directory), counted so that watches are set up only once they pay
// (file_watches.cpp).
#pragma once

#include <cstdint>

namespace cuebatch {

// One look is about what one system call of a status or a lock costs; a directory's names count
// one look for every 32 of them.
void NoteLooks(std::uint64_t looks);

}  // namespace cuebatch
