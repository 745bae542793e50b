// The arguments of DOS's own commands: parameters and switches, a name's directory part, and the
// files a wildcard matches.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cuebatch {

// The words of a command's arguments, switches ("/P") left out. A longer word that starts with
// a slash is a host path.
std::vector<std::string_view> Parameters(std::string_view text);
// The switches among the arguments ("/W" gives "W"), in capitals, in order.
std::vector<std::string> SwitchesOf(std::string_view text);

// A drive letter and colon alone: "C:".
bool IsDriveOnly(std::string_view text);
// A DOS name split into its directory part (with its last separator) and the last name.
std::pair<std::string_view, std::string_view> SplitDirectory(std::string_view name);
// The host path of a DOS name's directory part; "" for none (the current directory).
std::string HostDirectory(std::string_view dos_directory);

// Host names in the order the commands list them: without regard to case, then byte by byte.
bool NameOrder(const std::string& a, const std::string& b);
// The regular files of a directory ("" for the current one) that a wildcard matches, in name
// order. Names that begin with a dot are the host's hidden files and are never matched.
std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& pattern);

}  // namespace cuebatch
