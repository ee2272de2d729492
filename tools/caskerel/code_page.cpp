#include "tools/caskerel/code_page.h"

#include <cerrno>

namespace {

const iconv_t NO_CONVERSION = reinterpret_cast<iconv_t>(-1);

// Converts all of `input`, or nothing: nullopt at the first sequence that has no conversion.
std::optional<std::string> convert(iconv_t conversion, std::string_view input) {
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    std::string output(input.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    size_t out_used = 0;
    for (;;) {
        char* out = output.data() + out_used;
        size_t out_left = output.size() - out_used;
        // Once all input is taken, a call without input ends a pending shift sequence.
        bool flushing = in_left == 0;
        size_t result = flushing ? iconv(conversion, nullptr, nullptr, &out, &out_left)
                                 : iconv(conversion, &in, &in_left, &out, &out_left);
        out_used = output.size() - out_left;
        if (result == size_t(-1)) {
            if (errno != E2BIG) return std::nullopt;
            output.resize(output.size() * 2);
        } else if (flushing) {
            break;
        }
    }
    output.resize(out_used);
    return output;
}

// iconv's name for an ANSI code page of Windows; empty for any other number. Other code pages
// (EBCDIC's among them, where "../" has other bytes) would make the names that caskerel checks
// differ from the ones the installer sees.
std::string iconv_name(unsigned number) {
    bool ansi = number == 874 || number == 932 || number == 936 || number == 949 || number == 950 ||
                (number >= 1250 && number <= 1258);
    if (number == 65001) return "UTF-8";
    return ansi ? "CP" + std::to_string(number) : "";
}

}  // namespace

std::optional<CodePage> CodePage::open(unsigned number) {
    std::string name = iconv_name(number);
    if (name.empty()) return std::nullopt;
    iconv_t to_code_page = iconv_open(name.c_str(), "UTF-8");
    if (to_code_page == NO_CONVERSION) return std::nullopt;
    iconv_t to_utf8 = iconv_open("UTF-8", name.c_str());
    if (to_utf8 == NO_CONVERSION) {
        iconv_close(to_code_page);
        return std::nullopt;
    }
    return CodePage(number, to_code_page, to_utf8);
}

CodePage::~CodePage() {
    if (to_code_page_ != NO_CONVERSION) iconv_close(to_code_page_);
    if (to_utf8_ != NO_CONVERSION) iconv_close(to_utf8_);
}

CodePage::CodePage(CodePage&& other) noexcept
    : number_(other.number_), to_code_page_(other.to_code_page_), to_utf8_(other.to_utf8_) {
    other.to_code_page_ = other.to_utf8_ = NO_CONVERSION;
}

std::optional<std::string> CodePage::encode(std::string_view utf8) const { return convert(to_code_page_, utf8); }

std::string CodePage::decode(std::string_view text) const {
    return convert(to_utf8_, text).value_or(std::string(text));
}

CodePage require_code_page(unsigned number, ExitStatus status, const std::string& where) {
    std::optional<CodePage> code_page = CodePage::open(number);
    if (!code_page)
        throw CommandError(status, where,
                           "code page " + std::to_string(number) + " is not a Windows ANSI code page (" +
                               CodePage::ANSI_CODE_PAGES + ")");
    return std::move(*code_page);
}
