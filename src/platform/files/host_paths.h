// Host paths (what ResolveDosPath gives, never DOS names) as the command processor looks at
// them: joined, made absolute, and asked what they lead to. Links are followed.
#pragma once

#include <string>

namespace cuebatch {

// name under directory; "" for the directory means the current one.
std::string JoinHostPath(const std::string& directory, const std::string& name);
// The path made absolute against the working directory.
std::string AbsoluteHostPath(const std::string& path);

bool IsHostDirectory(const std::string& path);
bool IsHostRegularFile(const std::string& path);
// DOS's read-only attribute: an existing entry nobody may write to.
bool IsHostReadOnly(const std::string& path);

}  // namespace cuebatch
