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

// "X:\" or "X:/" and whatever follows: a path that names the same place from anywhere.
inline bool is_absolute_path(const char* path) {
    char drive = path[0];
    return ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && path[1] == ':' &&
           is_path_separator(path[2]);
}

bool make_directory(const char* name);
// Creates the directory with a security descriptor of its own, as Program Files has one: full
// control for SYSTEM and Administrators, read and execute for Users, nothing inherited from the
// parent, whose rights may let every user in (a drive's root gives Authenticated Users the
// right to change what is in it).
bool make_protected_directory(const char* name);
bool change_directory(const char* path);
// Creates the directory where it is missing, and enters it; `made` tells whether it was missing.
inline bool enter_new_directory(const char* name, bool& made) {
    made = make_directory(name);
    return change_directory(name);
}

// Fails when the path does not fit in `size` bytes with its terminator.
bool current_directory(char* buffer, size_t size);
// The absolute path that `path` names from the current directory, as the system reads a path:
// by its letters, not by where links on the way lead. Fails as current_directory does.
bool full_path(const char* path, char* buffer, size_t size);
// What lies on the way to an absolute path, looked at name by name from its drive's root down
// to its end as each folder lists the name, without following links.
enum PathWay {
    WAY_PLAIN,         // every name is there, and none is a link
    WAY_THROUGH_LINK,  // a junction, symbolic link or mount point on the way or at the end
    WAY_MISSING,       // a name is not there (and none before it is a link)
    WAY_UNREADABLE,    // a name cannot be looked at
};
PathWay look_along(const char* path);

// Whether the current directory belongs to Administrators, SYSTEM, TrustedInstaller or the user
// who runs the installer: no one else can have changed what it holds, or what it will hold.
bool current_directory_owned_by_trusted();

// Binary, creating the file or truncating it.
FILE* open_for_writing(const char* name);
// Binary; null when the file cannot be opened.
FILE* open_for_reading(const char* name);
// Whether a file or folder of that name is there.
bool entry_exists(const char* path);
bool delete_file(const char* path);
// Removes the folder when it is empty; false otherwise.
bool remove_empty_directory(const char* path);
// The bytes free for the caller on the drive that holds `path`; false when that cannot be told.
bool free_disk_space(const char* path, uint64_t& bytes);

// Why the last file or folder call of this thread failed, as far as a user cares.
enum SystemError {
    SYSTEM_ERROR_OTHER,
    SYSTEM_ERROR_IN_USE,         // another program holds the file open
    SYSTEM_ERROR_ACCESS_DENIED,
    SYSTEM_ERROR_DISK_FULL,
};
SystemError last_system_error();

// How two paths of these lengths compare as the file system compares names, without regard to
// case (Windows with its own table of capitals, the host in ASCII): below zero, zero or above
// zero, an order fit for sorting.
int compare_paths_without_case(const char* a, size_t a_length, const char* b, size_t b_length);
inline bool same_path_without_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    return compare_paths_without_case(a, a_length, b, b_length) == 0;
}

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

// Whether `path` names an existing file: not a folder, not a device.
bool is_file(const char* path);

// Whether drive `letter` is one of this computer's own: a fixed or removable disk, not a network
// share or a disc.
bool is_local_drive(char letter);

// The system folder ("C:\Windows\System32") and the Windows folder ("C:\Windows"), without a
// trailing backslash. Fail when the path does not fit in `size` bytes.
bool read_system_folder(char* buffer, size_t size);
bool read_windows_folder(char* buffer, size_t size);
// The folder of installed programs ("C:\Program Files"), or with `x86` the one of 32-bit programs
// ("C:\Program Files (x86)"), as the machine's registry names them, which only administrators
// can change (never the environment, which is the user's); without a trailing backslash. Fails
// when it is not named or does not fit in `size` bytes.
bool read_program_files_folder(bool x86, char* buffer, size_t size);

// Starts `program` (an absolute path) with `command_line`, handed to it as it is, in
// `working_dir`, with the rights of the user whose desktop this is rather than the installer's
// own. False when it cannot be started.
bool start_program(const char* program, const char* command_line, const char* working_dir);

// A key below HKEY_LOCAL_MACHINE, created where missing and opened to set values; null when it
// cannot be opened.
struct RegistryKey;
RegistryKey* create_machine_key(const char* path);
// A key below HKEY_LOCAL_MACHINE, opened to read its subkeys and delete them; null when it is
// missing or cannot be opened.
RegistryKey* open_machine_key(const char* path);
bool has_subkey(RegistryKey* key, const char* subkey);
// The name of `key`'s subkey number `index` into `buffer`; false past the last one, or when it
// does not fit. Deleting a subkey moves the ones after it up by one.
bool subkey_name(RegistryKey* key, uint32_t index, char* buffer, size_t size);
// The string value `name` of `key`'s subkey `subkey` as a heap string the caller frees; null when
// either is missing or the value is no string.
char* read_subkey_string(RegistryKey* key, const char* subkey, const char* name);
bool delete_subkey(RegistryKey* key, const char* subkey);
bool set_key_string(RegistryKey* key, const char* name, const char* value);
bool set_key_number(RegistryKey* key, const char* name, uint32_t value);
void close_key(RegistryKey* key);

// The running program's own resource `number` of `type` (caskerel build writes them): its bytes,
// which last as long as the program, with their count in `size`; null when it has none.
const unsigned char* own_resource(uint16_t type, uint16_t number, size_t& size);

// `units` UTF-16LE code units at `text` (2-byte aligned) in the ANSI code page, zero-terminated
// in `buffer` of `size` bytes. False when there are none, or they do not fit.
bool utf16_to_ansi(const unsigned char* text, size_t units, char* buffer, size_t size);
