#include "support/posix/pty_session.h"

namespace cuebatch::testing {

void PtySession::Start(const Launch& launch) {
  const std::string term = launch.term.empty() ? "xterm-256color" : launch.term;
  process_.reset();
  emulator_ = std::make_unique<VtScreen>(launch.rows, launch.columns, true,
                                         Capability(term, "acsc"), false);
  std::vector<std::string> argv{CUEBATCH_BINARY};
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  process_ = std::make_unique<PtyProcess>(argv, launch.directory, term, launch.rows, launch.columns,
                                          launch.env);
  ASSERT_TRUE(process_->started()) << "the program did not start";
  process_->ShowOn(*emulator_);
}

void PtySession::Type(std::string_view bytes) {
  if (process_) process_->Type(bytes);
}

void PtySession::Resize(int rows, int columns) {
  if (process_) process_->Resize(rows, columns);
}

Screen PtySession::Capture() {
  if (process_) process_->ReadWaiting();
  return emulator_ ? emulator_->Shown() : Screen{};
}

bool PtySession::WaitFor(const std::function<bool(const Screen&)>& condition,
                         std::chrono::milliseconds timeout) {
  return process_ && process_->ReadUntil([&] { return condition(emulator_->Shown()); }, timeout);
}

bool PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  return process_ && process_->WaitForEnd(timeout);
}

std::optional<int> PtySession::ExitStatus() {
  if (!process_ || !process_->exited() || process_->signal() != 0) return std::nullopt;
  return process_->exit_code();
}

int PtySession::ExitSignal() {
  return process_ ? process_->signal() : 0;
}

pid_t PtySession::Pid() {
  return process_ ? process_->pid() : -1;
}

void PtySession::End() {
  // The process kills its groups when it is dropped; what was shown stays.
  process_.reset();
}

}  // namespace cuebatch::testing
