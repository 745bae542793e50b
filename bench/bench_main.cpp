// cuebatch-bench: times the real program as whole processes, each figure beside its baseline in
// the same run, repeated and reduced to the median, and prints one table with the goal of each
// figure and whether it is met. It never fails on a missed goal: the table is for reading.
//
// Environment: BENCH_REPEAT scales the repetitions (default 1), BENCH_IDLE_SECONDS sets the idle
// windows on the setup screens (default 10), BENCH_SESSIONS the number of terminal sessions
// (default 3).
#include <stdlib.h>
#include <unistd.h>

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
#include "measure.h"
#include "platform/console.h"
#include "platform/posix/terminal_charset.h"
#include "platform/posix/terminfo.h"
#include "platform/terminal/terminal_view.h"
#include "screens/screen_layouts.h"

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
// all of them alike; returns the median time of each and records the largest peak memory.
std::vector<double> MedianTimes(const std::vector<RunRequest>& requests, int repeats,
                                const std::function<void()>& before_each = nullptr,
                                std::vector<long>* peaks = nullptr) {
  std::vector<std::vector<double>> times(requests.size());
  if (peaks != nullptr) peaks->assign(requests.size(), 0);
  for (int r = 0; r <= repeats; ++r) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (before_each) before_each();
      const RunStats stats = Run(requests[i]);
      if (r == 0) continue;  // a warm-up round: caches filled, programs paged in
      times[i].push_back(stats.seconds);
      if (peaks != nullptr) (*peaks)[i] = std::max((*peaks)[i], stats.peak_kib);
    }
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(Median(t));
  return medians;
}

void RunnerFigure() {
  WorkDir work("runner");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  MakeDirectory(w + "/bin");
  CopyFile(kTools + "/bench-noop", w + "/bin/noop");
  std::filesystem::permissions(w + "/bin/noop", std::filesystem::perms::owner_all);
  std::string store;
  std::string list;
  std::string script;
  for (int i = 1; i <= 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d", i);
    const std::string dir = w + "/events/" + name;
    MakeDirectory(dir);
    store += Record(std::string("event ") + name, "C:" + dir, "noop", 1);
    list += dir + "\n";
    script += "cd " + dir + "\nnoop\n";
  }
  WriteFile(w + "/DATA/VUDO.DAT", store);
  WriteFile(w + "/dirs.txt", list);
  WriteFile(w + "/events.sh", script);
  const std::string path = w + "/bin:" + std::getenv("PATH");

  RunRequest cue = Cmd({kCuebatch}, w, w + "/runner-output.txt");
  cue.env = {{"PATH", path}};
  const RunStats check = Run(cue);
  const std::string output = ReadAll(w + "/runner-output.txt");
  const RunRequest loop = Cmd({kTools + "/bench-spawn-loop", w + "/dirs.txt", w + "/bin/noop"}, w);
  RunRequest sh = Cmd({"/bin/sh", w + "/events.sh"}, w);
  sh.env = {{"PATH", path}};
  cue.stdout_path = "/dev/null";
  std::vector<long> peaks;
  const auto t = MedianTimes({cue, loop, sh}, Repeats(11), nullptr, &peaks);
  PeakMemory().emplace_back("runner, 200 events", peaks[0]);
  Row row{"runner: 200 active events, each a change of directory and a trivial program",
          Ms(t[0]) + " (" + Format("%.2f", t[0] / t[1]) + " x the C loop)",
          "C loop of posix_spawn + wait " + Ms(t[1]) + "; /bin/sh script " + Ms(t[2]),
          "at most 1.1 x the C loop, and faster than the sh script",
          Verdict(t[0] <= 1.1 * t[1] && t[0] < t[2])};
  if (check.exit_code != 0 || !output.empty()) {
    row.result = "INVALID (the run did not come out clean: exit " +
                 std::to_string(check.exit_code) + ", output \"" +
                 output.substr(0, output.find('\n')).substr(0, 60) + "\")";
  }
  Table().push_back(row);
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

void HelpFigure() {
  WorkDir work("help");
  const std::string w = work.path();
  MakeDirectory(w + "/DATA");
  std::vector<long> peaks;
  const auto t = MedianTimes(
      {Cmd({kCuebatch, "-H"}, w, w + "/help.txt"), Cmd({"/bin/true"}, w, w + "/true.txt")},
      Repeats(51), nullptr, &peaks);
  PeakMemory().emplace_back("-H", peaks[0]);
  const double overhead = t[0] - t[1];
  Table().push_back({"-H with output to a file", Ms(t[0]) + " (" + Ms(overhead) + " over true)",
                     "/bin/true: " + Ms(t[1]), "startup overhead under 2 ms",
                     Verdict(overhead < 0.002)});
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

  double cpu = pty.CpuSeconds();
  f.menu_idle_bytes = static_cast<double>(pty.ReadFor(idle_seconds * 1000).size());
  f.menu_cpu = (pty.CpuSeconds() - cpu) / idle_seconds;

  pty.Send("A");
  pty.ReadUntilQuiet(400, 3000);
  cpu = pty.CpuSeconds();
  f.entry_idle_bytes_per_second =
      static_cast<double>(pty.ReadFor(idle_seconds * 1000).size()) / idle_seconds;
  f.entry_cpu = (pty.CpuSeconds() - cpu) / idle_seconds;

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
          "terminal output: idle on the entry form", "idle CPU of a waiting screen"}) {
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

int main() {
  using namespace bench;
  ::unsetenv("COMSPEC");
  WorkDir shared("master");
  const std::string master = shared.path() + "/store.dat";
  WriteFile(master, InactiveStore(kMaxRecords));
  RunnerFigure();
  CompactionFigure(master);
  InactiveRunFigure(master);
  HelpFigure();
  TerminalFigures();
  MenuRepaintFigures();
  PrintTable();
  return 0;
}
