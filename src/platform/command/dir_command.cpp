// DIR and VOL, in the format of MS-DOS 6:
//
//    Volume in drive C has no label
//    Volume Serial Number is 0000-0803
//    Directory of /home/me/events
//
//   .            <DIR>         12-03-26  10:00a
//   README   TXT         1,234 12-01-26   9:30a
//           2 file(s)          1,234 bytes
//                       123,456,789 bytes free
//
// after a blank line. Each entry is its name cut to 8 characters and its extension to 3, in
// capitals (a long name of this machine keeps the first 8 and 3, the dots of its name dropped),
// "<DIR>" or the size with thousands grouped, the date as MM-DD-YY and the time as h:mm with "a"
// or "p". The file(s) count holds the directories listed too; the bytes are the files' sizes.
// /W gives the names alone, five to a row of 15 columns each, directories in brackets.
//
// This machine has one tree, which DIR calls drive C, as the rest of the program drops drive
// letters; its volume has no label, and its serial number is the file system's device number.
// The entries come in the order of their names (DOS listed them in the order of the directory,
// which here has none worth showing); hidden files (a name with a leading dot) are not shown.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/command/builtin_commands.h"
#include "platform/command/dos_arguments.h"
#include "platform/command/dos_devices.h"
#include "platform/files/dos_path.h"
#include "platform/files/dos_wildcard.h"
#include "platform/files/host_paths.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr int kWideColumns = 5;
constexpr std::size_t kWideWidth = 15;
// The lines /P shows before it waits: a screenful, less the row of its prompt.
constexpr int kLinesAPage = 23;

struct Entry {
  std::string host_name;
  std::string base;  // as shown: 8 characters at most, in capitals
  std::string extension;
  bool directory = false;
  std::int64_t size = 0;
  std::int64_t changed_ns = 0;
};

std::string Grouped(std::int64_t number) {
  const std::string digits = std::to_string(number < 0 ? 0 : number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The name and extension DOS shows for a name of this machine.
void ShortName(const std::string& host_name, Entry& entry) {
  if (host_name == "." || host_name == "..") {
    entry.base = host_name;
    return;
  }
  const std::string name = FromHostText(host_name);
  const auto dot = name.rfind('.');
  std::string base = name.substr(0, dot);
  std::erase(base, '.');
  entry.base = UpperCase(base.substr(0, 8));
  if (dot != std::string::npos) entry.extension = UpperCase(name.substr(dot + 1, 3));
}

std::string DateAndTime(std::int64_t changed_ns) {
  const ClockReading t = HostLocalTimeOf(changed_ns);
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", t.month % 100, t.day % 100, t.year % 100);
  char time[16];
  std::snprintf(time, sizeof time, "%d:%02d%c", t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute % 60,
                t.hour < 12 ? 'a' : 'p');
  return std::string(date) + "  " + RightAligned(time, 6);
}

std::string EntryLine(const Entry& entry) {
  return LeftAligned(entry.base, 8) + " " + LeftAligned(entry.extension, 3) +
         (entry.directory ? std::string(" <DIR>        ") : RightAligned(Grouped(entry.size), 14)) +
         " " + DateAndTime(entry.changed_ns);
}

std::string WideName(const Entry& entry) {
  const std::string name = entry.base + (entry.extension.empty() ? "" : "." + entry.extension);
  return entry.directory ? "[" + name + "]" : name;
}

std::string SerialNumber(const std::string& directory) {
  const std::uint64_t device = HostPathInfo(directory, true).identity.device;
  const auto folded = static_cast<std::uint32_t>(device ^ (device >> 32));
  char serial[16];
  std::snprintf(serial, sizeof serial, "%04X-%04X", folded >> 16, folded & 0xFFFF);
  return serial;
}

void VolumeLines(const std::string& directory, CommandIo& io) {
  io.out.Line("");
  io.out.Line(" Volume in drive C has no label");
  io.out.Line(" Volume Serial Number is " + SerialNumber(directory));
}

// A host path written plainly: absolute, without "." and ".." and doubled separators.
std::string PlainPath(const std::string& path) {
  const std::string absolute = path == "." ? HostWorkingDirectory() : AbsoluteHostPath(path);
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= absolute.size();) {
    const auto end = std::min(absolute.find('/', start), absolute.size());
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string plain;
  for (const std::string& part : parts) plain += "/" + part;
  return plain.empty() ? "/" : plain;
}

// The entries of directory that pattern matches, "." and ".." first (a root has none).
std::vector<Entry> Entries(const std::string& directory, const std::string& pattern, bool root) {
  std::vector<std::string> names;
  std::vector<Entry> entries;
  if (!HostListDirectory(directory, &names)) return entries;
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool dots_a = a == "." || a == "..";
    const bool dots_b = b == "." || b == "..";
    return dots_a != dots_b ? dots_a : dots_a ? a < b : NameOrder(a, b);
  });
  for (const std::string& name : names) {
    const bool dots = name == "." || name == "..";
    if ((dots && root) || (!dots && name.front() == '.')) continue;
    if (!MatchesWildcard(pattern, name)) continue;
    const HostFileInfo info = HostPathInfo(JoinHostPath(directory, name), true);
    if (!info.identity.exists) continue;
    Entry entry;
    entry.host_name = name;
    ShortName(name, entry);
    entry.directory = info.directory;
    entry.size = info.directory ? 0 : info.size;
    entry.changed_ns = info.changed_ns;
    entries.push_back(entry);
  }
  return entries;
}

