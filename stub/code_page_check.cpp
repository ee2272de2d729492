#include "stub/code_page_check.h"

#include <windows.h>

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "stub/fatal_report.h"
#include "ui/heap_text.h"

void require_package_code_page() {
    HRSRC resource = FindResourceA(nullptr, CODE_PAGE_RESOURCE_NAME, MAKEINTRESOURCEA(RESOURCE_DATA));
    // A stub joined to its package by hand names no code page: the system's serves, unchecked.
    if (!resource) return;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const auto* record = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!record || SizeofResource(nullptr, resource) != CODE_PAGE_RECORD_SIZE) fatal_report("Data error");
    uint32_t code_page = load_little_endian(record, 4);
    // The manifest's activeCodePage gives a UTF-8 package 65001 here; Windows before 10 version
    // 1903 ignores it and gives the system's code page.
    UINT system_code_page = GetACP();
    if (code_page == system_code_page || !(load_little_endian(record + 4, 4) & TEXT_BEYOND_ASCII)) return;

    HeapText text{};
    if (code_page == UTF8_CODE_PAGE) {
        append(text, "This installer needs Windows 10 version 1903 or later: its names are in UTF-8, which older "
                     "Windows reads as other text.");
    } else {
        append(text, "This installer needs a Windows whose system locale uses code page ");
        append_number(text, code_page);
        append(text, ": this one uses code page ");
        append_number(text, system_code_page);
        append(text, ", in which its names would read as other text.");
    }
    fatal_report(text.failed ? "" : text.data);
}
