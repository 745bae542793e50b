#include "screens/title_screens.h"

#include <string>

#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

constexpr const char* kNoticeLine =
    "A text-mode event launcher: it keeps a list of programs and starts them.";
constexpr const char* kRightsLine = "Free software, distributed under the MIT licence.";

// The version, notice and rights lines that both screens begin with.
void ShowTitleLines() {
  Locate(3, 2);
  SetColor(15);
  PrintText("Cuebatch Version");
  PrintLine(kVersionText);
  Locate(5, 2);
  SetColor(15);
  PrintLine(kNoticeLine);
  Locate(6, 2);
  SetColor(15);
  PrintLine(kRightsLine);
}

}  // namespace

void ShowHelp() {
  ClearScreen();
  ShowTitleLines();
  Locate(8, 10);
  PrintLine("-C      To configure the event file.");
  Locate(9, 10);
  PrintLine("-T      To test out a specific event.");
  Locate(10, 10);
  PrintLine("-H      This Help screen.");
  Locate(12, 10);
  PrintLine("Example:  Cuebatch -c   Would take you to the configuation menu.");
  Locate(13, 20);
  PrintLine("Cuebatch      Will run the events that are tagged active.");
}

void ShowVersion() {
  WriteStandardOutput(std::string("Cuebatch Version") + kVersionText + "\n" + kRightsLine + "\n");
}

void ShowExitScreen() {
  ClearScreen();
  ShowTitleLines();
  EndProgram();
}

}  // namespace cuebatch
