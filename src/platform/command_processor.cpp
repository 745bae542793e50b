#include "platform/command_processor.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host.h"
#include "platform/program.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

std::string& StartDirectory() {
  static std::string directory;
  return directory;
}

constexpr std::string_view kPlace = "SHELL";

}  // namespace

void RememberStartDirectory() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) != nullptr) StartDirectory() = buffer;
}

void ReturnToStartDirectory() {
  if (!StartDirectory().empty() && ::chdir(StartDirectory().c_str()) != 0) {
    Fatal(RuntimeError::kPathNotFound, kPlace);
  }
}

void RunCommand(std::string_view text) {
  if (text.size() > kCommandLineLimit) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  const std::string_view line = text.substr(0, text.find('\r'));
  TheHost().CommandLine(text);
  const std::string_view trimmed = TrimLeft(line);
  const std::string word = UpperCase(trimmed.substr(0, 2));
  if (word == "CD" && (trimmed.size() == 2 || trimmed[2] == ' ' || trimmed[2] == '.' ||
                       trimmed[2] == '\\' || trimmed[2] == '/')) {
    const std::string_view target = Trim(trimmed.substr(2));
    if (target.empty()) {
      char buffer[4096];
      if (::getcwd(buffer, sizeof buffer) != nullptr) PrintLine(buffer);
      return;
    }
    if (::chdir(ResolveDosPath(target).c_str()) != 0) PrintLine("Invalid directory");
    return;
  }
  const char* comspec = std::getenv("COMSPEC");
  std::vector<std::string> argv;
  if (comspec != nullptr && *comspec != '\0') {
    argv = {comspec, "/C", std::string(line)};
  } else {
    argv = {"/bin/sh", "-c", std::string(line)};
  }
  if (TheHost().Spawn(argv) != SpawnResult::kRan) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
}

}  // namespace cuebatch
