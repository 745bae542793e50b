// The short, repeatable libFuzzer run (tests/fuzz/run --check): the main project built with clang
// and -DCUEBATCH_FUZZ=ON in build-fuzz/, and every fuzzer run over a fixed number of inputs from
// a fixed seed. Without clang and its fuzzer runtime the run is skipped, and the replayed inputs
// of fuzz_replay_test.cpp still cover the bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/process.h"

namespace cuebatch::testing {
namespace {

// The fuzzers are built with clang first, which takes minutes on a busy machine.
ChildRun Shell(const std::string& command) {
  ChildOptions options;
  options.limit = std::chrono::minutes(9);
  return RunChild({"/bin/sh", "-c", command}, options);
}

bool ClangFuzzerAvailable() {
  return Shell(
             "printf 'extern \"C\" int LLVMFuzzerTestOneInput(const char*, "
             "unsigned long) { return 0; }' | clang++ -x c++ -fsanitize=fuzzer - "
             "-o /dev/null >/dev/null 2>&1")
             .exit_code == 0;
}

TEST(LibFuzzer, ShortRepeatableRunOfEveryFuzzer) {
  if (!ClangFuzzerAvailable()) {
    GTEST_SKIP() << "clang++ with libFuzzer is not installed (scripts/install-deps fuzz adds it)";
  }
  const ChildRun run =
      Shell(ShellQuote(std::string(CUEBATCH_SOURCE_DIR) + "/tests/fuzz/run") + " --check 2>&1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("fuzz_data_file: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("fuzz_key_decoder: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("fuzz_line_editor: "), std::string::npos) << run.output;
  std::printf("%s", run.output.c_str());
}

}  // namespace
}  // namespace cuebatch::testing
