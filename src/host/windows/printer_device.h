// The printer of a Windows host, chosen by the environment variable CUEBATCH_PRINTER:
//
//   a path      the job is appended to that file or device (PRN, LPT1; a file is created when
//               missing);
//   |command    the job is piped to cmd.exe /S /C "command", whose exit code must be 0;
//   unset       the job goes to the default printer through the spooler, as raw bytes.
//
// A printer that cannot be reached stops the program: "Out of paper" when the device or disk has
// no room left, "Device timeout" when it does not take the job (or, for a command, end) within
// the timeout, "Device fault" for anything else (no default printer among them).
#pragma once

#include <chrono>
#include <string_view>

namespace cuebatch {

inline constexpr std::chrono::milliseconds kPrinterTimeout{30000};

// Sends one print job, the bytes exactly as they are to reach the printer.
void DeliverPrintJob(std::string_view bytes, std::chrono::milliseconds timeout = kPrinterTimeout);

}  // namespace cuebatch
