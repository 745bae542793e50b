#include "shell/run_options.h"

#include "runner/dry_run.h"
#include "runner/run_report.h"
#include "shell/long_options.h"

namespace cuebatch {

void DryRunOption(const std::vector<std::string>& arguments) {
  RefuseValue(arguments.front());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!arguments[i].empty()) UsageError("option --dry-run takes no other argument");
  }
  ShowActiveEvents();
}

void ReportOption(const std::vector<std::string>& arguments) {
  ReportOptions options;
  bool logged = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument is a blank on the command line, as for the DOS options.
    if (argument.empty()) continue;
    const std::string name = IsLongOption(argument) ? LongOptionName(argument) : argument;
    if (name == "--report") {
      RefuseValue(argument);
      options.to_standard_error = true;
    } else if (name == "--exit-on-error") {
      RefuseValue(argument);
      options.exit_on_error = true;
    } else if (name == "--log") {
      if (logged) UsageError("option --log given twice");
      logged = true;
      if (argument.find('=') != std::string::npos) {
        options.log_path = std::string(LongOptionValue(argument));
      } else if (i + 1 < arguments.size()) {
        options.log_path = arguments[++i];
      }
      if (options.log_path.empty()) UsageError("option --log needs a file name: --log=FILE");
    } else {
      UsageError("--report, --log and --exit-on-error take no other argument: " + argument);
    }
  }
  RunReportedEvents(options);
}

}  // namespace cuebatch
