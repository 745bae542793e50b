#include "platform/runtime_error.h"

namespace cuebatch {

std::string_view ErrorMessage(RuntimeError error) {
  switch (error) {
    case RuntimeError::kIllegalFunctionCall:
      return "Illegal function call";
    case RuntimeError::kOutOfMemory:
      return "Out of memory";
    case RuntimeError::kDeviceTimeout:
      return "Device timeout";
    case RuntimeError::kDeviceFault:
      return "Device fault";
    case RuntimeError::kOutOfPaper:
      return "Out of paper";
    case RuntimeError::kFileAlreadyOpen:
      return "File already open";
    case RuntimeError::kDeviceIoError:
      return "Device I/O error";
    case RuntimeError::kDiskFull:
      return "Disk full";
    case RuntimeError::kBadRecordNumber:
      return "Bad record number";
    case RuntimeError::kPermissionDenied:
      return "Permission denied";
    case RuntimeError::kPathFileAccessError:
      return "Path/File access error";
    case RuntimeError::kPathNotFound:
      return "Path not found";
  }
  return "Unprintable error";
}

}  // namespace cuebatch
