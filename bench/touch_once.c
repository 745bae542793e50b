/* The program of the events that change their directory: it makes a file in the current
 * directory and removes it again, as a program working in a busy /tmp does. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  char name[64];
  snprintf(name, sizeof name, "scratch-%d", (int)getpid());
  const int fd = open(name, O_CREAT | O_WRONLY | O_EXCL, 0600);
  if (fd < 0) return 1;
  close(fd);
  return unlink(name) == 0 ? 0 : 1;
}
