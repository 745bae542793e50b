#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace cuebatch {
namespace {
Host* active_host = nullptr;
}  // namespace

void Host::Reraise(int signal_number) {
  End(128 + signal_number);
  std::abort();  // a host's End never returns
}

std::string Host::SignalName(int signal_number) const {
  return std::to_string(signal_number);
}

void Host::AppendLocaleText(std::string& out, std::string_view cp437) const {
  out += Cp437ToUtf8(cp437);
}

Host& TheHost() {
  if (active_host == nullptr) {
    std::fputs("cuebatch: no platform installed\n", stderr);
    std::abort();
  }
  return *active_host;
}

void SetHost(Host* host) {
  active_host = host;
}

}  // namespace cuebatch
