// Replays the fuzzed entry points over a fixed set of inputs: hand-made seeds of the shapes that
// matter and a seeded stream of random ones, so that every test run covers what a short fuzzing
// run would, with the same result each time. An input that breaks a property aborts the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "store/event_record.h"
#include "support/test_platform.h"

namespace cuebatch::fuzz {
namespace {

using Body = void (*)(const std::uint8_t*, std::size_t);

void Feed(Body body, const std::string& input) {
  body(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Random inputs of random lengths up to max_size, from a fixed seed; bytes are drawn mostly from
// the interesting ones (blanks, letters, NUL, control bytes, high bytes) so that records look
// like records often enough.
void FeedRandom(Body body, std::uint32_t seed, int count, std::size_t max_size) {
  std::mt19937 random(seed);
  static constexpr char kPool[] = " aZ+-qQvV\r\b\x1b\x7f\x01\x80\xff";
  for (int i = 0; i < count; ++i) {
    std::string input(random() % (max_size + 1), '\0');
    for (char& c : input) {
      const auto pick = random() % 4;
      c = pick == 0 ? static_cast<char>(random() % 256) : kPool[random() % (sizeof kPool - 1)];
    }
    Feed(body, input);
  }
}

std::string Record(float active, std::string_view name, std::string_view path,
                   std::string_view file, std::string_view switches) {
  return testing::MakeRecord(name, path, file, switches, active);
}

TEST(FuzzReplay, KeyDecoder) {
  for (const char* seed :
       {"", "abc", "\x1b", "\x1b[A\x1b[1;5D\x1bOP\x1b[[A\x1b[15~", "\x1b[", "\x1b\x1b[B", "\r\n\n",
        "\xc3\xa9\xe2\x94\x80\xff", "\x1b[99999999999~"}) {
    Feed(FuzzKeyDecoder, seed);
  }
  FeedRandom(FuzzKeyDecoder, 5, 2000, 64);
}

TEST(FuzzReplay, LineEditor) {
  Feed(FuzzLineEditor, "");
  Feed(FuzzLineEditor, std::string(300, 'x'));
  Feed(FuzzLineEditor, std::string("ab\0K\0K\0Mc\0S\0G\0Ode\b\b\x1b", 20));
  Feed(FuzzLineEditor, std::string("\0\0\0", 3));
  FeedRandom(FuzzLineEditor, 7, 400, 400);
}

TEST(FuzzReplay, DataFile) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string seeds[] = {
      std::string(1, '\x05'),
      "\x05" + Record(1, "one", "c:\\games\\chess", "chess", "/fast") +
          Record(0, "two", "c:\\", "x", "") + Record(2, "three", "\\tools", "t", ""),
      "\x20" + Record(nan, "nan", "d:\\util", "u", "a") + std::string(118, 'z'),
      "\x07" + Record(-1, std::string("\0\x01\x1b[2J", 6), "c:\x07\x1b]0;x\x07", "\xfe\x80",
                      std::string(60, '\xdb')),
      "\x11" + std::string(3 * kEventRecordLength + 117, '\0'),
  };
  for (const std::string& seed : seeds) Feed(FuzzDataFile, seed);
  FeedRandom(FuzzDataFile, 11, 300, 4 * kEventRecordLength);
}

}  // namespace
}  // namespace cuebatch::fuzz
