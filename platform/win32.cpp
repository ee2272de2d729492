#include <direct.h>
#include <limits.h>
#include <stdlib.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "platform/platform.h"
#include "platform/win32_links.h"

bool make_directory(const char* name) { return _mkdir(name) == 0; }

// Program Files' own rights, less what Windows' own services need there: SYSTEM and
// Administrators full control, Users read and execute, for the folder and all it will hold;
// protected from what the parent would give (P).
constexpr char PROTECTED_FOLDER_SECURITY[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

bool make_protected_directory(const char* name) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(PROTECTED_FOLDER_SECURITY, SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
        return false;
    bool made = CreateDirectoryA(name, &attributes);
    LocalFree(attributes.lpSecurityDescriptor);
    return made;
}

bool change_directory(const char* path) { return _chdir(path) == 0; }

namespace {

// Paths this long or shorter are converted on the stack; comparisons run by the thousand.
constexpr int SHORT_PATH_LENGTH = 512;

// `text` in UTF-16 into `buffer` when it fits, else into a heap block that *allocated keeps; the
// length in characters, or -1 when it cannot be converted.
int to_wide(const char* text, size_t length, WCHAR* buffer, WCHAR*& allocated) {
    allocated = nullptr;
    int wide_length = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
    if (length > 0 && wide_length == 0) return -1;
    WCHAR* target = buffer;
    if (wide_length > SHORT_PATH_LENGTH) {
        target = allocated = static_cast<WCHAR*>(malloc(size_t(wide_length) * sizeof(WCHAR)));
        if (!allocated) return -1;
    }
    if (wide_length > 0 && MultiByteToWideChar(CP_ACP, 0, text, int(length), target, wide_length) == 0) return -1;
    return wide_length;
}

}  // namespace

// In UTF-16, as the ANSI file functions hand names to the file system, and with its table of
// capitals. Bytes that cannot be converted are ordered by themselves.
int compare_paths_without_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    WCHAR a_buffer[SHORT_PATH_LENGTH], b_buffer[SHORT_PATH_LENGTH];
    WCHAR *a_allocated, *b_allocated;
    int a_wide = to_wide(a, a_length, a_buffer, a_allocated);
    int b_wide = to_wide(b, b_length, b_buffer, b_allocated);
    int order;
    if (a_wide < 0 || b_wide < 0) {
        int bytes = memcmp(a, b, a_length < b_length ? a_length : b_length);
        order = bytes != 0 ? bytes : a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
    } else {
        order = CompareStringOrdinal(a_allocated ? a_allocated : a_buffer, a_wide, b_allocated ? b_allocated : b_buffer,
                                     b_wide, TRUE) - CSTR_EQUAL;
    }
    free(a_allocated);
    free(b_allocated);
    return order;
}

bool current_directory(char* buffer, size_t size) { return _getcwd(buffer, int(size)) != nullptr; }

bool full_path(const char* path, char* buffer, size_t size) {
    DWORD length = GetFullPathNameA(path, DWORD(size), buffer, nullptr);
    return length > 0 && length < size;
}

PathWay look_along(const char* path) {
    size_t length = strlen(path);
    // No entry has '*' or '?' in its name; FindFirstFile would read them as patterns.
    if (length < 3 || strpbrk(path, "*?")) return WAY_UNREADABLE;
    char* name = static_cast<char*>(malloc(length + 1));
    if (!name) return WAY_UNREADABLE;
    memcpy(name, path, length + 1);
    PathWay way = WAY_PLAIN;
    for (size_t end = 3; end <= length && way == WAY_PLAIN; ++end) {
        if (end < length && !is_path_separator(path[end])) continue;
        if (end == 3 || is_path_separator(path[end - 1])) continue;  // the root, or an empty name
        name[end] = '\0';
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(name, &found);
        name[end] = path[end];
        if (search == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            way = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WAY_MISSING : WAY_UNREADABLE;
        } else {
            FindClose(search);
            if (is_link(found.dwFileAttributes, found.dwReserved0)) way = WAY_THROUGH_LINK;
        }
    }
    free(name);
    return way;
}

