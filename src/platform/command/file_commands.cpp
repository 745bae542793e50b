// TYPE, COPY, MD and RD. Names are DOS names, found whatever their case and made as written;
// device names are the devices (NUL, CON, PRN and LPT1-3; AUX and COM1-4 are refused).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/command/builtin_commands.h"
#include "platform/command/command_words.h"
#include "platform/command/dos_arguments.h"
#include "platform/command/dos_devices.h"
#include "platform/console/console.h"
#include "platform/files/dos_path.h"
#include "platform/files/dos_wildcard.h"
#include "platform/files/host_paths.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::size_t kChunk = 1 << 16;
// DOS's end-of-file mark: TYPE shows a text up to it.
constexpr char kEndOfFile = '\x1A';
// F6 types the end-of-file mark on DOS.
constexpr std::string_view kF6("\0@", 2);

// A closed handle on every way out.
class OpenedFile {
 public:
  explicit OpenedFile(HostOpened opened) : opened_(opened) {}
  ~OpenedFile() { HostClose(opened_.file); }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  HostFile file() const { return opened_.file; }
  FileError error() const { return opened_.error; }

 private:
  HostOpened opened_;
};

// Text typed at the keyboard, as COPY CON reads it: echoed, a line at a time, until the
// end-of-file mark (Ctrl+Z or F6) and Enter. Nothing when nobody can type.
std::string ReadConsoleText() {
  if (!TheHost().Interactive()) return "";
  std::string text;
  std::string line;
  bool ended = false;
  for (;;) {
    const std::string key = WaitForKey();
    if (key == "\r") {
      PrintLine("");
      text += HostText(line);
      if (ended) return text;
      text += HostLineEnd();
      line.clear();
    } else if (key == std::string(1, kEndOfFile) || key == kF6) {
      if (!ended) PrintText("^Z");
      ended = true;
    } else if (key == "\b" && !line.empty() && !ended) {
      line.pop_back();
      const int row = Console().CursorRow();
      const int column = Console().CursorColumn();
      Locate(row, column - 1);
      PrintText(" ");
      Locate(row, column - 1);
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && !ended) {
      line += key;
      PrintText(key);
    }
  }
}

// Sends a file's bytes to out, up to the end-of-file mark when stop_at_mark.
FileError SendFile(HostFile file, CommandOutput& out, bool stop_at_mark) {
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    std::size_t got = 0;
    const FileError error = HostRead(file, buffer, &got);
    if (error != FileError::kNone || got == 0) return error;
    std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), got);
    const auto mark = stop_at_mark ? bytes.find(kEndOfFile) : std::string_view::npos;
    out.Bytes(bytes.substr(0, mark));
    if (mark != std::string_view::npos) return FileError::kNone;
  }
}

// --- COPY ---------------------------------------------------------------------------------------

// One file COPY reads: a host file, or a device (its text when it is the keyboard).
struct Source {
  std::string shown;  // the name DOS shows and complains about
  std::string path;   // the host path; "" for a device
  DosDevice device = DosDevice::kNone;
};

// Where COPY writes.
struct Target {
  DeviceName device;
  std::string path;        // the file, for a file
  bool directory = false;  // the path is a directory the sources keep their names in
};

std::string Count(int files) {
  char line[48];
  std::snprintf(line, sizeof line, "%9d file(s) copied", files);
  return line;
}

CommandOutcome CopyFailed(CommandIo& io, const std::string& why) {
  CommandOutcome outcome = Complain(io, why);
  io.out.Line(Count(0));
  return outcome;
}

// The sources one part of "A+B" names: a device, the file, or what its wildcard matches.
bool AddSources(std::string_view part, std::vector<Source>& sources) {
  const DeviceName device = DeviceNamed(part);
  if (device.device != DosDevice::kNone) {
    sources.push_back({device.name, "", device.device});
    return true;
  }
  const auto [dos_directory, dos_name] = SplitDirectory(part);
  const std::string directory = HostDirectory(dos_directory);
  if (HasWildcard(dos_name)) {
    const std::vector<std::string> names = MatchingFiles(directory, HostText(dos_name));
    for (const std::string& name : names) {
      sources.push_back({FromHostText(name), JoinHostPath(directory, name)});
    }
    return !names.empty();
  }
  const std::string path = ResolveDosPath(part);
  if (!IsHostRegularFile(path)) return false;
  sources.push_back({std::string(part), path});
  return true;
}

