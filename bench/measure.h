// Measuring whole processes: wall time and peak memory of a run, and a program in a pseudo-terminal
// whose output bytes and processor time are counted while keys are sent to it.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RunStats {
  double seconds = 0;
  long peak_kib = 0;  // the largest resident set of the process
  int exit_code = -1;
};

struct RunRequest {
  std::vector<std::string> argv;
  std::string directory;
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";
  std::vector<std::pair<std::string, std::string>> env;
};

// Starts the program, waits for it and returns what it took.
RunStats Run(const RunRequest& request);

double Median(std::vector<double> values);

// A program on the slave side of a pseudo-terminal of 80 x 25 cells.
class PtySession {
 public:
  PtySession(const RunRequest& request, const std::string& term);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends bytes as typed keys.
  void Send(const std::string& keys);
  // Reads what the program writes until it has been silent for quiet_ms (or max_ms have passed);
  // returns the bytes.
  std::string ReadUntilQuiet(int quiet_ms, int max_ms);
  // Reads for exactly ms milliseconds; returns the bytes.
  std::string ReadFor(int ms);
  // Processor time (user and system) the program has used so far, in seconds.
  double CpuSeconds() const;
  // How often the program has gone to sleep and been woken so far (its voluntary context
  // switches): a waiting screen that sleeps adds none.
  long Wakeups() const;
  // Waits for the program to end (at most max_ms, then kills it); returns its figures.
  RunStats Wait(int max_ms);
  bool Running();

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  double start_ = 0;
  bool reaped_ = false;
  RunStats stats_;
};

double Now();

}  // namespace bench
