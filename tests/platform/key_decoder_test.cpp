#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/case_names.h"
#ifndef _WIN32
#include "platform/posix/terminfo.h"
#endif

namespace cuebatch {
namespace {

// Bytes in bursts: within a burst every byte is there at once; between two bursts a read that
// waits finds nothing (the sender paused longer than any wait of the decoder).
class BurstSource final : public ByteSource {
 public:
  explicit BurstSource(std::vector<std::string> bursts) {
    for (const std::string& burst : bursts) bursts_.emplace_back(burst);
  }
  std::optional<std::uint8_t> Next(int /*wait_ms*/) override {
    while (!bursts_.empty() && bursts_.front().empty()) {
      bursts_.pop_front();
      if (paused_) {
        paused_ = false;
        return std::nullopt;
      }
    }
    if (bursts_.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(bursts_.front().front());
    bursts_.front().erase(0, 1);
    // The end of a burst is a pause that one read notices.
    if (bursts_.front().empty()) paused_ = true;
    return byte;
  }

 private:
  std::deque<std::string> bursts_;
  bool paused_ = false;
};

// Every key the decoder makes of the bursts, up to the end of the input ("" included for the
// reads that made no key).
std::vector<std::string> Decode(std::vector<std::string> bursts) {
  BurstSource source(std::move(bursts));
  KeyDecoder decoder;
  std::vector<std::string> keys;
  for (int reads = 0; reads < 64; ++reads) {
    std::string key = decoder.Read(source);
    keys.push_back(key);
  }
  while (!keys.empty() && keys.back().empty()) keys.pop_back();
  return keys;
}

std::string Scan(char code) {
  return ScanKey(code);
}

struct KeyCase {
  const char* what;
  std::string bytes;
  std::string key;
};

class OneKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OneKey, DecodesToItsKeyText) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Decode({c.bytes}), std::vector<std::string>{c.key}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OneKey,
    ::testing::Values(
        KeyCase{"letter", "a", "a"}, KeyCase{"capital", "Q", "Q"},
        KeyCase{"Enter (CR)", "\r", "\r"}, KeyCase{"Enter (LF)", "\n", "\r"},
        KeyCase{"CR LF is one Enter", "\r\n", "\r"}, KeyCase{"Tab", "\t", "\t"},
        KeyCase{"Backspace (DEL)", "\x7f", "\b"}, KeyCase{"Backspace (BS)", "\b", "\b"},
        KeyCase{"Ctrl+A", "\x01", "\x01"},
        KeyCase{"Ctrl+@", std::string(1, '\0'), Scan(scan::kCtrlAt)},
        KeyCase{"lone Esc", "\x1b", "\x1b"},
        // xterm, normal and application cursor keys
        KeyCase{"Up", "\x1b[A", Scan(scan::kUp)}, KeyCase{"Down", "\x1b[B", Scan(scan::kDown)},
        KeyCase{"Right", "\x1b[C", Scan(scan::kRight)},
        KeyCase{"Left", "\x1b[D", Scan(scan::kLeft)},
        KeyCase{"Up (SS3)", "\x1bOA", Scan(scan::kUp)},
        KeyCase{"Left (SS3)", "\x1bOD", Scan(scan::kLeft)},
        KeyCase{"Home (CSI H)", "\x1b[H", Scan(scan::kHome)},
        KeyCase{"End (CSI F)", "\x1b[F", Scan(scan::kEnd)},
        KeyCase{"Home (SS3)", "\x1bOH", Scan(scan::kHome)},
        KeyCase{"End (SS3)", "\x1bOF", Scan(scan::kEnd)},
        // VT220 editing keypad, with rxvt's and the Linux console's Home and End
        KeyCase{"Home (1~)", "\x1b[1~", Scan(scan::kHome)},
        KeyCase{"Ins", "\x1b[2~", Scan(scan::kInsert)},
        KeyCase{"Del", "\x1b[3~", Scan(scan::kDelete)},
        KeyCase{"End (4~)", "\x1b[4~", Scan(scan::kEnd)},
        KeyCase{"PgUp", "\x1b[5~", Scan(scan::kPageUp)},
        KeyCase{"PgDn", "\x1b[6~", Scan(scan::kPageDown)},
        KeyCase{"Home (rxvt 7~)", "\x1b[7~", Scan(scan::kHome)},
        KeyCase{"End (rxvt 8~)", "\x1b[8~", Scan(scan::kEnd)},
        // function keys
        KeyCase{"F1 (SS3)", "\x1bOP", Scan(scan::kF1)}, KeyCase{"F4 (SS3)", "\x1bOS", Scan(62)},
        KeyCase{"F1 (11~)", "\x1b[11~", Scan(scan::kF1)}, KeyCase{"F5", "\x1b[15~", Scan(63)},
        KeyCase{"F6", "\x1b[17~", Scan(64)}, KeyCase{"F10", "\x1b[21~", Scan(68)},
        KeyCase{"F11", "\x1b[23~", Scan(scan::kF11)}, KeyCase{"F12", "\x1b[24~", Scan(scan::kF12)},
        KeyCase{"F1 (Linux console)", "\x1b[[A", Scan(scan::kF1)},
        KeyCase{"F5 (Linux console)", "\x1b[[E", Scan(63)},
        // modifiers as xterm sends them
        KeyCase{"Ctrl+Left", "\x1b[1;5D", Scan(scan::kCtrlLeft)},
        KeyCase{"Ctrl+Right", "\x1b[1;5C", Scan(scan::kCtrlRight)},
        KeyCase{"Ctrl+End", "\x1b[1;5F", Scan(scan::kCtrlEnd)},
        KeyCase{"Ctrl+Home", "\x1b[1;5H", Scan(scan::kCtrlHome)},
        KeyCase{"Shift+Up is Up", "\x1b[1;2A", Scan(scan::kUp)},
        KeyCase{"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", Scan(scan::kCtrlLeft)},
        KeyCase{"Alt+Left", "\x1b[1;3D", Scan(scan::kAltLeft)},
        KeyCase{"Ctrl+Alt+Left is Alt+Left", "\x1b[1;7D", Scan(scan::kAltLeft)},
        KeyCase{"Ctrl+Del", "\x1b[3;5~", Scan(scan::kCtrlDelete)},
        KeyCase{"Ctrl+PgUp", "\x1b[5;5~", Scan(scan::kCtrlPageUp)},
        KeyCase{"Shift+F1", "\x1b[1;2P", Scan(scan::kShiftF1)},
        KeyCase{"Ctrl+F5", "\x1b[15;5~", Scan(scan::kCtrlF1 + 4)},
        KeyCase{"Alt+F12", "\x1b[24;3~", Scan(scan::kAltF12)},
        KeyCase{"Ctrl+Left (old form)", "\x1b[5D", Scan(scan::kCtrlLeft)},
        KeyCase{"Ctrl+Left (SS3 with modifier)", "\x1bO5D", Scan(scan::kCtrlLeft)},
        KeyCase{"Shift+Tab", "\x1b[Z", Scan(scan::kShiftTab)},
        // rxvt's modified keys
        KeyCase{"rxvt Ctrl+Left", "\x1bOd", Scan(scan::kCtrlLeft)},
        KeyCase{"rxvt Ctrl+Right", "\x1bOc", Scan(scan::kCtrlRight)},
        KeyCase{"rxvt Shift+Up", "\x1b[a", Scan(scan::kUp)},
        KeyCase{"rxvt Ctrl+End", "\x1b[8^", Scan(scan::kCtrlEnd)},
        KeyCase{"rxvt Shift+End", "\x1b[8$", Scan(scan::kEnd)},
        KeyCase{"rxvt Ctrl+Shift+Del", "\x1b[3@", Scan(scan::kCtrlDelete)},
        KeyCase{"rxvt Alt+Up", "\x1b\x1b[A", Scan(scan::kAltUp)},
        // application keypad
        KeyCase{"keypad Enter", "\x1bOM", "\r"}, KeyCase{"keypad 7", "\x1bOw", "7"},
        KeyCase{"keypad +", "\x1bOk", "+"},
        // typed characters outside ASCII become their code page 437 byte
        KeyCase{"e acute", "\xc3\xa9", "\x82"}, KeyCase{"pound sign", "\xc2\xa3", "\x9c"},
        KeyCase{"box corner", "\xe2\x94\x8c", "\xda"}, KeyCase{"block", "\xe2\x96\x88", "\xdb"}),
    testing::NameFromWhat{});

// Byte strings that make no key: swallowed whole, so that nothing of them is taken as letters.
class NoKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NoKey, IsSwallowedWhole) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Decode({c.bytes + "x"}), (std::vector<std::string>{"", "x"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Unknown, NoKey,
                         ::testing::Values(KeyCase{"unknown tilde number", "\x1b[99~", ""},
                                           KeyCase{"keypad centre", "\x1b[E", ""},
                                           KeyCase{"unknown CSI final", "\x1b[1;5z", ""},
                                           KeyCase{"private parameters", "\x1b[?1;2c", ""},
                                           KeyCase{"intermediate byte", "\x1b[1 q", ""},
                                           KeyCase{"too many parameters", "\x1b[1;2;3A", ""},
                                           KeyCase{"unknown SS3 final", "\x1bOz", ""},
                                           KeyCase{"bad Linux console letter", "\x1b[[Z", ""},
                                           KeyCase{"character code page 437 lacks", "\xe2\x82\xac",
                                                   ""},
                                           KeyCase{"picture of a control byte", "\xe2\x98\xba", ""},
                                           KeyCase{"overlong form", "\xe0\x81\x81", ""},
                                           KeyCase{"stray continuation byte", "\x80", ""},
                                           KeyCase{"invalid lead byte", "\xff", ""}),
                         testing::NameFromWhat{});

TEST(KeyDecoder, KeysOneAfterAnotherInOneBurst) {
  EXPECT_EQ(Decode({"a\x1b[Ab\x1b[3~\r"}),
            (std::vector<std::string>{"a", Scan(scan::kUp), "b", Scan(scan::kDelete), "\r"}));
}

TEST(KeyDecoder, NoByteIsNoKey) {
  EXPECT_EQ(Decode({}), std::vector<std::string>{});
}

TEST(KeyDecoder, EscFollowedByAPauseIsEscAndTheRestAreKeys) {
  EXPECT_EQ(Decode({"\x1b", "[A"}), (std::vector<std::string>{"\x1b", "[", "A"}));
}

TEST(KeyDecoder, TwoEscsAreTwoEscKeys) {
  EXPECT_EQ(Decode({"\x1b\x1b"}), (std::vector<std::string>{"\x1b", "\x1b"}));
  EXPECT_EQ(Decode({"\x1b\x1bqx"}), (std::vector<std::string>{"\x1b", "\x1b", "q", "x"}));
}

// Esc and a key right after it (tmux and screen send a held-back Esc with the next key) are the
// two keys: clearing a field with Esc and typing on loses no letter.
TEST(KeyDecoder, EscThenAKeyIsEscAndThatKey) {
  struct Case {
    const char* what;
    std::vector<std::string> bursts;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"a letter in the same burst", {"\x1bq"}, {"\x1b", "q"}},
      {"a capital", {"\x1bN"}, {"\x1b", "N"}},
      {"a letter after a pause", {"\x1b", "q"}, {"\x1b", "q"}},
      {"a digit and more",
       {"\x1b"
        "1ab"},
       {"\x1b", "1", "a", "b"}},
      {"Enter", {"\x1b\r"}, {"\x1b", "\r"}},
      {"Backspace", {"\x1b\x7f"}, {"\x1b", "\b"}},
      {"a letter outside ASCII", {"\x1b\xc3\xa9"}, {"\x1b", "\x82"}},
      {"[ with nothing after it", {"\x1b["}, {"\x1b", "["}},
      {"O with nothing after it", {"\x1bO", "k"}, {"\x1b", "O", "k"}},
      {"a cursor key after Esc", {"\x1b", "\x1b[A"}, {"\x1b", Scan(scan::kUp)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bursts), c.keys) << c.what;
}

// Keys from terminfo entries: POSIX.
#ifndef _WIN32
// What each terminal's keys send (with its keypad-transmit mode on, as the program sets it),
// decoded with the sequences of its terminfo entry added, as the program decodes them.
TEST(KeyDecoder, TheKeysOfRealTerminals) {
  struct Case {
    const char* term;
    const char* key;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"xterm-256color", "Up", "\x1bOA", Scan(scan::kUp)},
      {"xterm-256color", "Home", "\x1bOH", Scan(scan::kHome)},
      {"xterm-256color", "End", "\x1bOF", Scan(scan::kEnd)},
      {"xterm-256color", "Ins", "\x1b[2~", Scan(scan::kInsert)},
      {"xterm-256color", "Del", "\x1b[3~", Scan(scan::kDelete)},
      {"xterm-256color", "F1", "\x1bOP", Scan(scan::kF1)},
      {"xterm-256color", "F12", "\x1b[24~", Scan(scan::kF12)},
      {"xterm-256color", "Ctrl+Left", "\x1b[1;5D", Scan(scan::kCtrlLeft)},
      {"xterm-256color", "Ctrl+End", "\x1b[1;5F", Scan(scan::kCtrlEnd)},
      {"xterm-256color", "keypad Enter", "\x1bOM", "\r"},
      {"rxvt-unicode-256color", "Up", "\x1bOA", Scan(scan::kUp)},
      {"rxvt-unicode-256color", "Home", "\x1b[7~", Scan(scan::kHome)},
      {"rxvt-unicode-256color", "End", "\x1b[8~", Scan(scan::kEnd)},
      {"rxvt-unicode-256color", "F1", "\x1b[11~", Scan(scan::kF1)},
      {"rxvt-unicode-256color", "Ctrl+Left", "\x1bOd", Scan(scan::kCtrlLeft)},
      {"rxvt-unicode-256color", "Ctrl+End", "\x1b[8^", Scan(scan::kCtrlEnd)},
      {"st-256color", "Home", "\x1b[1~", Scan(scan::kHome)},
      {"st-256color", "End", "\x1b[4~", Scan(scan::kEnd)},
      {"st-256color", "Ins", "\x1b[2~", Scan(scan::kInsert)},
      {"st-256color", "Del", "\x1b[3~", Scan(scan::kDelete)},
      {"st-256color", "Ctrl+End", "\x1b[1;5F", Scan(scan::kCtrlEnd)},
      {"st-256color", "Ctrl+Right", "\x1b[1;5C", Scan(scan::kCtrlRight)},
      {"screen", "Home", "\x1b[1~", Scan(scan::kHome)},
      {"screen", "End", "\x1b[4~", Scan(scan::kEnd)},
      {"screen", "F1", "\x1bOP", Scan(scan::kF1)},
      {"screen", "F5", "\x1b[15~", Scan(scan::kF1 + 4)},
      {"tmux-256color", "Home", "\x1b[1~", Scan(scan::kHome)},
      {"tmux-256color", "Del", "\x1b[3~", Scan(scan::kDelete)},
      {"tmux-256color", "Ctrl+Left", "\x1b[1;5D", Scan(scan::kCtrlLeft)},
      {"linux", "F1", "\x1b[[A", Scan(scan::kF1)},
      {"linux", "F5", "\x1b[[E", Scan(scan::kF1 + 4)},
      {"linux", "Home", "\x1b[1~", Scan(scan::kHome)},
      {"linux", "End", "\x1b[4~", Scan(scan::kEnd)},
      {"linux", "Up", "\x1b[A", Scan(scan::kUp)},
      // Terminals whose keys only their terminfo entry tells.
      {"sun", "F1", "\x1b[224z", Scan(scan::kF1)},
      {"sun", "Ins", "\x1b[247z", Scan(scan::kInsert)},
      {"cons25", "Ins", "\x1b[L", Scan(scan::kInsert)},
      {"cons25", "F1", "\x1b[M", Scan(scan::kF1)},
  };
  for (const Case& c : cases) {
    const auto caps = LoadTerminalCaps(c.term);
    if (!caps) {
      ADD_FAILURE() << "no terminfo entry for " << c.term << " (scripts/install-deps installs it)";
      continue;
    }
    BurstSource source({c.bytes + "x"});
    KeyDecoder decoder;
    decoder.SetTerminalKeys(caps->keys);
    EXPECT_EQ(decoder.Read(source), c.text) << c.term << " " << c.key;
    EXPECT_EQ(decoder.Read(source), "x") << c.term << " " << c.key;
  }
}
#endif

