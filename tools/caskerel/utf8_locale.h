// The character rules of UTF-8 for the calling thread while an object of this class lives,
// whatever the user's own locale is: names and manifest text on the publisher's side are UTF-8,
// and the C library's case mapping and pattern matching need those rules to see characters
// rather than bytes.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string_view>

class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale() { uselocale(previous_); }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t previous_;
};

// How many bytes the UTF-8 character that `text` begins with takes: 0 when it begins with a byte
// that begins none, or with a character cut short. A zero byte is a character of one byte.
size_t utf8_character_length(std::string_view text);
