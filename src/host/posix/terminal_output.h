// The POSIX host's screen side: the console model shown on the terminal standard output is
// (terminal_view.h), through /dev/tty, with the capabilities of TERM's terminfo entry or built-in
// ANSI ones; without a terminal that places the cursor, the text the program prints and the rows
// that change as lines, with no control sequence. It takes the terminal from the shell (its
// modes and the view's own) and gives it back, around child programs, a stop and the end, and
// keeps up what a fatal signal restores meanwhile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/posix/terminal_modes.h"
#include "host/terminal/glyph_set.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_view.h"

namespace cuebatch {

class ConsoleModel;

// All of bytes to fd, waiting while it is full; nothing more once it has gone.
void WriteFully(int fd, std::string_view bytes);

class TerminalOutput {
 public:
  // Shows console, which it keeps. Where the setup screens are to run (opens_screens) on a
  // terminal that cannot place the cursor, the program ends at once (kNeedsScreenExit), with a
  // line on standard error.
  TerminalOutput(ConsoleModel& console, bool opens_screens);
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // The capabilities of the terminal the screen is drawn on; nullptr when there is none.
  const TerminalCaps* Caps() const { return caps_ ? &*caps_ : nullptr; }
  // Whether there is a terminal to draw the screen on (none for a script).
  bool HasView() const { return view_.has_value(); }
  // Whether the screen is drawn (the program has drawn one, on a terminal that can show it).
  bool ShowsScreen();
  // Whether the terminal's window is too small to show the screen.
  bool TooSmall() const { return view_ && view_->TooSmall(); }
  bool Scripted() const { return scripted_; }

  // Brings the screen up to date: the changed cells on a terminal, or, before the program's
  // first screen, the printed text; without a terminal, the changed rows as lines, at a key wait
  // once a wait; while the program answers a script, the printed text on standard error.
  void Present(bool key_wait = false);
  // Bytes for the terminal drawn on, if there is one.
  void Write(std::string_view bytes);
  void Bell();
  // The locale's character set, and the glyphs of printed lines in it.
  const std::string& Codeset() const;
  const GlyphSet& Lines() const;

  // The keys become the program's: the keyboard's modes too when it is a terminal.
  void TakeKeys(bool keyboard_is_terminal);
  // Takes the terminal: the keyboard's modes once the keys are the program's, and the view's.
  void Take();
  // Hands the terminal to child programs; where the cursor was handed over.
  std::optional<std::pair<int, int>> HandToChildren();
  // Takes the terminal back from them; what it shows now is not known.
  void TakeFromChildren();
  // The console's cursor goes where a child left the terminal's; false when the cursor shows the
  // child wrote nothing.
  bool FollowChildCursor(const CursorPosition& position,
                         const std::optional<std::pair<int, int>>& handed);
  // What the terminal said of its own background.
  void SetLightBackground(bool light);
  // Gives the terminal to the shell for a stop (on the alternate screen when another program's
  // output stands); true when it stepped aside. StepBack takes it again after the stop.
  bool StepAside();
  void StepBack(bool aside);
  // Stopped and continued by someone else (SIGSTOP): the terminal may show anything now.
  void Resume();
  // The window's size, after a change.
  void UpdateSize();
  // No screen is drawn for a script: the terminal is given back, and printed lines go to
  // standard error.
  void ServeScript();
  // The screen brought up to date, the terminal given back to the shell, and the notice kept for
  // the end written. text_when_small: on a window too small for the screen, what the program
  // printed last comes as plain lines instead.
  void Finish(bool text_when_small);

 private:
  void PresentText(const std::string& text);
  void PresentRows(const std::vector<std::string>& rows);
  void AppendGlyph(std::string& out, char c) const;
  void Release();
  void Leave();

  ConsoleModel& console_;
  std::optional<TerminalCaps> caps_;
  std::optional<TerminalView> view_;
  TerminalModes modes_;
  int screen_fd_ = -1;
  // Whether taking the terminal takes the keyboard's modes (the keys are the program's).
  bool keyboard_modes_ = false;
  // The locale's set and the glyphs of printed lines in it, once needed.
  mutable std::optional<std::string> codeset_;
  mutable std::optional<GlyphSet> lines_;
  // A notice for standard error, written after the end (when standard error is the screen's
  // terminal, where it would be lost under the first screen).
  std::string end_notice_;
  // Until the program first draws a screen, its text goes out as plain lines.
  bool plain_ = true;
  // What a fatal signal writes on the terminal: the end of the program's picture.
  std::string crash_leave_;
  // Answering a script: printed lines go to standard error.
  bool scripted_ = false;
};

}  // namespace cuebatch
