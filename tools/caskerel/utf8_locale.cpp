#include "tools/caskerel/utf8_locale.h"

#include <cwchar>

Utf8Locale::Utf8Locale() {
    // Debian installs C.UTF-8 with the C library itself (libc-bin); where it is missing, the
    // user's locale stands in.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    previous_ = uselocale(utf8 ? utf8 : LC_GLOBAL_LOCALE);
}

size_t utf8_character_length(std::string_view text) {
    if (text.empty()) return 0;
    Utf8Locale utf8;
    mbstate_t state{};
    size_t length = mbrlen(text.data(), text.size(), &state);
    if (length == 0) return 1;
    return length > text.size() ? 0 : length;
}
