/* Starts one program, waits for it, and writes its wall time in seconds, its peak resident set in
 * KiB and its exit code to a result file. The benchmark runs every measured program through this
 * small helper: a child started straight from the large benchmark process would be charged for
 * the memory of that process before its exec.
 * Usage: bench-exec-timed RESULT PROGRAM [ARGUMENT...] */
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = 0;
  const double start = now();
  if (posix_spawn(&pid, argv[2], NULL, NULL, argv + 2, environ) != 0) return 127;
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double seconds = now() - start;
  FILE* result = fopen(argv[1], "w");
  if (result == NULL) return 2;
  fprintf(result, "%.9f %ld %d\n", seconds, usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  fclose(result);
  return 0;
}