// Writes the lines of a listing, waiting for a key after each page with /P on the screen.
class Pager {
 public:
  Pager(CommandIo& io, bool pause, std::string shown)
      : io_(io), pause_(pause && io.out.ToScreen()), shown_(std::move(shown)) {}

  void Line(const std::string& text) {
    if (pause_ && written_ == kLinesAPage) {
      io_.out.Text("Press any key to continue . . .");
      if (TheHost().Interactive() && io_.in.IsKeyboard()) WaitForKey();
      io_.out.Line("");
      io_.out.Line("");
      io_.out.Line("(continuing " + shown_ + ")");
      written_ = 1;
    }
    io_.out.Line(text);
    ++written_;
  }

 private:
  CommandIo& io_;
  bool pause_;
  std::string shown_;
  int written_ = 0;
};

}  // namespace

CommandOutcome ListDirectory(std::string_view arguments, CommandIo& io) {
  bool wide = false;
  bool pause = false;
  for (const std::string& option : SwitchesOf(arguments)) {
    if (option == "W") {
      wide = true;
    } else if (option == "P") {
      pause = true;
    } else {
      return Complain(io, "Invalid switch - /" + option);
    }
  }
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.size() > 1) {
    return Complain(io, "Too many parameters - " + std::string(parameters[1]));
  }
  const std::string_view name = parameters.empty() ? std::string_view() : parameters[0];
  std::string directory = ".";
  std::string pattern = "*.*";
  const bool device = !name.empty() && DeviceNamed(name).device != DosDevice::kNone;
  if (!name.empty() && !device) {
    const std::string path = ResolveDosPath(name);
    if (IsHostDirectory(path)) {
      directory = path;
    } else {
      const auto [dos_directory, dos_name] = SplitDirectory(name);
      if (!dos_directory.empty()) directory = HostDirectory(dos_directory);
      pattern = HostText(dos_name);
      // A name without an extension stands for every extension.
      if (pattern.find('.') == std::string::npos) pattern += ".*";
    }
  }
  const std::string shown = FromHostText(PlainPath(directory));
  VolumeLines(directory, io);
  io.out.Line(" Directory of " + shown);
  io.out.Line("");
  const std::vector<Entry> entries =
      device ? std::vector<Entry>() : Entries(directory, pattern, shown == "/");
  if (entries.empty()) return Complain(io, "File not found");
  Pager pager(io, pause, shown);
  std::int64_t bytes = 0;
  std::string row;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bytes += entries[i].size;
    if (!wide) {
      pager.Line(EntryLine(entries[i]));
      continue;
    }
    const bool last_in_row = (i + 1) % kWideColumns == 0 || i + 1 == entries.size();
    row += last_in_row ? WideName(entries[i]) : LeftAligned(WideName(entries[i]), kWideWidth);
    if (last_in_row) {
      pager.Line(row);
      row.clear();
    }
  }
  char count[32];
  std::snprintf(count, sizeof count, "%9zu file(s)", entries.size());
  pager.Line(count + RightAligned(Grouped(bytes), 15) + " bytes");
  pager.Line(RightAligned(Grouped(HostFreeSpace(directory)), 32) + " bytes free");
  return {};
}

CommandOutcome ShowVolume(std::string_view /*arguments*/, CommandIo& io) {
  VolumeLines(".", io);
  return {};
}

}  // namespace cuebatch
