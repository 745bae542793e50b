// cuebatch-bench: times the real program as whole processes, each figure beside its baseline in
// the same run, repeated and reduced to the median, and prints one table with the goal of each
// figure and whether it is met. It never fails on a missed goal: the table is for reading.
//
// Environment: BENCH_REPEAT scales the repetitions (default 1), BENCH_IDLE_SECONDS sets the idle
// windows on the setup screens (default 10), BENCH_SESSIONS the number of terminal sessions
// (default 3), BENCH_BASELINE another build of the program for the lock's figure. An argument
// "limit", "pipeline", "report", "scale", "lock" or "text" measures only the runner's figures,
// the run of DOS pipelines, those of the runs you can see (--log, --dry-run), the scale table,
// the lock's figure or the text form's.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "host/posix/terminal_charset.h"
#include "host/posix/terminfo.h"
#include "host/terminal/terminal_view.h"
#include "measure.h"
#include "platform/console/console.h"
#include "platform/machine.h"
#include "screens/screen_layouts.h"
#include "store/event_record.h"

namespace bench {
namespace {

constexpr const char* kCuebatch = CUEBATCH_BINARY;
const std::string kTools = BENCH_TOOL_DIR;
constexpr int kRecordLength = 234;
constexpr int kMaxRecords = 32767;
constexpr long kMemoryGoalKib = 8 * 1024;

struct Row {
  std::string figure;
  std::string measured;
  std::string baseline;
  std::string goal;
  std::string result;
};

std::vector<Row>& Table() {
  static std::vector<Row> rows;
  return rows;
}

// Peak memory of each program measured, reported after the figures.
std::vector<std::pair<std::string, long>>& PeakMemory() {
  static std::vector<std::pair<std::string, long>> peaks;
  return peaks;
}

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

int Repeats(int base) {
  return std::max(1, base * EnvInt("BENCH_REPEAT", 1));
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Ms(double seconds) {
  return Format(seconds < 0.01 ? "%.3f ms" : "%.1f ms", seconds * 1000);
}

std::string Verdict(bool met) {
  return met ? "PASS" : "FAIL";
}

RunRequest Cmd(std::vector<std::string> argv, const std::string& dir,
               const std::string& out = "/dev/null") {
  RunRequest request;
  request.argv = std::move(argv);
  request.directory = dir;
  request.stdout_path = out;
  return request;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs each of the requests once per repetition, interleaved so that drift of the machine falls on
// all of them alike; returns the median time of each and records the largest peak memory. With
// ratios, also the median over the rounds of each time divided by the second request's time in
// the same round: on a busy machine that holds better than a ratio of medians. The first round is
// a warm-up (caches filled, programs paged in) unless warm_up is false.
std::vector<double> MedianTimes(const std::vector<RunRequest>& requests, int repeats,
                                const std::function<void()>& before_each = nullptr,
                                std::vector<long>* peaks = nullptr,
                                std::vector<double>* ratios = nullptr, bool warm_up = true) {
  std::vector<std::vector<double>> times(requests.size());
  std::vector<std::vector<double>> round_ratios(requests.size());
  if (peaks != nullptr) peaks->assign(requests.size(), 0);
  for (int r = warm_up ? 0 : 1; r <= repeats; ++r) {
    std::vector<double> round;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (before_each) before_each();
      const RunStats stats = Run(requests[i]);
      round.push_back(stats.seconds);
      if (r == 0) continue;
      times[i].push_back(stats.seconds);
      if (peaks != nullptr) (*peaks)[i] = std::max((*peaks)[i], stats.peak_kib);
    }
    if (r == 0 || requests.size() < 2) continue;
    for (std::size_t i = 0; i < requests.size(); ++i)
      round_ratios[i].push_back(round[i] / round[1]);
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(Median(t));
  if (ratios != nullptr) {
    ratios->clear();
    for (auto& q : round_ratios) ratios->push_back(Median(q));
  }
  return medians;
}

// --- The runner against the limit -----------------------------------------------------------

// A set of events and the same work for the baselines: the store of the runner, the list of
// directories of the C loops, and the script of dash.
struct EventSet {
  std::string work;     // where the runner starts; it holds DATA
  std::string list;     // the directories of the active events, one a line
  std::string script;   // the same as a shell script
  std::string program;  // the program's host path, for the C loops
  std::string path;     // PATH for the runner and dash
  int events = 0;       // active events
};

struct EventRecipe {
  std::vector<std::string> dirs;  // one a record
  int active_every = 1;           // every n-th record is active
  std::string word = "noop";      // the program as the record names it
  std::string program;            // where it is
  std::string path;
  std::string switches = {};    // of every event, as the record holds them
  std::string shell_rest = {};  // what the dash script writes after the word, the same in sh
};

EventSet MakeEventSet(const std::string& work, const EventRecipe& recipe) {
  EventSet set{work, work + "/dirs.txt", work + "/events.sh", recipe.program, recipe.path, 0};
  MakeDirectory(work + "/DATA");
  std::string store;
  std::string list;
  std::string script;
  store.reserve(recipe.dirs.size() * kRecordLength);
  for (std::size_t i = 0; i < recipe.dirs.size(); ++i) {
    const bool active = (i + 1) % static_cast<std::size_t>(recipe.active_every) == 0;
    store += Record("event " + std::to_string(i + 1), "C:" + recipe.dirs[i], recipe.word,
                    active ? 1.0f : 0.0f, recipe.switches);
    if (!active) continue;
    ++set.events;
    list += recipe.dirs[i] + "\n";
    script += "cd " + recipe.dirs[i] + "\n" + recipe.word + recipe.shell_rest + "\n";
  }
  WriteFile(work + "/DATA/VUDO.DAT", store);
  WriteFile(set.list, list);
  WriteFile(set.script, script);
  return set;
}

// Directories root/e/00001 ... made afresh.
std::vector<std::string> EventDirectories(const std::string& root, int count) {
  std::vector<std::string> dirs;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d", i);
    dirs.push_back(root + "/e/" + name);
    MakeDirectory(dirs.back());
  }
  return dirs;
}

void InstallProgram(const std::string& from, const std::string& to) {
  CopyFile(from, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_all);
}

RunRequest RunnerRequest(const EventSet& set, const std::string& out = "/dev/null") {
  RunRequest request = Cmd({kCuebatch}, set.work, out);
  request.env = {{"PATH", set.path}};
  return request;
}

RunRequest VforkLoop(const EventSet& set) {
  return Cmd({kTools + "/bench-vfork-loop", set.list, set.program}, set.work);
}

// The work done, the files made, the directories changed: nothing may change in a directory the
// runner is about to resolve, or it would find its listing out of date for a tick.
void Settle() {
  ::usleep(50000);
}

// Where the checks write what they read back: a directory of its own, so that no directory a
// timed run resolves changes.
const std::string& LogDir() {
  static WorkDir logs("logs");
  return logs.path();
}

// Whether the runner comes out clean for this set: exit code 0 and nothing printed.
std::string CheckRunner(const EventSet& set) {
  const std::string out = LogDir() + "/runner-output.txt";
  const RunStats check = Run(RunnerRequest(set, out));
  const std::string output = ReadAll(out);
  std::filesystem::remove(out);
  if (check.exit_code == 0 && output.empty()) return "";
  return "INVALID (exit " + std::to_string(check.exit_code) + ", output \"" +
         output.substr(0, output.find('\n')).substr(0, 60) + "\")";
}

// The system calls the process itself makes in one run (its children not counted), or -1 when
// strace cannot tell.
long SystemCalls(RunRequest request) {
  static const bool have_strace = Exists("/usr/bin/strace");
  if (!have_strace) return -1;
  const std::string log = LogDir() + "/strace-count.txt";
  request.argv.insert(request.argv.begin(), {"/usr/bin/strace", "-c", "-o", log});
  Run(request);
  std::istringstream in(ReadAll(log));
  std::filesystem::remove(log);
  std::string line;
  long calls = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.size() >= 5 && words.back() == "total") calls = std::atol(words[3].c_str());
  }
  return calls;
}

// strace's count of one call in one run of the process, or -1.
long CallsNamed(RunRequest request, const std::string& name) {
  if (!Exists("/usr/bin/strace")) return -1;
  const std::string log = LogDir() + "/strace-count.txt";
  request.argv.insert(request.argv.begin(), {"/usr/bin/strace", "-c", "-e", name, "-o", log});
  Run(request);
  std::istringstream in(ReadAll(log));
  std::filesystem::remove(log);
  std::string line;
  long calls = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.size() >= 5 && words.back() == name) calls = std::atol(words[3].c_str());
  }
  return calls;
}

