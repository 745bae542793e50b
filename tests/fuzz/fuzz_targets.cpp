#include "fuzz/fuzz_targets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "platform/command/command_processor.h"
#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/record_file.h"
#include "platform/keyboard/line_input.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "print/event_listing.h"
#include "runner/event_runner.h"
#include "shell/entry.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::fuzz {
namespace {

using testing::ProgramEnded;
using testing::ScriptExhausted;
using testing::TestHost;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::abort();
}

// One scratch directory holding DATA for the whole process; every input starts from it.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path made = testing::MakeScratchDirectory("cuebatch-fuzz");
    if (made.empty()) Broken("no scratch directory");
    std::filesystem::create_directory(made / "DATA");
    // Every command line that is not a change of directory goes to this command processor,
    // which the test platform only records: a fuzzed event can never delete or rename a file.
    testing::SetEnvironment("COMSPEC", "/nonexistent/COMMAND.COM");
    return made;
  }();
  return dir;
}

// The machine the current input runs on.
std::unique_ptr<Machine>& FuzzMachine() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

// Removes the scratch directory when the process ends, after closing what the last input left
// open, its machine's lock file among it (an open file cannot be removed on every host). It is
// made after the scratch directory's name and the machine, so it is destroyed before them and
// may still use them.
struct ScratchRemoval {
  ~ScratchRemoval() {
    if (FuzzMachine()) CloseAllFiles(false);
    FuzzMachine().reset();
    std::error_code ignored;
    std::filesystem::current_path(Scratch().parent_path(), ignored);
    std::filesystem::remove_all(Scratch(), ignored);
  }
};

std::filesystem::path StorePath() {
  return Scratch() / "DATA" / "VUDO.DAT";
}

// The start state of a scenario: the scratch directory current, no file open, a blank screen,
// an empty printer, the store reset, host installed.
void Reset(TestHost& host) {
  std::filesystem::current_path(Scratch());
  // Each input runs on a machine of its own; the last one's files are closed first.
  if (FuzzMachine()) CloseAllFiles(false);
  FuzzMachine() = std::make_unique<Machine>();
  StartProgram(host, *FuzzMachine(), {});
  KeepCommandLog();
  static const ScratchRemoval removal;
}

// Runs body until it returns or ends the program; a wait for a key that cannot come is a hang.
void RunProgram(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded&) {
  } catch (const ScriptExhausted&) {
    Broken("the program waited for a key after the keys ran out");
  }
}

