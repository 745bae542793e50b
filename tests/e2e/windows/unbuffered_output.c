// Linked into every test program for Windows. A pipe's standard output is fully buffered there,
// so a program that crashes loses what it printed; unbuffered, each line reaches ctest as it is
// written, and a started program has always written its first line (cmake/wine-run relies on
// that to tell a program that failed from one wine never started).
#include <stdio.h>

static void WriteOutputUnbuffered(void) __attribute__((constructor));
static void WriteOutputUnbuffered(void) {
  setvbuf(stdout, NULL, _IONBF, 0);
}
