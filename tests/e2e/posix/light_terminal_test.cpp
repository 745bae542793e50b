// Real terminal emulators with a light profile, on a virtual X display: xterm, and a VTE terminal
// (sakura, whose engine is GNOME Terminal's). Keys are typed through the X server; what the
// terminal shows is read from screenshots, pixel samples at known cells against the colours the
// test set: the program's screens black, as DOS drew them; what the event and the shell write on
// the terminal's own light background; the cursor in sight on the program's black.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/posix/x_display.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::e2e {
namespace {

using testing::Picture;
using testing::Rgb;
using Clock = std::chrono::steady_clock;

// The light profile: the terminal's own background and text, and (for the VTE terminal, which
// always has one) a cursor colour of the profile's own, as dark as its text. urxvt keeps its own
// defaults, black on white, which it tells programs by COLORFGBG.
constexpr Rgb kBackground{248, 248, 240};
constexpr const char* kBackgroundName = "#F8F8F0";
constexpr const char* kForegroundName = "#202020";
constexpr Rgb kWhite{255, 255, 255};

struct Emulator {
  const char* what;
  const char* program;
  Rgb background;  // the terminal's own
  // Its command line: a window of 80 x 25 running the shell script at script.
  std::vector<std::string> (*command)(const std::string& script);
  // Its settings, written under the scratch directory given (its configuration home).
  void (*configure)(const std::filesystem::path& config);
};

void PrintTo(const Emulator& emulator, std::ostream* out) {
  *out << emulator.what;
}

std::vector<std::string> XtermCommand(const std::string& script) {
  return {"xterm",
          "-geometry",
          "80x25",
          "-fa",
          "DejaVu Sans Mono",
          "-fs",
          "11",
          "-bg",
          kBackgroundName,
          "-fg",
          kForegroundName,
          "-tn",
          "xterm-256color",
          "-xrm",
          "XTerm*cursorBlink: false",
          "-e",
          "sh",
          script};
}

void ConfigureNothing(const std::filesystem::path&) {}

std::vector<std::string> SakuraCommand(const std::string& script) {
  return {"sakura", "-c", "80", "-r", "25", "-x", "sh " + script};
}

std::vector<std::string> UrxvtCommand(const std::string& script) {
  return {"urxvt", "-geometry", "80x25", "-fn", "xft:DejaVu Sans Mono:size=11",
          "+sb",   "-e",        "sh",    script};
}

void ConfigureSakura(const std::filesystem::path& config) {
  std::filesystem::create_directories(config / "sakura");
  std::ofstream out(config / "sakura" / "sakura.conf");
  out << "[sakura]\n"
         "colorset1_fore=rgb(32,32,32)\n"
         "colorset1_back=rgba(248,248,240,1)\n"
         "colorset1_curs=rgb(32,32,32)\n"
         "colorset1_scheme=0\n"
         "last_colorset=1\n"
         "font=DejaVu Sans Mono 11\n"
         "blinking_cursor=No\n"
         "cursor_type=VTE_CURSOR_SHAPE_BLOCK\n"
         "scrollbar=false\n"
         "show_tab_bar=multiple\n"
         "audible_bell=No\n"
         "less_questions=true\n";
}

// The program's 80 x 25 cells on a picture: found as the dark rectangle of its screen.
struct Grid {
  int left = 0;
  int top = 0;
  double width = 0;  // of a cell
  double height = 0;

