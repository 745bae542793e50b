// A test of the built program on a terminal: a harness, and a working directory in its scratch
// directory that holds an empty DATA directory.
#pragma once

#include <filesystem>
#include <string>

#include "e2e/pty_harness.h"

namespace cuebatch::e2e {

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

  PtyHarness pty_;
  std::filesystem::path dir_;
};

}  // namespace cuebatch::e2e
