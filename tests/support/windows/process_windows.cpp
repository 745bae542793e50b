// The Windows half of the process drivers (process.h): programs started with CreateProcessW in a
// job object of their own that kills what is in it when it is closed, their standard input and
// output on anonymous pipes read by a thread; and, under wine, Linux programs started beside
// them through a shell script whose files carry their input, output and exit code.
#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "host/windows/files/wide_text.h"
#include "support/process.h"
#include "support/scratch.h"

namespace cuebatch::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What a child writes, gathered by a thread of its own: an anonymous pipe cannot be waited on
// with a limit.
struct ChildOutput {
  std::mutex mutex;
  std::condition_variable changed;
  std::string text;
  bool ended = false;
  std::thread reader;

  void Read(HANDLE output) {
    reader = std::thread([this, output] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(output, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        const std::lock_guard lock(mutex);
        text.append(buffer, got);
        changed.notify_all();
      }
      CloseHandle(output);
      const std::lock_guard lock(mutex);
      ended = true;
      changed.notify_all();
    });
  }
  void Join() {
    if (reader.joinable()) reader.join();
  }
};

namespace {

// One argument as the C runtime splits a command line: quoted when it has blanks or quotes,
// with each quote and each run of backslashes before a quote escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) AppendArgument(line, WideFromUtf8(argument));
  return line;
}

bool SameName(const std::wstring& entry, const std::wstring& name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                              static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// This program's environment with set on top of it, as CreateProcessW takes it: entries each
// ended by a NUL, and one more NUL at the end.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1) entries.emplace_back(e);
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : set) {
    const std::wstring wide_name = WideFromUtf8(name);
    std::erase_if(entries, [&](const std::wstring& e) { return SameName(e, wide_name); });
    entries.push_back(wide_name + L"=" + WideFromUtf8(value));
  }
  std::wstring block;
  for (const std::wstring& e : entries) block += e + L'\0';
  block += L'\0';
  return block;
}

// Pipes are made inheritable and handed over one child at a time: a child started meanwhile by
// another thread would inherit them too, and keep them open after the child they were for ended.
std::mutex& StartMutex() {
  static std::mutex mutex;
  return mutex;
}

struct Launched {
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  HANDLE input = nullptr;   // the child's standard input
  HANDLE output = nullptr;  // its standard output (and error)
};

void CloseIf(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A job that kills every process in it when its last handle is closed.
HANDLE KillingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
      0) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

