// The runtime errors the platform services can stop the program with, and their messages.
#pragma once

#include <string_view>

namespace cuebatch {

// The runtime errors the platform services can stop the program with. The numbers are those of
// the BASIC runtime, and they are the program's exit code when it stops on one.
enum class RuntimeError : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

std::string_view ErrorMessage(RuntimeError error);

}  // namespace cuebatch