// Typed bytes of a single-byte character set come in as their code page 437 bytes.
TEST(KeyDecoder, ASingleByteSetsLettersBecomeCodePage437) {
  std::array<std::uint8_t, 128> latin1{};
  latin1[0xE9 - 0x80] = 0x82;  // é
  latin1[0xA3 - 0x80] = 0x9C;  // £
  BurstSource source({"Caf\xe9\xa3\xa4!"});
  KeyDecoder decoder;
  decoder.SetSingleByteSet(latin1);
  std::vector<std::string> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(decoder.Read(source));
  // The currency sign is not in code page 437: no key.
  EXPECT_EQ(keys, (std::vector<std::string>{"C", "a", "f", "\x82", "\x9c", "", "!", ""}));
}

TEST(KeyDecoder, SequenceCutShortIsSwallowedAndANewEscStartsTheNextKey) {
  // A sequence broken by a pause is dropped; its rest comes as plain keys.
  EXPECT_EQ(Decode({"\x1b[1;", "5D"}), (std::vector<std::string>{"", "5", "D"}));
  // An ESC inside a sequence starts the next one.
  EXPECT_EQ(Decode({"\x1b[1\x1b[B"}), (std::vector<std::string>{"", Scan(scan::kDown)}));
}

TEST(KeyDecoder, CharacterCutShortKeepsTheByteThatFollows) {
  EXPECT_EQ(Decode({"\xc3q"}), (std::vector<std::string>{"", "q"}));
  EXPECT_EQ(Decode({"\xc3", "\xa9x"}), (std::vector<std::string>{"", "", "x"}));
}

