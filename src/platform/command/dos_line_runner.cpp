#include "platform/command/dos_line_runner.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "platform/command/command_io.h"
#include "platform/command/command_words.h"
#include "platform/command/dos_devices.h"
#include "platform/command/dos_line.h"
#include "platform/command/program_search.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_watches.h"
#include "platform/files/host_paths.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";

// The arguments of a stage: what follows its command word.
std::string_view ArgumentsOf(std::string_view text, std::string_view word) {
  return SkipSeparators(text).substr(word.size());
}

// Files a line opened for its redirections, closed when it is done with them.
class OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() {
    for (const HostFile file : files_) HostClose(file);
  }
  HostFile Keep(HostFile file) {
    files_.push_back(file);
    return file;
  }

 private:
  std::vector<HostFile> files_;
};

// Where a redirection leads: a device, or a file opened for it; or the words of its failure.
struct Opened {
  DosDevice device = DosDevice::kNone;
  HostFile file = kNoHostFile;
  std::string failure;

  static Opened Device(DosDevice device) { return {device, kNoHostFile, {}}; }
  static Opened File(HostFile file) { return {DosDevice::kNone, file, {}}; }
  static Opened Failure(std::string why) { return {DosDevice::kNone, kNoHostFile, std::move(why)}; }
};

Opened OpenInput(const std::string& name, OpenFiles& files) {
  const DeviceName device = DeviceNamed(name);
  if (device.device == DosDevice::kSerial) return Opened::Failure(SerialFault(device, false));
  if (device.device != DosDevice::kNone) return Opened::Device(device.device);
  const HostOpened opened = HostOpenInput(ResolveDosPath(name));
  if (opened.error == FileError::kNotFound) return Opened::Failure("File not found");
  if (opened.error != FileError::kNone) return Opened::Failure("Access denied");
  return Opened::File(files.Keep(opened.file));
}

Opened OpenOutput(const std::string& name, bool append, OpenFiles& files) {
  const DeviceName device = DeviceNamed(name);
  if (device.device == DosDevice::kSerial) return Opened::Failure(SerialFault(device, true));
  if (device.device != DosDevice::kNone) return Opened::Device(device.device);
  const std::string path = ResolveDosPath(name);
  if (IsHostReadOnly(path)) return Opened::Failure("Access denied");
  const HostOpened opened = HostOpenOutput(path, append);
  if (opened.error == FileError::kNoAccess || opened.error == FileError::kReadOnly) {
    return Opened::Failure("Access denied");
  }
  if (opened.error != FileError::kNone) return Opened::Failure("File creation error");
  return Opened::File(files.Keep(opened.file));
}

// The processor's own complaint about a line: on the screen, whatever the line redirects.
CommandOutcome Refuse(std::string_view message) {
  PrintLine(message);
  return CommandOutcome::Refused(message);
}

std::string_view WriteFailure(FileError error) {
  return error == FileError::kNoRoom ? "Insufficient disk space"
                                     : "Write fault error writing drive C";
}

// Sends what the line printed as one job.
void PrintTheLine(LineState& line) {
  if (line.printed.empty()) return;
  FlushPrinter();
  PrinterWrite(line.printed, false);
  FlushPrinter();
}

// What the stage before gave the stage it pipes into.
struct Piped {
  bool first = true;  // no stage before: the keyboard
  std::string bytes;
};

class LineRunner {
 public:
  explicit LineRunner(std::vector<DosStage> stages) : stages_(std::move(stages)) {}

  CommandOutcome Run() {
    CommandOutcome last;
    for (std::size_t i = 0; i < stages_.size() && !stopped_;) {
      const std::string word = CommandWordOf(stages_[i].text);
      if (const InternalCommand* command = FindInternalCommand(word)) {
        last = RunInternal(*command, i);
        ++i;
        continue;
      }
      std::vector<Program> group;
      for (; i < stages_.size() && !FindInternalCommand(CommandWordOf(stages_[i].text)); ++i) {
        Program program = Find(stages_[i]);
        if (program.argv.front().empty()) break;
        program.stage = i;
        group.push_back(std::move(program));
      }
      if (!group.empty()) last = RunPrograms(group, i);
      if (!stopped_ && i < stages_.size() && !FindInternalCommand(CommandWordOf(stages_[i].text))) {
        // A program that is not there: the stage after it gets nothing.
        last = Refuse(kBadCommand);
        piped_ = {false, ""};
        ++i;
      }
    }
    PrintTheLine(line_);
    return last;
  }

 private:
  struct Program {
    std::size_t stage = 0;
    std::vector<std::string> argv;  // argv[0] "" when the program is not found
  };

  static Program Find(const DosStage& stage) {
    const std::vector<std::string_view> words = SplitWords(stage.text);
    Program program;
    program.argv.push_back(TheProgramSearch().Find(words.front(), false).path);
    for (std::size_t w = 1; w < words.size(); ++w) program.argv.push_back(HostText(words[w]));
    return program;
  }

  bool IsLast(std::size_t stage) const { return stage + 1 == stages_.size(); }

  CommandOutcome Stop(std::string_view message) {
    stopped_ = true;
    return Refuse(message);
  }

