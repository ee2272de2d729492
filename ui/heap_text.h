// Text grown on the heap, for message boxes and command lines: the names it holds (a product
// name, a folder, paths from an uninstall log) may each be up to 65535 bytes, so no fixed
// buffer holds it.
#pragma once

#include <cstddef>
#include <cstdint>

// Release data with free().
struct HeapText {
    char* data;  // zero-terminated; null until something is appended
    size_t length;
    bool failed;  // memory ran out: the text is incomplete
};

void append(HeapText& text, const char* piece);
void append_number(HeapText& text, uint64_t number);
