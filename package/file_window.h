// A window that reads a file forward in large reads, whatever the sizes its users take: it holds
// the bytes asked for, keeps those from a given byte on, and reads behind them FILE_WINDOW_SIZE
// bytes at a time, less what it keeps. Bytes are counted from where the file stood when the
// window started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t FILE_WINDOW_SIZE = 64 * 1024;

struct FileWindow {
    FILE* file;
    unsigned char bytes[FILE_WINDOW_SIZE];
    uint64_t start;  // the byte in bytes[0]
    size_t filled;
    bool file_ended;  // no more bytes: the file's end, or a read that failed
};

void start_file_window(FileWindow& window, FILE* file);

// Makes the window hold bytes [first, end), keeping what it holds from `first` on and reading
// behind it; false when the file ends first, and the window then holds what there was. `first`
// never lies before window.start, and end - first is far below FILE_WINDOW_SIZE.
bool hold_bytes(FileWindow& window, uint64_t first, uint64_t end);
