/* The limit for the runner: for each line of a list of directories, change to it, start the
 * program with vfork and execve, and wait for it. Nothing else happens between two children.
 * Usage: bench-vfork-loop LIST PROGRAM */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/* Starts the program in the current directory and waits for it; 0, or -1 when it cannot start. */
static int run_one(char* program) {
  char* child_argv[] = {program, NULL};
  const pid_t pid = vfork();
  if (pid == 0) {
    execve(program, child_argv, environ);
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) return 2;
  char dir[4096];
  while (fgets(dir, sizeof dir, list) != NULL) {
    dir[strcspn(dir, "\n")] = '\0';
    if (chdir(dir) != 0) return 3;
    if (run_one(argv[2]) != 0) return 4;
  }
  fclose(list);
  return 0;
}
