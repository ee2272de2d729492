#include "uninstaller/self_removal.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "package/format.h"
#include "package/uninstall_log_format.h"
#include "ui/heap_text.h"
#include "uninstaller/messages.h"
#include "uninstaller/safe_removal.h"
#include "uninstaller/uninstallation.h"

namespace {

// The later stages' command lines: "STAGE HANDLE FOLDER" after the program, HANDLE being stage
// 1's process handle in decimal, inherited, and FOLDER the rest of the line, with its trailing
// backslash. Each STAGE holds a '?', which no file or folder name can: whatever words the path of
// "__uninst.exe" holds ("C:\Orbit remove 0 x\__uninst.exe", unquoted), none of them is a stage.
constexpr char REMOVE_STAGE[] = "?remove";
constexpr char FINISH_WITH_FOLDER_STAGE[] = "?finish-folder";  // "__uninst.exe", then its folder
constexpr char FINISH_STAGE[] = "?finish";                     // "__uninst.exe" alone

constexpr size_t MODULE_PATH_SIZE = 32768;  // the longest path Windows has
constexpr uint64_t COPY_ATTEMPTS = 100;
// How long stage 3 goes on trying to delete "__uninst.exe" while the system still holds it: a
// virus scanner, or stage 1's image not yet released.
constexpr int DELETE_ATTEMPTS = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;

HANDLE stage_one;  // stage 1's process: in stage 1 itself, inheritable; in the others, inherited

// This program's file, as a heap string; null when it cannot be read.
char* module_path() {
    char* path = static_cast<char*>(malloc(MODULE_PATH_SIZE));
    DWORD length = path ? GetModuleFileNameA(nullptr, path, MODULE_PATH_SIZE) : 0;
    if (length == 0 || length >= MODULE_PATH_SIZE) {
        free(path);
        return nullptr;
    }
    return path;
}

// The Windows folder's Temp folder, without a trailing backslash.
bool read_temp_folder(char (&folder)[MAX_PATH]) {
    constexpr char TEMP[] = "\\Temp";
    UINT length = GetSystemWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length + sizeof TEMP > MAX_PATH) return false;
    memcpy(folder + length, TEMP, sizeof TEMP);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Skips a word and the blanks after it, as Windows splits a program's path off its command
// line: a word in quotes may hold blanks.
const char* after_word(const char* text) {
    if (*text == '"') {
        const char* end = strchr(text + 1, '"');
        text = end ? end + 1 : text + strlen(text);
    } else {
        while (*text && !is_blank(*text)) ++text;
    }
    while (is_blank(*text)) ++text;
    return text;
}

bool starts_with_word(const char* text, const char* word) {
    size_t length = strlen(word);
    return strncmp(text, word, length) == 0 && text[length] == ' ';
}

// Starts `program` as `stage` for `folder`, handing it every inheritable handle: the copy's
// delete-on-close handle and stage 1's process.
bool start_stage(const char* program, const char* stage, const char* folder, const char* working_folder,
                 PROCESS_INFORMATION& started) {
    HeapText command{};
    append(command, "\"");
    append(command, program);
    append(command, "\" ");
    append(command, stage);
    append(command, " ");
    append_number(command, uint64_t(reinterpret_cast<uintptr_t>(stage_one)));
    append(command, " ");
    append(command, folder);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    bool started_ok = !command.failed && CreateProcessA(program, command.data, nullptr, nullptr, TRUE, 0, nullptr,
                                                        working_folder, &startup, &started);
    free(command.data);
    return started_ok;
}

// STAGE_COPY_PREFIX, this process's id, "-N.exe", in `temp_folder`, made anew: CopyFile is told
// not to overwrite, so nothing found there is ever run. Empty on failure.
HeapText make_copy(const char* own_path, const char* temp_folder) {
    HeapText copy{};
    for (uint64_t attempt = 0; attempt < COPY_ATTEMPTS; ++attempt) {
        append(copy, temp_folder);
        append(copy, "\\");
        append(copy, STAGE_COPY_PREFIX);
        append_number(copy, GetCurrentProcessId());
        append(copy, "-");
        append_number(copy, attempt);
        append(copy, ".exe");
        if (!copy.failed && CopyFileA(own_path, copy.data, TRUE)) return copy;
        free(copy.data);
        copy = {};
    }
    return copy;
}

// Stage 1.
int run_from_temporary_copy() {
    char* folder = module_path();
    char temp_folder[MAX_PATH];
    if (!folder || !read_temp_folder(temp_folder)) {
        report_failure("The uninstaller cannot find its own file or the Windows folder.\n\nNothing was removed.");
        return 1;
    }
    HeapText copy = make_copy(folder, temp_folder);
    strrchr(folder, '\\')[1] = '\0';  // the installation folder, where this program lies
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE keep = copy.data ? CreateFileA(copy.data, DELETE, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                            : INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION started;
    bool started_ok = keep != INVALID_HANDLE_VALUE &&
                      DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &stage_one,
                                      SYNCHRONIZE, TRUE, 0) &&
                      start_stage(copy.data, REMOVE_STAGE, folder, temp_folder, started);
    // From here the copy's inherited handles keep it; without them, this deletes it.
    if (keep != INVALID_HANDLE_VALUE) CloseHandle(keep);
    else if (copy.data) DeleteFileA(copy.data);
    if (!started_ok) {
        report_failure("The uninstaller cannot run from the Windows folder's Temp folder.\n\nNothing was removed.");
        return 1;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    return int(status);
}

// Stage 3. An uninstaller beside an uninstall log or journal belongs to an installation that is
// still there, and is left alone.
int finish_removal(const char* folder, bool with_folder) {
    size_t length = strlen(folder);
    if (length < 3 || folder[1] != ':' || folder[length - 1] != '\\') return 1;
    WaitForSingleObject(stage_one, INFINITE);
    HeapText log{}, journal{}, uninstaller{}, shown_folder{};
    append(log, folder);
    append(log, UNINSTALL_LOG_NAME);
    append(journal, folder);
    append(journal, UNINSTALL_JOURNAL_NAME);
    append(uninstaller, folder);
    append(uninstaller, UNINSTALLER_NAME);
    append(shown_folder, folder);
    if (log.failed || journal.failed || uninstaller.failed || shown_folder.failed) return 1;
    if (GetFileAttributesA(log.data) != INVALID_FILE_ATTRIBUTES || GetFileAttributesA(journal.data) != INVALID_FILE_ATTRIBUTES)
        return 1;
    RemovalResult result = REMOVAL_IN_USE;
    for (int attempt = 0; attempt < DELETE_ATTEMPTS && result == REMOVAL_IN_USE; ++attempt) {
        if (attempt > 0) Sleep(DELETE_PAUSE_MS);
        result = remove_file(uninstaller.data);
    }
    if (result != REMOVAL_DONE) return 1;
    if (!with_folder) return 0;
    shown_folder.data[length - 1] = '\0';
    return remove_empty_folder(shown_folder.data) == REMOVAL_DONE ? 0 : 1;
}

}  // namespace

int run_stage(const char* command_line) {
    const char* stage = after_word(command_line);
    bool remove = starts_with_word(stage, REMOVE_STAGE);
    bool finish_with_folder = starts_with_word(stage, FINISH_WITH_FOLDER_STAGE);
    if (!remove && !finish_with_folder && !starts_with_word(stage, FINISH_STAGE)) return run_from_temporary_copy();
    const char* handle = after_word(stage);
    uint64_t value = 0;
    for (const char* digit = handle; *digit >= '0' && *digit <= '9'; ++digit) value = value * 10 + uint64_t(*digit - '0');
    stage_one = reinterpret_cast<HANDLE>(uintptr_t(value));
    const char* folder = after_word(handle);
    return remove ? run_uninstallation(folder) : finish_removal(folder, finish_with_folder);
}

bool start_finishing_stage(const char* folder, bool remove_folder) {
    char* own_path = module_path();
    PROCESS_INFORMATION started;
    bool started_ok =
        own_path && start_stage(own_path, remove_folder ? FINISH_WITH_FOLDER_STAGE : FINISH_STAGE, folder, nullptr, started);
    free(own_path);
    if (!started_ok) return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}
