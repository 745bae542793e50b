/* The trivial program of the benchmarked events: it starts and ends. */
int main(void) {
  return 0;
}
