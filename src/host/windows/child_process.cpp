#include "host/windows/child_process.h"

#include "host/windows/files/held_children.h"
#include "host/windows/files/wide_text.h"

namespace cuebatch {
namespace {

// One argument as the C runtime reads it back: quoted when it has blanks or quotes, with each
// quote and each run of backslashes before a quote escaped.
void AppendQuoted(std::wstring& out, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    out += argument;
    return;
  }
  out += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
}

}  // namespace

std::wstring ChildCommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  if (argv.size() == 3 && (argv[1] == "/C" || argv[1] == "/c")) {
    line = L"\"" + WidePath(argv[0]) + L"\" /S /C \"" + WideFromUtf8(argv[2]) + L"\"";
    return line;
  }
  // The program's own path is a host path; the arguments are the program's to read.
  AppendQuoted(line, WidePath(argv[0]));
  for (std::size_t i = 1; i < argv.size(); ++i) {
    line += L' ';
    AppendQuoted(line, WideFromUtf8(argv[i]));
  }
  return line;
}

SpawnResult StartChildProcess(const std::vector<std::string>& argv, const ChildHandles& handles,
                              HANDLE* process) {
  if (argv.empty()) return SpawnResult::kNotFound;
  const std::wstring program = WidePath(argv[0]);
  std::wstring line = ChildCommandLine(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool redirected =
      handles.input != nullptr || handles.output != nullptr || handles.error != nullptr;
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.input != nullptr ? handles.input : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput =
        handles.output != nullptr ? handles.output : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = handles.error != nullptr ? handles.error : GetStdHandle(STD_ERROR_HANDLE);
  }
  const HANDLE job = JobOfHeldChildren();
  const bool held = job != nullptr;
  PROCESS_INFORMATION info{};
  const auto create = [&] {
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, redirected ? TRUE : FALSE,
                          held ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info) != 0;
  };
  // ERROR_INTERNAL_ERROR: the new process ended before it had started, not one instruction of
  // the program having run (wine gives it for about one start in 30 000 on a busy machine). The
  // start is tried once more; any other failure is the program's.
  bool created = create();
  if (!created && GetLastError() == ERROR_INTERNAL_ERROR) created = create();
  if (!created) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY
               ? SpawnResult::kNotFound
               : SpawnResult::kNotStartable;
  }
  if (held) {
    // Put in the job before it runs a single instruction, so that nothing it starts escapes.
    // Where jobs cannot nest (before Windows 8, in a job of someone else's) it runs as any child
    // does: the command is not refused for it.
    AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
  }
  CloseHandle(info.hThread);
  *process = info.hProcess;
  return SpawnResult::kRan;
}

ChildOutcome RunChildProcess(const std::vector<std::string>& argv) {
  HANDLE process = nullptr;
  const SpawnResult result = StartChildProcess(argv, {}, &process);
  if (result != SpawnResult::kRan) return result;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ChildOutcome outcome;
  if (GetExitCodeProcess(process, &code) != 0) outcome.exit_status = static_cast<int>(code);
  CloseHandle(process);
  return outcome;
}

}  // namespace cuebatch
