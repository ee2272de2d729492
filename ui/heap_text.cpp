/*
 * Grows a HeapText with realloc, appending zero-terminated pieces, or decimal numbers formatted
 * backwards into a small buffer first.
 */
#include "ui/heap_text.h"

#include <cstdlib>
#include <cstring>

void append(HeapText& text, const char* piece) {
    size_t piece_length = strlen(piece);
    // On failure the old buffer stays valid and unchanged; only failed is set.
    char* grown = static_cast<char*>(realloc(text.data, text.length + piece_length + 1));
    if (!grown) {
        text.failed = true;
        return;
    }
    memcpy(grown + text.length, piece, piece_length + 1);
    text.data = grown;
    text.length += piece_length;
}

void append_number(HeapText& text, uint64_t number) {
    // 21 bytes hold the 20 digits of the largest uint64_t plus the terminator.
    char digits[21];
    char* first = digits + sizeof digits - 1;
    *first = '\0';
    do {
        *--first = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    append(text, first);
}
