// planted-program.exe: the program an attacker leaves in a Downloads folder beside setup.exe,
// under the name of one that the installer may start. When it runs it leaves NAME.ran beside
// itself, so a test sees that it did.
#include <windows.h>

int main() {
    char path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    lstrcpyA(path + length, ".ran");
    HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    return 0;
}
