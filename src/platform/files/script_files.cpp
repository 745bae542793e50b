#include "platform/files/script_files.h"

#include "host/host.h"
#include "platform/files/dos_path.h"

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

NamedInput::NamedInput(std::string_view name) {
  if (IsStandardStream(name)) {
    standard_input_ = true;
    return;
  }
  const HostInputFile opened = HostOpenInputFile(std::string(name));
  file_ = opened.file;
  error_ = opened.error;
  size_ = static_cast<std::size_t>(opened.size);
}

NamedInput::~NamedInput() {
  HostClose(file_);
}

FileError NamedInput::Next(std::size_t max_bytes, std::string_view& piece) {
  piece = {};
  if (error_ != FileError::kNone) return error_;
  if (standard_input_) {
    // Once, whole; then its end.
    if (buffer_.empty()) error_ = TheHost().ReadStandardInput(max_bytes, buffer_);
    piece = buffer_;
    standard_input_ = false;
    return error_;
  }
  if (file_ == kNoHostFile) return FileError::kNone;
  constexpr std::size_t kPiece = 256 * 1024;
  buffer_.resize(kPiece);
  std::size_t got = 0;
  error_ = HostReadSome(file_, {reinterpret_cast<std::uint8_t*>(buffer_.data()), kPiece}, &got);
  piece = std::string_view(buffer_.data(), got);
  return error_;
}

NamedOutput::NamedOutput(std::string_view name) {
  if (IsStandardStream(name)) {
    file_ = TheHost().StandardOutputFile();
    regular_ = file_ != kNoHostFile;
    return;
  }
  const HostOutputFile opened = HostOpenOutputFile(std::string(name));
  file_ = opened.file;
  error_ = opened.error;
  regular_ = opened.regular;
  own_ = true;
}

NamedOutput::~NamedOutput() {
  [[maybe_unused]] const FileError ignored = Close();
}

FileError NamedOutput::Write(std::string_view bytes) {
  if (error_ != FileError::kNone) return error_;
  // Standard output that is no regular file goes through the host, which knows a terminal.
  error_ = file_ == kNoHostFile ? TheHost().OutputAll(bytes) : HostWriteAll(file_, bytes);
  return error_;
}

FileError NamedOutput::Close() {
  if (own_) {
    const FileError closed = HostCloseOutputFile(file_);
    if (error_ == FileError::kNone) error_ = closed;
    own_ = false;
  }
  file_ = kNoHostFile;
  return error_;
}

bool NamesEntry(std::string_view name, std::string_view dos_name) {
  if (IsStandardStream(name)) return false;
  return HostPathInfo(std::string(name), true).identity ==
         HostPathInfo(ResolveDosPath(dos_name), true).identity;
}

void AppendLocaleText(std::string& out, std::string_view cp437) {
  TheHost().AppendLocaleText(out, cp437);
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