  // The pixels of the cell at row, column (from 1), a pixel short of its edges.
  std::vector<Rgb> Cell(const Picture& picture, int row, int column) const {
    std::vector<Rgb> pixels;
    const int x0 = left + static_cast<int>((column - 1) * width) + 1;
    const int y0 = top + static_cast<int>((row - 1) * height) + 1;
    const int x1 = left + static_cast<int>(column * width) - 1;
    const int y1 = top + static_cast<int>(row * height) - 1;
    for (int y = y0; y < y1 && y < picture.height; ++y) {
      for (int x = x0; x < x1 && x < picture.width; ++x) pixels.push_back(picture.At(x, y));
    }
    return pixels;
  }
  // The colour the cell's corner shows: its background, where no glyph reaches.
  Rgb Background(const Picture& picture, int row, int column) const {
    return picture.At(left + static_cast<int>((column - 1) * width) + 1,
                      top + static_cast<int>((row - 1) * height) + 1);
  }
};

bool Dark(const Rgb& rgb) {
  return rgb.Luminance() < 0.1;
}
bool Near(const Rgb& rgb, const Rgb& wanted) {
  return std::abs(rgb.red - wanted.red) + std::abs(rgb.green - wanted.green) +
             std::abs(rgb.blue - wanted.blue) <
         24;
}

// The dark rectangle of a screen whose 25 rows are all the program's (the menu), filling the
// window of 80 x 25 cells.
std::optional<Grid> FindGrid(const Picture& picture) {
  int left = picture.width;
  int right = -1;
  int top = picture.height;
  int bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!Dark(picture.At(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // The whole window but its narrow border: a frame drawn in parts would show less.
  if (right - left + 1 < picture.width - 12 || bottom - top + 1 < picture.height - 12) {
    return std::nullopt;
  }
  return Grid{left, top, (right - left + 1) / 80.0, (bottom - top + 1) / 25.0};
}

// Whether a cell shows something lighter than the black around it (the cursor, on a blank).
bool ShowsOnTheBlack(const std::vector<Rgb>& cell) {
  int light = 0;
  for (const Rgb& rgb : cell) light += rgb.Luminance() > 0.3 ? 1 : 0;
  return light >= 4;
}

// Whether a cell shows something darker than the light around it (a letter the event wrote).
bool ShowsDark(const std::vector<Rgb>& cell) {
  int dark = 0;
  for (const Rgb& rgb : cell) dark += rgb.Luminance() < 0.5 ? 1 : 0;
  return dark >= 4;
}

class LightTerminal : public ::testing::TestWithParam<Emulator> {
 protected:
  // The terminal's own background.
  static bool Own(const Rgb& rgb) { return Near(rgb, GetParam().background); }

  void SetUp() override {
    if (const std::string missing = testing::XDisplay::Missing(); !missing.empty()) {
      GTEST_SKIP() << "no virtual X display here (" << missing << " missing: scripts/install-deps)";
    }
    if (testing::FindProgram(GetParam().program).empty()) {
      GTEST_SKIP() << GetParam().program << " is not installed (scripts/install-deps)";
    }
    std::filesystem::create_directories(dir_ / "DATA");
    std::filesystem::create_directories(dir_ / "ev");
    testing::WriteProgram(dir_ / "ev" / "hello", "#!/bin/sh\necho hello from the event\n");
    testing::WriteBytes(
        dir_ / "DATA" / "VUDO.DAT",
        testing::MakeRecord("Hello", "C:" + (dir_ / "ev").string(), "hello", "", 1));
    display_.emplace(scratch_.path());
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start: "
                                << testing::ReadBytes(scratch_.path() / "xvfb.log");
  }

  // Starts the emulator running the program's setup screens in the work directory; the shell
  // writes the program's exit status after it and waits.
  void Start() {
    const Emulator& emulator = GetParam();
    const std::filesystem::path config = scratch_.path() / "config";
    emulator.configure(config);
    const std::filesystem::path script = scratch_.path() / "session.sh";
    testing::WriteBytes(script, "cd " + testing::ShellQuote(dir_.string()) +
                                    " && COMSPEC= " + testing::ShellQuote(CUEBATCH_BINARY) +
                                    " -C; echo status:$?; exec sleep 600\n");
    // A toolkit that fails to connect to the display on a loaded machine ends at once: it is
    // started again, a few times.
    for (int attempt = 0; attempt < 3 && window_.empty(); ++attempt) {
      terminal_.reset();
      terminal_.emplace(
          emulator.command(script.string()),
          std::vector<std::string>{
              "DISPLAY=" + display_->name(), "HOME=" + scratch_.path().string(),
              "XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + scratch_.path().string(),
              "NO_AT_BRIDGE=1", "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0", "COLORFGBG="},
          scratch_.path() / "terminal.log");
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
      while (window_.empty() && terminal_->Running() && Clock::now() < deadline) {
        window_ = display_->WaitForWindow(terminal_->pid(), std::chrono::seconds(1));
      }
    }
    ASSERT_FALSE(window_.empty()) << emulator.what << " did not open its window: "
                                  << testing::ReadBytes(scratch_.path() / "terminal.log");
    display_->PointAt(window_);
  }

  // Takes screenshots until condition holds of one (true) or the time is up (false); the last
  // one is kept in picture_.
  bool WaitFor(const std::function<bool(const Picture&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      if (auto shot = display_->Screenshot(window_)) {
        picture_ = std::move(*shot);
        if (condition(picture_)) return true;
      }
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  const testing::ScratchDirectory scratch_{"cuebatch-light"};
  const std::filesystem::path dir_ = scratch_.path() / "work";
  std::optional<testing::XDisplay> display_;
  std::optional<testing::BackgroundProgram> terminal_;
  std::string window_;
  Picture picture_;
};

TEST_P(LightTerminal, TheProgramsScreensAreBlackAndEverythingElseTheTerminalsOwn) {
  Start();
  if (HasFatalFailure()) return;
  std::optional<Grid> grid;
  ASSERT_TRUE(WaitFor([&](const Picture& shot) { return (grid = FindGrid(shot)).has_value(); }))
      << "the menu did not come";
  // What a screenshot must show at cells: their background black or the terminal's own, or
  // something light on the black (the cursor on a blank, a letter) or dark on the light.
  enum class Look { kBlack, kOwn, kLightOnBlack, kDarkOnLight, kNoLight };
  struct Sample {
    int row;
    int column;
    Look look;
  };
  const auto mismatches = [&](const Picture& shot, const std::vector<Sample>& samples) {
    std::string wrong;
    for (const Sample& sample : samples) {
      const Rgb background = grid->Background(shot, sample.row, sample.column);
      const std::vector<Rgb> cell = grid->Cell(shot, sample.row, sample.column);
      const bool ok = sample.look == Look::kBlack          ? Dark(background)
                      : sample.look == Look::kOwn          ? Own(background)
                      : sample.look == Look::kLightOnBlack ? ShowsOnTheBlack(cell)
                      : sample.look == Look::kDarkOnLight  ? ShowsDark(cell)
                                                           : !ShowsOnTheBlack(cell);
      if (!ok) {
        wrong += " row " + std::to_string(sample.row) + " column " + std::to_string(sample.column);
      }
    }
    return wrong;
  };
  // Screenshots until one shows all the samples (a terminal may draw a frame in parts).
  const auto shows = [&](const std::vector<Sample>& samples) {
    return WaitFor([&](const Picture& shot) { return mismatches(shot, samples).empty(); })
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure()
                     << "not as expected at" << mismatches(picture_, samples);
  };

  // The menu waits with its cursor at row 13, column 52: on the black, it is in sight (once the
  // terminal has told its background, which comes after the first screen).
  EXPECT_TRUE(
      shows({{13, 52, Look::kLightOnBlack}, {20, 40, Look::kBlack}, {25, 80, Look::kBlack}}))
      << "the menu, its cursor in sight";

  // The entry form: the cursor after the letters typed stays in sight too.
  display_->Type("anHi");
  EXPECT_TRUE(shows({{13, 52, Look::kNoLight}, {7, 20, Look::kLightOnBlack}}))
      << "the cursor after the line typed";
  display_->Press("Return");
  display_->Type("q");

  // The Test screen runs the event: it writes on rows in the terminal's own colours; the prompt
  // is the program's, on its black.
  display_->Type("tt");
  EXPECT_TRUE(shows({{25, 3, Look::kBlack},
                     {25, 3, Look::kLightOnBlack},
                     {1, 2, Look::kOwn},
                     {1, 2, Look::kDarkOnLight},
                     {1, 40, Look::kOwn},
                     {2, 1, Look::kOwn},
                     {12, 40, Look::kOwn},
                     {24, 80, Look::kOwn},
                     {25, 60, Look::kOwn}}))
      << "the event's output on the terminal's own colours, under the program's prompt";

  // A key brings the Test screen back, black; Q and Q end the program: below its closing screen
  // the shell writes on the terminal's own background, and its cursor (at the start of row 8,
  // below the status on row 7) has the terminal's own dark colour again.
  display_->Type("x");
  EXPECT_TRUE(shows({{12, 40, Look::kBlack}, {25, 60, Look::kBlack}})) << "the Test screen";
  display_->Type("qq");
  std::vector<Sample> closing = {
      {3, 60, Look::kBlack}, {4, 40, Look::kBlack}, {8, 1, Look::kDarkOnLight}};
  for (int row = 8; row <= 25; ++row) {
    if (row > 8) closing.push_back({row, 1, Look::kOwn});
    closing.push_back({row, 80, Look::kOwn});
  }
  EXPECT_TRUE(shows(closing)) << "below the closing screen";
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, LightTerminal,
    ::testing::Values(Emulator{"Xterm", "xterm", kBackground, XtermCommand, ConfigureNothing},
                      Emulator{"Vte", "sakura", kBackground, SakuraCommand, ConfigureSakura},
                      Emulator{"Urxvt", "urxvt", kWhite, UrxvtCommand, ConfigureNothing}),
    [](const ::testing::TestParamInfo<Emulator>& emulator) { return emulator.param.what; });

}  // namespace
}  // namespace cuebatch::e2e
