#include "shell/long_options.h"

#include <array>

#include "platform/command_tail.h"
#include "platform/program_end.h"
#include "screens/title_screens.h"
#include "shell/run_options.h"
#include "shell/script_commands.h"

namespace cuebatch {
namespace {

// An action is given every argument, its own option first.
using LongOptionAction = void (*)(const std::vector<std::string>& arguments);

struct LongOption {
  std::string_view name;
  LongOptionAction action;
};

// --help and --version answer without the event file, so that they work in any directory and
// create nothing there.
void HelpOption(const std::vector<std::string>& arguments) {
  RefuseValue(arguments.front());
  ShowHelp();
}

void VersionOption(const std::vector<std::string>& arguments) {
  RefuseValue(arguments.front());
  ShowVersion();
}

constexpr std::array kLongOptions = {
    LongOption{"--help", HelpOption},
    LongOption{"--version", VersionOption},
    // The event list for scripts and for people without a full screen.
    LongOption{"--export", ExportOption},
    LongOption{"--import", ImportOption},
    LongOption{"--append", AppendOption},
    LongOption{"--list", ListOption},
    LongOption{"--enable", EnableOption},
    LongOption{"--disable", DisableOption},
    LongOption{"--delete", DeleteOption},
    // A run you can see; these need the event file, as a run does.
    LongOption{"--dry-run", DryRunOption},
    LongOption{"--report", ReportOption},
    LongOption{"--log", ReportOption},
    LongOption{"--exit-on-error", ReportOption},
};

}  // namespace

bool IsLongOption(std::string_view argument) {
  if (argument.size() < 3 || !argument.starts_with("--")) return false;
  const char c = argument[2];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string LongOptionName(std::string_view argument) {
  std::string name(argument.substr(0, argument.find('=')));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string_view LongOptionValue(std::string_view argument) {
  const auto equals = argument.find('=');
  return equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
}

void RunLongOption(const std::vector<std::string>& arguments) {
  const std::string name = LongOptionName(arguments.front());
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) {
      option.action(arguments);
      EndProgram();
    }
  }
  UsageError("unknown option " + name + "; man cuebatch lists the options");
}

void RefuseValue(std::string_view argument) {
  if (argument.find('=') != std::string_view::npos) {
    UsageError("option " + LongOptionName(argument) + " takes no value");
  }
}

void UsageError(std::string_view message) {
  WriteStandardError("cuebatch: " + std::string(message) + "\n");
  EndProgramWithCode(kUsageExitCode);
}

}  // namespace cuebatch