Launched Launch(const std::vector<std::string>& argv, const fs::path& directory,
                const std::vector<std::pair<std::string, std::string>>& env, bool errors_apart) {
  Launched child;
  if (argv.empty()) return child;
  const std::lock_guard lock(StartMutex());
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE child_input = nullptr;
  HANDLE child_output = nullptr;
  if (CreatePipe(&child_input, &child.input, &inherited, 0) == 0) return {};
  if (CreatePipe(&child.output, &child_output, &inherited, 0) == 0) {
    CloseIf(child_input);
    CloseIf(child.input);
    return {};
  }
  SetHandleInformation(child.input, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(child.output, HANDLE_FLAG_INHERIT, 0);
  child.job = KillingJob();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = errors_apart ? GetStdHandle(STD_ERROR_HANDLE) : child_output;
  // A name alone is looked for as CreateProcessW looks for it; a path is taken as it is.
  const std::wstring program = WideFromUtf8(argv[0]);
  const bool path = program.find_first_of(L"\\/:") != std::wstring::npos;
  std::wstring line = CommandLine(argv);
  std::wstring environment = EnvironmentBlock(env);
  const std::wstring dir = directory.wstring();
  // The child is made in its job, not put there once made.
  STARTUPINFOEXW extended{};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list(list_size);
  extended.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  const bool in_job =
      child.job != nullptr &&
      InitializeProcThreadAttributeList(extended.lpAttributeList, 1, 0, &list_size) != 0 &&
      UpdateProcThreadAttribute(extended.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST,
                                &child.job, sizeof child.job, nullptr, nullptr) != 0;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(
      path ? program.c_str() : nullptr, line.data(), nullptr, nullptr, TRUE,
      CREATE_UNICODE_ENVIRONMENT | (in_job ? EXTENDED_STARTUPINFO_PRESENT : CREATE_SUSPENDED),
      environment.data(), dir.empty() ? nullptr : dir.c_str(),
      in_job ? &extended.StartupInfo : &startup, &info);
  if (in_job) DeleteProcThreadAttributeList(extended.lpAttributeList);
  CloseIf(child_input);
  CloseIf(child_output);
  if (started == 0) {
    CloseIf(child.input);
    CloseIf(child.output);
    CloseIf(child.job);
    return {};
  }
  if (!in_job) {
    if (child.job != nullptr && AssignProcessToJobObject(child.job, info.hProcess) == 0) {
      CloseIf(child.job);
    }
    ResumeThread(info.hThread);
  }
  CloseHandle(info.hThread);
  child.process = info.hProcess;
  return child;
}

// Kills what is left in the job (the program, or what it started and left behind) and lets the
// job go.
void EndJob(HANDLE& job) {
  if (job == nullptr) return;
  TerminateJobObject(job, 1);
  CloseIf(job);
}

DWORD Milliseconds(std::chrono::milliseconds limit) {
  return limit.count() <= 0 ? 0 : static_cast<DWORD>(limit.count());
}

// Waits for the process within limit; its exit code, or -1 (and it is killed) after the limit.
int AwaitExit(HANDLE process, HANDLE job, std::chrono::milliseconds limit, bool* timed_out) {
  if (WaitForSingleObject(process, Milliseconds(limit)) != WAIT_OBJECT_0) {
    *timed_out = true;
    if (job != nullptr) {
      TerminateJobObject(job, 1);
    } else {
      TerminateProcess(process, 1);
    }
    WaitForSingleObject(process, 10000);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0 ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  Launched child = Launch(argv, options.directory, options.env, options.errors_apart);
  ChildRun run;
  if (child.process == nullptr) {
    run.output = "the program could not be started: " + (argv.empty() ? "" : argv[0]);
    return run;
  }
  ChildOutput pipes;
  pipes.Read(child.output);
  std::thread feeder([&child, &options] {
    WriteAll(child.input, options.input);
    CloseIf(child.input);
  });
  run.exit_code = AwaitExit(child.process, child.job, options.limit, &run.timed_out);
  EndJob(child.job);
  // A feeder still blocked on a full pipe gets its write broken once the child is gone.
  feeder.join();
  pipes.Join();
  run.output = pipes.text;
  CloseIf(child.process);
  return run;
}

PipedChild::PipedChild(const std::vector<std::string>& argv, const fs::path& directory,
                       const std::vector<std::pair<std::string, std::string>>& env)
    : pipes_(std::make_unique<ChildOutput>()) {
  const Launched child = Launch(argv, directory, env, false);
  job_ = child.job;
  process_ = child.process;
  input_ = child.input;
  if (child.output != nullptr) {
    pipes_->Read(child.output);
  } else {
    pipes_->ended = true;
  }
}

PipedChild::~PipedChild() {
  HANDLE input = input_;
  CloseIf(input);
  HANDLE job = job_;
  if (job != nullptr) {
    EndJob(job);
  } else if (process_ != nullptr) {
    TerminateProcess(process_, 1);
  }
  if (process_ != nullptr) WaitForSingleObject(process_, 10000);
  pipes_->Join();
  HANDLE process = process_;
  CloseIf(process);
}

void PipedChild::Type(std::string_view keys) const {
  if (input_ != nullptr) WriteAll(input_, keys);
}

void PipedChild::Kill() const {
  if (process_ != nullptr) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
  }
}

bool PipedChild::WaitFor(std::string_view text, std::chrono::milliseconds limit) {
  std::unique_lock lock(pipes_->mutex);
  return pipes_->changed.wait_for(lock, limit, [&] {
    return pipes_->text.find(text) != std::string::npos || pipes_->ended;
  }) && pipes_->text.find(text) != std::string::npos;
}

int PipedChild::Finish(bool keep_input, std::chrono::milliseconds limit) {
  if (process_ == nullptr) return -1;
  if (!keep_input) {
    HANDLE input = input_;
    CloseIf(input);
    input_ = nullptr;
  }
  bool timed_out = false;
  const int code = AwaitExit(process_, job_, limit, &timed_out);
  HANDLE job = job_;
  EndJob(job);
  job_ = nullptr;
  pipes_->Join();
  return code;
}

std::string PipedChild::output() const {
  const std::lock_guard lock(pipes_->mutex);
  return pipes_->text;
}

std::string SelfPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return Utf8FromWide(path);
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string LinuxPath(const fs::path& path) {
  using UnixName = char* (*)(const wchar_t*);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return "";
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (unix_name == nullptr) return "";
  char* name = unix_name(fs::absolute(path).wstring().c_str());
  if (name == nullptr) return "";
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

namespace {

// A word of the POSIX shell that stands for text exactly.
std::string Quoted(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// Starts a Linux program with argv, without waiting: wine starts it, gives no handle of it, and
// does not hand it pipes, so all it needs comes in its arguments and files.
bool StartLinux(const std::vector<std::string>& argv) {
  std::wstring line = CommandLine(argv);
  const std::wstring program = WideFromUtf8(argv[0]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const std::lock_guard lock(StartMutex());
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &info) == 0) {
    return false;
  }
  if (info.hThread != nullptr) CloseHandle(info.hThread);
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  return true;
}

}  // namespace

LinuxChild::LinuxChild(const std::vector<std::string>& argv, const ChildOptions& options)
    : files_(std::make_unique<ScratchDirectory>("cuebatch-linux-child")) {
  const std::string place = LinuxPath(files_->path());
  const std::string directory =
      LinuxPath(options.directory.empty() ? fs::current_path() : options.directory);
  if (argv.empty() || files_->path().empty() || place.empty() || directory.empty()) {
    why_not_ = "no Linux program can be run from here";
    return;
  }
  WriteBytes(files_->path() / "input", options.input);
  // The program leads a session (so a process group) of its own, whose number is kept for the
  // kill; timeout kills the group too at the limit, should this program be gone by then.
  const long long seconds = options.limit.count() / 1000 + 1;
  std::string script = "cd " + Quoted(directory) + " || exit 126\nunset COMSPEC\n";
  for (const auto& [name, value] : options.env) {
    script += "export " + name + "=" + Quoted(value) + "\n";
  }
  script += "setsid -w sh -c 'echo $$ > \"$0/group\"; shift; exec timeout -k 5 " +
            std::to_string(seconds) + " \"$@\"' " + Quoted(place) + " -";
  for (const std::string& argument : argv) script += " " + Quoted(argument);
  script += " < " + Quoted(place + "/input") + " > " + Quoted(place + "/output") + " 2>&1\n";
  script += "echo $? > " + Quoted(place + "/status.new") + "\nmv " + Quoted(place + "/status.new") +
            " " + Quoted(place + "/status") + "\n";
  WriteBytes(files_->path() / "run.sh", script);
  if (!StartLinux({"/bin/sh", place + "/run.sh"})) why_not_ = "/bin/sh could not be started";
}

LinuxChild::~LinuxChild() {
  if (why_not_.empty() && !finished_) Finish(std::chrono::milliseconds(0));
}

bool LinuxChild::Ended() const {
  return !why_not_.empty() || fs::exists(files_->path() / "status");
}

std::string LinuxChild::output() const {
  return why_not_.empty() ? ReadBytes(files_->path() / "output") : why_not_;
}

bool LinuxChild::WaitFor(std::string_view text, std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const bool ended = Ended();
    if (output().find(text) != std::string::npos) return true;
    if (ended || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ChildRun LinuxChild::Finish(std::chrono::milliseconds limit) {
  ChildRun run;
  if (!why_not_.empty()) {
    run.output = why_not_;
    return run;
  }
  finished_ = true;
  const auto deadline = Clock::now() + limit;
  while (!Ended() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Ended()) {
    run.timed_out = true;
    // The group may not be known yet, if the shell has not come so far: it is looked for a while.
    std::string group;
    for (int i = 0; i < 1000 && (group = ReadBytes(files_->path() / "group")).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!group.empty()) {
      StartLinux({"/bin/kill", "-KILL", "--", "-" + group.substr(0, group.find('\n'))});
    }
    for (int i = 0; i < 1000 && !Ended(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  run.output = output();
  const int code = std::atoi(ReadBytes(files_->path() / "status").c_str());
  if (run.timed_out || code > 128) {
    run.signal = run.timed_out ? 9 : code - 128;
  } else {
    run.exit_code = code;
  }
  return run;
}

ChildRun RunLinuxChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  LinuxChild child(argv, options);
  return child.Finish(options.limit);
}

}  // namespace cuebatch::testing
