#include "robustness/windows/shared_data_fixture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace cuebatch::testing {

namespace fs = std::filesystem;

namespace {

std::string LinuxBuild() {
  return CUEBATCH_LINUX_BUILD;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool ProcessEnds(const std::string& id) {
  const HANDLE process =
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(id.c_str(), nullptr, 10)));
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

void SharedDataTest::SetUp() {
  Scenario::SetUp();
  WriteBytes(dir_ / "true.cmd", "@exit /b 0\r\n");
  // Named by a Windows path, as COMSPEC is on Windows: the build's own path is a Linux one.
  fs::copy_file(CUEBATCH_TEST_PROCESSOR, dir_ / "processor.exe");
}

void SharedDataTest::FreshData() const {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Data(), ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
}

bool SharedDataTest::LinuxBeside(std::string* why_not) {
  if (!UnderWine()) {
    *why_not = "Linux programs run beside this one only under wine";
    return false;
  }
  if (LinuxBuild().empty()) {
    *why_not = "no Linux build was given (CUEBATCH_LINUX_BUILD)";
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> SharedDataTest::Processor(
    const std::string& mode) const {
  return {{"COMSPEC", (dir_ / "processor.exe").string()}, {"CUEBATCH_TEST_PROCESSOR", mode}};
}

Started::Started(Side side, const std::vector<std::string>& argv, const ChildOptions& options) {
  if (side == Side::kWindows) {
    windows_ = std::make_unique<PipedChild>(argv, options.directory, options.env);
  } else {
    linux_ = std::make_unique<LinuxChild>(argv, options);
  }
}

bool Started::WaitFor(std::string_view text) const {
  return windows_ ? windows_->WaitFor(text, std::chrono::minutes(1))
                  : linux_->WaitFor(text, std::chrono::minutes(1));
}

ChildRun Started::Finish() {
  if (linux_) return linux_->Finish();
  ChildRun run;
  run.exit_code = windows_->Finish();
  run.output = windows_->output();
  return run;
}

namespace {

std::vector<std::string> CuebatchCommand(Side side, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {side == Side::kWindows ? std::string(CUEBATCH_BINARY)
                                                          : LinuxBuild() + "/cuebatch"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::vector<std::string> DriverCommandOf(Side side) {
  return side == Side::kWindows ? DriverCommand()
                                : std::vector<std::string>{LinuxBuild() + "/cuebatch_store_driver"};
}

}  // namespace

ChildRun SharedDataTest::Cuebatch(Side side, const std::vector<std::string>& arguments,
                                  std::vector<std::pair<std::string, std::string>> env,
                                  const std::string& input) const {
  ChildOptions options;
  options.directory = dir_;
  options.env = std::move(env);
  options.input = input;
  const std::vector<std::string> argv = CuebatchCommand(side, arguments);
  return side == Side::kWindows ? RunChild(argv, options) : RunLinuxChild(argv, options);
}

ChildRun SharedDataTest::Driver(Side side, const std::string& command,
                                std::vector<std::pair<std::string, std::string>> env) const {
  ChildOptions options;
  options.directory = dir_;
  options.env = std::move(env);
  options.env.push_back(DriverEnv(command));
  const std::vector<std::string> argv = DriverCommandOf(side);
  return side == Side::kWindows ? RunChild(argv, options) : RunLinuxChild(argv, options);
}

std::unique_ptr<Started> SharedDataTest::Start(
    Side side, const std::vector<std::string>& arguments,
    std::vector<std::pair<std::string, std::string>> env) const {
  ChildOptions options;
  options.directory = dir_;
  options.env = std::move(env);
  return std::make_unique<Started>(side, CuebatchCommand(side, arguments), options);
}

std::unique_ptr<Started> SharedDataTest::StartDriver(
    Side side, const std::string& command,
    std::vector<std::pair<std::string, std::string>> env) const {
  ChildOptions options;
  options.directory = dir_;
  options.env = std::move(env);
  options.env.push_back(DriverEnv(command));
  return std::make_unique<Started>(side, DriverCommandOf(side), options);
}

ChildRun SharedDataTest::Linux(const std::vector<std::string>& argv) const {
  ChildOptions options;
  options.directory = dir_;
  return RunLinuxChild(argv, options);
}

void SharedDataTest::WriteTick() const {
  // cmd's side: the note, then a pause by the tests' command processor, longer while the file
  // hold is there.
  WriteBytes(dir_ / "tick.cmd",
             "@>>log echo %1\r\n"
             ":held\r\n"
             "@if exist hold processor.exe pause 50 & goto held\r\n"
             "@processor.exe pause 300\r\n");
  std::string why_not;
  if (!LinuxBeside(&why_not)) return;
  WriteBytes(dir_ / "tick",
             "#!/bin/sh\necho \"$1\" >> log\nwhile [ -e hold ]; do sleep 0.05; done\nsleep 0.3\n");
  const ChildRun made = Linux({"/bin/chmod", "+x", "tick"});
  EXPECT_EQ(made.exit_code, 0) << made.output;
}

std::string SharedDataTest::Log() const {
  std::string log = FileBytes(dir_ / "log").value_or("");
  std::erase(log, '\r');
  return log;
}

}  // namespace cuebatch::testing
