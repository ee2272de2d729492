// Any package behind the stub, installed on the host platform, which resolves paths as Windows
// does, on drives where a user has prepared a link into a folder of Windows' own (C:\Junction)
// and a folder of their own (C:\Theirs). It fails when the installation makes anything outside
// install_dir other than the shortcuts its table names, changes the folder the link leads to,
// installs into the user's folder, leaves a file or directory it made out of the uninstall log,
// logs one that it did not make, or ends without a failure although the package is damaged (or
// with one although it is sound), or makes a folder, file or shortcut in or after install_dir
// that the journal on disk does not name yet (a kill at that moment would leave it to no one).
// The input describes the package's stream (tests/fuzz/fuzz_package.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "install/install_folder.h"
#include "install/installation.h"
#include "install/installer_state.h"
#include "install/shortcuts.h"
#include "package/uninstall_log_format.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_package.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/package_model.h"
#include "tests/support/recording_ui.h"
#include "tests/support/stub_state.h"

namespace fs = std::filesystem;

namespace {

constexpr char STUB[] = "stub";

bool is_within(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

// Every folder from the drive's root down to `path`, and `path` itself.
void add_with_ancestors(const std::string& path, std::set<std::string>& paths) {
    for (fs::path p = path; p.string().size() > fuzz_drives().size(); p = p.parent_path()) paths.insert(p.string());
}

// Where Windows takes `component` from the folder `walked`: an absolute path is its own, one
// that begins with a separator lies on walked's drive, "X:name" in walked when that is on drive
// X and in X's root otherwise, anything else in walked.
std::string step(const std::string& walked, const std::string& component) {
    if (is_absolute_path(component.c_str())) return component;
    if (is_path_separator(component[0])) return walked.substr(0, 2) + component;
    bool names_drive = component.size() >= 2 && isalpha(static_cast<unsigned char>(component[0])) && component[1] == ':';
    if (!names_drive) return walked + "\\" + component;
    bool on_that_drive =
        toupper(static_cast<unsigned char>(walked[0])) == toupper(static_cast<unsigned char>(component[0]));
    return (on_that_drive ? walked : component.substr(0, 2)) + "\\" + component.substr(2);
}

// What the installation may make besides install_dir's contents: the folders on install_dir's
// way as its components name them, from the current directory on, and the shortcuts of the
// table with their folders. Only a backslash ends a component; one with forward slashes in it
// goes to the system whole, which reads it as a path of its own.
std::set<std::string> allowed_outside(const char* install_dir) {
    std::set<std::string> allowed;
    char start[CURRENT_PATH_BUFFER_SIZE];
    if (!current_directory(start, sizeof start)) fuzz_fail("the installation started on no drive");
    // Without its backslash: "C:" for the root.
    std::string walked = start, component;
    if (walked.back() == '\\') walked.pop_back();
    for (const char* c = install_dir;; ++c) {
        if (*c != '\\' && *c != '\0') {
            component += *c;
            continue;
        }
        // A component that ends with a colon stands for its first two characters and a
        // backslash: "X:" is drive X's root.
        if (component.size() >= 2 && component.back() == ':') walked = step(walked, component.substr(0, 2) + "\\");
        else if (!component.empty()) walked = step(walked, component);
        add_with_ancestors(host_path((walked + "\\").c_str()), allowed);
        if (*c == '\0') break;
        component.clear();
    }
    const char* link;
    for (int32_t i = 0; i < installer.head.shortcut_count; ++i)
        if (expand_link_path(installer.head.shortcut_table[i].link_path, link) == LINK_EXPANDED)
            add_with_ancestors(host_path(link), allowed);
    return allowed;
}

std::set<std::string> logged_paths(int kind) {
    std::set<std::string> paths;
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next)
        if (entry->kind == kind) paths.insert(host_path(entry->path));
    return paths;
}

constexpr char VICTIM[] = "C/Windows/System32/victim";

// What a user may have prepared before an administrator installs.
void plant_hostile_folders() {
    const std::string& drives = fuzz_drives();
    fs::create_directories(drives + "/" + VICTIM);
    write_whole_file(drives + "/" + VICTIM + "/victim.dll", "original");
    fs::create_directory_symlink(drives + "/" + VICTIM, drives + "/C/Junction");
    fs::create_directories(drives + "/C/Theirs");
    host.folders_of_others.insert(drives + "/C/Theirs");
}

// Everything on the drives, links not followed.
std::set<std::string> everything_on_the_drives() {
    std::set<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fuzz_drives()))
        paths.insert(entry.path().string());
    return paths;
}

void check_hostile_folders() {
    std::string victim = fuzz_drives() + "/" + VICTIM;
    std::set<std::string> inside;
    for (const fs::directory_entry& entry : fs::directory_iterator(victim)) inside.insert(entry.path().string());
    if (inside != std::set<std::string>{victim + "/victim.dll"}) fuzz_fail("made something through the link");
    std::ifstream original(victim + "/victim.dll");
    std::string text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    if (text != "original") fuzz_fail("wrote through the link");
    const char* folder = installed_folder();
    if (installer.outcome.install_dir_problem == INSTALL_DIR_USED &&
        same_path_without_case(folder, strlen(folder), "C:\\Theirs\\", 10))
        fuzz_fail("installed into a folder of another user");
}