std::string PerEvent(long calls, int events) {
  if (calls < 0 || events == 0) return "n/a";
  return Format("%.1f", static_cast<double>(calls) / events);
}

// events active events in directories of their own under w, each running the trivial program
// from w/bin, found along PATH.
EventSet NoopEvents(const std::string& w, int events) {
  MakeDirectory(w + "/bin");
  InstallProgram(kTools + "/bench-noop", w + "/bin/noop");
  MakeDirectory(w + "/run");
  return MakeEventSet(w + "/run", {EventDirectories(w, events), 1, "noop", w + "/bin/noop",
                                   w + "/bin:" + std::string(std::getenv("PATH"))});
}

void LimitFigures(int events, int repeats) {
  WorkDir work("limit");
  const std::string w = work.path();
  const EventSet set = NoopEvents(w, events);
  const std::string invalid = CheckRunner(set);
  const std::string calls = PerEvent(SystemCalls(RunnerRequest(set)), set.events);
  const std::string loop_calls = PerEvent(SystemCalls(VforkLoop(set)), set.events);
  RunRequest dash = Cmd({"/bin/dash", set.script}, set.work);
  dash.env = {{"PATH", set.path}};
  const RunRequest spawn = Cmd({kTools + "/bench-spawn-loop", set.list, set.program}, set.work);
  Settle();
  std::vector<long> peaks;
  std::vector<double> q;
  const auto t = MedianTimes({RunnerRequest(set), VforkLoop(set), spawn, dash}, Repeats(repeats),
                             nullptr, &peaks, &q);
  PeakMemory().emplace_back("runner, " + std::to_string(events) + " events", peaks[0]);
  const double us = 1e6 / events;
  // Against dash: the runner's time over dash's in the same rounds.
  const double against_dash = q[0] / q[3];
  const bool calls_met = calls != "n/a" && std::atof(calls.c_str()) <= 8.0;
  Row row{"runner: " + std::to_string(events) +
              " active events, each a change of directory and a trivial program",
          Ms(t[0]) + " (" + Format("%.3f", q[0]) + " x the vfork loop, " +
              Format("%.3f", against_dash) + " x dash; " + Format("%+.1f", (t[0] - t[1]) * us) +
              " us an event; " + calls + " system calls an event, the loop " + loop_calls + ")",
          "vfork + execve + wait loop (the limit) " + Ms(t[1]) + "; posix_spawn loop " + Ms(t[2]) +
              " (" + Format("%.3f", q[2]) + " x); dash script " + Ms(t[3]) + " (" +
              Format("%.3f", q[3]) + " x)",
          "at most 1.03 x the vfork loop and 1.0 x dash; at most 8 calls an event",
          Verdict(q[0] <= 1.03 && against_dash <= 1.0 && calls_met)};
  if (!invalid.empty()) row.result = invalid;
  Table().push_back(row);
}

// The calls an event for event directories of 2, 4 and 8 components below the root: the kept
// listings of the directories on the way cost nothing an event, however deep they lie.
void DepthFigure() {
  std::string measured;
  for (const int depth : {2, 4, 8}) {
    WorkDir work("depth");
    const std::string w = work.path();
    // The work directory is two components (/tmp/cuebatch-bench-...); the events lie deeper.
    std::string base = w;
    for (int i = 3; i < depth; ++i) base += "/d" + std::to_string(i);
    MakeDirectory(base);
    MakeDirectory(w + "/bin");
    InstallProgram(kTools + "/bench-noop", w + "/bin/noop");
    MakeDirectory(w + "/run");
    std::vector<std::string> dirs;
    for (int i = 1; i <= 200; ++i) {
      dirs.push_back(depth == 2 ? w + "-" + std::to_string(i) : base + "/" + std::to_string(i));
      MakeDirectory(dirs.back());
    }
    const EventSet set = MakeEventSet(
        w + "/run", {dirs, 1, "noop", w + "/bin/noop", w + "/bin:" + std::getenv("PATH")});
    const std::string calls = PerEvent(SystemCalls(RunnerRequest(set)), set.events);
    if (!measured.empty()) measured += "; ";
    measured += std::to_string(depth) + " components: " + calls;
    if (depth == 2) {
      for (const std::string& dir : dirs) std::filesystem::remove_all(dir);
    }
  }
  Table().push_back(
      {"system calls an event (the runner's own) for an event directory of 2, 4 "
       "and 8 components, 200 events",
       measured, "the vfork loop: 3", "the same at every depth", "for reading"});
}

