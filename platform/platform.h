// The operating-system calls of the installation engine. platform/win32.cpp makes the real
// ones; platform/host.cpp maps them onto a folder of a POSIX machine for tests and tools.
//
// Paths are ANSI byte strings with backslashes, absolute ("C:\Orbit") or relative to the
// process's current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Windows separates a path's names with either slash.
inline bool is_path_separator(char c) { return c == '\\' || c == '/'; }

bool make_directory(const char* name);
bool change_directory(const char* path);
// Creates the directory where it is missing, and enters it.
inline bool enter_new_directory(const char* name) {
    make_directory(name);
    return change_directory(name);
}

// Fails when the path does not fit in `size` bytes with its terminator.
bool current_directory(char* buffer, size_t size);
// Binary, creating the file or truncating it.
FILE* open_for_writing(const char* name);

// Whether two paths of these lengths are the same to the file system, which compares names
// without regard to case: Windows with its own table of capitals, the host in ASCII.
bool same_path_without_case(const char* a, size_t a_length, const char* b, size_t b_length);

// The per-user shell folder that `value_name` names under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders.
// Fails when the key or value is missing or the path does not fit in `size` bytes.
bool read_shell_folder(const char* value_name, char* buffer, size_t size);

// A shell link object, ready to be saved; null when the shell cannot make one or it cannot be
// saved to a file.
struct ShellLink;
ShellLink* create_shell_link(const char* target_path, const char* description,
                             const char* working_dir, const char* arguments);
bool save_shell_link(ShellLink* link, const char* link_path);
void release_shell_link(ShellLink* link);

// A key below HKEY_LOCAL_MACHINE, created where missing; null when it cannot be opened.
struct RegistryKey;
RegistryKey* create_machine_key(const char* path);
bool set_key_string(RegistryKey* key, const char* name, const char* value);
bool set_key_number(RegistryKey* key, const char* name, uint32_t value);
void close_key(RegistryKey* key);

// The running program's product version, the ProductVersion string of its own version resource
// (which caskerel build writes), in the ANSI code page. Fails when there is none, or it does not
// fit in `size` bytes with its terminator.
bool read_product_version(char* buffer, size_t size);
