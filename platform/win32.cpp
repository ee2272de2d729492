#include <direct.h>
#include <limits.h>
#include <stdlib.h>
#include <windows.h>
#include <shlobj.h>

#include "package/program_resources.h"
#include "package/version_info.h"
#include "platform/platform.h"

bool make_directory(const char* name) { return _mkdir(name) == 0; }

bool change_directory(const char* path) { return _chdir(path) == 0; }

// In UTF-16, as the ANSI file functions hand names to the file system, and with its table of
// capitals.
bool same_path_without_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    if (a_length == 0 || b_length == 0) return a_length == b_length;
    int a_wide = MultiByteToWideChar(CP_ACP, 0, a, int(a_length), nullptr, 0);
    int b_wide = MultiByteToWideChar(CP_ACP, 0, b, int(b_length), nullptr, 0);
    auto* wide = static_cast<WCHAR*>(malloc((size_t(a_wide) + size_t(b_wide)) * sizeof(WCHAR)));
    bool same = wide && a_wide > 0 && b_wide > 0 && MultiByteToWideChar(CP_ACP, 0, a, int(a_length), wide, a_wide) &&
                MultiByteToWideChar(CP_ACP, 0, b, int(b_length), wide + a_wide, b_wide) &&
                CompareStringOrdinal(wide, a_wide, wide + a_wide, b_wide, TRUE) == CSTR_EQUAL;
    free(wide);
    return same;
}

bool current_directory(char* buffer, size_t size) { return _getcwd(buffer, int(size)) != nullptr; }

FILE* open_for_writing(const char* name) { return fopen(name, "wb"); }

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

// Walked here rather than through GetFileVersionInfo: version.dll is no known DLL, and the
// installer imports none that Windows might search for.
bool read_product_version(char* buffer, size_t size) {
    HRSRC resource =
        FindResourceA(nullptr, MAKEINTRESOURCEA(VERSION_RESOURCE_NUMBER), MAKEINTRESOURCEA(RESOURCE_VERSION));
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    VersionString version;
    if (!data || size < 2 || size > INT_MAX ||
        !find_version_string(data, SizeofResource(nullptr, resource), "ProductVersion", version) || version.units == 0)
        return false;
    // Resource data lies aligned in the image, and the string's offset is even.
    int length = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(data + version.offset),
                                     int(version.units), buffer, int(size - 1), nullptr, nullptr);
    if (length <= 0) return false;  // also when it does not fit: a count of 0 would only measure
    buffer[length] = '\0';
    return true;
}
