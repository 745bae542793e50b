#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "support/case_names.h"
#ifndef _WIN32
#include "host/posix/terminfo.h"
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

// Sequences as the reader yields them, fed straight into the tables.
using Introducer = EscapeSequence::Introducer;

EscapeSequence Sequence(Introducer introducer, std::string parameters, char final,
                        std::string intermediates = "", bool alt = false) {
  std::string raw = alt ? "\x1b\x1b" : "\x1b";
  raw += introducer == Introducer::kSs3 ? "O" : introducer == Introducer::kCsi ? "[" : "[[";
  raw += parameters + intermediates + final;
  return EscapeSequence{introducer, alt, parameters, intermediates, final, raw};
}

EscapeSequence Csi(std::string parameters, char final) {
  return Sequence(Introducer::kCsi, std::move(parameters), final);
}

EscapeSequence Ss3(std::string parameters, char final) {
  return Sequence(Introducer::kSs3, std::move(parameters), final);
}

struct SequenceCase {
  const char* what;
  EscapeSequence sequence;
  SequenceKey::Kind kind;
  std::string key;  // with kKey
};

class SequenceTable : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceTable, TellsTheKeyOfASequence) {
  const SequenceCase& c = GetParam();
  // The terminal's own list knows one sequence no table has.
  const TerminalKeys terminal_keys{{"\x1b[224z", Scan(scan::kF1)}, {"\x1b[A", "own up"}};
  const SequenceKey result = KeyOfSequence(c.sequence, terminal_keys);
  EXPECT_EQ(result.kind, c.kind);
  EXPECT_EQ(result.key, c.key);
}

constexpr auto kKey = SequenceKey::Kind::kKey;
constexpr auto kIgnored = SequenceKey::Kind::kIgnored;
constexpr auto kNotAKey = SequenceKey::Kind::kNotAKey;

INSTANTIATE_TEST_SUITE_P(
    Sequences, SequenceTable,
    ::testing::Values(
        SequenceCase{"cursor key", Csi("", 'B'), kKey, Scan(scan::kDown)},
        SequenceCase{"terminal's own sequence first", Csi("", 'A'), kKey, "own up"},
        SequenceCase{"terminal's own sequence no table has", Csi("224", 'z'), kKey,
                     Scan(scan::kF1)},
        SequenceCase{"Alt is no sequence of the terminal's own",
                     Sequence(Introducer::kCsi, "", 'A', "", true), kKey, Scan(scan::kAltUp)},
        SequenceCase{"xterm modifier", Csi("1;5", 'D'), kKey, Scan(scan::kCtrlLeft)},
        SequenceCase{"old modifier form", Csi("5", 'D'), kKey, Scan(scan::kCtrlLeft)},
        SequenceCase{"VT220 keypad", Csi("3", '~'), kKey, Scan(scan::kDelete)},
        SequenceCase{"VT220 keypad with modifier", Csi("5;5", '~'), kKey, Scan(scan::kCtrlPageUp)},
        SequenceCase{"function key", Csi("24", '~'), kKey, Scan(scan::kF12)},
        SequenceCase{"rxvt Shift final", Csi("8", '$'), kKey, Scan(scan::kEnd)},
        SequenceCase{"rxvt Ctrl final", Csi("8", '^'), kKey, Scan(scan::kCtrlEnd)},
        SequenceCase{"rxvt Ctrl Shift final", Csi("3", '@'), kKey, Scan(scan::kCtrlDelete)},
        SequenceCase{"rxvt Shift letter", Csi("", 'a'), kKey, Scan(scan::kUp)},
        SequenceCase{"rxvt Ctrl letter", Ss3("", 'd'), kKey, Scan(scan::kCtrlLeft)},
        SequenceCase{"Shift Tab", Csi("", 'Z'), kKey, Scan(scan::kShiftTab)},
        SequenceCase{"SS3 function key", Ss3("", 'P'), kKey, Scan(scan::kF1)},
        SequenceCase{"SS3 with modifier", Ss3("5", 'D'), kKey, Scan(scan::kCtrlLeft)},
        SequenceCase{"keypad digit", Ss3("", 'w'), kKey, "7"},
        SequenceCase{"keypad Enter", Ss3("", 'M'), kKey, "\r"},
        SequenceCase{"Linux console F1", Sequence(Introducer::kLinuxConsole, "", 'A'), kKey,
                     Scan(scan::kF1)},
        SequenceCase{"Linux console F5 with Alt",
                     Sequence(Introducer::kLinuxConsole, "", 'E', "", true), kKey,
                     Scan(scan::kAltF1 + 4)},
        SequenceCase{"F3 with Shift", Csi("1;2", 'R'), kKey, Scan(scan::kShiftF1 + 2)},
        SequenceCase{"cursor report no question asked for", Csi("21;1", 'R'), kIgnored, ""},
        SequenceCase{"unknown tilde number", Csi("99", '~'), kNotAKey, ""},
        SequenceCase{"unknown final", Csi("1;5", 'z'), kNotAKey, ""},
        SequenceCase{"private parameters", Csi("?1;2", 'c'), kNotAKey, ""},
        SequenceCase{"too many parameters", Csi("1;2;3", 'A'), kNotAKey, ""},
        SequenceCase{"intermediate byte", Sequence(Introducer::kCsi, "1", 'q', " "), kNotAKey, ""},
        SequenceCase{"intermediate byte on a key's final", Sequence(Introducer::kCsi, "", 'A', "!"),
                     kNotAKey, ""},
        SequenceCase{"keypad key with a parameter", Ss3("2", 'w'), kNotAKey, ""},
        SequenceCase{"keypad key with Alt", Sequence(Introducer::kSs3, "", 'w', "", true), kNotAKey,
                     ""},
        SequenceCase{"bad Linux console letter", Sequence(Introducer::kLinuxConsole, "", 'Z'),
                     kNotAKey, ""}),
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

// A byte held back (the key sent together with an Esc) is a key there already: it comes with no
// further byte from the source.
TEST(KeyDecoder, TheKeyAfterAnEscInOneBurstIsHeldReady) {
  BurstSource source({"\x1bv"});
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.HasHeld());
  EXPECT_EQ(decoder.Read(source), "\x1b");
  EXPECT_TRUE(decoder.HasHeld());
  EXPECT_EQ(decoder.Read(source), "v");
  EXPECT_FALSE(decoder.HasHeld());
}