// A run of events whose line is a pipe of two programs in DOS's syntax ("NOOP | NOOP"), which
// the program splits and starts itself, against a dash script of the same changes of directory
// and the same pipes.
void PipelineFigure(int events, int repeats) {
  WorkDir work("pipeline");
  const std::string w = work.path();
  MakeDirectory(w + "/bin");
  InstallProgram(kTools + "/bench-noop", w + "/bin/noop");
  MakeDirectory(w + "/run");
  EventRecipe recipe{EventDirectories(w, events), 1, "noop", w + "/bin/noop",
                     w + "/bin:" + std::string(std::getenv("PATH"))};
  recipe.switches = "| noop";
  recipe.shell_rest = " | noop";
  const EventSet set = MakeEventSet(w + "/run", recipe);
  const std::string invalid = CheckRunner(set);
  const std::string calls = PerEvent(SystemCalls(RunnerRequest(set)), set.events);
  RunRequest dash = Cmd({"/bin/dash", set.script}, set.work);
  dash.env = {{"PATH", set.path}};
  Settle();
  std::vector<long> peaks;
  std::vector<double> q;
  const auto t = MedianTimes({RunnerRequest(set), dash}, Repeats(repeats), nullptr, &peaks, &q);
  PeakMemory().emplace_back("runner, " + std::to_string(events) + " two-stage pipelines", peaks[0]);
  const double us = 1e6 / events;
  Row row{"runner: " + std::to_string(events) +
              " active events, each a change of directory and a two-stage DOS pipeline "
              "(NOOP \\| NOOP)",
          Ms(t[0]) + " (" + Format("%.3f", q[0]) + " x dash; " +
              Format("%+.1f", (t[0] - t[1]) * us) + " us an event; " + calls +
              " system calls an event)",
          "dash script of the same cd and noop \\| noop lines " + Ms(t[1]), "at most 1.05 x dash",
          Verdict(q[0] <= 1.05)};
  if (!invalid.empty()) row.result = invalid;
  Table().push_back(row);
}

// --- Runs you can see -----------------------------------------------------------------------

// A run with its report appended to a log, against the same run without: the report's lines,
// their time stamps and their writes are all it adds.
void LogFigure(int events, int repeats) {
  WorkDir work("logged");
  const std::string w = work.path();
  const EventSet set = NoopEvents(w, events);
  const std::string log = LogDir() + "/events.log";
  RunRequest logged = RunnerRequest(set);
  logged.argv.push_back("--log=" + log);
  // Valid when it comes out clean and the log holds a begin, a start and an end per event and
  // a summary.
  std::filesystem::remove(log);
  const RunStats check = Run(logged);
  const std::string text = ReadAll(log);
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  const bool valid = check.exit_code == 0 && lines == 2L * events + 2;
  Settle();
  std::vector<double> q;
  const auto t = MedianTimes(
      {logged, RunnerRequest(set)}, Repeats(repeats), [&] { std::filesystem::remove(log); },
      nullptr, &q);
  const double us = 1e6 / events;
  Row row{"a run of " + std::to_string(events) + " events with --log",
          Ms(t[0]) + " (" + Format("%.3f", q[0]) + " x; " + Format("%+.1f", (t[0] - t[1]) * us) +
              " us an event)",
          "the same run without --log: " + Ms(t[1]), "at most 1.03 x", Verdict(q[0] <= 1.03)};
  if (!valid) {
    row.result = "INVALID (exit " + std::to_string(check.exit_code) + ", " + std::to_string(lines) +
                 " lines in the log)";
  }
  Table().push_back(row);
}

// The dry run of a full store, every record active: it reads the file as a run reads it and
// prints a line per record, built by the run's own line builders.
void DryRunFigure() {
  WorkDir work("dry");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  std::string store;
  store.reserve(static_cast<std::size_t>(kMaxRecords) * kRecordLength);
  const std::string record = Record("active event", "C:\\TOOLS\\EVENTS", "noop", 1);
  for (int i = 0; i < kMaxRecords; ++i) store += record;
  WriteFile(w + "/DATA/VUDO.DAT", store);
  const std::string out = LogDir() + "/dry-run.txt";
  const RunStats check = Run(Cmd({kCuebatch, "--dry-run"}, w, out));
  const std::string shown = ReadAll(out);
  std::filesystem::remove(out);
  const bool valid =
      check.exit_code == 0 && std::count(shown.begin(), shown.end(), '\n') == kMaxRecords;
  std::vector<long> peaks;
  std::vector<double> q;
  const auto t =
      MedianTimes({Cmd({kCuebatch, "--dry-run"}, w), Cmd({"/bin/cat", w + "/DATA/VUDO.DAT"}, w)},
                  Repeats(11), nullptr, &peaks, &q);
  PeakMemory().emplace_back("dry run of 32767 records", peaks[0]);
  Row row{"--dry-run of 32767 records, all active, to /dev/null",
          Ms(t[0]) + " (" + Format("%.2f", q[0]) + " x; " +
              Format("%.0f", (t[0] - t[1]) * 1e9 / kMaxRecords) + " ns a line over cat)",
          "cat of the file to /dev/null: " + Ms(t[1]), "", "for reading"};
  if (!valid) row.result = "INVALID (exit " + std::to_string(check.exit_code) + ")";
  Table().push_back(row);
}

// --- The scale table ------------------------------------------------------------------------

struct ScaleRow {
  std::string what;
  int events = 0;
  double runner_us = 0;  // a run's time divided by its events
  double loop_us = 0;
  double ratio = 0;
  std::string calls;       // system calls of the runner per event
  std::string loop_calls;  // and of the vfork loop
  long peak_kib = 0;
  std::string goal;
  std::string result;
};

std::vector<ScaleRow>& Scale() {
  static std::vector<ScaleRow> rows;
  return rows;
}

constexpr double kScaleGoal = 1.15;

