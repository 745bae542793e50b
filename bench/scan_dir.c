/* The kernel's own scan of a directory, the floor for building its listing: reads the directory
 * whole with getdents64 ROUNDS times (the buffer the program uses) and prints the seconds of one
 * scan and the reads one scan takes. Usage: bench-scan-dir DIRECTORY ROUNDS */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static char buffer[1 << 17];

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int rounds = atoi(argv[2]);
  struct timespec start;
  struct timespec end;
  long reads = 0;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int r = 0; r < rounds; ++r) {
    const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 3;
    ssize_t got;
    do {
      got = getdents64(fd, buffer, sizeof buffer);
      ++reads;
    } while (got > 0);
    close(fd);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
  printf("%.9f %.2f\n", seconds / rounds, (double)reads / rounds);
  return 0;
}
