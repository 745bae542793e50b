// Command processors of the kind COMSPEC names, as POSIX shell scripts: each is given "/C" and
// one command line.
#pragma once

#ifndef _WIN32
#include <stdlib.h>

#include <filesystem>

#include "support/process.h"

namespace cuebatch::testing {

// DEL and REN of one file by DOS's rules, with DOS's complaints.
// clang-format off
inline constexpr const char* kDosProcessorScript = R"sh(#!/bin/sh
set -- $2
case "$1" in
  DEL) if [ ! -e "$2" ]; then echo "File not found"
       elif [ -z "$(find "$2" -prune -perm /222)" ]; then echo "Access denied"
       else rm -f -- "$2"; fi ;;
  REN) if [ -e "$2" ] && [ ! -e "$3" ]; then mv -- "$2" "$3"
       else echo "Duplicate file name or file not found"; fi ;;
  *) echo "Bad command or file name" ;;
esac
)sh";
// The same, but one that has no REN.
inline constexpr const char* kProcessorWithoutRenScript = R"sh(#!/bin/sh
set -- $2
case "$1" in
  DEL) rm -f -- "$2" ;;
  *) echo "Bad command or file name" ;;
esac
)sh";
// clang-format on
// One that only says what it was given to run: "child says: <line>".
inline constexpr const char* kEchoingProcessorScript =
    "#!/bin/sh\nprintf 'child says: %s\\n' \"$2\"\n";

// The script written as an executable file at path.
inline std::filesystem::path WriteComspec(const std::filesystem::path& path, const char* script) {
  WriteProgram(path, script);
  return path;
}

// The script written as dir/comspec.sh, and named by this process's COMSPEC.
inline void UseComspec(const std::filesystem::path& dir, const char* script) {
  const std::filesystem::path path = WriteComspec(dir / "comspec.sh", script);
  ::setenv("COMSPEC", path.c_str(), 1);
}

}  // namespace cuebatch::testing
#endif  // _WIN32
