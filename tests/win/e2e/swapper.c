/* Plays the other process of the installers' swap test: while the runtime step runs, it watches
   the temporary folders named on its command line for the step's folders ("ostrelia-*"), and once
   the bootstrapper there is whole (the same bytes as GENUINE, so the download has ended) it tries
   again and again to put the replacement in its place, by overwriting it and by renaming it away,
   until the stop file exists or the bootstrapper has started (its RAN log exists: what runs is
   then chosen, and the step's clean-up may free the file to anyone). Then it writes to its log
   how many times it found the whole file and how many attempts were refused or succeeded.
     swapper.exe REPLACEMENT GENUINE LOG STOP RAN FOLDER... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef struct {
    unsigned seen, refused, swapped;
} Tally;

typedef struct {
    char* bytes;
    DWORD size;
} Contents;

/* The file's bytes (read while others may hold it), or none. */
static Contents contents_of(const wchar_t* path) {
    Contents contents = {NULL, 0};
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return contents;
    DWORD size = GetFileSize(file, NULL), got = 0;
    char* bytes = size != INVALID_FILE_SIZE ? malloc(size + 1) : NULL;
    if (bytes && ReadFile(file, bytes, size, &got, NULL) && got == size) {
        contents.bytes = bytes;
        contents.size = size;
    } else {
        free(bytes);
    }
    CloseHandle(file);
    return contents;
}

static int whole(const wchar_t* path, const Contents* genuine) {
    Contents found = contents_of(path);
    int same = found.bytes && found.size == genuine->size &&
               memcmp(found.bytes, genuine->bytes, found.size) == 0;
    free(found.bytes);
    return same;
}

static void try_swap(const wchar_t* replacement, const wchar_t* target, Tally* tally) {
    ++tally->seen;
    if (CopyFileW(replacement, target, FALSE)) {
        ++tally->swapped;
        return;
    }
    wchar_t aside[MAX_PATH];
    swprintf(aside, MAX_PATH, L"%ls.old", target);
    if (MoveFileExW(target, aside, MOVEFILE_REPLACE_EXISTING)) {
        if (CopyFileW(replacement, target, FALSE)) ++tally->swapped;
        return;
    }
    ++tally->refused;
}

static void visit(const wchar_t* replacement, const Contents* genuine, const wchar_t* folder,
                  Tally* tally) {
    wchar_t pattern[MAX_PATH];
    swprintf(pattern, MAX_PATH, L"%ls\\ostrelia-*", folder);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        wchar_t target[MAX_PATH];
        swprintf(target, MAX_PATH, L"%ls\\%ls\\MicrosoftEdgeWebview2Setup.exe", folder,
                 found.cFileName);
        if (whole(target, genuine)) try_swap(replacement, target, tally);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 7) return 2;
    Contents genuine = contents_of(argv[2]);
    if (!genuine.bytes) return 1;
    Tally tally = {0, 0, 0};
    while (GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesW(argv[5]) == INVALID_FILE_ATTRIBUTES) {
        for (int i = 6; i < argc; ++i) visit(argv[1], &genuine, argv[i], &tally);
        Sleep(1);
    }
    free(genuine.bytes);
    FILE* log = _wfopen(argv[3], L"w");
    if (!log) return 1;
    fprintf(log, "seen %u refused %u swapped %u\n", tally.seen, tally.refused, tally.swapped);
    fclose(log);
    return 0;
}