ScaleRow MeasureScale(const std::string& what, const EventSet& set, int repeats) {
  ScaleRow row;
  row.what = what;
  row.events = set.events;
  const std::string invalid = CheckRunner(set);
  row.calls = PerEvent(SystemCalls(RunnerRequest(set)), set.events);
  row.loop_calls = PerEvent(SystemCalls(VforkLoop(set)), set.events);
  Settle();
  std::vector<long> peaks;
  std::vector<double> q;
  // The runs above filled the caches: no warm-up round.
  const auto t = MedianTimes({RunnerRequest(set), VforkLoop(set)}, Repeats(repeats), nullptr,
                             &peaks, &q, false);
  row.runner_us = t[0] * 1e6 / set.events;
  row.loop_us = t[1] * 1e6 / set.events;
  row.ratio = q[0];
  row.peak_kib = peaks[0];
  row.goal = Format("at most %.2f x", kScaleGoal);
  row.result = invalid.empty() ? Verdict(row.ratio <= kScaleGoal) : invalid;
  return row;
}

// Events, each in a directory of its own, all active but where every is set.
void ScaleByEvents(const std::string& noop) {
  for (const int n : {1, 10, 100, 1000, 10000}) {
    WorkDir work("events");
    const std::string w = work.path();
    MakeDirectory(w + "/bin");
    InstallProgram(noop, w + "/bin/noop");
    MakeDirectory(w + "/run");
    const EventSet set =
        MakeEventSet(w + "/run", {EventDirectories(w, n), 1, "noop", w + "/bin/noop",
                                  w + "/bin:" + std::string(std::getenv("PATH"))});
    const int repeats = n <= 10 ? 21 : n <= 100 ? 11 : n <= 1000 ? 5 : 3;
    ScaleRow row = MeasureScale(std::to_string(n) + " events", set, repeats);
    // A long run holds no more than a short one: its memory stays small.
    if (n == 10000 && (row.result == "PASS" || row.result == "FAIL")) {
      row.goal += ", at most 3 MiB";
      row.result = Verdict(row.ratio <= kScaleGoal && row.peak_kib <= 3 * 1024);
    }
    Scale().push_back(row);
  }
  // A full store of which 1 % is active.
  WorkDir work("sparse");
  const std::string w = work.path();
  MakeDirectory(w + "/bin");
  InstallProgram(noop, w + "/bin/noop");
  MakeDirectory(w + "/run");
  std::vector<std::string> dirs(kMaxRecords, w + "/e/idle");
  MakeDirectory(w + "/e/idle");
  for (int i = 100; i <= kMaxRecords; i += 100) {
    dirs[static_cast<std::size_t>(i - 1)] = w + "/e/" + std::to_string(i);
    MakeDirectory(dirs[static_cast<std::size_t>(i - 1)]);
  }
  const EventSet set = MakeEventSet(
      w + "/run", {dirs, 100, "noop", w + "/bin/noop", w + "/bin:" + std::getenv("PATH")});
  Scale().push_back(MeasureScale("32767 records, 1 % active", set, 7));
}

// PATH of 1, 10 and 50 entries, the program in the last.
void ScaleByPath(const std::string& noop) {
  for (const int entries : {1, 10, 50}) {
    WorkDir work("path");
    const std::string w = work.path();
    std::string path;
    for (int i = 1; i < entries; ++i) {
      MakeDirectory(w + "/p" + std::to_string(i));
      path += w + "/p" + std::to_string(i) + ":";
    }
    MakeDirectory(w + "/bin");
    InstallProgram(noop, w + "/bin/noop");
    path += w + "/bin";
    MakeDirectory(w + "/run");
    const EventSet set =
        MakeEventSet(w + "/run", {EventDirectories(w, 200), 1, "noop", w + "/bin/noop", path});
    Scale().push_back(MeasureScale("PATH of " + std::to_string(entries) + " entries", set, 7));
  }
}

// A directory of count files, a-name-00001 ... made once.
void FillDirectory(const std::string& dir, int count) {
  MakeDirectory(dir);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/a-name-%06d", i);
    WriteFile(dir + name, "");
  }
}

// The program in a directory of 10, 1000 and 100 000 files, spelt as the runner spells it
// (NOOP) and in another case (Noop, found only without regard to case).
void ScaleByProgramDirectory(const std::string& noop) {
  for (const int files : {10, 1000, 100000}) {
    WorkDir work("progdir");
    const std::string w = work.path();
    FillDirectory(w + "/bin", files - 1);
    MakeDirectory(w + "/run");
    const std::vector<std::string> dirs = EventDirectories(w, 1000);
    for (const char* spelling : {"NOOP", "Noop"}) {
      InstallProgram(noop, w + "/bin/" + spelling);
      const EventSet set =
          MakeEventSet(w + "/run", {dirs, 1, "noop", w + "/bin/" + spelling, w + "/bin"});
      Scale().push_back(MeasureScale(
          "program in a directory of " + std::to_string(files) + " files, named " + spelling, set,
          3));
      std::filesystem::remove(w + "/bin/" + spelling);
    }
  }
}

