// The report's lines as the program writes them, on a clock and a process id the test sets: the
// time stamp with its offset from UTC, how long each event took, the outcomes, and the last
// lines of a run that ends before its last event.
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

constexpr std::int64_t kMillisecond = 1000000;

class RunReportTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    // Every line goes to the command processor, which the test plays.
    SetEnvironment("COMSPEC", "comspec");
  }
  void TearDown() override {
    UnsetEnvironment("COMSPEC");
    Scenario::TearDown();
  }
  // The child of each program line: how long it takes and how it ends, by its first word.
  void Children(std::function<ChildOutcome(const std::string& word)> child) {
    host_.on_spawn = [this, child](const std::vector<std::string>& argv) {
      const std::string& line = argv.back();
      const std::string word = line.substr(0, line.find(' '));
      host_.monotonic_ns += 250 * kMillisecond;
      if (word == "SLOW") host_.monotonic_ns += 1000 * kMillisecond;
      return child(word);
    };
  }
  std::string Stamp() const { return "2026-12-22T14:05:09" + zone_ + "\t4242\t"; }

  std::string zone_ = "+00:00";
};

ChildOutcome Exited(int status) {
  ChildOutcome outcome;
  outcome.exit_status = status;
  return outcome;
}

TEST_F(RunReportTest, EachLineHasTheLocalTimeWithItsOffsetAndTheProcessId) {
  WriteStore(MakeRecord("one", "c:", "ok"));
  Children([](const std::string&) { return Exited(0); });
  const struct {
    int offset_minutes;
    const char* zone;
  } zones[] = {{0, "+00:00"}, {60, "+01:00"}, {-330, "-05:30"}, {765, "+12:45"}, {-60, "-01:00"}};
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    FreshMachine();
    host_.standard_error.clear();
    host_.clock.utc_offset_minutes = z.offset_minutes;
    zone_ = z.zone;
    EXPECT_EQ(RunMain({"--report"}), 0);
    EXPECT_EQ(host_.standard_error,
              Stamp() + "begin\t" + dir_.string() + "\n" + Stamp() + "start\t1\tone\tOK \n" +
                  Stamp() + "end\t1\tone\t0.250\texit 0\n" + Stamp() + "summary\t1\t0\t0.250\n");
  }
}

TEST_F(RunReportTest, EndsTellHowLongAndHowEachEventEnded) {
  WriteStore(MakeRecord("fine", "c:", "ok") + MakeRecord("slow one", "c:", "slow", "-x") +
             MakeRecord("three", "c:", "three") + MakeRecord("off", "c:", "ok", "", 0) +
             MakeRecord("killed", "c:", "term") + MakeRecord("nowhere", "c:\\no\\such", "ok"));
  Children([](const std::string& word) {
    ChildOutcome outcome;
    if (word == "THREE") outcome.exit_status = 3;
    if (word == "TERM") outcome.signal_number = 15;
    return outcome;
  });
  EXPECT_EQ(RunMain({"--report"}), 1);
  EXPECT_EQ(host_.standard_error,
            Stamp() + "begin\t" + dir_.string() + "\n" +          //
                Stamp() + "start\t1\tfine\tOK \n" +               //
                Stamp() + "end\t1\tfine\t0.250\texit 0\n" +       //
                Stamp() + "start\t2\tslow one\tSLOW -X\n" +       //
                Stamp() + "end\t2\tslow one\t1.250\texit 0\n" +   //
                Stamp() + "start\t3\tthree\tTHREE \n" +           //
                Stamp() + "end\t3\tthree\t0.250\texit 3\n" +      //
                Stamp() + "start\t5\tkilled\tTERM \n" +           //
                Stamp() + "end\t5\tkilled\t0.250\tsignal 15\n" +  //
                Stamp() + "start\t6\tnowhere\tOK \n" +            //
                Stamp() +
                "end\t6\tnowhere\t0.250\tno directory\tInvalid directory\tCD \\NO\\SUCH\n" +
                Stamp() + "summary\t5\t3\t2.250\n");
}

TEST_F(RunReportTest, ARunThatEndsBeforeItsLastEventSaysWhyInItsLastLines) {
  WriteStore(MakeRecord("first", "c:", "ok") + MakeRecord("second", "c:", "ok"));
  struct Case {
    const char* what;
    std::function<ChildOutcome()> second;  // what the second event's child does
    int exit_code;
    std::string why;
  };
  const Case cases[] = {
      {"the command processor cannot be started",
       [] { return ChildOutcome(SpawnResult::kNotFound); }, 5,
       "Illegal function call in module SHELL"},
      {"a signal ends the program while the event runs",
       [this] {
         host_.end_seen = HostEnd{HostEnd::Kind::kSignal, 15};
         return Exited(0);
       },
       128 + 15, "ended by 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine();
    host_.standard_error.clear();
    host_.end_seen = HostEnd{};
    // Unattended: a fatal error waits for no key.
    host_.interactive = false;
    int spawns = 0;
    Children([&](const std::string&) { return ++spawns == 2 ? c.second() : Exited(0); });
    EXPECT_EQ(RunMain({"--report"}), c.exit_code);
    const std::string& report = host_.standard_error;
    const std::string tail = Stamp() + "start\t2\tsecond\tOK \n" + Stamp() + "abort\t" + c.why +
                             "\n" + Stamp() + "summary\t2\t1\t0.500\n";
    ASSERT_GE(report.size(), tail.size()) << report;
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
  }
}

TEST_F(RunReportTest, ExitOnErrorAloneWritesNoReport) {
  WriteStore(MakeRecord("three", "c:", "three") + MakeRecord("after", "c:", "ok"));
  Children([](const std::string& word) { return Exited(word == "THREE" ? 3 : 0); });
  EXPECT_EQ(RunMain({"--exit-on-error"}), 1);
  EXPECT_EQ(host_.standard_error, "");
  EXPECT_EQ(host_.spawned.size(), 1u);
}

}  // namespace
}  // namespace cuebatch::testing