TEST(KeyDecoder, LineFeedAloneAndAfterOtherKeysIsEnter) {
  EXPECT_EQ(Decode({"a\nb\r\r\n\n"}), (std::vector<std::string>{"a", "\r", "b", "\r", "\r", "\r"}));
}

TEST(CursorReport, IsTakenFromAmongTheKeysAroundIt) {
  struct Case {
    std::string bytes;
    std::optional<CursorPosition> report;
    std::string left;  // what stays for the key decoder
  };
  const Case cases[] = {
      {"\x1b[21;1R", CursorPosition{21, 1}, ""},
      {"ab\x1b[3;80Rc", CursorPosition{3, 80}, "abc"},
      {"\x1b[A\x1b[1;2R", CursorPosition{1, 2}, "\x1b[A"},
      {"\x1b[1000;9999R", CursorPosition{1000, 9999}, ""},
      // Not yet whole, or not a report: everything stays.
      {"\x1b[21;1", std::nullopt, "\x1b[21;1"},
      {"\x1b[21R", std::nullopt, "\x1b[21R"},
      {"\x1b[;5R", std::nullopt, "\x1b[;5R"},
      {"\x1b[0;5R", std::nullopt, "\x1b[0;5R"},
      {"\x1b[12345;1R", std::nullopt, "\x1b[12345;1R"},
      {"\x1bO21;1R", std::nullopt, "\x1bO21;1R"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::deque<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(TakeCursorReport(bytes), c.report) << c.bytes;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.left) << c.bytes;
  }
  // One that comes too late for its wait reaches the decoder: it is no key, while F3 with Shift
  // (the same form with a row of 1) still is.
  EXPECT_EQ(Decode({"\x1b[21;1Rq"}), (std::vector<std::string>{"", "q"}));
  EXPECT_EQ(Decode({"\x1b[1;2R"}), (std::vector<std::string>{Scan(scan::kShiftF1 + 2)}));
}

}  // namespace
}  // namespace cuebatch