std::string ReadStore() {
  std::ifstream in(StorePath(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteStore(std::string_view bytes) {
  std::ofstream out(StorePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keys from bytes: a NUL takes the next byte as the scan code of a key without a character.
std::vector<std::string> Keys(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(std::string(1, '\0') + static_cast<char>(data[++i]));
    } else {
      keys.emplace_back(1, static_cast<char>(data[i]));
    }
  }
  return keys;
}

void CheckScreen() {
  const ConsoleModel& screen = Console();
  if (screen.CursorRow() < 1 || screen.CursorRow() > kScreenRows || screen.CursorColumn() < 1 ||
      screen.CursorColumn() > kScreenColumns) {
    Broken("the cursor left the screen");
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (screen.At(r, c).fg > 15 || screen.At(r, c).bg > 15) Broken("a colour out of range");
    }
  }
}

// The rules the runner builds its two lines by, written out once more from the record's bytes.
std::string Trimmed(std::string_view field) {
  const auto first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(field.substr(first, field.find_last_not_of(' ') - first + 1));
}
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void CheckRunner(const std::string& store) {
  TestHost host;
  Reset(host);
  RunProgram([] {
    OpenStore(0);
    RunActiveEvents();
  });
  const double q = static_cast<double>(store.size()) / kEventRecordLength;
  const long count = std::min(static_cast<long>(std::nearbyint(q)), 32767L);
  std::vector<std::string> expected;
  for (long n = 1; n <= count; ++n) {
    std::string record(kEventRecordLength, '\0');
    const std::size_t at = static_cast<std::size_t>(n - 1) * kEventRecordLength;
    store.copy(record.data(), kEventRecordLength, at);
    float active = 0;
    std::memcpy(&active, record.data() + 18, sizeof active);
    if (active == 0) continue;
    const std::string path = Upper(Trimmed(std::string_view(record).substr(42, 60)));
    expected.push_back("CD " + (path.size() > 2 ? path.substr(2) : ""));
    expected.push_back(Upper(Trimmed(std::string_view(record).substr(102, 8))) + " " +
                       Upper(Trimmed(std::string_view(record).substr(110, 60))) + "\rEXIT");
  }
  if (CommandLog() != expected) Broken("the runner passed other command lines");
  for (const std::string& line : CommandLog()) {
    if (line.size() > 74) Broken("a command line longer than the runner can build");
  }
}

// The printed listing: one block per record, in order, each opened by its "# n Of count" line,
// and a form feed line before blocks 6, 11, 16 ...
void CheckListing(const std::string& store) {
  TestHost host;
  Reset(host);
  RunProgram([] {
    OpenStore(0);
    PrintAllEvents();
    FlushPrinter();
  });
  std::string job;
  for (const std::string& part : host.print_jobs) job += part;
  const long count = std::min(
      static_cast<long>(std::nearbyint(static_cast<double>(store.size()) / kEventRecordLength)),
      32767L);
  if (EventCount() != static_cast<float>(count)) Broken("the store was counted wrong");
  if (count == 0 && !job.empty()) Broken("an empty store printed something");
  std::size_t at = 0;
  for (long n = 1; n <= count; ++n) {
    if (n > 5 && n % 5 == 1) {
      at = job.find("\r\n\f\r\n", at);
      if (at == std::string::npos)
        Broken("a form feed is missing before block " + std::to_string(n));
    }
    const std::string head = "# " + FormatNumber(static_cast<double>(n)) + " Of " +
                             FormatNumber(static_cast<double>(count)) + "\r\n";
    at = job.find(head, at);
    if (at == std::string::npos) Broken("block " + std::to_string(n) + " is missing");
  }
}

void CheckViewScreen(const std::string& store, std::uint8_t steps) {
  TestHost host;
  Reset(host);
  host.keys.push_back("V");
  for (int i = 0; i < steps % 48; ++i) host.keys.push_back((steps >> (i % 8)) & 1 ? "+" : "-");
  host.keys.push_back("Q");
  host.keys.push_back("Q");
  SetCommandArguments({"-C"});
  RunProgram([] { Main(); });
  CheckScreen();
  if (ReadStore() != store) Broken("looking at the events changed the event file");
}

// The fuzzer's bytes as a terminal's input, all there at once.
class BufferSource final : public ByteSource {
 public:
  BufferSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::optional<std::uint8_t> Next(int /*wait_ms*/) override {
    if (at_ == size_) return std::nullopt;
    return data_[at_++];
  }
  bool empty() const { return at_ == size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

void FuzzKeyDecoder(const std::uint8_t* data, std::size_t size) {
  BufferSource source(data, size);
  KeyDecoder decoder;
  // The first byte's low bits also say which questions are open, so that the terminal's answers
  // are read among the keys too.
  if (size > 0 && (data[0] & 1) != 0) decoder.Asked(Question::kCursorPosition);
  if (size > 0 && (data[0] & 2) != 0) decoder.Asked(Question::kBackgroundColor);
  std::string keys;
  // Every read takes a byte while bytes remain, and a byte held back comes out on the next read,
  // so the input is used up in fewer reads than this.
  for (std::size_t reads = 0; reads < 2 * size + 8; ++reads) {
    const std::string key = decoder.Read(source);
    if (key.size() > 2 || (key.size() == 2 && key[0] != '\0')) Broken("a key that is not a key");
    keys += key;
    for (const Answer& answer : decoder.TakeAnswers()) {
      if (answer.position && (answer.position->row < 1 || answer.position->column < 1)) {
        Broken("a cursor position off the screen");
      }
      if (answer.color &&
          !(answer.color->red >= 0 && answer.color->red <= 1 && answer.color->green >= 0 &&
            answer.color->green <= 1 && answer.color->blue >= 0 && answer.color->blue <= 1)) {
        Broken("a colour out of range");
      }
    }
    if (key.empty() && source.empty()) break;
  }
  if (!source.empty()) Broken("the decoder stopped taking input");
  bool printable = true;
  for (std::size_t i = 0; i < size; ++i) printable = printable && data[i] >= 0x20 && data[i] < 0x7f;
  if (printable && keys != std::string(reinterpret_cast<const char*>(data), size)) {
    Broken("printable input did not decode to itself");
  }
}

void FuzzLineEditor(const std::uint8_t* data, std::size_t size) {
  TestHost host;
  Reset(host);
  for (std::string& key : Keys(data, size)) {
    if (key != "\r") host.keys.push_back(std::move(key));
  }
  host.keys.push_back("\r");
  std::string line;
  RunProgram([&line] {
    Locate(10, 18);
    line = ReadLine();
  });
  if (line.size() > static_cast<std::size_t>(kLineInputLimit)) Broken("a line over 255 characters");
  if (Console().CursorColumn() != 1) Broken("the cursor is not at column 1 after Enter");
  CheckScreen();
}

void FuzzDataFile(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string store(reinterpret_cast<const char*>(data) + 1, size - 1);
  WriteStore(store);
  CheckRunner(store);
  WriteStore(store);
  CheckListing(store);
  CheckViewScreen(store, data[0]);
}

}  // namespace cuebatch::fuzz
