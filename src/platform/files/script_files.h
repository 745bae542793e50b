// What the options for scripts need of the machine beyond the screen: answering a script (no key
// waited for, printed lines on standard error), files named on the command line read and written
// whole ("-" is standard input or output), the width of the terminal the answer shows on, and
// the locale's character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_files.h"
#include "platform/character_set.h"

namespace cuebatch {

// From now on nothing waits for a key, a wait for another process gives up in time, and what the
// program prints as lines goes to standard error.
void AnswerScript();

// The file named on the command line, read piece by piece to its end; "-" is standard input.
class NamedInput {
 public:
  explicit NamedInput(std::string_view name);
  ~NamedInput();
  NamedInput(const NamedInput&) = delete;
  NamedInput& operator=(const NamedInput&) = delete;

  // What opening it gave: kNone when it can be read.
  FileError error() const { return error_; }
  // Its length where that is known beforehand (a regular file), else 0.
  std::size_t size() const { return size_; }
  // The next piece into piece, "" at the end. Standard input comes whole, as one piece of at
  // most max_bytes (kNoRoom when it holds more).
  FileError Next(std::size_t max_bytes, std::string_view& piece);

 private:
  HostFile file_ = kNoHostFile;
  bool standard_input_ = false;
  std::size_t size_ = 0;
  FileError error_ = FileError::kNone;
  std::string buffer_;
};
// The file named on the command line that an answer is written into whole, made or emptied when
// opened; "-" is standard output.
class NamedOutput {
 public:
  explicit NamedOutput(std::string_view name);
  ~NamedOutput();
  NamedOutput(const NamedOutput&) = delete;
  NamedOutput& operator=(const NamedOutput&) = delete;

  // What opening it gave: kNone when it can be written.
  FileError error() const { return error_; }
  // Whether a write goes out at once, waiting on no reader (a regular file): an answer may then
  // be written as it is made.
  bool streams() const { return file_ != kNoHostFile && regular_; }
  FileError Write(std::string_view bytes);
  // Closes it, and tells of a failure seen only then.
  FileError Close();

 private:
  HostFile file_ = kNoHostFile;
  bool own_ = false;
  bool regular_ = false;
  FileError error_ = FileError::kNone;
};
// Whether the file named on the command line is the very entry at a DOS name ("-" is none).
bool NamesEntry(std::string_view name, std::string_view dos_name);

// Code page 437 text appended as the lines the program writes without a screen show it, in the
// locale's set (for a person: the control range as pictures, what the set lacks as the nearest).
void AppendLocaleText(std::string& out, std::string_view cp437);

// The width of the terminal standard output shows on, 80 when it goes to none.
int OutputWidth();
const CharacterSet& LocaleCharacterSet();

// What a failure of a file named on the command line was, for a message: "no such file".
std::string_view FileErrorText(FileError error);

}  // namespace cuebatch
