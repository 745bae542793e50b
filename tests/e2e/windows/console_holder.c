/* Holds a console for the end-to-end driver: started without a window, it owns a console that
 * the driver attaches to and sizes before the program under test starts in it. It reads no
 * input and waits until it is ended. */
#include <windows.h>

int main(void) {
  Sleep(INFINITE);
  return 0;
}
