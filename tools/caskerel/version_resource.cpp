/*
 * Builds the Windows version resource as bytes. Each node holds its length, its value length, a
 * type, a UTF-16 key, padding, a value and padded child nodes. node and text_node produce each
 * piece, utf16_of converts the keys and strings, and fixed_file_info packs the version's four
 * numbers. parse_product_version turns the publisher's text into those numbers; version_resource
 * puts the tree together and rejects it when it is too large.
 */
#include "tools/caskerel/version_resource.h"

#include <algorithm>
#include <cwchar>
#include <string_view>
#include <vector>

#include "package/little_endian.h"
#include "package/version_info.h"
#include "tools/caskerel/utf8_locale.h"

namespace {

// The string table's key and the translation that names it: US English (0x0409), UTF-16 (1200).
constexpr char STRING_TABLE_KEY[] = "040904B0";
// The language is in the low 16 bits (0x0409) and the code page 1200 (0x04B0) in the high 16 bits,
// matching STRING_TABLE_KEY.
constexpr uint32_t TRANSLATION = 0x04B00409;

// VS_FIXEDFILEINFO: its signature and layout version, the flags that may be set, a program
// (VFT_APP) for 32- and 64-bit Windows (VOS_NT_WINDOWS32).
constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
constexpr uint32_t FIXED_LAYOUT_VERSION = 0x00010000;
constexpr uint32_t FIXED_FLAGS_MASK = 0x3F;
constexpr uint32_t FIXED_OS = 0x00040004;
constexpr uint32_t FIXED_TYPE_PROGRAM = 1;

// The value's low `count` bytes are written, least significant first.
std::string little_endian(uint32_t value, int count) {
    std::string bytes(size_t(count), '\0');
    store_little_endian(value, reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

// UTF-16LE bytes of UTF-8 text, with a terminator; a byte that is not UTF-8 stands for itself.
std::string utf16_of(std::string_view utf8) {
    // mbrtowc decodes by the thread's locale, so the UTF-8 rules must hold during the loop.
    Utf8Locale locale;
    std::string out;
    mbstate_t state{};
    for (size_t i = 0; i < utf8.size();) {
        wchar_t c;
        size_t length = mbrtowc(&c, utf8.data() + i, utf8.size() - i, &state);
        // A bad byte resets the conversion state, so the next byte starts a new character.
        if (length == 0 || length > utf8.size() - i) {
            c = static_cast<unsigned char>(utf8[i]);
            length = 1;
            state = {};
        }
        uint32_t point = uint32_t(c);
        // A code point above 0xFFFF becomes a surrogate pair: for U+1F600, 0xF600 remains, the
        // high unit is 0xD800 | 0x3D = 0xD83D and the low unit is 0xDC00 | 0x200 = 0xDE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            out += little_endian(0xD800 | point >> 10, 2);
            point = 0xDC00 | (point & 0x3FF);
        }
        out += little_endian(point, 2);
        i += length;
    }
    return out + little_endian(0, 2);
}

// Rounds the size up to a multiple of VERSION_NODE_ALIGNMENT, which the mask needs to be a power
// of two, adding zero bytes.
void pad(std::string& node) { node.resize((node.size() + VERSION_NODE_ALIGNMENT - 1) & ~(VERSION_NODE_ALIGNMENT - 1)); }

// One node of the tree (package/version_info.h). Its length field holds the low 16 bits of its
// length: the caller checks the whole resource, which holds every node.
std::string node(const char* key, uint16_t type, const std::string& value, size_t value_length,
                 const std::vector<std::string>& children = {}) {
    // The length field starts as 0 and is filled in once the node's final size is known.
    std::string out = little_endian(0, 2) + little_endian(uint32_t(value_length), 2) + little_endian(type, 2);
    out += utf16_of(key);
    pad(out);
    out += value;
    for (const std::string& child : children) {
        // Each child starts at an aligned offset, but no padding follows the last one, so the
        // stored length ends there.
        pad(out);
        out += child;
    }
    store_little_endian(uint32_t(out.size()), reinterpret_cast<unsigned char*>(out.data()), 2);
    return out;
}

std::string text_node(const char* key, const std::string& utf8) {
    std::string value = utf16_of(utf8);
    // For example, "Acme" becomes 5 UTF-16 units, 10 bytes with its terminator.
    return node(key, VERSION_VALUE_TEXT, value, value.size() / 2);  // units, terminator included
}

std::string fixed_file_info(const std::optional<ProductVersion>& version) {
    uint32_t high = 0, low = 0;
    if (version) {
        high = uint32_t(version->numbers[0]) << 16 | version->numbers[1];
        low = uint32_t(version->numbers[2]) << 16 | version->numbers[3];
    }
    std::string info = little_endian(FIXED_SIGNATURE, 4) + little_endian(FIXED_LAYOUT_VERSION, 4);
    info += little_endian(high, 4) + little_endian(low, 4);  // the file's version
    info += little_endian(high, 4) + little_endian(low, 4);  // the product's
    // The flags mask is followed by flags of 0: none of them is set.
    info += little_endian(FIXED_FLAGS_MASK, 4) + little_endian(0, 4) + little_endian(FIXED_OS, 4);
    info += little_endian(FIXED_TYPE_PROGRAM, 4) + little_endian(0, 4);  // no subtype
    return info + little_endian(0, 4) + little_endian(0, 4);              // no date
}

}  // namespace

std::optional<ProductVersion> parse_product_version(const std::string& text, std::string& problem) {
    if (text.empty()) {
        problem = "is empty: leave it out for none";
        return std::nullopt;
    }
    ProductVersion version{text};
    // At most four numbers are read, so in "1.2.3.4.5" the 5 is ignored.
    for (size_t at = 0; version.numbers_given < std::size(version.numbers);) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == at) break;  // "2.0.x" ends with 2.0, "2." with 2
        std::string digits = text.substr(at, end - at);
        // The last digit is always kept, so "000" stays "0" instead of becoming empty.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // "007" is 7
        // More than five digits cannot fit in 16 bits, so 0x10000 stands in and fails the test
        // below without calling stoul on a long string; "70000" fails by its value.
        unsigned long number = digits.size() <= 5 ? std::stoul(digits) : 0x10000;
        if (number > 0xFFFF) {
            problem = "begins with the number " + digits + ", more than the 65535 that a file version's number holds";
            return std::nullopt;
        }
        version.numbers[version.numbers_given++] = uint16_t(number);
        // Anything other than a dot ends the numbers: "2.0-rc1" gives 2 and 0.
        if (end == text.size() || text[end] != '.') break;
        at = end + 1;
    }
    // Text with no leading digit, such as "beta", is still accepted, with numbers_given 0 and all
    // four numbers 0.
    return version;
}

