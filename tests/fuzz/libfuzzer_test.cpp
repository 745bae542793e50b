// The short, repeatable libFuzzer run (tests/fuzz/run --check): every fuzzer built with clang and
// run over a fixed number of inputs from a fixed seed. Without clang and its fuzzer runtime the
// run is skipped, and the replayed inputs of fuzz_replay_test.cpp still cover the bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ClangFuzzerAvailable() {
  return std::system(
             "printf 'extern \"C\" int LLVMFuzzerTestOneInput(const char*, "
             "unsigned long) { return 0; }' | clang++ -x c++ -fsanitize=fuzzer - "
             "-o /dev/null >/dev/null 2>&1") == 0;
}

TEST(LibFuzzer, ShortRepeatableRunOfEveryFuzzer) {
  if (!ClangFuzzerAvailable()) {
    GTEST_SKIP() << "clang++ with libFuzzer is not installed (scripts/install-deps brings it)";
  }
  const std::string command = std::string(CUEBATCH_SOURCE_DIR) + "/tests/fuzz/run --check 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("fuzz_data_file: "), std::string::npos) << output;
  EXPECT_NE(output.find("fuzz_key_decoder: "), std::string::npos) << output;
  EXPECT_NE(output.find("fuzz_line_editor: "), std::string::npos) << output;
  std::printf("%s", output.c_str());
}

}  // namespace
