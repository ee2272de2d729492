#include "tools/caskerel/utf8_locale.h"

Utf8Locale::Utf8Locale() {
    // Debian installs C.UTF-8 with the C library itself (libc-bin); where it is missing, the
    // user's locale stands in.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    previous_ = uselocale(utf8 ? utf8 : LC_GLOBAL_LOCALE);
}
