// The one-line input of the BASIC runtime.
#pragma once

#include <span>
#include <string>

namespace cuebatch {

inline constexpr int kLineInputLimit = 255;

// One echoed, editable line at the cursor, ended by Enter; at most 255 characters (further keys
// beep). Afterwards the cursor is at column 1 of the next row.
std::string ReadLine();
// The same, stored into a fixed-width field (cut, or filled out with blanks).
void ReadLine(std::span<char> field);

}  // namespace cuebatch
