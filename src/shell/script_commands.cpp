#include "shell/script_commands.h"

#include <optional>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "platform/files/script_files.h"
#include "platform/program_end.h"
#include "platform/text.h"
#include "print/event_table.h"
#include "shell/long_options.h"
#include "store/compaction.h"
#include "store/event_store.h"
#include "store/event_text.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "SCRIPT";
constexpr std::string_view kStandardStream = "-";

// --- The command line ---------------------------------------------------------------------------

// The one operand of an option, "--import=FILE" or "--import FILE": none when it was left out
// and may be. what names it in a refusal ("a FILE").
std::optional<std::string> Operand(const std::vector<std::string>& arguments, bool required,
                                   std::string_view what) {
  const std::string option = LongOptionName(arguments.front());
  const bool attached = arguments.front().find('=') != std::string::npos;
  const std::size_t given = (attached ? 1 : 0) + arguments.size() - 1;
  if (given > 1) {
    UsageError("option " + option + " takes " + std::string(what) + ", and " + arguments.back() +
               " is one too many");
  }
  if (given == 0) {
    if (required) UsageError("option " + option + " needs " + std::string(what));
    return std::nullopt;
  }
  const std::string operand =
      attached ? std::string(LongOptionValue(arguments.front())) : arguments[1];
  if (operand.empty()) UsageError("option " + option + " needs " + std::string(what));
  // "--export --list" is two options, not a file named "--list" (./--list is one).
  if (!attached && IsLongOption(operand)) {
    UsageError("option " + option + " takes " + std::string(what) + ", not the option " + operand);
  }
  return operand;
}

// The operand as an event number, checked against the store once it is open.
std::int32_t EventNumberOperand(const std::vector<std::string>& arguments, std::string& text) {
  text = *Operand(arguments, true, "an event number");
  const bool digits = text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    UsageError("option " + LongOptionName(arguments.front()) + " takes an event number, not " +
               text);
  }
  return std::stoi(text);
}

void CheckEventNumber(std::int32_t n, const std::string& text) {
  const std::int32_t count = ToInt32(EventCount());
  if (n >= 1 && n <= count) return;
  UsageError("there is no event " + text + ": the event file holds " +
             (count == 0   ? std::string("no events")
              : count == 1 ? std::string("1 event")
                           : std::to_string(count) + " events"));
}

std::string NameOf(std::string_view file, bool reading) {
  if (file == kStandardStream) return reading ? "standard input" : "standard output";
  return std::string(file);
}

