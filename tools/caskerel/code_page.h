// Text in a Windows ANSI code page ("CP1252", "CP932", ...), converted to and from UTF-8
// with iconv. Package strings are code-page bytes; the publisher's files and terminal are UTF-8.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/caskerel/command_error.h"

class CodePage {
public:
    // UTF-8: every name a publisher's files have, for Windows 10 version 1903 and later, which
    // the installer's manifest tells to read its strings as UTF-8.
    static constexpr unsigned DEFAULT_NUMBER = 65001;

    // The code pages that Windows can have as its ANSI code page, the one the installer's
    // strings are in: 874, 932, 936, 949, 950, 1250 to 1258, and 65001 on systems set to UTF-8.
    static constexpr const char* ANSI_CODE_PAGES = "874, 932, 936, 949, 950, 1250-1258 or 65001";

    // nullopt for any other number, or when iconv lacks it.
    static std::optional<CodePage> open(unsigned number);
    ~CodePage();
    CodePage(CodePage&& other) noexcept;
    CodePage& operator=(CodePage&&) = delete;

    unsigned number() const { return number_; }
    // nullopt when `utf8` is not valid UTF-8 or holds a character the code page lacks.
    std::optional<std::string> encode(std::string_view utf8) const;
    // The text as UTF-8. Text that is not valid in the code page is kept as its own bytes:
    // a Linux file name can hold them, and nothing is lost.
    std::string decode(std::string_view text) const;

private:
    CodePage(unsigned number, iconv_t to_code_page, iconv_t to_utf8)
        : number_(number), to_code_page_(to_code_page), to_utf8_(to_utf8) {}

    unsigned number_;
    iconv_t to_code_page_;
    iconv_t to_utf8_;
};

// The code page `number`; throws a CommandError with `status`, naming `where` it was asked for,
// when it is no ANSI code page of Windows or iconv does not know it.
CodePage require_code_page(unsigned number, ExitStatus status, const std::string& where);
