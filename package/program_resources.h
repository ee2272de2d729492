// The resources that caskerel build writes into the installer stub and the uninstaller for
// their product, and that the two read back while they run: the icon, the version resource, the
// application manifest and the package's code page.
#pragma once

#include <cstdint>

// Resource types, as Windows numbers them (RT_ICON, ...).
constexpr uint16_t RESOURCE_ICON = 3;
constexpr uint16_t RESOURCE_DATA = 10;  // RT_RCDATA
constexpr uint16_t RESOURCE_ICON_GROUP = 14;
constexpr uint16_t RESOURCE_VERSION = 16;
constexpr uint16_t RESOURCE_MANIFEST = 24;

// The version resource is number 1 (VS_VERSION_INFO), as the shell's file properties look it up.
constexpr uint16_t VERSION_RESOURCE_NUMBER = 1;
// US English, the language windres gives the stub's own icon and manifest.
constexpr uint16_t RESOURCE_LANGUAGE = 0x0409;

// The package's code page: an RT_RCDATA resource of this name holding CODE_PAGE_RECORD_SIZE
// bytes, the Windows ANSI code page of every string and name in the package (u32 LE) and flags
// (u32 LE). A stub joined to a package by hand has none.
constexpr char CODE_PAGE_RESOURCE_NAME[] = "CODEPAGE";
constexpr uint32_t CODE_PAGE_RECORD_SIZE = 8;
// A string or name of the package has a byte above 0x7F: in another code page it reads as
// other text.
constexpr uint32_t TEXT_BEYOND_ASCII = 1;

// The code page that an application manifest's <activeCodePage>UTF-8</activeCodePage> gives a
// program on Windows 10 version 1903 and later.
constexpr uint32_t UTF8_CODE_PAGE = 65001;
