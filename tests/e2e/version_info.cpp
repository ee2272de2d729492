// version-info PROGRAM: what Windows itself reads from a program's file: the strings and numbers
// of its version resource (GetFileVersionInfo, VerQueryValue), its checksum (MapFileAndCheckSum)
// and how many icons the shell finds in it, in UTF-8, one a line. It also prints its own product
// version as the installer reads its own (read_product_version), from the version resource that
// windres compiled into this program from version_info.rc.
#include <windows.h>
#include <imagehlp.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "package/version_info.h"

namespace {

// The length of the ProductVersion in version_info.rc: a buffer of that many bytes has no room
// for its terminator.
constexpr size_t OWN_VERSION_LENGTH = sizeof "7.6.5 for the tests" - 1;

constexpr const wchar_t* STRINGS[] = {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                      L"ProductVersion"};

std::string utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

void print_version(const wchar_t* path) {
    DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, info.data())) {
        printf("no version resource\n");
        return;
    }
    // The string table that the first translation names, as the shell looks it up.
    WORD* translation;
    UINT length;
    if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
        length >= 4) {
        wchar_t table[64];
        swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        for (const wchar_t* name : STRINGS) {
            wchar_t* value;
            if (VerQueryValueW(info.data(), (std::wstring(table) + name).c_str(), reinterpret_cast<void**>(&value),
                               &length))
                printf("%s: %s\n", utf8(name).c_str(), utf8(value).c_str());
        }
    }
    VS_FIXEDFILEINFO* fixed;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && length >= sizeof *fixed)
        printf("Fixed: file %lu.%lu.%lu.%lu, product %lu.%lu.%lu.%lu, type %lu\n", fixed->dwFileVersionMS >> 16,
               fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF,
               fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
               fixed->dwProductVersionLS & 0xFFFF, fixed->dwFileType);
}

}  // namespace

int main() {
    int count;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    char own_version[64], too_small[OWN_VERSION_LENGTH];
    printf("Own product version: %s\n", read_product_version(own_version, sizeof own_version) ? own_version : "none");
    printf("In %zu bytes: %s\n", sizeof too_small,
           read_product_version(too_small, sizeof too_small) ? too_small : "none");
    if (count != 2) return count == 1 ? 0 : 1;
    wchar_t* path = arguments[1];

    print_version(path);
    DWORD stored = 0, computed = 0;
    if (MapFileAndCheckSumW(path, &stored, &computed) == CHECKSUM_SUCCESS)
        printf("Checksum: %08lx, computed %08lx\n", stored, computed);
    printf("Icons: %u\n", ExtractIconExW(path, -1, nullptr, nullptr, 0));
    return 0;
}
