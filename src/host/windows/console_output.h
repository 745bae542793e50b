// The Windows host's screen side: the console model shown in the console standard output is
// (console_screen.h), the window and buffer kept at 80 x 25 while the program runs and given back
// their size at the end; without a console, the rows that change as UTF-8 lines. The text for
// standard output and error goes out here too, in the console as characters, elsewhere as bytes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "host/windows/console_screen.h"

namespace cuebatch {

class ConsoleModel;

// Whether handle is a console.
bool IsConsole(HANDLE handle);

class ConsoleOutput {
 public:
  // Shows console, which it keeps.
  explicit ConsoleOutput(ConsoleModel& console);
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  bool IsConsole() const { return is_console_; }
  // Whether the console's window is too small to show the screen.
  bool TooSmall() const { return screen_ && screen_->TooSmall(); }
  bool Scripted() const { return scripted_; }

  // Brings the screen up to date: the changed cells in a console; otherwise the changed rows as
  // lines, at a key wait once a wait; while the program answers a script, the printed text on
  // standard error.
  void Present(bool key_wait = false);
  // The screen brought up to date for the end; on a window too small for it, what the program
  // printed last (the help, say) as plain lines below the message, or at the cursor.
  void PresentLast();
  void Beep();

  // Takes the console (its mode and size saved the first time); keeps it at 80 x 25.
  void Take();
  // Gives the console its mode back (for a child, or at the end); at the end (resize) the buffer
  // and window get their size again, the window at the top, where the last screen stays.
  void Release(bool resize);
  // The size the console has now, after a change (or one the program has not met yet).
  void KeepScreenSize();
  // Something else wrote in the console; what it shows now is not known.
  void ForgetCells();

  // What the console's window shows, and where the window and the cursor are: two pictures
  // alike say that nothing was written between them. Empty when the output is no console.
  struct Picture {
    std::vector<CHAR_INFO> cells;
    SMALL_RECT window{};
    COORD cursor{};
  };
  std::optional<Picture> TakePicture() const;
  static bool Alike(const std::optional<Picture>& before, const std::optional<Picture>& after);

  // Text to standard output and standard error, lines ended CR LF.
  void StandardOutput(std::string_view text);
  void StandardError(std::string_view text);
  // All of bytes to standard output: in a console the UTF-8 text as characters.
  FileError OutputAll(std::string_view bytes);
  HostFile StandardOutputFile() const;
  // The window's width as it was before the program sized the console for its screens.
  int Columns() const;
  // From now on printed lines go to standard error.
  void ServeScript();

 private:
  // The sizes of a console's window and buffer.
  struct Area {
    SHORT window_columns = 0;
    SHORT window_rows = 0;
    SHORT buffer_columns = 0;
    SHORT buffer_rows = 0;
    friend bool operator==(const Area&, const Area&) = default;
  };
  static Area Measure(HANDLE output);

  ConsoleModel& console_;
  HANDLE output_;
  bool is_console_ = false;
  std::optional<ConsoleScreen> screen_;
  // The console window and buffer as they were before the program took them.
  bool saved_ = false;
  CONSOLE_SCREEN_BUFFER_INFO saved_info_{};
  DWORD saved_mode_ = 0;
  bool sized_ = false;
  // The console as the screen is shown in it, and the last size set back to 80 x 25.
  Area shown_area_;
  Area restored_from_;
  // Answering a script: printed lines go to standard error.
  bool scripted_ = false;
};

}  // namespace cuebatch
