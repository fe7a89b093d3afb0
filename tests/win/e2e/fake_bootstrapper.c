/* Stands in for Microsoft's WebView2 bootstrapper in the installers' tests: appends its mark and
   its command line to the file that OSTRELIA_BOOTSTRAPPER_LOG names, so that a test sees whether,
   how, and which one the installer ran (the replacement of the swap test is built with another
   BOOTSTRAPPER_MARK). */
#include <wchar.h>
#include <windows.h>

#ifndef BOOTSTRAPPER_MARK
#define BOOTSTRAPPER_MARK L""
#endif

int main(void) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"OSTRELIA_BOOTSTRAPPER_LOG", path, MAX_PATH)) return 1;
    HANDLE log =
        CreateFileW(path, FILE_APPEND_DATA, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return 1;
    const wchar_t* mark = BOOTSTRAPPER_MARK;
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(log, mark, (DWORD)(wcslen(mark) * sizeof(wchar_t)), &written, NULL);
    WriteFile(log, line, (DWORD)(wcslen(line) * sizeof(wchar_t)), &written, NULL);
    CloseHandle(log);
    return 0;
}