bool current_directory_owned_by_trusted() {
    HANDLE folder = CreateFileA(".", READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool read = GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                &descriptor) == ERROR_SUCCESS;
    CloseHandle(folder);
    // TrustedInstaller, the service that owns Windows' own files: no well-known SID names it.
    PSID trusted_installer = nullptr;
    ConvertStringSidToSidA("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &trusted_installer);
    HANDLE token = nullptr;
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } token_user;
    DWORD size;
    bool user_read = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                     GetTokenInformation(token, TokenUser, &token_user, sizeof token_user, &size);
    bool trusted = read && owner &&
                   (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid) ||
                    (trusted_installer && EqualSid(owner, trusted_installer)) ||
                    (user_read && EqualSid(owner, token_user.user.User.Sid)));
    if (token) CloseHandle(token);
    LocalFree(trusted_installer);
    LocalFree(descriptor);
    return trusted;
}

FILE* open_for_writing(const char* name) { return fopen(name, "wb"); }

FILE* open_for_reading(const char* name) { return fopen(name, "rb"); }

bool entry_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool delete_file(const char* path) { return DeleteFileA(path); }

bool remove_empty_directory(const char* path) { return RemoveDirectoryA(path); }

bool free_disk_space(const char* path, uint64_t& bytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(path, &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

// The C runtime's file calls leave the system's own error code for the thread.
SystemError last_system_error() {
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return SYSTEM_ERROR_IN_USE;
    case ERROR_ACCESS_DENIED: return SYSTEM_ERROR_ACCESS_DENIED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SYSTEM_ERROR_DISK_FULL;
    default: return SYSTEM_ERROR_OTHER;
    }
}

bool read_shell_folder(const char* value_name, char* buffer, size_t size) {
    HKEY key;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    &key) != ERROR_SUCCESS)
        return false;
    DWORD data_size = DWORD(size);
    LONG status = RegQueryValueExA(key, value_name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &data_size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || data_size == 0) return false;
    // Registry strings need not carry their terminator; a value that fills the buffer without
    // one does not fit.
    if (buffer[data_size - 1] != '\0') {
        if (data_size == size) return false;
        buffer[data_size] = '\0';
    }
    return true;
}

bool is_file(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_local_drive(char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    UINT type = GetDriveTypeA(root);
    return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK;
}

bool read_system_folder(char* buffer, size_t size) {
    UINT length = GetSystemDirectoryA(buffer, UINT(size));
    return length > 0 && length < size;
}

bool read_windows_folder(char* buffer, size_t size) {
    UINT length = GetSystemWindowsDirectoryA(buffer, UINT(size));
    return length > 0 && length < size;
}

bool read_program_files_folder(bool x86, char* buffer, size_t size) {
    DWORD data_size = DWORD(size);
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                        x86 ? "ProgramFilesDir (x86)" : "ProgramFilesDir", RRF_RT_REG_SZ, nullptr, buffer,
                        &data_size) == ERROR_SUCCESS &&
           buffer[0] != '\0';
}

namespace {

// `text` in UTF-16 as a heap block, as the ANSI calls would read it; null without memory.
WCHAR* wide(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    auto* converted = static_cast<WCHAR*>(malloc(size_t(length > 0 ? length : 1) * sizeof(WCHAR)));
    if (converted && MultiByteToWideChar(CP_ACP, 0, text, -1, converted, length) == 0) converted[0] = L'\0';
    return converted;
}

// A primary token of the process that owns the desktop's shell window: the user's own rights,
// without the elevation that the installer runs with. Null without a shell window.
HANDLE desktop_user_token(bool& shell_found) {
    DWORD shell_process = 0;
    HWND shell = GetShellWindow();
    shell_found = shell && GetWindowThreadProcessId(shell, &shell_process);
    if (!shell_found) return nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell_process);
    HANDLE token = nullptr, primary = nullptr;
    if (process && OpenProcessToken(process, TOKEN_DUPLICATE, &token))
        DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                                    TOKEN_ADJUST_SESSIONID,
                         nullptr, SecurityImpersonation, TokenPrimary, &primary);
    if (token) CloseHandle(token);
    if (process) CloseHandle(process);
    return primary;
}

}  // namespace

