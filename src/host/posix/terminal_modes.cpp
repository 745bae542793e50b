#include "host/posix/terminal_modes.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace cuebatch {

bool TerminalModes::Take(int fd) {
  if (!saved_valid_) {
    if (::tcgetattr(fd, &saved_) != 0) return false;
    fd_ = fd;
    saved_valid_ = true;
  }
  termios modes = saved_;
  modes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN));
  modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (::tcsetattr(fd_, TCSADRAIN, &modes) != 0) return false;
  taken_ = true;
  return true;
}

void TerminalModes::Restore() {
  if (!taken_) return;
  ::tcsetattr(fd_, TCSADRAIN, &saved_);
  taken_ = false;
}

bool TerminalSize(int fd, int& rows, int& columns) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace cuebatch
