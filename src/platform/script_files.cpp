#include "platform/script_files.h"

#include "platform/dos_path.h"
#include "platform/host.h"

namespace cuebatch {
namespace {

constexpr int kWidthWithoutTerminal = 80;

bool IsStandardStream(std::string_view name) {
  return name == "-";
}

}  // namespace

void AnswerScript() {
  TheHost().ServeScript();
}

FileError ReadNamedFile(std::string_view name, std::size_t max_bytes, std::string& bytes) {
  if (IsStandardStream(name)) return TheHost().ReadStandardInput(max_bytes, bytes);
  return HostReadWholeFile(std::string(name), max_bytes, bytes);
}

FileError WriteNamedFile(std::string_view name, std::string_view bytes) {
  if (IsStandardStream(name)) return TheHost().OutputAll(bytes);
  return HostWriteWholeFile(std::string(name), bytes);
}

bool NamesEntry(std::string_view name, std::string_view dos_name) {
  if (IsStandardStream(name)) return false;
  return HostPathInfo(std::string(name), true).identity ==
         HostPathInfo(ResolveDosPath(dos_name), true).identity;
}

int OutputWidth() {
  const int columns = TheHost().OutputColumns();
  return columns > 0 ? columns : kWidthWithoutTerminal;
}

const CharacterSet& LocaleCharacterSet() {
  return TheHost().TextCharacterSet();
}

std::string_view FileErrorText(FileError error) {
  switch (error) {
    case FileError::kNone:
      return "done";
    case FileError::kNotFound:
      return "no such file or directory";
    case FileError::kNoAccess:
      return "permission denied";
    case FileError::kReadOnly:
      return "read-only";
    case FileError::kNoRoom:
      return "no room left";
    case FileError::kExists:
      return "the name is taken";
    case FileError::kNotRegular:
      return "a directory";
    case FileError::kBusy:
      return "busy";
    case FileError::kUnsupported:
      return "not possible there";
    case FileError::kOther:
      break;
  }
  return "an input or output error";
}

}  // namespace cuebatch
