// What the fuzz targets share: a scratch folder of the process's own, drives for the host
// platform inside it, and the way to report a broken promise.
#pragma once

#include <string>

// A folder of this process, removed when it ends.
const std::string& fuzz_scratch();
// The host platform's drive folder (inside fuzz_scratch()).
const std::string& fuzz_drives();
// Empties the drives, enters a fresh drive C: and names the shell folders below it.
void start_fuzz_drives();

void write_whole_file(const std::string& path, const std::string& bytes);

// Prints what went wrong and aborts, which libFuzzer reports with the input.
[[noreturn]] void fuzz_fail(const std::string& what);