std::string Counted(std::size_t count, std::string_view one) {
  return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

void Say(const std::string& line) {
  WriteStandardOutput(line + "\n");
}

void Complain(const std::string& line) {
  WriteStandardError("cuebatch: " + line + "\n");
}

// --- The text form ------------------------------------------------------------------------------

void ReportNotes(const std::vector<TextNote>& notes, std::size_t count, std::string_view rest) {
  for (const TextNote& note : notes)
    Complain("line " + std::to_string(note.line) + ": " + note.what);
  if (count > notes.size()) Complain("and " + Counted(count - notes.size(), rest) + " more");
}

// The records of a file in the text form, every line checked. A file that cannot be read, or
// holds a line that is no record, is refused with the lines that are not, and nothing changes.
std::vector<EventRecord> ReadEventFile(const std::vector<std::string>& arguments) {
  const std::string file = *Operand(arguments, true, "a FILE (- for standard input)");
  NamedInput input(file);
  EventTextReader reader(LocaleCharacterSet(), input.size());
  std::size_t total = 0;
  for (;;) {
    std::string_view piece;
    const FileError error = input.Next(kLongestEventText, piece);
    if (error == FileError::kNoRoom || total + piece.size() > kLongestEventText) {
      UsageError(NameOf(file, true) + " holds more than " +
                 std::to_string(kLongestEventText / (1024 * 1024)) +
                 " MiB, more than any list of events: nothing was changed");
    }
    if (error != FileError::kNone) {
      UsageError("cannot read " + NameOf(file, true) + ": " + std::string(FileErrorText(error)) +
                 ": nothing was changed");
    }
    if (piece.empty()) break;
    total += piece.size();
    reader.Feed(piece);
  }
  EventTextReading reading = reader.Finish();
  if (reading.bad_lines > 0) {
    ReportNotes(reading.errors, reading.bad_lines, "line");
    UsageError(NameOf(file, true) + " holds " + Counted(reading.bad_lines, "line") + " that " +
               (reading.bad_lines == 1 ? "is" : "are") + " no record: nothing was changed");
  }
  ReportNotes(reading.warnings, reading.cut_texts, "text");
  return std::move(reading.records);
}

// Whether the store holds exactly these records, byte for byte (read under one shared lock). A
// length that differs already tells, without a reading.
bool StoreHoldsExactly(const std::vector<EventRecord>& records) {
  const auto length = static_cast<std::int64_t>(records.size()) * kEventRecordLength;
  if (FreshFileLength(kStoreChannel) != length) return false;
  std::size_t same = 0;
  const std::int32_t count = ReadEachEvent([&](const EventRecord& record) {
    if (same == records.size() || record.bytes != records[same].bytes) return false;
    ++same;
    return true;
  });
  return same == records.size() && static_cast<std::size_t>(count) == records.size() &&
         FileLength(kStoreChannel) == length;
}

// The name of event n (read into CurrentEvent), as the line about it shows it.
std::string EventLine(std::int32_t n, std::string_view done) {
  const std::string_view name = Trim(CurrentEvent().Text(EventName));
  std::string line = "Event " + std::to_string(n) + ", ";
  if (!name.empty()) {
    AppendLocaleText(line, name);
    line += ", ";
  }
  return line + std::string(done);
}

// The event the operand numbers, read (shown) as a screen reads the event it shows: a change
// is then made only while the file still holds it so.
std::int32_t ReadNumberedEvent(const std::vector<std::string>& arguments) {
  AnswerScript();
  std::string text;
  const std::int32_t n = EventNumberOperand(arguments, text);
  OpenStore(0);
  CheckEventNumber(n, text);
  ReadEvent(static_cast<std::int16_t>(n));
  return n;
}

void SwitchActive(const std::vector<std::string>& arguments, bool on) {
  const std::int32_t n = ReadNumberedEvent(arguments);
  CurrentEvent().SetActive(on ? 1 : 0);
  // The Edit screen's checked write: only while the record is still the one just read.
  if (const StoreWrite write = RewriteShownEvent(n); !write) {
    PrintLine(write.note);
    EndProgramWithCode(kNotDoneExitCode);
  }
  Say(EventLine(n, on ? "enabled" : "disabled"));
}

[[noreturn]] void CannotWrite(std::string_view file, FileError error) {
  Complain("cannot write " + NameOf(file, false) + ": " + std::string(FileErrorText(error)));
  EndProgramWithCode(kNotDoneExitCode);
}

void WriteAnswer(std::string_view file, std::string_view bytes) {
  NamedOutput output(file);
  FileError error = output.Write(bytes);
  if (error == FileError::kNone) error = output.Close();
  if (error != FileError::kNone) CannotWrite(file, error);
}

}  // namespace

void ExportOption(const std::vector<std::string>& arguments) {
  AnswerScript();
  const std::string file =
      Operand(arguments, false, "one FILE").value_or(std::string(kStandardStream));
  OpenStore(0);
  // The text would land on the events it is made of.
  const struct {
    const char* name;
    const char* what;
  } owns[] = {{kStoreName, "the event file itself"},
              {kScratchName, "the scratch file of the event file"},
              {kLockFileName, "the lock file of the event file"}};
  for (const auto& own : owns) {
    if (NamesEntry(file, own.name)) {
      UsageError(file + " is " + own.what + " (" + own.name + "): export to another file");
    }
  }
  NamedOutput output(file);
  if (output.error() != FileError::kNone) CannotWrite(file, output.error());
  // The text is made under the store's lock, from one reading of it. A regular file takes it as
  // it is made; anything else (a pipe whose reader may be slow, a terminal) gets it once the
  // lock is given up, so that no other process waits on that reader.
  constexpr std::size_t kChunk = 256 * 1024;
  const auto records = static_cast<std::size_t>(FileLength(kStoreChannel) / kEventRecordLength);
  EventTextWriter text(LocaleCharacterSet(), output.streams() ? kChunk / 128 : records);
  FileError error = FileError::kNone;
  ReadEachEvent([&](const EventRecord& record) {
    text.Add(record);
    if (!output.streams() || text.Text().size() < kChunk) return true;
    error = output.Write(text.Text());
    text.Forget();
    return error == FileError::kNone;
  });
  if (error == FileError::kNone) error = output.Write(text.Text());
  if (error == FileError::kNone) error = output.Close();
  if (error != FileError::kNone) CannotWrite(file, error);
}

