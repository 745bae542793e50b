// The libFuzzer entry point of one fuzzer; FUZZ_BODY names the body it runs (CMakeLists.txt).
// This file is not a .cpp so that the ordinary test build, which globs those, leaves it out.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cuebatch::fuzz::FUZZ_BODY(data, size);
  return 0;
}
