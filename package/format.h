// The package that follows the installer stub:
//
//   stub (PACKAGE_OFFSET bytes) | package_total (u32 LE) | one bzip2 stream
//
// and decompressed: five header strings, shortcut_count (i32 LE), shortcut_count
// ShortcutEntry values, then records until the end of the stream. A string is a u16 LE
// length followed by that many ANSI bytes, without terminator.
#pragma once

#include <cstdint>

constexpr int MAX_SHORTCUTS = 256;

// Kind bytes of the record stream; every other kind byte is a record of its own that means
// nothing and is skipped.
constexpr unsigned char RECORD_FILE = 0;       // size (u32 LE), name, size bytes of content
constexpr unsigned char RECORD_DIRECTORY = 1;  // name: create the directory and enter it
constexpr unsigned char RECORD_PARENT = 2;     // go back to the parent directory

constexpr uint32_t MAX_STRING_LENGTH = 0xFFFF;

// Every string is a zero-terminated heap block of its own, kept for the life of the process.
struct PackageHeader {
    char* product_name;
    char* install_dir;
    char* run_command;
    char* web_address;
    char* publisher;
};

struct ShortcutEntry {
    char* link_path;
    char* target_path;
    char* working_dir;
    char* arguments;
    char* description;
};

// The uninstaller travels as an ordinary file at the top of the record walk.
constexpr const char UNINSTALLER_NAME[] = "__uninst.exe";
