#include "package/record_names.h"

#include <cstring>

namespace {

const char* const DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool equal_without_case(const char* text, size_t length, const char* upper_case) {
    if (strlen(upper_case) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (upper(text[i]) != upper_case[i]) return false;
    return true;
}

// Windows looks at the part before the first dot, without the spaces around it. The
// superscript digits are those of code page 1252, which Windows counts as port numbers too.
bool is_device_name(const char* name) {
    size_t end = strcspn(name, ".");
    size_t begin = 0;
    while (begin < end && name[begin] == ' ') ++begin;
    while (end > begin && name[end - 1] == ' ') --end;
    const char* stem = name + begin;
    size_t length = end - begin;
    for (const char* device : DEVICE_NAMES)
        if (equal_without_case(stem, length, device)) return true;
    if (length != 4 || !(equal_without_case(stem, 3, "COM") || equal_without_case(stem, 3, "LPT"))) return false;
    unsigned char number = static_cast<unsigned char>(stem[3]);
    return (number >= '0' && number <= '9') || number == 0xB9 || number == 0xB2 || number == 0xB3;
}

}  // namespace

RecordNameProblem record_name_problem(const char* name) {
    size_t length = strlen(name);
    if (length == 0) return NAME_IS_EMPTY;
    for (const char* c = name; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F) return NAME_HAS_CONTROL_CHARACTER;
        if (byte == '\\' || byte == '/' || byte == ':') return NAME_HAS_SEPARATOR;
    }
    if (name[length - 1] == '.' || name[length - 1] == ' ') return NAME_ENDS_WITH_DOT_OR_SPACE;
    return is_device_name(name) ? NAME_IS_DEVICE : NAME_IS_PLAIN;
}
