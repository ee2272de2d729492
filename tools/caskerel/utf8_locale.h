// The character rules of UTF-8 for the calling thread while an object of this class lives,
// whatever the user's own locale is: names and manifest text on the publisher's side are UTF-8,
// and the C library's case mapping and pattern matching need those rules to see characters
// rather than bytes.
#pragma once

#include <locale.h>

class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale() { uselocale(previous_); }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t previous_;
};
