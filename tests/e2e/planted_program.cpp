// planted-program.exe: the program an attacker leaves in a Downloads folder beside setup.exe,
// under the name of one that the installer may start. When it runs it leaves NAME.ran beside
// itself, holding the command line it was given, so a test sees that it ran and how.
#include <windows.h>

int main() {
    char path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    lstrcpyA(path + length, ".ran");
    HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    const char* command_line = GetCommandLineA();
    DWORD written;
    WriteFile(marker, command_line, DWORD(lstrlenA(command_line)), &written, nullptr);
    CloseHandle(marker);
    return 0;
}