// The installer runs elevated (its manifest asks for it), and a product started from it would
// run as the administrator, which no user wants. So it starts as the shell of the user's desktop
// starts what the user opens: with the shell process's token. Where no shell window exists (a
// session without Explorer; Wine, which has no elevation either) the program starts with the
// installer's own rights: the user asked for it, and its path was found where only
// administrators can write, not by a search.
bool start_program(const char* program, const char* command_line, const char* working_dir) {
    WCHAR* wide_program = wide(program);
    WCHAR* wide_command_line = wide(command_line);
    WCHAR* wide_working_dir = wide(working_dir);
    bool shell_found;
    HANDLE token = desktop_user_token(shell_found);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    bool ok = wide_program && wide_command_line && wide_working_dir &&
              (token ? CreateProcessWithTokenW(token, 0, wide_program, wide_command_line, 0, nullptr, wide_working_dir,
                                               &startup, &started)
                     : !shell_found && CreateProcessW(wide_program, wide_command_line, nullptr, nullptr, FALSE, 0,
                                                      nullptr, wide_working_dir, &startup, &started));
    if (ok) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    if (token) CloseHandle(token);
    free(wide_program);
    free(wide_command_line);
    free(wide_working_dir);
    return ok;
}

struct ShellLink {
    IShellLinkA* link;
    IPersistFile* file;
};

ShellLink* create_shell_link(const char* target_path, const char* description, const char* working_dir,
                             const char* arguments) {
    IShellLinkA* link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    link->SetPath(target_path);
    link->SetDescription(description);
    link->SetWorkingDirectory(working_dir);
    link->SetArguments(arguments);
    IPersistFile* file;
    auto* shell_link = static_cast<ShellLink*>(malloc(sizeof(ShellLink)));
    if (!shell_link || FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        free(shell_link);
        link->Release();
        return nullptr;
    }
    *shell_link = {link, file};
    return shell_link;
}

bool save_shell_link(ShellLink* link, const char* link_path) {
    WCHAR wide_path[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide_path, MAX_PATH) == 0) return false;
    return SUCCEEDED(link->file->Save(wide_path, TRUE));
}

void release_shell_link(ShellLink* link) {
    link->file->Release();
    link->link->Release();
    free(link);
}

RegistryKey* create_machine_key(const char* path) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return reinterpret_cast<RegistryKey*>(key);
}

RegistryKey* open_machine_key(const char* path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | DELETE, &key) != ERROR_SUCCESS) return nullptr;
    return reinterpret_cast<RegistryKey*>(key);
}

bool has_subkey(RegistryKey* key, const char* subkey) {
    HKEY opened;
    if (RegOpenKeyExA(reinterpret_cast<HKEY>(key), subkey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

bool subkey_name(RegistryKey* key, uint32_t index, char* buffer, size_t size) {
    DWORD name_size = DWORD(size);
    return RegEnumKeyExA(reinterpret_cast<HKEY>(key), index, buffer, &name_size, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

char* read_subkey_string(RegistryKey* key, const char* subkey, const char* name) {
    DWORD size = 0;
    HKEY parent = reinterpret_cast<HKEY>(key);
    if (RegGetValueA(parent, subkey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) return nullptr;
    char* value = static_cast<char*>(malloc(size));
    if (value && RegGetValueA(parent, subkey, name, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) return value;
    free(value);
    return nullptr;
}

bool delete_subkey(RegistryKey* key, const char* subkey) {
    return RegDeleteKeyA(reinterpret_cast<HKEY>(key), subkey) == ERROR_SUCCESS;
}

bool set_key_string(RegistryKey* key, const char* name, const char* value) {
    return RegSetValueExA(reinterpret_cast<HKEY>(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          DWORD(lstrlenA(value) + 1)) == ERROR_SUCCESS;
}

bool set_key_number(RegistryKey* key, const char* name, uint32_t value) {
    DWORD data = value;
    return RegSetValueExA(reinterpret_cast<HKEY>(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

void close_key(RegistryKey* key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

const unsigned char* own_resource(uint16_t type, uint16_t number, size_t& size) {
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(type));
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    size = loaded ? SizeofResource(nullptr, resource) : 0;
    return static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
}

bool utf16_to_ansi(const unsigned char* text, size_t units, char* buffer, size_t size) {
    if (units == 0 || units > INT_MAX || size < 2 || size > INT_MAX) return false;
    int length = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(text), int(units), buffer,
                                     int(size - 1), nullptr, nullptr);
    if (length <= 0) return false;  // also when it does not fit: a count of 0 would only measure
    buffer[length] = '\0';
    return true;
}
