// A Latin-1 locale for tests that run the program in one: made once per test process with
// localedef into a scratch directory (for LOCPATH), since few machines have one installed.
#pragma once

#include <string>

namespace cuebatch::testing {

// The name of the locale to set in LC_ALL.
inline constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";

// The directory to set in LOCPATH; "" when the locale cannot be made here (no localedef, no
// locale sources), with the reason in why.
std::string Latin1LocalePath(std::string* why = nullptr);

}  // namespace cuebatch::testing
