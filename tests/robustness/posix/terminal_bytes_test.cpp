// Odd event files on a real terminal: the program in a pseudo-terminal shows records whose fields
// hold control bytes and escape sequences, and no byte of the data reaches the terminal raw:
// control bytes are shown as their pictures, and the sequences hidden in a field are never sent.
#include <string>

#include "robustness/fault_tools.h"
#include "store/event_record.h"
#include "support/posix/pty_process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using TerminalBytesTest = Scenario;

// The bytes a terminal must never get from the program: the C0 controls other than ESC, CR, LF
// and BS, and DEL.
bool Forbidden(unsigned char byte) {
  return (byte < 0x20 && byte != 0x1b && byte != '\r' && byte != '\n' && byte != '\b') ||
         byte == 0x7f;
}

TEST_F(TerminalBytesTest, NoRawByteOfTheDataReachesTheTerminal) {
  const std::string hostile("\x1b]0;PWNED\x07\x01\x0e\x1b[6n", 16);
  // The creation stamps are shown as stored, the text fields in capitals: both kinds carry one.
  WriteStore(MakeRecord(hostile, "c:\\" + hostile, "\x1b[6n", hostile, 2, hostile, "\x1b]0;P\x07",
                        "\x1b[6n") +
             MakeRecord(std::string("\0\x05\x7f\x9b", 4), "c:\\\x18\x1a", "x", "", 1));
  PtyProcess program({CUEBATCH_BINARY, "-C"}, dir_);
  ASSERT_TRUE(program.started());
  program.ReadUntilIdle();
  for (const char* key : {"V", "+", "-", "Q", "P", "+", "Q", "D", "+", "Q", "Q"}) {
    program.Type(key);
    program.ReadUntilIdle();
  }
  ASSERT_TRUE(program.WaitForEnd()) << program.output();
  const std::string& out = program.output();
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_FALSE(Forbidden(static_cast<unsigned char>(out[i])))
        << "byte " << static_cast<int>(static_cast<unsigned char>(out[i])) << " at " << i;
  }
  EXPECT_EQ(out.find("\x1b]0;"), std::string::npos) << "a title escape from the data was sent";
  EXPECT_EQ(out.find("\x1b[6n"), std::string::npos) << "a status request from the data was sent";
  EXPECT_EQ(out.find("\x1b[6N"), std::string::npos) << "an escape from the data was sent";
  EXPECT_NE(out.find("\xe2\x98\xba"), std::string::npos) << "byte 1 is shown as its smiling face";
  EXPECT_NE(out.find("\xe2\x86\x91"), std::string::npos) << "byte 24 is shown as its arrow";
  EXPECT_EQ(StoreBytes().size(), 2u * kEventRecordLength);
}

}  // namespace
}  // namespace cuebatch::testing
