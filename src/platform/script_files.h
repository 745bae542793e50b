// What the options for scripts need of the machine beyond the screen: answering a script (no key
// waited for, printed lines on standard error), files named on the command line read and written
// whole ("-" is standard input or output), the width of the terminal the answer shows on, and
// the locale's character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/character_set.h"
#include "platform/host_files.h"

namespace cuebatch {

// From now on nothing waits for a key, a wait for another process gives up in time, and what the
// program prints as lines goes to standard error.
void AnswerScript();

// The file named on the command line read whole; "-" is standard input. kNoRoom when it holds
// more than max_bytes.
FileError ReadNamedFile(std::string_view name, std::size_t max_bytes, std::string& bytes);
// bytes as the whole of the file named on the command line (made or emptied); "-" is standard
// output.
FileError WriteNamedFile(std::string_view name, std::string_view bytes);
// Whether the file named on the command line is the very entry at a DOS name ("-" is none).
bool NamesEntry(std::string_view name, std::string_view dos_name);

// The width of the terminal standard output shows on, 80 when it goes to none.
int OutputWidth();
const CharacterSet& LocaleCharacterSet();

// What a failure of a file named on the command line was, for a message: "no such file".
std::string_view FileErrorText(FileError error);

}  // namespace cuebatch
