// DOS's device names. NUL, CON, PRN, LPT1-LPT3, AUX and COM1-COM4 name devices in any case, with
// or without a trailing colon, with any extension and in any directory: "nul", "NUL:",
// "NUL.TXT" and "SUB\NUL" are all NUL. No file of those names is ever made by a command line.
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

enum class DosDevice {
  kNone,     // a file
  kNull,     // NUL: nothing is kept, nothing is read
  kConsole,  // CON: the screen for output, the keyboard for input
  kPrinter,  // PRN, LPT1-LPT3: the printer
  kSerial,   // AUX, COM1-COM4: serial ports, which this machine does not give programs
};

struct DeviceName {
  DosDevice device = DosDevice::kNone;
  std::string name;  // as DOS names it in its messages: "COM1", "AUX"
};

DeviceName DeviceNamed(std::string_view dos_name);

// DOS's words when a serial port is used: "Write fault error writing device COM1", or reading.
std::string SerialFault(const DeviceName& device, bool writing);

}  // namespace cuebatch