// The text of a source: a file's bytes, the keyboard's text, nothing for NUL or the printer.
CommandOutcome CopyInto(const Source& source, CommandOutput& out, CommandIo& io) {
  if (source.device == DosDevice::kSerial) {
    return CopyFailed(io, SerialFault(DeviceNamed(source.shown), false));
  }
  if (source.device == DosDevice::kConsole) out.Bytes(ReadConsoleText());
  if (source.device != DosDevice::kNone) return {};
  const OpenedFile file(HostOpenInput(source.path));
  if (file.error() != FileError::kNone) return CopyFailed(io, "File not found - " + source.shown);
  const FileError error = SendFile(file.file(), out, false);
  if (error != FileError::kNone) return CopyFailed(io, "File not found - " + source.shown);
  return {};
}

// Copies the sources, joined, into one file (appending to it when append); the file is
// removed again when the copy fails, as DOS did.
CommandOutcome JoinIntoFile(const std::vector<Source>& sources, const std::string& path,
                            bool append, CommandIo& io) {
  if (IsHostReadOnly(path)) return CopyFailed(io, "Access denied");
  const OpenedFile target(HostOpenOutput(path, append));
  if (target.error() == FileError::kNoAccess || target.error() == FileError::kReadOnly) {
    return CopyFailed(io, "Access denied");
  }
  if (target.error() != FileError::kNone) return CopyFailed(io, "File creation error");
  CommandOutput out = CommandOutput::ToFile(target.file());
  for (const Source& source : sources) {
    CommandOutcome copied = CopyInto(source, out, io);
    if (!copied.Succeeded()) {
      if (!append) HostRemove(path);
      return copied;
    }
  }
  if (out.Finish() != FileError::kNone) {
    if (!append) HostRemove(path);
    return CopyFailed(io, "Insufficient disk space");
  }
  return {};
}

CommandOutcome CopyToDevice(const std::vector<Source>& sources, const DeviceName& device,
                            CommandIo& io) {
  if (device.device == DosDevice::kSerial) return CopyFailed(io, SerialFault(device, true));
  CommandOutput out = device.device == DosDevice::kConsole   ? CommandOutput::Screen()
                      : device.device == DosDevice::kPrinter ? CommandOutput::ToPrinter()
                                                             : CommandOutput::Nowhere();
  for (const Source& source : sources) {
    CommandOutcome copied = CopyInto(source, out, io);
    if (!copied.Succeeded()) return copied;
  }
  out.Finish();
  io.line.printed += out.TakeCollected();
  io.out.Line(Count(static_cast<int>(sources.size())));
  return {};
}

// The target COPY names, or the current directory when it names none.
Target TargetOf(std::string_view name) {
  Target target;
  target.device = DeviceNamed(name);
  if (target.device.device != DosDevice::kNone) return target;
  if (name.empty()) {
    target.path = ".";
    target.directory = true;
    return target;
  }
  target.path = ResolveDosPath(name);
  target.directory = IsHostDirectory(target.path) || name.back() == '\\' || name.back() == '/';
  return target;
}

std::string LastName(const std::string& path) {
  const auto cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// --- TYPE ---------------------------------------------------------------------------------------

CommandOutcome TypeFile(std::string_view arguments, CommandIo& io) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) return Complain(io, "Required parameter missing");
  if (parameters.size() > 1) {
    return Complain(io, "Too many parameters - " + std::string(parameters[1]));
  }
  const DeviceName device = DeviceNamed(parameters[0]);
  switch (device.device) {
    case DosDevice::kNone:
      break;
    case DosDevice::kSerial:
      return Complain(io, SerialFault(device, false));
    case DosDevice::kConsole: {
      const std::string typed = ReadConsoleText();
      io.out.Bytes(typed.substr(0, typed.find(kEndOfFile)));
      return {};
    }
    case DosDevice::kNull:
    case DosDevice::kPrinter:
      return {};
  }
  const std::string path = ResolveDosPath(parameters[0]);
  const OpenedFile file(HostOpenInput(path));
  if (file.error() == FileError::kNotFound) return Complain(io, "File not found");
  if (file.error() != FileError::kNone) return Complain(io, "Access denied");
  if (SendFile(file.file(), io.out, true) != FileError::kNone) return Complain(io, "Access denied");
  return {};
}

