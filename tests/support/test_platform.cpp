#include "support/test_platform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/host_files.h"
#include "platform/command/command_processor.h"
#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "shell/entry.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "support/scratch.h"

namespace cuebatch::testing {

void TestHost::Type(std::string_view text) {
  for (char c : text) keys.emplace_back(1, c);
}

std::string TestHost::PollKey() {
  ++polls;
  if (on_poll) on_poll();
  if (end_seen.kind != HostEnd::Kind::kNone) return "";
  TakeLines(/*key_wait=*/true);
  if (!keys.empty()) {
    idle_polls_ = 0;
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  if (++idle_polls_ > idle_polls_allowed) throw ScriptExhausted();
  return "";
}

void TestHost::TakeLines(bool key_wait) {
  if (scripted) {
    Console().TakeChangedRows();
    standard_error += Console().TakeTranscript();
    return;
  }
  for (const std::string& row :
       key_wait ? Console().TakeRowsAtKeyWait() : Console().TakeChangedRows()) {
    lines += row + "\n";
  }
}

void TestHost::StandardOutput(std::string_view text) {
  TakeLines();
  standard_output += text;
}

void TestHost::StandardError(std::string_view text) {
  TakeLines();
  standard_error += text;
}

FileError TestHost::ReadStandardInput(std::size_t max_bytes, std::string& bytes) {
  if (standard_input.size() > max_bytes) return FileError::kNoRoom;
  bytes = standard_input;
  return FileError::kNone;
}

FileError TestHost::OutputAll(std::string_view bytes) {
  TakeLines();
  if (output_error != FileError::kNone) return output_error;
  standard_output += bytes;
  return FileError::kNone;
}

PrinterFailure TestHost::PrintJob(std::string_view bytes) {
  print_jobs.emplace_back(bytes);
  return printer ? printer(bytes) : PrinterFailure::kNone;
}

void TestHost::End(int exit_code) {
  TakeLines();
  throw ProgramEnded{exit_code};
}

void TestHost::Reraise(int signal_number) {
  TakeLines();
  reraised = signal_number;
  throw ProgramEnded{128 + signal_number};
}

ChildOutcome TestHost::Spawn(const std::vector<std::string>& argv) {
  TakeLines();
  spawned.push_back(argv);
  return on_spawn ? on_spawn(argv) : SpawnResult::kRan;
}

PipelineOutcome TestHost::RunPipeline(const PipelineRun& run) {
  pipelines.push_back(run);
  if (on_pipeline) return on_pipeline(run);
  PipelineOutcome outcome;
  outcome.stages.assign(run.stages.size(), ChildOutcome());
  outcome.captured.assign(run.stages.size(), std::string());
  return outcome;
}

namespace {

// Every test starts on a machine of its own, so that no state of the program (screen, channels,
// listings, the program search, the store) leaks from one test into the next.
class FreshMachinePerTest final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { FreshMachine(); }
  void OnTestEnd(const ::testing::TestInfo&) override { CloseAllFiles(false); }
};

std::unique_ptr<Machine>& CurrentMachine() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

[[maybe_unused]] const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachinePerTest);
  return true;
}();

}  // namespace

void FreshMachine() {
  if (CurrentMachine()) CloseAllFiles(false);
  CurrentMachine() = std::make_unique<Machine>();
  SetMachine(CurrentMachine().get());
  KeepCommandLog();
  // The tests of what watches report watch from the first look, as a long run does.
  HostWatchFromNow();
}

void Scenario::SetUp() {
  previous_dir_ = std::filesystem::current_path();
  dir_ = MakeScratchDirectory("cuebatch-test");
  ASSERT_FALSE(dir_.empty());
  std::filesystem::create_directory(dir_ / "DATA");
  std::filesystem::current_path(dir_);
  UnsetEnvironment("COMSPEC");
  FreshMachine();
  SetHost(&host_);
  RememberStartDirectory();
}

void Scenario::TearDown() {
  CloseAllFiles(false);
  DiscardPrinter();
  // The lock file too, with the machine that holds it: a file still open cannot be removed on
  // every host.
  FreshMachine();
  std::filesystem::current_path(previous_dir_);
  std::error_code ignored;
  // Undo what a test may have done to the rights of its files before removing them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(dir_, ignored);
  SetHost(nullptr);
}

int Scenario::RunMain(std::vector<std::string> arguments) {
  SetCommandArguments(std::move(arguments));
  return Run([] { Main(); });
}

int Scenario::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.exit_code;
  }
  return -1;
}

std::string Scenario::StoreBytes() const {
  std::ifstream in(StorePath(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Scenario::WriteStore(std::string_view bytes) const {
  std::ofstream out(StorePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Scenario::Row(int row) {
  return Console().RowText(row);
}

std::string Scenario::Colors(int row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int c = 1; c <= kScreenColumns; ++c) out += kHex[Console().At(row, c).fg & 15];
  return out;
}

std::vector<std::string> Scenario::ScreenLines() {
  std::vector<std::string> lines;
  for (int row = 1; row < Console().CursorRow(); ++row) {
    std::string text = Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(text);
  }
  return lines;
}

::testing::AssertionResult Scenario::TextAt(int row, int column, std::string_view text, int fg) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Cell& cell = Console().At(row, column + static_cast<int>(i));
    if (cell.ch != static_cast<std::uint8_t>(text[i]) || (fg >= 0 && cell.fg != fg)) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column + static_cast<int>(i) << ": expected '"
             << text[i] << "' in colour " << fg << ", found '" << static_cast<char>(cell.ch)
             << "' in colour " << static_cast<int>(cell.fg) << "\n  row reads: [" << Row(row)
             << "]\n  colours:   [" << Colors(row) << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

std::string MakeRecord(std::string_view name, std::string_view path, std::string_view file,
                       std::string_view switches, float active, std::string_view comments,
                       std::string_view date, std::string_view time) {
  EventRecord record;
  record.Store(TimeCreated, time);
  record.Store(DateCreated, date);
  record.SetActive(active);
  record.Store(EventName, name);
  record.Store(EventPath, path);
  record.Store(EventFile, file);
  record.Store(Switches, switches);
  record.Store(Comments, comments);
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

}  // namespace cuebatch::testing