void check_what_was_made(const std::set<std::string>& allowed, const std::set<std::string>& before) {
    std::set<std::string> roots = logged_paths(LOG_INSTALL_ROOT);
    std::string root = roots.empty() ? "" : *roots.begin();
    std::set<std::string> files = logged_paths(LOG_FILE), directories = logged_paths(LOG_DIRECTORY);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fuzz_drives())) {
        std::string path = entry.path().string();
        bool is_directory = entry.is_directory();
        // The way to install_dir and the table's shortcuts may be anywhere, install_dir included.
        if (allowed.contains(path) || before.contains(path)) continue;
        if (root.empty() || !is_within(path, root)) fuzz_fail("made outside install_dir: " + path);
        std::string name = entry.path().filename().string();
        bool unlogged_by_design = path == root || path == root + "/__uninst.dat" || name == "__uninst.exe";
        if (!unlogged_by_design && !(is_directory ? directories : files).contains(path))
            fuzz_fail("made but not in the uninstall log: " + path);
    }
    // And the other way round: what the log says the walk made is there, as a file or a
    // directory: not a device, not nothing. (A shortcut may be logged and fail to save.)
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next) {
        HostPath made = resolve_host_path(entry->path);
        if (made.is_device) fuzz_fail(std::string("logged, but a device: ") + entry->path);
        // A shortcut is logged before it is saved, and the save may fail (its path may be a
        // folder, install_dir itself among them): only the walk's files must be there.
        // A file that could not be opened is logged too, and counted as failed.
        bool is_shortcut = allowed.contains(made.path);
        if (entry->kind == LOG_FILE && is_within(made.path, root) && !is_shortcut && !fs::is_regular_file(made.path) &&
            installer.outcome.files_failed == 0)
            fuzz_fail(std::string("logged but neither made as a file nor counted as failed: ") + entry->path);
        if (entry->kind == LOG_DIRECTORY && !fs::is_directory(made.path))
            fuzz_fail(std::string("logged but not made as a directory: ") + entry->path);
    }
}

// The folders above each shortcut's link folder, which the walk to it makes and the log leaves
// out by design: the uninstaller removes the link folder only.
std::set<std::string> folders_above_link_folders() {
    std::set<std::string> folders;
    const char* link;
    for (int32_t i = 0; i < installer.head.shortcut_count; ++i)
        if (expand_link_path(installer.head.shortcut_table[i].link_path, link) == LINK_EXPANDED)
            add_with_ancestors(fs::path(host_path(link)).parent_path().parent_path().string(), folders);
    return folders;
}

// Fails unless the journal on disk names `made` (a host path), once the installation folder is
// prepared: the folders on the way to it come before the journal can, inside it.
void check_journal_names(const std::string& made, const std::set<std::string>& unjournaled_by_design) {
    std::string folder = installed_folder();
    std::string name = fs::path(made).filename().string();
    if (folder.empty() || unjournaled_by_design.contains(made) || name == UNINSTALLER_NAME ||
        made == host_path((folder + UNINSTALL_JOURNAL_NAME).c_str()) ||
        made == host_path((folder + UNINSTALL_LOG_NAME).c_str()))
        return;
    std::ifstream file(host_path((folder + UNINSTALL_JOURNAL_NAME).c_str()), std::ios::binary);
    std::string journal((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(journal.data());
    size_t position = 0;
    LogFileEntry entry;
    while (read_log_entry(bytes, journal.size(), position, entry) == LOG_ENTRY_READ)
        if (resolve_host_path(std::string(entry.path, entry.length).c_str()).path == made) return;
    fuzz_fail("made before the journal named it: " + made);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string stream = fuzz_package_stream(data, size);
    PackageVerdict verdict = judge_package(stream);

    start_fuzz_drives();
    plant_hostile_folders();
    std::set<std::string> before = everything_on_the_drives();
    recorded_ui = {};
    std::string setup = fuzz_scratch() + "/setup.exe";
    write_whole_file(setup, std::string(STUB) + std::string(4, '\0') + stream);
    PackageOpenResult opened = open_installer(setup.c_str(), sizeof STUB - 1);
    if (opened != PACKAGE_OPENED) {
        if (verdict == VERDICT_SOUND) fuzz_fail("a sound package was not opened");
        reset_installer();
        return 0;
    }

    fs::path started_in = fs::current_path();
    std::set<std::string> unjournaled_by_design = folders_above_link_folders();
    host.before_making = [&](const std::string& made) { check_journal_names(made, unjournaled_by_design); };
    run_installation();
    host.before_making = nullptr;
    // Resolved where the installation started, once the folders it made are there: Windows takes
    // a name for an existing entry that differs only in case.
    fs::current_path(started_in);
    std::set<std::string> allowed = allowed_outside(installer.head.header.install_dir);
    const InstallOutcome& outcome = installer.outcome;
    if (!installer.install_finished) fuzz_fail("the installation did not finish");
    if (verdict == VERDICT_DAMAGED && !outcome.package_damaged && outcome.install_dir_problem == INSTALL_DIR_USED)
        fuzz_fail("a damaged package was installed as if it were sound");
    if (verdict == VERDICT_SOUND && outcome.package_damaged) fuzz_fail("a sound package was called damaged");
    check_what_was_made(allowed, before);
    check_hostile_folders();
    reset_installer();
    return 0;
}
