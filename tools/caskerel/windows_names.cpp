#include "tools/caskerel/windows_names.h"

#include <locale.h>

#include <array>
#include <cctype>
#include <cwchar>
#include <cwctype>

namespace {

constexpr std::string_view FORBIDDEN_CHARACTERS = "<>:\"/\\|?*";

bool is_device_name(std::string_view name) {
    // "CON.txt" opens the console just as "CON" does: the extension does not count.
    std::string stem(name.substr(0, name.find('.')));
    for (char& c : stem) c = char(toupper(static_cast<unsigned char>(c)));
    static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : plain)
        if (stem == device) return true;
    bool numbered = stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT"));
    return numbered && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::optional<std::string> windows_name_problem(std::string_view name) {
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        // DEL is legal on Windows but refused by the installer's own check of record names.
        if (byte < 0x20 || byte == 0x7F) return "has a control character, which Windows does not allow in names";
        if (FORBIDDEN_CHARACTERS.find(c) != std::string_view::npos)
            return std::string("has the character ") + c + ", which Windows does not allow in names";
    }
    if (name.ends_with('.') || name.ends_with(' '))
        return "ends with a dot or a space, which Windows removes from names";
    if (is_device_name(name)) return "is a device name on Windows";
    return std::nullopt;
}

std::wstring windows_case_key(std::string_view name) {
    // Case mapping needs a UTF-8 locale, whatever the user's own locale is.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    locale_t previous = uselocale(utf8 ? utf8 : LC_GLOBAL_LOCALE);
    std::wstring key;
    mbstate_t state{};
    for (size_t i = 0; i < name.size();) {
        wchar_t c;
        size_t length = mbrtowc(&c, name.data() + i, name.size() - i, &state);
        if (length == 0 || length > name.size() - i) {  // a zero byte, or not UTF-8: the byte stands for itself
            c = static_cast<unsigned char>(name[i]);
            length = 1;
            state = {};
        }
        key += wchar_t(towupper(wint_t(c)));
        i += length;
    }
    uselocale(previous);
    return key;
}