// What the decoder makes of bursts while questions are open: the keys, and the answers, each as
// "number:row,column", "number:light" or "number:dark", "number:closed".
struct AnswerCase {
  const char* what;
  std::vector<Question> asked;
  std::vector<std::string> bursts;
  std::vector<std::string> keys;
  std::vector<std::string> answers;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.what;
}

std::string AnswerText(const Answer& answer) {
  std::string text = std::to_string(answer.number) + ":";
  if (answer.position) {
    return text + std::to_string(answer.position->row) + "," +
           std::to_string(answer.position->column);
  }
  if (answer.color) return text + (answer.color->Light() ? "light" : "dark");
  return text + (answer.closed ? "closed" : "?");
}

class TerminalAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswers, AreToldFromKeysWhateverTheirTiming) {
  const AnswerCase& c = GetParam();
  BurstSource source(c.bursts);
  KeyDecoder decoder;
  for (Question question : c.asked) decoder.Asked(question);
  std::vector<std::string> keys;
  std::vector<std::string> answers;
  for (int reads = 0; reads < 64; ++reads) {
    keys.push_back(decoder.Read(source));
    for (const Answer& answer : decoder.TakeAnswers()) answers.push_back(AnswerText(answer));
  }
  while (!keys.empty() && keys.back().empty()) keys.pop_back();
  std::erase(keys, "");
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(answers, c.answers);
}

const Question kCursor = Question::kCursorPosition;
const Question kBackground = Question::kBackgroundColor;

INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalAnswers,
    ::testing::Values(
        AnswerCase{"CursorAlone", {kCursor}, {"\x1b[21;1R"}, {}, {"1:21,1"}},
        AnswerCase{"CursorAmongKeys", {kCursor}, {"ab\x1b[3;80Rc"}, {"a", "b", "c"}, {"1:3,80"}},
        AnswerCase{
            "CursorAfterAnArrow", {kCursor}, {"\x1b[A\x1b[1;2R"}, {Scan(scan::kUp)}, {"1:1,2"}},
        AnswerCase{"CursorOnALargeScreen", {kCursor}, {"\x1b[1000;999R"}, {}, {"1:1000,999"}},
        // Row 1 has the form of F3 with a modifier: while the question is open it is the answer,
        // however late it comes.
        AnswerCase{
            "CursorOnRowOneLate", {kCursor}, {"x", "", "\x1b[1;1R", "y"}, {"x", "y"}, {"1:1,1"}},
        AnswerCase{
            "CursorThenAttributes", {kCursor}, {"\x1b[5;7R\x1b[?1;2c"}, {}, {"1:5,7", "1:closed"}},
        // A terminal that does not answer the cursor question answers the attributes alone.
        AnswerCase{"AttributesAlone", {kCursor}, {"\x1b[?64;1;2;6;22c"}, {}, {"1:closed"}},
        // Two questions, the first answered late: each answer goes to its own question.
        AnswerCase{"TwoQuestionsInOrder",
                   {kCursor, kCursor},
                   {"\x1b[1;1R\x1b[?1;2c", "\x1b[9;9R\x1b[?1;2c"},
                   {},
                   {"1:1,1", "1:closed", "2:9,9", "2:closed"}},
        AnswerCase{"BackgroundUnansweredThenCursor",
                   {kBackground, kCursor},
                   {"\x1b[?1;2c\x1b[4;1R\x1b[?1;2c"},
                   {},
                   {"1:closed", "2:4,1", "2:closed"}},
        AnswerCase{"BackgroundWhiteEndedByST",
                   {kBackground},
                   {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\q"},
                   {"q"},
                   {"1:light"}},
        AnswerCase{"BackgroundBlackEndedByBEL",
                   {kBackground},
                   {"\x1b]11;rgb:0000/0000/0000\x07"},
                   {},
                   {"1:dark"}},
        AnswerCase{
            "BackgroundOfTwoDigits", {kBackground}, {"\x1b]11;rgb:f8/f8/f0\x07"}, {}, {"1:light"}},
        // Esc and ] typed, or sent together with nothing after them, are keys.
        AnswerCase{"EscAndBracketTyped", {kBackground}, {"\x1b", "]"}, {"\x1b", "]"}, {}},
        AnswerCase{"EscAndBracketTogether", {kBackground}, {"\x1b]"}, {"\x1b", "]"}, {}},
        // With no question open, a report is no answer: F3 with Shift stays a key.
        AnswerCase{"NoQuestionShiftF3", {}, {"\x1b[1;2R"}, {Scan(scan::kShiftF1 + 2)}, {}},
        AnswerCase{"NoQuestionReportIsNoKey", {}, {"\x1b[21;1Rq"}, {"q"}, {}},
        AnswerCase{"NoQuestionAttributesAreNoKey", {}, {"\x1b[?1;2cq"}, {"q"}, {}}),
    [](const ::testing::TestParamInfo<AnswerCase>& answer) {
      return std::string(answer.param.what);
    });

TEST(TerminalColor, IsReadFromItsHexParts) {
  struct Case {
    const char* text;
    std::optional<double> red;  // none: not a colour
    bool light;
  };
  const Case cases[] = {
      {"rgb:ffff/ffff/ffff", 1.0, true},
      {"rgb:0000/0000/0000", 0.0, false},
      {"rgb:f/f/f", 1.0, true},
      {"rgb:c0c0/c0c0/c0c0", 0.7529, true},
      {"rgb:3030/3030/3030", 0.1882, false},
      {"rgba:ffff/ffff/ffff/ffff", 1.0, true},
      // Light blue text on white is light; dark blue on grey is not.
      {"rgb:ffff/ffff/dddd", 1.0, true},
      {"rgb:0000/0000/aaaa", 0.0, false},
      {"rgb:1234/5678", std::nullopt, false},
      {"rgb:fffff/0/0", std::nullopt, false},
      {"rgb:xy/00/00", std::nullopt, false},
      {"cmyk:0/0/0/0", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto color = ParseTerminalColor(c.text);
    ASSERT_EQ(color.has_value(), c.red.has_value()) << c.text;
    if (!color) continue;
    EXPECT_NEAR(color->red, *c.red, 0.001) << c.text;
    EXPECT_EQ(color->Light(), c.light) << c.text;
  }
}

}  // namespace
}  // namespace cuebatch
