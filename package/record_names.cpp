/*
 * Sorts a record name by the first problem it has. name_problem checks in this order: emptiness,
 * then each byte for control characters and separators, then a trailing dot or space, and last the
 * device names. record_name_problem applies it to the whole zero-terminated name. names_an_entry
 * first drops trailing dots and spaces, as Windows does, and asks that the rest be plain.
 */
#include "package/record_names.h"

#include <cstring>

namespace {

const char* const DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool equal_without_case(const char* text, size_t length, const char* upper_case) {
    // The length check comes first, so the loop never reads past `length`; `upper_case` must
    // already be upper case.
    if (strlen(upper_case) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (upper(text[i]) != upper_case[i]) return false;
    return true;
}

// Windows looks at the part before the first dot, without the spaces around it. The
// superscript digits are those of code page 1252, which Windows counts as port numbers too.
bool is_device_name(const char* name, size_t length) {
    // The search is bounded by `length`, so the name need not end there. For " nul .txt", the stem
    // is "nul" after trimming spaces, and it matches "NUL".
    const char* dot = static_cast<const char*>(memchr(name, '.', length));
    size_t end = dot ? size_t(dot - name) : length;
    size_t begin = 0;
    while (begin < end && name[begin] == ' ') ++begin;
    while (end > begin && name[end - 1] == ' ') --end;
    const char* stem = name + begin;
    size_t stem_length = end - begin;
    for (const char* device : DEVICE_NAMES)
        if (equal_without_case(stem, stem_length, device)) return true;
    // COM and LPT count only with exactly one character after them: "COM10" has a stem of 5 bytes
    // and is plain.
    if (stem_length != 4 || !(equal_without_case(stem, 3, "COM") || equal_without_case(stem, 3, "LPT"))) return false;
    unsigned char number = static_cast<unsigned char>(stem[3]);
    return (number >= '0' && number <= '9') || number == 0xB9 || number == 0xB2 || number == 0xB3;
}

bool is_dot_or_space(char c) { return c == '.' || c == ' '; }

RecordNameProblem name_problem(const char* name, size_t length) {
    if (length == 0) return NAME_IS_EMPTY;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) return NAME_HAS_CONTROL_CHARACTER;
        if (byte == '\\' || byte == '/' || byte == ':') return NAME_HAS_SEPARATOR;
    }
    // The name is not empty here, so the last byte exists.
    if (is_dot_or_space(name[length - 1])) return NAME_ENDS_WITH_DOT_OR_SPACE;
    return is_device_name(name, length) ? NAME_IS_DEVICE : NAME_IS_PLAIN;
}

}  // namespace

RecordNameProblem record_name_problem(const char* name) { return name_problem(name, strlen(name)); }

size_t trimmed_name_length(const char* name, size_t length) {
    while (length > 0 && is_dot_or_space(name[length - 1])) --length;
    return length;
}

bool names_an_entry(const char* name) {
    // "Acme Inc." trims to "Acme Inc", which is plain. "..." trims to nothing and yields
    // NAME_IS_EMPTY.
    return name_problem(name, trimmed_name_length(name, strlen(name))) == NAME_IS_PLAIN;
}