// Every event runs in one directory of 1000 or 100 000 files and adds a file to it, so that the
// directory the next event runs in has changed: with the program found along PATH, and with the
// program in that directory itself. The runner follows the changes the kernel reports rather
// than reading the directory again; the readings an event are counted too.
void ScaleByChangedDirectory(const std::string& adder) {
  for (const int files : {1000, 100000}) {
    for (const bool in_directory : {false, true}) {
      WorkDir work("busy");
      const std::string w = work.path();
      MakeDirectory(w + "/bin");
      FillDirectory(w + "/busy", files);
      const std::string program = (in_directory ? w + "/busy" : w + "/bin") + "/addit";
      InstallProgram(adder, program);
      MakeDirectory(w + "/run");
      const int events = files <= 1000 ? 200 : 100;
      const EventSet set = MakeEventSet(
          w + "/run", {std::vector<std::string>(static_cast<std::size_t>(events), w + "/busy"), 1,
                       "addit", program, w + "/bin"});
      // The files the events add are taken away before each run, so that every run starts from
      // the same directory.
      const auto clean = [dir = w + "/busy"] {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
          if (entry.path().filename().string().rfind("added-", 0) == 0) {
            std::filesystem::remove(entry.path());
          }
        }
      };
      ScaleRow row;
      row.what = std::to_string(events) + " events in a directory of " + std::to_string(files) +
                 " files, each adding one, the program " +
                 (in_directory ? "in that directory" : "along PATH");
      row.events = set.events;
      const std::string invalid = CheckRunner(set);
      clean();
      row.calls = PerEvent(SystemCalls(RunnerRequest(set)), set.events);
      clean();
      row.loop_calls = PerEvent(SystemCalls(VforkLoop(set)), set.events);
      clean();
      const long getdents = CallsNamed(RunnerRequest(set), "getdents64");
      clean();
      // A run of one such event reads what any run reads once (the store's directory, PATH, the
      // directories on the way): the rest are readings of the busy directory after a change.
      MakeDirectory(w + "/one");
      const EventSet one =
          MakeEventSet(w + "/one", {{w + "/busy"}, 1, "addit", program, w + "/bin"});
      const long getdents_one = CallsNamed(RunnerRequest(one), "getdents64");
      clean();
      Settle();
      std::vector<long> peaks;
      std::vector<double> q;
      const auto t = MedianTimes({RunnerRequest(set), VforkLoop(set)},
                                 Repeats(files <= 1000 ? 5 : 3), clean, &peaks, &q, false);
      row.runner_us = t[0] * 1e6 / set.events;
      row.loop_us = t[1] * 1e6 / set.events;
      row.ratio = q[0];
      row.peak_kib = peaks[0];
      // Readings of the busy directory an event: its getdents calls over those one reading of it
      // takes.
      const std::string scan_out = w + "/scan.txt";
      Run(Cmd({kTools + "/bench-scan-dir", w + "/busy", "1"}, w, scan_out));
      double scan_seconds = 0;
      double reads_per_scan = 1;
      std::istringstream(ReadAll(scan_out)) >> scan_seconds >> reads_per_scan;
      const double readings =
          getdents < 0 || getdents_one < 0
              ? -1
              : static_cast<double>(getdents - getdents_one) / reads_per_scan / (events - 1);
      row.what += Format(" (%.2f readings an event)", readings);
      row.goal = "at most 1.10 x";
      row.result = invalid.empty() ? Verdict(row.ratio <= 1.10) : invalid;
      clean();
      Scale().push_back(row);
    }
  }
}

void PrintScaleTable() {
  std::printf(
      "\n| scale | events | runner, an event | vfork loop, an event | ratio | system calls "
      "an event (runner / loop) | peak memory | goal | result |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | --- | ---: | --- | --- |\n");
  for (const ScaleRow& r : Scale()) {
    std::printf("| %s | %d | %.1f us | %.1f us | %.3f | %s / %s | %.1f MiB | %s | %s |\n",
                r.what.c_str(), r.events, r.runner_us, r.loop_us, r.ratio, r.calls.c_str(),
                r.loop_calls.c_str(), static_cast<double>(r.peak_kib) / 1024, r.goal.c_str(),
                r.result.c_str());
  }
}

std::string InactiveStore(int records) {
  std::string store;
  store.reserve(static_cast<std::size_t>(records) * kRecordLength);
  const std::string record = Record("inactive event", "C:\\", "noop", 0);
  for (int i = 0; i < records; ++i) store += record;
  return store;
}

void CompactionFigure(const std::string& master) {
  const std::string driver = kTools + "/bench-compact";
  const std::string figure = "compaction: delete record 1 of a 32767-record store";
  if (!Exists(driver)) {
    Table().push_back(
        {figure, "not measured: compaction is not in this build", "", "at most 2 x", "n/a"});
    return;
  }
  WorkDir work("compact");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  const std::string store = w + "/DATA/VUDO.DAT";
  CopyFile(master, store);
  const RunStats check = Run(Cmd({driver}, w));
  const auto length = std::filesystem::file_size(store);
  const bool right = check.exit_code == 0 &&
                     length == static_cast<std::uintmax_t>(kMaxRecords - 1) * kRecordLength;

  std::vector<double> compact;
  std::vector<double> copy;
  long peak = 0;
  for (int r = 0; r <= Repeats(7); ++r) {
    CopyFile(master, store);
    ::sync();
    const RunStats c = Run(Cmd({driver}, w));
    std::filesystem::remove(w + "/copy.dat");
    ::sync();
    const RunStats cp = Run(Cmd({"/bin/cp", master, w + "/copy.dat"}, w));
    const RunStats sync = Run(Cmd({"/bin/sync", w + "/copy.dat"}, w));
    if (r == 0) continue;
    compact.push_back(c.seconds);
    copy.push_back(cp.seconds + sync.seconds);
    peak = std::max(peak, c.peak_kib);
  }
  PeakMemory().emplace_back("compaction of 32767 records", peak);
  const double tc = Median(compact);
  const double tb = Median(copy);
  Row row{figure, Ms(tc) + " (" + Format("%.2f", tc / tb) + " x)",
          "cp of the file, then sync of the copy: " + Ms(tb), "at most 2 x", Verdict(tc <= 2 * tb)};
  if (!right) row.result = "INVALID (the store did not come out with 32766 records)";
  Table().push_back(row);
}

