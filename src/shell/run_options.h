// The long options of a run you can see: --dry-run alone; --report, --log=FILE (or --log FILE)
// and --exit-on-error in any order and together. Each reads every argument, its own first.
#pragma once

#include <string>
#include <vector>

namespace cuebatch {

// --dry-run: what a run would pass, and nothing run.
[[noreturn]] void DryRunOption(const std::vector<std::string>& arguments);
// --report, --log, --exit-on-error: a run that reports, as they ask.
[[noreturn]] void ReportOption(const std::vector<std::string>& arguments);

}  // namespace cuebatch
