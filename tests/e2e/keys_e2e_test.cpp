// Keys on a real terminal as tmux and screen deliver them: an Esc they held back comes in one
// write with the key typed after it, and each is a key of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/posix/pty_process.h"
#include "support/scratch.h"

namespace cuebatch::e2e {
namespace {

TEST(KeysEndToEnd, EscAndTheLetterAfterItInOneWriteAreBothKeys) {
  const testing::ScratchDirectory scratch("cuebatch-keys");
  const std::filesystem::path& dir = scratch.path();
  std::filesystem::create_directory(dir / "DATA");
  testing::PtyProcess program({CUEBATCH_BINARY, "-C"}, dir, "tmux-256color");
  ASSERT_TRUE(program.started());
  testing::VtScreen screen(25, 80, true, testing::Capability("tmux-256color", "acsc"), false);
  program.ShowOn(screen);
  const auto wait_for = [&](int row, int column, const std::string& text) {
    return program.ReadUntil(
        [&] { return screen.Text(row, column, static_cast<int>(text.size())) == text; });
  };
  ASSERT_TRUE(wait_for(14, 27, "Please Enter Selection :")) << screen.Dump();
  program.Type("a");
  ASSERT_TRUE(wait_for(5, 3, "Today's Date")) << screen.Dump();
  // A name typed, cleared with Esc, and another typed: the Esc and the W arrive together.
  program.Type("nHello");
  ASSERT_TRUE(wait_for(7, 18, "Hello")) << screen.Dump();
  program.Type("\x1bWorld\r");
  ASSERT_TRUE(wait_for(7, 18, "World ")) << screen.Dump();
  program.Type("pC:\\X\rfPROG\rqq");
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.exit_code(), 0);
  const std::string store = testing::ReadBytes(dir / "DATA" / "VUDO.DAT");
  ASSERT_EQ(store.size(), 234u);
  EXPECT_EQ(store.substr(22, 6), "World ");
}

}  // namespace
}  // namespace cuebatch::e2e
