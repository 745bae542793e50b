// A virtual X display for the tests that need a real terminal emulator: an Xvfb server, X clients
// run on it (xdotool types keys, xwd takes a screenshot), the emulators themselves, and the
// screenshots read as pixels. Every program it starts runs in a process group of its own and is
// killed with that group when its owner goes, or when it outlives its time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cuebatch::testing {

// A program that runs while its owner lives, in a process group of its own; its output goes to a
// file.
class BackgroundProgram {
 public:
  // env: "NAME=value" entries put on top of this process's environment.
  BackgroundProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::filesystem::path& log);
  // The same, its standard output to out_fd (its standard error to the log).
  BackgroundProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    int out_fd, const std::filesystem::path& log);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Runs argv to its end with env on top of this environment, killing its process group when it
// takes longer than limit; its standard output, none when it failed or was killed.
std::optional<std::string> RunFor(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env,
                                  std::chrono::milliseconds limit);

// The path of a program found along PATH, "" when there is none.
std::string FindProgram(const std::string& name);

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  // From 0 (black) to 1 (white), by the eye's weights.
  double Luminance() const { return (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255.0; }
};

// A screenshot: the pixels of a window.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// An image in X's window dump format (xwd) of 24 or 32 bits a pixel; none for anything else.
std::optional<Picture> ReadWindowDump(const std::string& bytes);

class XDisplay {
 public:
  // What this machine lacks for a virtual display and the clients the tests use ("" when it has
  // everything).
  static std::string Missing();

  // Starts the server on a free display number; ok() tells whether it answers.
  explicit XDisplay(const std::filesystem::path& scratch);
  bool ok() const { return ok_; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  // Runs an X client on the display to its end; its output.
  std::optional<std::string> Client(const std::vector<std::string>& argv) const;
  // The window of the program with process id pid, once it is there (waiting up to limit); ""
  // when none came.
  std::string WaitForWindow(pid_t pid, std::chrono::milliseconds limit) const;
  // Keys go to the window: the pointer over it, and the focus given to it (there is no window
  // manager to give it).
  void PointAt(const std::string& window) const;
  // Types text as keys, or presses a key by its X name ("Return").
  void Type(const std::string& text) const;
  void Press(const std::string& key) const;
  std::optional<Picture> Screenshot(const std::string& window) const;

 private:
  std::string name_;
  bool ok_ = false;
  std::optional<BackgroundProgram> server_;
};

}  // namespace cuebatch::testing
