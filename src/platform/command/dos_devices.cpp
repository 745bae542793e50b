#include "platform/command/dos_devices.h"

#include "platform/text.h"

namespace cuebatch {
namespace {

struct KnownDevice {
  std::string_view name;
  DosDevice device;
};

constexpr KnownDevice kDevices[] = {
    {"NUL", DosDevice::kNull},     {"CON", DosDevice::kConsole},  {"PRN", DosDevice::kPrinter},
    {"LPT1", DosDevice::kPrinter}, {"LPT2", DosDevice::kPrinter}, {"LPT3", DosDevice::kPrinter},
    {"AUX", DosDevice::kSerial},   {"COM1", DosDevice::kSerial},  {"COM2", DosDevice::kSerial},
    {"COM3", DosDevice::kSerial},  {"COM4", DosDevice::kSerial},
};

}  // namespace

DeviceName DeviceNamed(std::string_view dos_name) {
  // The last name of the path, without one trailing colon and without its extension.
  if (!dos_name.empty() && dos_name.back() == ':') dos_name.remove_suffix(1);
  const auto cut = dos_name.find_last_of("\\/:");
  if (cut != std::string_view::npos) dos_name.remove_prefix(cut + 1);
  dos_name = dos_name.substr(0, dos_name.find('.'));
  if (dos_name.size() < 3 || dos_name.size() > 4) return {};
  const std::string base = UpperCase(dos_name);
  for (const KnownDevice& known : kDevices) {
    if (base == known.name) return {known.device, base};
  }
  return {};
}

std::string SerialFault(const DeviceName& device, bool writing) {
  return (writing ? "Write fault error writing device " : "Read fault error reading device ") +
         device.name;
}

}  // namespace cuebatch
