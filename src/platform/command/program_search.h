// Where a host program is for a program word. A word with a directory is taken as it stands; a
// bare name is looked for in the current directory, then along PATH, each directory first spelt
// exactly, then in lower case (the usual spelling here), then without regard to case.
//
// Like a shell's hash of commands, where a word was found along PATH is remembered, and looked
// for again only when the program is no longer there or PATH has changed: a run starts the same
// few programs many times, and searching a long PATH without regard to case costs dozens of
// look-ups each time. What is remembered belongs to the machine.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace cuebatch {

// A program found for a word ("" when there is none), and whether it came from what was
// remembered without being looked at.
struct FoundProgram {
  std::string path;
  bool unchecked = false;
};

class ProgramSearch {
 public:
  // The absolute host path of the program a word names. With trust_remembered, a place
  // remembered for the word comes back unchecked: a host that reports a program gone when it
  // starts it needs no look first, as a shell trusts its hash until the start fails.
  FoundProgram Find(std::string_view word, bool trust_remembered);

 private:
  FoundProgram FindAlongPath(const std::string& name, bool trust_remembered);

  std::string path_;  // PATH as it was when the places below were found
  std::unordered_map<std::string, std::string> found_;
};

// The program search of the installed machine.
ProgramSearch& TheProgramSearch();

}  // namespace cuebatch
