// What the escape sequences of terminals' keys stand for.
//
// A sequence is what the key decoder read after an ESC: its introducer (CSI is ESC [, SS3 is
// ESC O, and the Linux console sends F1 to F5 as ESC [ [ letter), its parameter bytes (digits
// and ";", or "?" and the like), its intermediate bytes, its final byte and the bytes as they
// came. Which key it is depends on nothing else: the terminal's own sequences (from its terminfo
// entry) are looked up first, then the tables of the families terminals send: xterm's ";modifier"
// parameter, the VT220 keypad's ESC [ n ~, rxvt's $ ^ @ finals and lower-case letters, the
// application keypad, and the Linux console's function keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cuebatch {

struct EscapeSequence {
  enum class Introducer {
    kCsi,           // ESC [
    kSs3,           // ESC O
    kLinuxConsole,  // ESC [ [
  };
  Introducer introducer = Introducer::kCsi;
  // A second ESC came first: rxvt sends Alt with a key that way.
  bool alt = false;
  std::string parameters;     // bytes 0x30-0x3F, the first 16
  std::string intermediates;  // bytes 0x20-0x2F, the first 16
  char final = 0;
  // The bytes as they came, ESC included (the first 32).
  std::string raw;
};

// The terminal's own sequences and the key texts they stand for.
using TerminalKeys = std::vector<std::pair<std::string, std::string>>;

// What a sequence stands for.
struct SequenceKey {
  enum class Kind {
    kKey,      // a key: its text as ReadKey gives it
    kIgnored,  // a key's form that is known to be something else (a cursor report no question
               // asked for)
    kNotAKey,  // a sequence no table knows
  };
  Kind kind = Kind::kNotAKey;
  std::string key;  // with kKey
};

// The key a whole sequence stands for.
SequenceKey KeyOfSequence(const EscapeSequence& sequence, const TerminalKeys& terminal_keys);

}  // namespace cuebatch
