// DOS wildcards on file names, as DEL reads them. A name splits at its last dot into a base and
// an extension, and a pattern matches each part on its own: "?" stands for one character, or for
// none at the end of the part; "*" for the rest of the part. Letters match without regard to a-z
// case.
#pragma once

#include <string_view>

namespace cuebatch {

// True when the name holds "*" or "?".
bool HasWildcard(std::string_view name);

bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when the pattern matches every name a DOS directory can hold ("*.*", "????????.???"):
// the deletion DOS asks about first.
bool DeletesEverything(std::string_view pattern);

}  // namespace cuebatch
