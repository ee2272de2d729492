// The version resource (VS_VERSIONINFO) as Windows lays it out: a tree of nodes, each
//
//   length (u16: the node with its children) | value length (u16) | type (u16: 0 binary, 1 text)
//   | key (UTF-16, zero-terminated) | zeros to 4 bytes | value | zeros to 4 bytes | children
//
// The root "VS_VERSION_INFO" holds VS_FIXEDFILEINFO and the children "StringFileInfo" (with one
// string table per language, whose children are the strings) and "VarFileInfo". caskerel build
// writes it; the installer reads its own product version from it with these few lines instead
// of version.dll, which is no known DLL (README, "Safe from planted DLLs").
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t VERSION_NODE_HEADER_SIZE = 6;
constexpr size_t VERSION_NODE_ALIGNMENT = 4;
constexpr uint16_t VERSION_VALUE_BINARY = 0;
constexpr uint16_t VERSION_VALUE_TEXT = 1;
// A node's length is 16 bits: no version resource is longer.
constexpr size_t MAX_VERSION_RESOURCE_SIZE = 0xFFFF;

constexpr char VERSION_ROOT_KEY[] = "VS_VERSION_INFO";
constexpr char VERSION_STRINGS_KEY[] = "StringFileInfo";

// Where a string of the version resource lies: the byte offset of its UTF-16LE text (even) and
// its length in UTF-16 units, without the terminator.
struct VersionString {
    size_t offset;
    size_t units;
};

// Finds the string `key` (ASCII) in the first string table of the version resource `resource`
// of `size` bytes. False when it has none, or when any node on the way breaks the layout: the
// resource is only as trustworthy as the file it comes from.
bool find_version_string(const unsigned char* resource, size_t size, const char* key, VersionString& found);

// The installer's room for its product version in the ANSI code page, terminator included: a
// longer one is not read, and the list of installed programs shows no version.
constexpr size_t PRODUCT_VERSION_BUFFER_SIZE = 64;

// The running program's product version, the ProductVersion string of its own version resource,
// in the ANSI code page. Fails when there is none, or it does not fit in `size` bytes with its
// terminator.
bool read_product_version(char* buffer, size_t size);
