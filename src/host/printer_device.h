// The printer of the host, chosen by the environment variable CUEBATCH_PRINTER:
//
//   a path      the job is appended to that file or device (on Windows PRN and LPT1 too); a
//               file is created when missing;
//   |command    the job is piped to the command (/bin/sh -c command; on Windows cmd.exe /S /C
//               "command"), whose exit status must be 0;
//   unset       the job goes to the system's default printer (through lp; on Windows through the
//               spooler, as raw bytes).
//
// A printer that cannot be reached is reported, and the program stops on it as a failing printer
// stopped the BASIC runtime: out of paper when the device or disk has no room left, a timeout when
// it does not take the job (or, for a command, end) within the timeout, a fault for anything else
// (on Windows no default printer among them). Each host folder defines DeliverPrintJob.
#pragma once

#include <chrono>
#include <string_view>

#include "host/host.h"

namespace cuebatch {

inline constexpr std::chrono::milliseconds kPrinterTimeout{30000};

// Sends one print job, the bytes exactly as they are to reach the printer; what stopped it.
PrinterFailure DeliverPrintJob(std::string_view bytes,
                               std::chrono::milliseconds timeout = kPrinterTimeout);

}  // namespace cuebatch
