// The package that follows the installer stub:
//
//   stub (PACKAGE_OFFSET bytes) | package_total (u32 LE) | one bzip2 stream
//
// and decompressed: five header strings, shortcut_count (i32 LE), shortcut_count
// ShortcutEntry values, then records until the end of the stream. A string is a u16 LE
// length followed by that many ANSI bytes, without terminator.
#pragma once

#include <cstdint>
#include <string>

constexpr int MAX_SHORTCUTS = 256;

// Kind bytes of the record stream; every other kind byte is a record of its own that means
// nothing and is skipped.
constexpr unsigned char RECORD_FILE = 0;       // size (u32 LE), name, size bytes of content
constexpr unsigned char RECORD_DIRECTORY = 1;  // name: create the directory and enter it
constexpr unsigned char RECORD_PARENT = 2;     // go back to the parent directory

constexpr uint32_t MAX_STRING_LENGTH = 0xFFFF;

// The pieces in which file data are read out of the package: the installer's progress step,
// and the size caskerel and the benchmarks read in to do as the installer does.
constexpr uint32_t EXTRACT_CHUNK_SIZE = 32768;

// The header's five strings and a shortcut's five. The stub holds them as zero-terminated heap
// blocks, kept for the life of the process; the publisher's tools as std::string.
template <typename Text>
struct HeaderStrings {
    Text product_name;
    Text install_dir;
    Text run_command;
    Text web_address;
    Text publisher;
};

template <typename Text>
struct ShortcutStrings {
    Text link_path;
    Text target_path;
    Text working_dir;
    Text arguments;
    Text description;
};

using PackageHeader = HeaderStrings<char*>;
using ShortcutEntry = ShortcutStrings<char*>;
// The publisher's tools hold them as strings.
using HeaderText = HeaderStrings<std::string>;
using ShortcutText = ShortcutStrings<std::string>;

// What opens the content: the header and the shortcut table, as read.
struct PackageHead {
    PackageHeader header;
    int32_t shortcut_count;  // as the package announces it: zero or less means none
    ShortcutEntry shortcut_table[MAX_SHORTCUTS];
};

// One string of a header or shortcut: its name (in the manifest, the options and caskerel's
// listing) and where it is kept.
template <typename Strings, typename Text>
struct StringField {
    const char* name;
    Text Strings::*member;
};

// The strings in the order that the package holds them.
template <typename Text>
constexpr StringField<HeaderStrings<Text>, Text> HEADER_FIELDS[] = {
    {"product_name", &HeaderStrings<Text>::product_name}, {"install_dir", &HeaderStrings<Text>::install_dir},
    {"run_command", &HeaderStrings<Text>::run_command},   {"web_address", &HeaderStrings<Text>::web_address},
    {"publisher", &HeaderStrings<Text>::publisher},
};

template <typename Text>
constexpr StringField<ShortcutStrings<Text>, Text> SHORTCUT_FIELDS[] = {
    {"link_path", &ShortcutStrings<Text>::link_path},     {"target_path", &ShortcutStrings<Text>::target_path},
    {"working_dir", &ShortcutStrings<Text>::working_dir}, {"arguments", &ShortcutStrings<Text>::arguments},
    {"description", &ShortcutStrings<Text>::description},
};

// The uninstaller travels as an ordinary file at the top of the record walk.
constexpr const char UNINSTALLER_NAME[] = "__uninst.exe";
