// Keys on a real terminal as tmux and screen deliver them: an Esc they held back comes in one
// write with the key typed after it, and each is a key of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/posix/pty_session.h"
#include "support/scratch.h"

namespace cuebatch::e2e {
namespace {

TEST(KeysEndToEnd, EscAndTheLetterAfterItInOneWriteAreBothKeys) {
  const testing::ScratchDirectory scratch("cuebatch-keys");
  const std::filesystem::path& dir = scratch.path();
  std::filesystem::create_directory(dir / "DATA");
  testing::PtySession session;
  testing::Launch launch;
  launch.directory = dir;
  launch.args = {"-C"};
  launch.term = "tmux-256color";
  session.Start(launch);
  const auto wait_for = [&](int row, int column, const std::string& text) {
    return session.WaitFor([&](const testing::Screen& screen) {
      return screen.Text(row, column, static_cast<int>(text.size())) == text;
    });
  };
  const auto dump = [&] { return session.Capture().Dump(); };
  ASSERT_TRUE(wait_for(14, 27, "Please Enter Selection :")) << dump();
  session.Type("a");
  ASSERT_TRUE(wait_for(5, 3, "Today's Date")) << dump();
  // A name typed, cleared with Esc, and another typed: the Esc and the W arrive together.
  session.Type("nHello");
  ASSERT_TRUE(wait_for(7, 18, "Hello")) << dump();
  session.Type("\x1bWorld\r");
  ASSERT_TRUE(wait_for(7, 18, "World ")) << dump();
  session.Type("pC:\\X\rfPROG\rqq");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  const std::string store = testing::ReadBytes(dir / "DATA" / "VUDO.DAT");
  ASSERT_EQ(store.size(), 234u);
  EXPECT_EQ(store.substr(22, 6), "World ");
}

}  // namespace
}  // namespace cuebatch::e2e
