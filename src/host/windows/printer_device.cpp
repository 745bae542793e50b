#include "host/printer_device.h"

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "host/windows/child_process.h"
#include "host/windows/files/wide_text.h"

namespace cuebatch {
namespace {

PrinterFailure WriteFailure(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return PrinterFailure::kOutOfPaper;
  }
  if (error == WAIT_TIMEOUT || error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT) {
    return PrinterFailure::kTimeout;
  }
  return PrinterFailure::kFault;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset() {
    if (ok()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Writes all of bytes; 0 or the error.
DWORD WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

// A file or a device: the job is appended.
PrinterFailure AppendToDevice(const std::string& path, std::string_view bytes) {
  const Handle file(CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return WriteFailure(GetLastError());
  const DWORD error = WriteAll(file.get(), bytes);
  return error == 0 ? PrinterFailure::kNone : WriteFailure(error);
}

// A command through cmd.exe that takes the job on its standard input and must end with 0.
PrinterFailure PipeToCommand(const std::string& command, std::string_view bytes,
                             std::chrono::milliseconds timeout) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // A pipe that holds the whole job, so that writing it cannot wait for a command that never reads.
  const DWORD room = static_cast<DWORD>(bytes.size() + 4096);
  if (CreatePipe(&read_end, &write_end, &inherit, room) == 0) return PrinterFailure::kFault;
  Handle reader(read_end);
  Handle writer(write_end);
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  const Handle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
  std::wstring comspec = EnvironmentValue(L"COMSPEC");
  if (comspec.empty()) comspec = EnvironmentValue(L"SystemRoot") + L"\\System32\\cmd.exe";
  HANDLE started = nullptr;
  const SpawnResult result = StartChildProcess({Utf8FromWide(comspec), "/C", command},
                                               {reader.get(), nul.get(), nul.get()}, &started);
  if (result != SpawnResult::kRan) return PrinterFailure::kFault;
  const Handle process(started);
  reader.Reset();
  DWORD error = WriteAll(writer.get(), bytes);
  // A program that stopped reading early is judged by its exit code alone.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) error = 0;
  writer.Reset();
  const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count()));
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    return PrinterFailure::kTimeout;
  }
  DWORD exit_code = 1;
  GetExitCodeProcess(process.get(), &exit_code);
  return error == 0 && exit_code == 0 ? PrinterFailure::kNone : PrinterFailure::kFault;
}

// The spooler's calls, from winspool.drv loaded when a job goes to it: loaded at the start, it
// brings in user32 (it does under wine), and wine then starts its desktop process first.
struct Spooler {
  HMODULE library = nullptr;
  decltype(&GetDefaultPrinterW) get_default_printer = nullptr;
  decltype(&OpenPrinterW) open_printer = nullptr;
  decltype(&StartDocPrinterW) start_doc = nullptr;
  decltype(&StartPagePrinter) start_page = nullptr;
  decltype(&WritePrinter) write = nullptr;
  decltype(&EndPagePrinter) end_page = nullptr;
  decltype(&EndDocPrinter) end_doc = nullptr;
  decltype(&ClosePrinter) close = nullptr;

  bool Loaded() const {
    return get_default_printer != nullptr && open_printer != nullptr && start_doc != nullptr &&
           start_page != nullptr && write != nullptr && end_page != nullptr && end_doc != nullptr &&
           close != nullptr;
  }
};

template <typename Function>
void Find(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The spooler's calls, or nullptr when the system has no spooler.
const Spooler* TheSpooler() {
  static const Spooler spooler = [] {
    Spooler found;
    found.library = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (found.library == nullptr) return found;
    Find(found.library, "GetDefaultPrinterW", &found.get_default_printer);
    Find(found.library, "OpenPrinterW", &found.open_printer);
    Find(found.library, "StartDocPrinterW", &found.start_doc);
    Find(found.library, "StartPagePrinter", &found.start_page);
    Find(found.library, "WritePrinter", &found.write);
    Find(found.library, "EndPagePrinter", &found.end_page);
    Find(found.library, "EndDocPrinter", &found.end_doc);
    Find(found.library, "ClosePrinter", &found.close);
    return found;
  }();
  return spooler.Loaded() ? &spooler : nullptr;
}

// The default printer, through the spooler, the job as raw bytes.
PrinterFailure SendToSpooler(std::string_view bytes) {
  const Spooler* loaded = TheSpooler();
  if (loaded == nullptr) return PrinterFailure::kFault;
  const Spooler& spooler = *loaded;
  DWORD size = 0;
  spooler.get_default_printer(nullptr, &size);
  if (size == 0) return PrinterFailure::kFault;
  std::wstring name(size, L'\0');
  if (spooler.get_default_printer(name.data(), &size) == 0) return PrinterFailure::kFault;
  name.resize(size > 0 ? size - 1 : 0);
  HANDLE printer = nullptr;
  if (spooler.open_printer(name.data(), &printer, nullptr) == 0) return PrinterFailure::kFault;
  wchar_t document[] = L"Cuebatch";
  wchar_t raw[] = L"RAW";
  DOC_INFO_1W info{document, nullptr, raw};
  bool ok = spooler.start_doc(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
  if (ok) {
    ok = spooler.start_page(printer) != 0;
    std::string_view rest = bytes;
    while (ok && !rest.empty()) {
      DWORD written = 0;
      const DWORD chunk = rest.size() > 65536 ? 65536 : static_cast<DWORD>(rest.size());
      ok = spooler.write(printer, const_cast<char*>(rest.data()), chunk, &written) != 0 &&
           written > 0;
      if (ok) rest.remove_prefix(written);
    }
    ok = spooler.end_page(printer) != 0 && ok;
    ok = spooler.end_doc(printer) != 0 && ok;
  }
  const DWORD error = ok ? 0 : GetLastError();
  spooler.close(printer);
  return ok ? PrinterFailure::kNone : WriteFailure(error);
}

}  // namespace

PrinterFailure DeliverPrintJob(std::string_view bytes, std::chrono::milliseconds timeout) {
  if (bytes.empty()) return PrinterFailure::kNone;
  const std::wstring setting = EnvironmentValue(L"CUEBATCH_PRINTER");
  if (setting.empty()) return SendToSpooler(bytes);
  if (setting[0] == L'|') return PipeToCommand(Utf8FromWide(setting.substr(1)), bytes, timeout);
  return AppendToDevice(Utf8FromWide(setting), bytes);
}

}  // namespace cuebatch