void ImportOption(const std::vector<std::string>& arguments) {
  AnswerScript();
  const std::vector<EventRecord> records = ReadEventFile(arguments);
  OpenStore(0);
  // A store this user may only read would only be found out at the swap.
  if (!StoreWritable()) Fatal(RuntimeError::kPermissionDenied, kPlace);
  if (StoreHoldsExactly(records)) {
    Say("The event file holds these " + Counted(records.size(), "event") +
        " already: nothing was changed");
    return;
  }
  if (!ReplaceStoreRecords(records).deleted) EndProgramWithCode(kNotDoneExitCode);
  Say(Counted(records.size(), "event") + " imported");
}

void AppendOption(const std::vector<std::string>& arguments) {
  AnswerScript();
  std::vector<EventRecord> records = ReadEventFile(arguments);
  OpenStore(0);
  // New events, stamped as the entry form stamps its own where the file gives no stamp.
  const std::string today = TodayText();
  const std::string now = NowText();
  for (EventRecord& record : records) {
    if (Trim(record.Text(DateCreated)).empty()) record.Store(DateCreated, today);
    if (Trim(record.Text(TimeCreated)).empty()) record.Store(TimeCreated, now);
  }
  std::int32_t first = 0;
  if (const StoreWrite write = AppendEvents(records, &first); !write) {
    PrintLine(write.note + ": nothing was added");
    EndProgramWithCode(kNotDoneExitCode);
  }
  const auto last = first + static_cast<std::int32_t>(records.size()) - 1;
  if (records.empty()) {
    Say("0 events appended");
  } else if (last == first) {
    Say("1 event appended as event " + std::to_string(first));
  } else {
    Say(Counted(records.size(), "event") + " appended as events " + std::to_string(first) + " to " +
        std::to_string(last));
  }
}

void ListOption(const std::vector<std::string>& arguments) {
  AnswerScript();
  RefuseValue(arguments.front());
  if (arguments.size() > 1) UsageError("option --list takes no operand, not " + arguments[1]);
  OpenStore(0);
  // The records past the 32767th are kept but are no events: neither shown nor run.
  std::vector<EventRecord> events;
  events.reserve(static_cast<std::size_t>(EventCount()));
  ReadEachEvent([&](const EventRecord& record) {
    events.push_back(record);
    return events.size() < static_cast<std::size_t>(kMaxEventCount);
  });
  std::string lines;
  for (const std::string& line : EventTable(events, OutputWidth())) {
    AppendLocaleText(lines, line);
    lines += '\n';
  }
  if (!lines.empty()) WriteAnswer(kStandardStream, lines);
}

void EnableOption(const std::vector<std::string>& arguments) {
  SwitchActive(arguments, true);
}

void DisableOption(const std::vector<std::string>& arguments) {
  SwitchActive(arguments, false);
}

void DeleteOption(const std::vector<std::string>& arguments) {
  // As the Delete screen: deleted only while the file still holds it as it was read.
  const std::int32_t n = ReadNumberedEvent(arguments);
  const std::string line = EventLine(n, "deleted");
  if (!CompactStore(static_cast<std::int16_t>(n)).deleted) EndProgramWithCode(kNotDoneExitCode);
  Say(line);
}

}  // namespace cuebatch