  CommandOutcome RunInternal(const InternalCommand& command, std::size_t index) {
    const DosStage& stage = stages_[index];
    OpenFiles files;
    CommandInput input = piped_.first ? CommandInput::Keyboard() : CommandInput::Of(piped_.bytes);
    if (stage.input) {
      const Opened from = OpenInput(*stage.input, files);
      if (!from.failure.empty()) return Stop(from.failure);
      if (from.file != kNoHostFile) {
        input = CommandInput::FromFile(from.file);
      } else if (from.device != DosDevice::kConsole) {
        input = CommandInput::Of("");
      } else {
        input = CommandInput::Keyboard();
      }
    }
    CommandOutput output = IsLast(index) ? CommandOutput::Screen() : CommandOutput::Collected();
    bool to_printer = false;
    if (stage.output) {
      const Opened to = OpenOutput(*stage.output, stage.append, files);
      if (!to.failure.empty()) return Stop(to.failure);
      to_printer = to.device == DosDevice::kPrinter;
      output = to.file != kNoHostFile             ? CommandOutput::ToFile(to.file)
               : to.device == DosDevice::kConsole ? CommandOutput::Screen()
               : to_printer                       ? CommandOutput::ToPrinter()
                                                  : CommandOutput::Nowhere();
    }
    CommandIo io{output, input, line_};
    CommandOutcome outcome = command.run(ArgumentsOf(stage.text, CommandWordOf(stage.text)), io);
    const FileError written = output.Finish();
    FilesMayHaveChanged();
    if (written != FileError::kNone && outcome.Succeeded()) outcome = Refuse(WriteFailure(written));
    if (to_printer) line_.printed += output.TakeCollected();
    piped_ = {false, stage.output ? std::string() : output.TakeCollected()};
    return outcome;
  }

  // The programs of stages first ... next - 1, started together.
  CommandOutcome RunPrograms(const std::vector<Program>& group, std::size_t next) {
    OpenFiles files;
    PipelineRun run;
    run.environment = line_.environment;
    std::vector<bool> printed(group.size(), false);
    for (std::size_t m = 0; m < group.size(); ++m) {
      const DosStage& stage = stages_[group[m].stage];
      PipelineStage step;
      step.argv = group[m].argv;
      if (m > 0) {
        step.input = stages_[group[m - 1].stage].output ? PipelineStage::From::kNull
                                                        : PipelineStage::From::kPrevious;
      } else if (!piped_.first) {
        step.input = PipelineStage::From::kBytes;
        step.input_bytes = piped_.bytes;
      }
      if (stage.input) {
        const Opened from = OpenInput(*stage.input, files);
        if (!from.failure.empty()) return Stop(from.failure);
        step.input = from.file != kNoHostFile             ? PipelineStage::From::kFile
                     : from.device == DosDevice::kConsole ? PipelineStage::From::kInherit
                                                          : PipelineStage::From::kNull;
        step.input_file = from.file;
      }
      const bool last_of_group = m + 1 == group.size();
      if (!last_of_group) {
        // The next stage reads its own file: what this one writes into the pipe is lost.
        step.output =
            stages_[group[m + 1].stage].input ? PipelineStage::To::kNull : PipelineStage::To::kNext;
      } else if (next == stages_.size()) {
        step.output = PipelineStage::To::kInherit;
      } else {
        // An internal command reads what it is given; a missing program reads nothing.
        step.output = FindInternalCommand(CommandWordOf(stages_[next].text))
                          ? PipelineStage::To::kCapture
                          : PipelineStage::To::kNull;
      }
      if (stage.output) {
        const Opened to = OpenOutput(*stage.output, stage.append, files);
        if (!to.failure.empty()) return Stop(to.failure);
        printed[m] = to.device == DosDevice::kPrinter;
        step.output = to.file != kNoHostFile             ? PipelineStage::To::kFile
                      : to.device == DosDevice::kConsole ? PipelineStage::To::kInherit
                      : printed[m]                       ? PipelineStage::To::kCapture
                                                         : PipelineStage::To::kNull;
        step.output_file = to.file;
      }
      run.stages.push_back(std::move(step));
    }
    const PipelineOutcome outcome = SpawnPipeline(run);
    CommandOutcome last;
    for (std::size_t m = 0; m < group.size(); ++m) {
      const ChildOutcome& child = outcome.stages[m];
      if (printed[m]) line_.printed += outcome.captured[m];
      last = child.Ran() ? OutcomeOf(child) : Refuse(kBadCommand);
    }
    const bool captured_for_next = !stages_[group.back().stage].output &&
                                   run.stages.back().output == PipelineStage::To::kCapture;
    piped_ = {false, captured_for_next ? outcome.captured.back() : std::string()};
    return last;
  }

  std::vector<DosStage> stages_;
  LineState line_;
  Piped piped_;
  bool stopped_ = false;
};

}  // namespace

CommandOutcome RunDosLine(std::string_view line) {
  std::vector<DosStage> stages = SplitDosLine(line);
  if (stages.empty()) return Refuse("Syntax error");
  return LineRunner(std::move(stages)).Run();
}

CommandOutcome RunInternalCommand(const InternalCommand& command, std::string_view text) {
  LineState line;
  CommandOutput output = CommandOutput::Screen();
  CommandInput input = CommandInput::Keyboard();
  CommandIo io{output, input, line};
  const std::string word = CommandWordOf(text);
  const CommandOutcome outcome = command.run(ArgumentsOf(text, word), io);
  output.Finish();
  // Every command but a change of directory may have made, removed or renamed files.
  if (command.run != ChangeDirectory) FilesMayHaveChanged();
  PrintTheLine(line);
  return outcome;
}

}  // namespace cuebatch