// A list as an administrator keeps one: every field filled, half the events active.
std::string ListedStore(int records) {
  std::string store;
  store.reserve(static_cast<std::size_t>(records) * kRecordLength);
  for (int i = 0; i < records; ++i) {
    cuebatch::EventRecord record;
    const std::string n = std::to_string(i + 1);
    record.Store(cuebatch::TimeCreated, "09:30:00");
    record.Store(cuebatch::DateCreated, "12-01-2026");
    record.SetActive(i % 2 == 0 ? 1 : 0);
    record.Store(cuebatch::EventName, "Backup share " + n);
    record.Store(cuebatch::EventPath, "C:\\SRV\\SHARES\\" + n);
    record.Store(cuebatch::EventFile, "rsync");
    record.Store(cuebatch::Switches, "-a --delete . /MNT/BACKUP/" + n);
    record.Store(cuebatch::Comments, "Nightly copy of share " + n + " to the backup disk");
    store.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  return store;
}

// The text form both ways at the size limit: an export against cat of the file, and an import
// of the list with one event changed against cp of the file and a sync of the copy (an import,
// like a deletion, is on the disk before it is done).
void TextFormFigures() {
  WorkDir work("text");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  const std::string store = w + "/DATA/VUDO.DAT";
  const std::string listed = ListedStore(kMaxRecords);
  std::string changed = listed;
  changed[static_cast<std::size_t>(kMaxRecords / 2) * kRecordLength + 22] = 'X';
  WriteFile(w + "/listed.dat", listed);
  WriteFile(w + "/changed.dat", changed);
  CopyFile(w + "/listed.dat", store);
  const RunStats exported = Run(Cmd({kCuebatch, "--export", "events.tsv"}, w));
  CopyFile(w + "/changed.dat", store);
  const RunStats imported = Run(Cmd({kCuebatch, "--import", "events.tsv"}, w));
  const bool right = exported.exit_code == 0 && imported.exit_code == 0 &&
                     ReadAll(store) == listed && !Exists(w + "/DATA/VUDO.TXT");

  std::vector<long> peaks;
  std::vector<double> ratios;
  const auto t = MedianTimes({Cmd({kCuebatch, "--export"}, w, w + "/out.tsv"),
                              Cmd({"/bin/cat", "listed.dat"}, w, w + "/out.dat")},
                             Repeats(11), nullptr, &peaks, &ratios);
  PeakMemory().emplace_back("--export of 32767 records", peaks[0]);
  Row row{"--export of 32767 records (" +
              Format("%.1f", static_cast<double>(ReadAll(w + "/events.tsv").size()) / 1e6) +
              " MB of text) to a file",
          Ms(t[0]) + " (" + Format("%.2f", ratios[0]) + " x)",
          "cat of the file to a file: " + Ms(t[1]), "at most 3 x", Verdict(ratios[0] <= 3)};
  if (!right) row.result = "INVALID (the import did not give the store back)";
  Table().push_back(row);

  std::vector<double> import;
  std::vector<double> copy;
  long peak = 0;
  for (int r = 0; r <= Repeats(11); ++r) {
    CopyFile(w + "/changed.dat", store);
    const RunStats i = Run(Cmd({kCuebatch, "--import", "events.tsv"}, w));
    std::filesystem::remove(w + "/copy.dat");
    const RunStats cp = Run(Cmd({"/bin/cp", "listed.dat", "copy.dat"}, w));
    const RunStats sync = Run(Cmd({"/bin/sync", "copy.dat"}, w));
    if (r == 0) continue;
    import.push_back(i.seconds);
    copy.push_back(cp.seconds + sync.seconds);
    peak = std::max(peak, i.peak_kib);
  }
  PeakMemory().emplace_back("--import of 32767 records", peak);
  std::vector<double> round_ratios;
  for (std::size_t k = 0; k < import.size(); ++k) round_ratios.push_back(import[k] / copy[k]);
  const double ratio = Median(round_ratios);
  Row second{"--import of 32767 records, one of them changed",
             Ms(Median(import)) + " (" + Format("%.2f", ratio) + " x)",
             "cp of the file, then sync of the copy: " + Ms(Median(copy)), "at most 2 x",
             Verdict(ratio <= 2)};
  if (!right) second.result = "INVALID (the import did not give the store back)";
  Table().push_back(second);
}

void InactiveRunFigure(const std::string& master) {
  WorkDir work("inactive");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  CopyFile(master, w + "/DATA/VUDO.DAT");
  std::vector<long> peaks;
  const auto t = MedianTimes({Cmd({kCuebatch}, w), Cmd({"/bin/cat", w + "/DATA/VUDO.DAT"}, w)},
                             Repeats(11), nullptr, &peaks);
  PeakMemory().emplace_back("run over 32767 inactive records", peaks[0]);
  Table().push_back({"a run over 32767 records of which none is active",
                     Ms(t[0]) + " (" + Format("%.2f", t[0] / t[1]) + " x)",
                     "cat of the file to /dev/null: " + Ms(t[1]), "at most 3 x",
                     Verdict(t[0] <= 3 * t[1])});
}

// -H with its output to a file: the program's whole start-up, its store opened and its help
// printed, against a statically linked C program that prints a line (and /bin/true).
void HelpFigure() {
  WorkDir work("help");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  std::vector<long> peaks;
  const auto t = MedianTimes(
      {Cmd({kCuebatch, "-H"}, w, w + "/help.txt"),
       Cmd({kTools + "/bench-hello"}, w, w + "/hello.txt"), Cmd({"/bin/true"}, w, w + "/true.txt")},
      Repeats(101), nullptr, &peaks);
  PeakMemory().emplace_back("-H", peaks[0]);
  const double overhead = t[0] - t[1];
  const std::string calls = std::to_string(SystemCalls(Cmd({kCuebatch, "-H"}, w, w + "/help.txt")));
  Table().push_back({"-H with output to a file",
                     Ms(t[0]) + " (" + Ms(overhead) + " over the static C program, " +
                         Ms(t[0] - t[2]) + " over /bin/true; " + calls + " system calls)",
                     "a static C program printing a line: " + Ms(t[1]) + "; /bin/true: " + Ms(t[2]),
                     "at most 0.15 ms over the static C program", Verdict(overhead <= 0.00015)});
}

// --- The event file's locks ---------------------------------------------------------------

// The lock and the fresh read of each record cost system calls of three kinds: the lock calls
// (fcntl), the checks that the lock file and the store are still the files under their names
// (newfstatat), and the reads (pread64). They are counted for one run of 200 active events (per
// event) and for a run over 32767 inactive records (per 1000 records read). With BENCH_BASELINE
// naming another build of the program, the same runs of both are timed interleaved, and the
// figure is the ratio of this build to that one.
std::string CallsPer(const RunRequest& request, double per) {
  std::string text;
  for (const char* name : {"fcntl", "newfstatat", "pread64"}) {
    const long calls = CallsNamed(request, name);
    if (!text.empty()) text += ", ";
    text += calls < 0 ? std::string(name) + " n/a"
                      : Format("%.2f ", static_cast<double>(calls) / per) + name;
  }
  return text;
}

void LockFigures(const std::string& master) {
  WorkDir work("lock");
  const std::string w = work.path();
  MakeDirectory(w + "/bin");
  InstallProgram(kTools + "/bench-noop", w + "/bin/noop");
  MakeDirectory(w + "/run");
  const EventSet set =
      MakeEventSet(w + "/run", {EventDirectories(w, 200), 1, "noop", w + "/bin/noop",
                                w + "/bin:" + std::string(std::getenv("PATH"))});
  MakeDirectory(w + "/scan");
  MakeDirectory(w + "/scan/DATA");
  CopyFile(master, w + "/scan/DATA/VUDO.DAT");
  const RunRequest run = RunnerRequest(set);
  const RunRequest scan = Cmd({kCuebatch}, w + "/scan");
  const std::string invalid = CheckRunner(set);
  const char* baseline = std::getenv("BENCH_BASELINE");
  std::string measured = "per event: " + CallsPer(run, 200) +
                         "; per 1000 records read: " + CallsPer(scan, kMaxRecords / 1000.0);
  std::string against = "set BENCH_BASELINE to another build of the program to compare";
  std::string result = "n/a";
  if (baseline != nullptr && *baseline != '\0') {
    RunRequest old_run = run;
    old_run.argv[0] = baseline;
    RunRequest old_scan = scan;
    old_scan.argv[0] = baseline;
    Settle();
    std::vector<double> q;
    MedianTimes({run, old_run}, Repeats(31), nullptr, nullptr, &q);
    std::vector<double> q_scan;
    MedianTimes({scan, old_scan}, Repeats(31), nullptr, nullptr, &q_scan);
    against = std::string(baseline) + ": " + Format("%.3f", q[0]) + " x its run of 200 events, " +
              Format("%.3f", q_scan[0]) + " x its run over 32767 inactive records; its calls " +
              "per event: " + CallsPer(old_run, 200);
    result = Verdict(q[0] <= 1.02);
  }
  if (!invalid.empty()) result = invalid;
  Table().push_back({"the event file's lock and fresh read, in system calls", measured, against,
                     "a run of 200 events at most 1.02 x the baseline build", result});
}

struct SessionFigures {
  bool ran = false;
  std::string why_not;
  double view_paint = 0;  // bytes of the View screen's full paint
  double plus = 0;        // median bytes of one "+"
  double menu_idle_bytes = 0;
  double entry_idle_bytes_per_second = 0;
  double menu_cpu = 0;  // share of one core
  double entry_cpu = 0;
  double menu_wakeups = 0;  // a second
  double entry_wakeups = 0;
  long peak_kib = 0;
};

SessionFigures TerminalSession(const std::string& dir, int idle_seconds) {
  SessionFigures f;
  PtySession pty(Cmd({kCuebatch, "-C"}, dir), "xterm-256color");
  if (!pty.started()) {
    f.why_not = "the pseudo-terminal could not be opened";
    return f;
  }
  const std::string menu = pty.ReadUntilQuiet(400, 5000);
  if (!pty.Running() || menu.empty()) {
    f.why_not = "the setup menu did not stay up in a terminal";
    return f;
  }
  pty.Send("V");
  f.view_paint = static_cast<double>(pty.ReadUntilQuiet(400, 5000).size());
  if (!pty.Running() || f.view_paint == 0) {
    f.why_not = "the View screen did not come up in a terminal";
    return f;
  }
  std::vector<double> steps;
  for (int i = 0; i < 10; ++i) {
    pty.Send(i % 2 == 0 ? "+" : "-");
    steps.push_back(static_cast<double>(pty.ReadUntilQuiet(200, 3000).size()));
  }
  f.plus = Median(steps);
  pty.Send("Q");
  pty.ReadUntilQuiet(400, 5000);

  // The first wait after a key lasts until the clock's text turns (to see whether the screen
  // shows it): the window begins after it.
  pty.ReadFor(1200);
  double cpu = pty.CpuSeconds();
  long wakeups = pty.Wakeups();
  f.menu_idle_bytes = static_cast<double>(pty.ReadFor(idle_seconds * 1000).size());
  f.menu_cpu = (pty.CpuSeconds() - cpu) / idle_seconds;
  f.menu_wakeups = static_cast<double>(pty.Wakeups() - wakeups) / idle_seconds;

  pty.Send("A");
  pty.ReadUntilQuiet(400, 3000);
  cpu = pty.CpuSeconds();
  wakeups = pty.Wakeups();
  f.entry_idle_bytes_per_second =
      static_cast<double>(pty.ReadFor(idle_seconds * 1000).size()) / idle_seconds;
  f.entry_cpu = (pty.CpuSeconds() - cpu) / idle_seconds;
  f.entry_wakeups = static_cast<double>(pty.Wakeups() - wakeups) / idle_seconds;

  pty.Send("Q");
  pty.ReadUntilQuiet(400, 3000);
  if (!pty.Running()) {
    f.why_not = "the program ended before its Quit";
    return f;
  }
  pty.Send("Q");
  const RunStats end = pty.Wait(5000);
  f.peak_kib = end.peak_kib;
  f.ran = end.exit_code == 0;
  if (!f.ran) f.why_not = "the program did not end cleanly on Q";
  return f;
}

void TerminalFigures() {
  WorkDir work("terminal");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  std::string store;
  for (int i = 1; i <= 3; ++i) {
    store += Record("event " + std::to_string(i), "C:\\TOOLS\\EVENT" + std::to_string(i), "noop",
                    static_cast<float>(i % 2));
  }
  WriteFile(w + "/DATA/VUDO.DAT", store);
  const int idle = std::max(1, EnvInt("BENCH_IDLE_SECONDS", 10));
  std::vector<SessionFigures> sessions;
  std::string why_not;
  for (int s = 0; s < std::max(1, EnvInt("BENCH_SESSIONS", 3)); ++s) {
    SessionFigures f = TerminalSession(w, idle);
    if (!f.ran) {
      why_not = f.why_not;
      break;
    }
    sessions.push_back(f);
  }
  const std::string idle_text = std::to_string(idle) + " s";
  if (sessions.empty()) {
    for (const char* figure :
         {"terminal output: one \"+\" on the View screen", "terminal output: idle on the menu",
          "terminal output: idle on the entry form", "idle CPU of a waiting screen",
          "wake-ups of a waiting screen"}) {
      Table().push_back({figure, "not measured: " + why_not, "", "", "n/a"});
    }
    return;
  }
  auto median = [&](double SessionFigures::*field) {
    std::vector<double> v;
    for (const auto& f : sessions) v.push_back(f.*field);
    return Median(v);
  };
  const double paint = median(&SessionFigures::view_paint);
  const double plus = median(&SessionFigures::plus);
  Table().push_back(
      {"terminal output: one \"+\" on the View screen",
       Format("%.0f bytes", plus) + " (" + Format("%.1f %%", 100 * plus / paint) + ")",
       "full repaint of the View screen: " + Format("%.0f bytes", paint),
       "under 25 % of a full repaint", Verdict(plus < 0.25 * paint)});
  const double menu_bytes = median(&SessionFigures::menu_idle_bytes);
  Table().push_back({"terminal output: " + idle_text + " idle on the menu",
                     Format("%.0f bytes", menu_bytes), "", "0 bytes", Verdict(menu_bytes == 0)});
  const double entry_rate = median(&SessionFigures::entry_idle_bytes_per_second);
  Table().push_back({"terminal output: " + idle_text + " idle on the entry form",
                     Format("%.1f bytes a second", entry_rate), "", "under 100 bytes a second",
                     Verdict(entry_rate < 100)});
  const double menu_cpu = median(&SessionFigures::menu_cpu);
  const double entry_cpu = median(&SessionFigures::entry_cpu);
  Table().push_back({"idle CPU of a waiting screen, " + idle_text + " (from /proc)",
                     "menu " + Format("%.2f %%", 100 * menu_cpu) + ", entry form " +
                         Format("%.2f %%", 100 * entry_cpu),
                     "one core", "under 1 %", Verdict(menu_cpu < 0.01 && entry_cpu < 0.01)});
  const double menu_wakeups = median(&SessionFigures::menu_wakeups);
  const double entry_wakeups = median(&SessionFigures::entry_wakeups);
  Table().push_back(
      {"wake-ups a second of a waiting screen, " + idle_text + " (voluntary context switches)",
       "menu " + Format("%.1f", menu_wakeups) + ", entry form " + Format("%.1f", entry_wakeups), "",
       "0 on the menu; 1 on the entry form (its clock)",
       Verdict(menu_wakeups == 0 && entry_wakeups <= 1.05)});
  long peak = 0;
  for (const auto& f : sessions) peak = std::max(peak, f.peak_kib);
  PeakMemory().emplace_back("setup screens in a terminal", peak);
}

// The bytes of a full repaint of the setup menu, as the view makes them for each terminal type
// (the UTF-8 glyphs; for xterm-256color also a Latin-1 locale, its frames in the terminal's
// line-drawing set). The baselines are the figures of the view before 80 x 24 windows,
// locales and monochrome terminals were handled, measured the same way.
void MenuRepaintFigures() {
  struct Term {
    const char* name;
    const char* codeset;
    int before;  // bytes, 0: not measured then
  };
  const Term terms[] = {
      {"xterm-256color", "UTF-8", 817},
      {"xterm-256color", "ISO-8859-1", 0},
      {"xterm", "UTF-8", 881},
      {"screen", "UTF-8", 2454},
      {"tmux-256color", "UTF-8", 2398},
      {"linux", "UTF-8", 870},
      {"rxvt-unicode-256color", "UTF-8", 933},
      {"st-256color", "UTF-8", 815},
      {"vt100", "UTF-8", 372},
      {"ansi", "UTF-8", 2468},
      {"an unknown TERM (built-in ANSI)", "UTF-8", 0},
  };
  for (const Term& t : terms) {
    const bool unknown = std::string(t.name).rfind("an unknown", 0) == 0;
    const auto caps =
        unknown ? std::optional(cuebatch::AnsiTerminalCaps()) : cuebatch::LoadTerminalCaps(t.name);
    const std::string figure =
        std::string("bytes of a full menu repaint: ") + t.name + ", " + t.codeset;
    if (!caps) {
      Table().push_back({figure, "not measured: no terminfo entry", "", "", "n/a"});
      continue;
    }
    cuebatch::Console().Reset();
    cuebatch::TerminalView view(*caps, cuebatch::MakeGlyphSet(t.codeset, caps->line_drawing));
    view.Forget(cuebatch::Console());
    cuebatch::DrawScreen(cuebatch::MenuLayout);
    const auto bytes = static_cast<double>(view.Frame(cuebatch::Console()).size());
    const bool held = std::string(t.name) == "xterm-256color" && t.before != 0;
    Table().push_back({figure, Format("%.0f bytes", bytes),
                       t.before != 0 ? Format("%.0f bytes before", t.before) : "",
                       held ? "no more than before" : "",
                       held ? Verdict(bytes <= t.before) : "for reading"});
  }
  cuebatch::Console().Reset();
}

void PrintTable() {
  std::printf("| figure | measured | baseline in the same run | goal | result |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  for (const Row& r : Table()) {
    std::printf("| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.measured.c_str(),
                r.baseline.c_str(), r.goal.c_str(), r.result.c_str());
  }
  for (const auto& [what, kib] : PeakMemory()) {
    std::printf("| peak memory: %s | %s | | under 8 MiB | %s |\n", what.c_str(),
                Format("%.1f MiB", static_cast<double>(kib) / 1024).c_str(),
                Verdict(kib < kMemoryGoalKib).c_str());
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  ::unsetenv("COMSPEC");
  // The repaint figures draw screens in this process, on a machine of its own.
  cuebatch::Machine machine;
  cuebatch::SetMachine(&machine);
  // "bench-run scale" prints the scale table alone; "bench-run limit" the runner's figures alone;
  // "bench-run pipeline" the run of DOS pipelines alone; "bench-run report" those of --log and
  // --dry-run; "bench-run lock" the event file's locks alone; "bench-run text" the text form's.
  const std::string only = argc > 1 ? argv[1] : "";
  WorkDir shared("master");
  const std::string master = shared.path() + "/store.dat";
  if (only.empty() || only == "limit") {
    LimitFigures(200, 11);
    LimitFigures(1000, 7);
    DepthFigure();
  }
  if (only.empty() || only == "pipeline") PipelineFigure(1000, 7);
  if (only.empty() || only == "report") {
    LogFigure(1000, 9);
    DryRunFigure();
  }
  if (only.empty() || only == "lock") WriteFile(master, InactiveStore(kMaxRecords));
  if (only.empty() || only == "lock") LockFigures(master);
  if (only.empty()) {
    CompactionFigure(master);
    InactiveRunFigure(master);
    TextFormFigures();
    HelpFigure();
    TerminalFigures();
    MenuRepaintFigures();
  }
  if (only == "text") {
    // The deletion's swap, which an import shares, measured beside it.
    WriteFile(master, InactiveStore(kMaxRecords));
    CompactionFigure(master);
    TextFormFigures();
  }
  if (only.empty() || only == "scale") {
    const std::string noop = kTools + "/bench-noop";
    ScaleByEvents(noop);
    ScaleByPath(noop);
    ScaleByProgramDirectory(noop);
    ScaleByChangedDirectory(kTools + "/bench-add-once");
  }
  PrintTable();
  if (!Scale().empty()) PrintScaleTable();
  return 0;
}