std::optional<std::string> version_resource(const VersionStrings& strings) {
    std::vector<std::string> texts;
    if (!strings.company_name.empty()) texts.push_back(text_node("CompanyName", strings.company_name));
    texts.push_back(text_node("FileDescription", strings.file_description));
    if (strings.version) texts.push_back(text_node("FileVersion", strings.version->text));
    texts.push_back(text_node("ProductName", strings.product_name));
    if (strings.version) texts.push_back(text_node("ProductVersion", strings.version->text));

    std::string fixed = fixed_file_info(strings.version);
    // The root holds the fixed info, then StringFileInfo with one table of the strings, then
    // VarFileInfo with the translation.
    std::string resource = node(
        VERSION_ROOT_KEY, VERSION_VALUE_BINARY, fixed, fixed.size(),
        {node(VERSION_STRINGS_KEY, VERSION_VALUE_TEXT, "", 0, {node(STRING_TABLE_KEY, VERSION_VALUE_TEXT, "", 0, texts)}),
         node("VarFileInfo", VERSION_VALUE_TEXT, "", 0,
              {node("Translation", VERSION_VALUE_BINARY, little_endian(TRANSLATION, 4), 4)})});
    // Each node stores only the low 16 bits of its length, so a larger resource is refused instead
    // of being written with wrong lengths.
    if (resource.size() > MAX_VERSION_RESOURCE_SIZE) return std::nullopt;
    return resource;
}