// --- COPY ---------------------------------------------------------------------------------------

// COPY source target, COPY a+b target, COPY a+b (added to a), COPY source (into the current
// directory). The files are copied byte for byte: DOS's text mode, which cut a joined file at
// its end-of-file mark and added one, would leave Ctrl+Z in a file of this machine.
CommandOutcome CopyFiles(std::string_view arguments, CommandIo& io) {
  // "A + B" is "A+B".
  std::string text;
  for (const std::string_view word : Parameters(arguments)) {
    const bool joins = word.front() == '+' || (!text.empty() && text.back() == '+');
    if (!text.empty() && !joins) text += ' ';
    text += word;
  }
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.empty()) return Complain(io, "Required parameter missing");
  if (words.size() > 2) return Complain(io, "Too many parameters - " + std::string(words[2]));
  std::vector<Source> sources;
  const std::string_view names = words[0];
  const bool joined = names.find('+') != std::string_view::npos;
  for (std::size_t start = 0; start <= names.size();) {
    const auto end = std::min(names.find('+', start), names.size());
    const std::string_view part = names.substr(start, end - start);
    if (!part.empty() && !AddSources(part, sources)) {
      return CopyFailed(io, "File not found - " + std::string(part));
    }
    start = end + 1;
  }
  if (sources.empty()) return Complain(io, "Required parameter missing");
  const bool wildcard = HasWildcard(names);
  if (wildcard) {
    for (const Source& source : sources) io.out.Line(source.shown);
  }
  const Target target = TargetOf(words.size() > 1 ? words[1] : std::string_view());
  if (target.device.device != DosDevice::kNone) return CopyToDevice(sources, target.device, io);
  // Each copy: its sources and the file they go to.
  std::vector<std::pair<std::vector<Source>, std::string>> copies;
  if (target.directory && !joined) {
    for (const Source& source : sources) {
      copies.push_back({{source}, JoinHostPath(target.path, LastName(source.path))});
    }
  } else {
    copies.push_back({sources, target.directory
                                   ? JoinHostPath(target.path, LastName(sources.front().path))
                                   : target.path});
  }
  int copied = 0;
  for (auto& [from, to] : copies) {
    // Joined into the first of them (no target, or the first as the target), the others are
    // added to it.
    const FileIdentity written = HostPathInfo(to, true).identity;
    const bool append =
        joined && from.front().device == DosDevice::kNone &&
        (words.size() == 1 || HostPathInfo(from.front().path, true).identity == written);
    if (append) {
      to = from.front().path;
      from.erase(from.begin());
    }
    for (const Source& source : from) {
      if (source.device == DosDevice::kNone &&
          HostPathInfo(source.path, true).identity == written) {
        return CopyFailed(io, joined ? "Content of destination lost before copy"
                                     : "File cannot be copied onto itself");
      }
    }
    CommandOutcome outcome = JoinIntoFile(from, to, append, io);
    if (!outcome.Succeeded()) return outcome;
    ++copied;
  }
  io.out.Line(Count(copied));
  return {};
}

// --- MD and RD ----------------------------------------------------------------------------------

CommandOutcome MakeDirectory(std::string_view arguments, CommandIo& io) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) return Complain(io, "Required parameter missing");
  if (DeviceNamed(parameters[0]).device != DosDevice::kNone ||
      HostMakeDirectory(ResolveDosPath(parameters[0])) != FileError::kNone) {
    return Complain(io, "Unable to create directory");
  }
  return {};
}

CommandOutcome RemoveDirectory(std::string_view arguments, CommandIo& io) {
  constexpr std::string_view kCannot = "Invalid path, not directory,\nor directory not empty";
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) return Complain(io, "Required parameter missing");
  if (DeviceNamed(parameters[0]).device != DosDevice::kNone) return Complain(io, kCannot);
  const std::string path = ResolveDosPath(parameters[0]);
  if (!IsHostDirectory(path)) return Complain(io, kCannot);
  if (HostPathInfo(path, true).identity == HostPathInfo(".", true).identity) {
    return Complain(
        io, "Attempt to remove current directory - " + FromHostText(HostWorkingDirectory()));
  }
  if (HostRemoveDirectory(path) != FileError::kNone) return Complain(io, kCannot);
  return {};
}

}  // namespace cuebatch
