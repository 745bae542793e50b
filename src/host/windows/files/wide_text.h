// Texts for the Windows calls, which take UTF-16: from the program's UTF-8 host texts, and
// back.
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

std::wstring WideFromUtf8(std::string_view utf8);
// A host path as Windows is to get it: UTF-16 with backslashes. The portable layer separates
// directories with slashes; wine reads a path that starts with a slash as a path of the Unix
// tree, not of the current drive, so no slash reaches a Windows call.
std::wstring WidePath(std::string_view host_path);
std::string Utf8FromWide(std::wstring_view wide);
// The environment variable's value, "" when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace cuebatch
