/* The floor of a program's start-up: a statically linked C program that prints one line. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
