// A test of the built program on a terminal: a harness, and a working directory in its scratch
// directory that holds an empty DATA directory.
#pragma once

#include <filesystem>
#include <string>

#include "support/posix/tmux_session.h"

namespace cuebatch::e2e {

using testing::ColourWanted;
using testing::kSessionTimeout;
using testing::kTerminalColour;
using testing::Screen;
using testing::ScreenCell;
using testing::ShellQuote;
using testing::TmuxSession;

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = pty_.ScratchDir() / "work";
    std::filesystem::create_directories(dir_ / "DATA");
  }

  // Waits for a file that a shell command writes.
  bool WaitForFile(const std::filesystem::path& path) {
    return pty_.WaitFor([&](const Screen&) {
      return std::filesystem::exists(path) && !testing::ReadBytes(path).empty();
    });
  }

  TmuxSession pty_;
  std::filesystem::path dir_;
};

}  // namespace cuebatch::e2e
