#include "platform/command_tail.h"

#include <utility>

#include "host/host.h"
#include "platform/machine.h"

namespace cuebatch {

namespace {

struct CommandArguments {
  std::vector<std::string> words;
};

std::vector<std::string>& Arguments() {
  return TheMachine().Get<CommandArguments>().words;
}

}  // namespace

void SetCommandArguments(std::vector<std::string> arguments) {
  Arguments() = std::move(arguments);
}

const std::vector<std::string>& CommandArguments() {
  return Arguments();
}

std::string TailOf(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  const auto first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

std::string CommandTail() {
  return TailOf(Arguments());
}

void WriteStandardOutput(std::string_view text) {
  TheHost().StandardOutput(text);
}

void WriteStandardError(std::string_view text) {
  TheHost().StandardError(text);
}

}  // namespace cuebatch
