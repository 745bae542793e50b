// The printer of a POSIX host, chosen by the environment variable CUEBATCH_PRINTER:
//
//   a path      the job is appended to that file or device (created when missing);
//   |command    the job is piped to /bin/sh -c command, whose exit status must be 0;
//   unset       the job goes to the system's default printer through lp.
//
// A printer that cannot be reached stops the program, as a failing printer stopped the BASIC
// runtime: "Out of paper" when the device or disk has no room left, "Device timeout" when it does
// not take the job (or, for a command, end) within the timeout, "Device fault" for anything else.
#pragma once

#include <chrono>
#include <string_view>

namespace cuebatch {

inline constexpr std::chrono::milliseconds kPrinterTimeout{30000};

// Sends one print job, the bytes exactly as they are to reach the printer.
void DeliverPrintJob(std::string_view bytes, std::chrono::milliseconds timeout = kPrinterTimeout);

}  // namespace cuebatch
