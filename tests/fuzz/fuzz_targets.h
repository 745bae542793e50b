// The fuzzed entry points. Each takes arbitrary bytes, drives one part of the program through the
// test platform, and aborts (so that the fuzzer or the test that replays it reports the input)
// when the program crashes, hangs waiting for a key, or breaks one of the properties checked.
//
// The same bodies are built twice: into libFuzzer targets (tests/fuzz/CMakeLists.txt, in the
// main project built with clang and CUEBATCH_FUZZ), and into the ordinary test binary, which
// replays a fixed, seeded set of inputs through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuebatch::fuzz {

// Bytes as a terminal's input, decoded into keys: every key is one character or NUL and a scan
// code, the decoder takes all of the input, and printable ASCII decodes to itself.
void FuzzKeyDecoder(const std::uint8_t* data, std::size_t size);
// Bytes as keys (a NUL takes the next byte as its scan code), typed into the one-line input and
// ended with Enter.
void FuzzLineEditor(const std::uint8_t* data, std::size_t size);
// Bytes as the event file: the first byte picks the steps taken on the View screen, the rest is
// DATA\VUDO.DAT. The file is run by the runner, whose command lines are checked against the
// rules they are built by, printed block by block, and walked through on the View screen,
// which must not change it.
void FuzzDataFile(const std::uint8_t* data, std::size_t size);

}  // namespace cuebatch::fuzz
