/* The program of the events in a busy directory: it adds a file of its own to the current
 * directory, as a program that leaves its output or a lock file where it runs does. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  char name[64];
  snprintf(name, sizeof name, "added-%d", (int)getpid());
  const int fd = open(name, O_CREAT | O_WRONLY | O_EXCL, 0600);
  if (fd < 0) return 1;
  return close(fd) == 0 ? 0 : 1;
}
