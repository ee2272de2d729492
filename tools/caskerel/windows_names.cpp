#include "tools/caskerel/windows_names.h"

#include <cwchar>
#include <cwctype>

#include "package/record_names.h"
#include "tools/caskerel/utf8_locale.h"

namespace {

// Refused by Windows when a file is made, so the installation would fail; the installer's
// rule passes them, as they cannot lead anywhere else.
constexpr std::string_view UNCREATABLE_CHARACTERS = "<>\"|?*";

}  // namespace

std::optional<std::string> windows_name_problem(std::string_view name) {
    for (char c : name)
        if (UNCREATABLE_CHARACTERS.find(c) != std::string_view::npos)
            return std::string("has the character ") + c + ", which Windows does not allow in names";
    std::string terminated(name);
    switch (record_name_problem(terminated.c_str())) {
    case NAME_IS_PLAIN: return std::nullopt;
    case NAME_IS_EMPTY: return "is empty";
    case NAME_HAS_SEPARATOR:
        return std::string("has the character ") + terminated[terminated.find_first_of("\\/:")] +
               ", which Windows does not allow in names";
    case NAME_HAS_CONTROL_CHARACTER: return "has a control character, which Windows does not allow in names";
    case NAME_ENDS_WITH_DOT_OR_SPACE: return "ends with a dot or a space, which Windows removes from names";
    case NAME_IS_DEVICE: return "is a device name on Windows";
    }
    return std::nullopt;
}

std::wstring windows_case_key(std::string_view name) {
    Utf8Locale utf8;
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
    return key;
}
