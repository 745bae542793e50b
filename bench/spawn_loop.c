/* A baseline beside the limit: for each line of a list of directories, change to it, start the
 * program with posix_spawn and wait for it. Usage: bench-spawn-loop LIST PROGRAM */
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) return 2;
  char dir[4096];
  char* child_argv[] = {argv[2], NULL};
  while (fgets(dir, sizeof dir, list) != NULL) {
    dir[strcspn(dir, "\n")] = '\0';
    if (chdir(dir) != 0) return 3;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], NULL, NULL, child_argv, environ) != 0) return 4;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  fclose(list);
  return 0;
}
