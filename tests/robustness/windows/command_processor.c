/* A command processor for the Windows tests of a shared DATA, named by COMSPEC in place of
 * cmd.exe: started as `"path" /S /C "line"`, it carries out DEL and REN of one file the way
 * CUEBATCH_TEST_PROCESSOR says, so that a test can make a swap linger, copy or fail:
 *   dos (or unset)  DEL and REN by DOS's rules, with DOS's complaints;
 *   waiting-del     DEL writes its process id to ..\del-started, waits until ..\go-on is
 *                   there, deletes, then makes ..\del-done;
 *   del-waiting     DEL deletes, writes its process id to ..\deleted, then waits until
 *                   ..\go-on is there;
 *   copying-ren     REN copies the file to its new name, then deletes the old one;
 *   fail            every command does nothing and fails (exit code 1);
 *   nothing         every command does nothing and succeeds;
 *   talking         every command writes its line, then is carried out as "dos" does it.
 * Started as `"path" pause MS`, it waits MS milliseconds (for the events' programs). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

/* Makes the file name, holding this process's id. */
static void Make(const wchar_t* name) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char id[32];
  const int length = snprintf(id, sizeof id, "%lu", GetCurrentProcessId());
  DWORD written = 0;
  WriteFile(file, id, (DWORD)length, &written, NULL);
  CloseHandle(file);
}

/* Waits until the test makes ..\go-on (a minute at most). */
static void AwaitGoOn(void) {
  for (int i = 0; i < 6000 && GetFileAttributesW(L"..\\go-on") == INVALID_FILE_ATTRIBUTES; ++i) {
    Sleep(10);
  }
}

/* The next blank-separated word of *line, copied into word. */
static int NextWord(const wchar_t** line, wchar_t* word, size_t size) {
  size_t n = 0;
  while (**line == L' ') ++*line;
  while (**line != L'\0' && **line != L' ' && n + 1 < size) word[n++] = *(*line)++;
  word[n] = L'\0';
  return n > 0;
}

static int Del(const wchar_t* name, const char* mode) {
  const int waiting = strcmp(mode, "waiting-del") == 0;
  if (waiting) {
    Make(L"..\\del-started");
    AwaitGoOn();
  }
  if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) {
    puts("File not found");
    return 1;
  }
  if (DeleteFileW(name) == 0) {
    puts("Access denied");
    return 1;
  }
  if (waiting) Make(L"..\\del-done");
  if (strcmp(mode, "del-waiting") == 0) {
    Make(L"..\\deleted");
    AwaitGoOn();
  }
  return 0;
}

static int Ren(const wchar_t* from, const wchar_t* to, const char* mode) {
  if (strcmp(mode, "copying-ren") == 0) {
    if (CopyFileW(from, to, TRUE) == 0 || DeleteFileW(from) == 0) {
      puts("Duplicate file name or file not found");
      return 1;
    }
    return 0;
  }
  if (MoveFileExW(from, to, 0) == 0) {
    puts("Duplicate file name or file not found");
    return 1;
  }
  return 0;
}

/* The command line past the program's own name. */
static const wchar_t* Arguments(void) {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    line = wcschr(line + 1, L'"');
    return line == NULL ? L"" : line + 1;
  }
  while (*line != L'\0' && *line != L' ') ++line;
  return line;
}

int main(void) {
  const wchar_t* arguments = Arguments();
  wchar_t word[64];
  if (NextWord(&arguments, word, 64) && wcscmp(word, L"pause") == 0) {
    Sleep((DWORD)wcstoul(arguments, NULL, 10));
    return 0;
  }
  const char* mode = getenv("CUEBATCH_TEST_PROCESSOR");
  if (mode == NULL || *mode == '\0') mode = "dos";
  if (strcmp(mode, "fail") == 0) return 1;
  if (strcmp(mode, "nothing") == 0) return 0;
  /* The line is what follows /C, less the outer quotes that /S takes off. */
  const wchar_t* line = wcsstr(GetCommandLineW(), L"/C ");
  if (line == NULL) return 2;
  line += 3;
  wchar_t text[1024];
  wcsncpy(text, line, 1023);
  text[1023] = L'\0';
  size_t length = wcslen(text);
  if (length >= 2 && text[0] == L'"' && text[length - 1] == L'"') {
    text[length - 1] = L'\0';
    memmove(text, text + 1, length * sizeof(wchar_t));
  }
  if (strcmp(mode, "talking") == 0) {
    printf("%ls\n", text);
    fflush(stdout);
    mode = "dos";
  }
  const wchar_t* rest = text;
  wchar_t command[64];
  wchar_t first[512];
  wchar_t second[512];
  if (!NextWord(&rest, command, 64)) return 0;
  if (_wcsicmp(command, L"DEL") == 0 && NextWord(&rest, first, 512)) return Del(first, mode);
  if (_wcsicmp(command, L"REN") == 0 && NextWord(&rest, first, 512) &&
      NextWord(&rest, second, 512)) {
    return Ren(first, second, mode);
  }
  puts("Bad command or file name");
  return 1;
}
