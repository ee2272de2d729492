#include "install/installation.h"

#include <cstdlib>
#include <cstring>

#include "install/failures.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "install/registration.h"
#include "install/shortcuts.h"
#include "package/records.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

// install_dir as the system reports it once it has been entered, with a trailing backslash:
// where the walk starts and the finish returns, what the registration names.
char install_root[CURRENT_PATH_BUFFER_SIZE];
// The directory the records have reached, always ending with a backslash; the prefix of the
// paths in the uninstall log. It starts as the log's root entry: install_dir as it is spelt
// when it is absolute, install_root when it is not (a relative folder names nothing that an
// uninstaller could find).
char current_path[CURRENT_PATH_BUFFER_SIZE];
size_t current_path_length;
size_t root_entry_length;  // of current_path's start, the root entry
unsigned char chunk[EXTRACT_CHUNK_SIZE];

struct RecordWalk {
    uint32_t depth;       // directories entered below install_dir
    uint32_t skip_depth;  // > 0 inside a directory that could not be entered
    bool stop;            // the data cannot be trusted any further
};

// Reads the process's current directory into `path` (CURRENT_PATH_BUFFER_SIZE bytes) with a
// trailing backslash, which the system gives a drive's root only.
bool read_current_directory(char* path, size_t& length) {
    if (!current_directory(path, CURRENT_PATH_BUFFER_SIZE - 1)) return false;
    length = strlen(path);
    if (length == 0 || path[length - 1] != '\\') path[length++] = '\\';
    path[length] = '\0';
    return true;
}

// Whether the process stands in install_root followed by `below`, the names the records entered
// (each with its backslash), compared as Windows compares names. The name rule keeps records to
// plain names; this catches whatever it did not foresee, before anything is written in the
// wrong place.
bool stands_in(const char* below, size_t below_length) {
    char actual[CURRENT_PATH_BUFFER_SIZE];
    size_t actual_length;
    size_t root_length = strlen(install_root);
    return read_current_directory(actual, actual_length) && actual_length == root_length + below_length &&
           same_path_without_case(actual, root_length, install_root, root_length) &&
           same_path_without_case(actual + root_length, below_length, below, below_length);
}

bool stands_where_the_walk_is() {
    return stands_in(current_path + root_entry_length, current_path_length - root_entry_length);
}

void mark_damaged(RecordWalk& walk) {
    installer.outcome.package_damaged = true;
    walk.stop = true;
}

// Copies `size` bytes of file data from the package to `file`, or only consumes them when
// `file` is null. False when a write failed.
bool copy_file_data(uint32_t size, FILE* file) {
    bool written = true;
    for (uint32_t done = 0; done < size;) {
        uint32_t length = size - done < EXTRACT_CHUNK_SIZE ? size - done : EXTRACT_CHUNK_SIZE;
        uint32_t delivered = read_package_bytes(installer.package, chunk, length);
        if (file && fwrite(chunk, 1, delivered, file) != delivered) written = false;
        if (delivered < length) {
            // The stream has ended or broken: nothing more will arrive, and the file keeps
            // what did. The rest still counts, so that the bar moves on in one step.
            installer.bytes_done += size - done;
            draw_progress();
            break;
        }
        done += length;
        installer.bytes_done += length;
        draw_progress();
    }
    return written;
}

enum ExtractResult {
    EXTRACT_WRITTEN,      // created and every byte written
    EXTRACT_INCOMPLETE,   // created, but a write failed
    EXTRACT_NOT_CREATED,  // could not be opened; its data was consumed all the same
};

// Writes the next `size` bytes of the package into the file `name` in the current directory,
// in chunks of EXTRACT_CHUNK_SIZE with a progress redraw after each.
ExtractResult extract_file(uint32_t size, const char* name) {
    FILE* file = open_for_writing(name);
    bool written = copy_file_data(size, file);
    if (!file) return EXTRACT_NOT_CREATED;
    written = fclose(file) == 0 && written;
    return written ? EXTRACT_WRITTEN : EXTRACT_INCOMPLETE;
}

void file_record(RecordWalk& walk, uint32_t size, const char* name) {
    if (walk.skip_depth > 0) {
        copy_file_data(size, nullptr);
        note_failure(FAILED_FILE, current_path, nullptr, CAUSE_REFUSED);
        return;
    }
    ExtractResult result = extract_file(size, name);
    if (result != EXTRACT_WRITTEN) note_failure(FAILED_FILE, current_path, name, CAUSE_REFUSED);
    // The uninstaller is part of the installation but not of what it removes. A file that could
    // not be opened is logged all the same: one held open by the running product stays the
    // uninstaller's to remove.
    bool is_uninstaller = strcmp(name, UNINSTALLER_NAME) == 0;
    if (!is_uninstaller) log_add(LOG_FILE, current_path, name);
    if (is_uninstaller && walk.depth == 0 && result == EXTRACT_WRITTEN && !installer.package.incomplete)
        installer.outcome.uninstaller_extracted = true;
}

void directory_record(RecordWalk& walk, const char* name) {
    size_t name_length = strlen(name);
    if (walk.skip_depth > 0) {
        ++walk.skip_depth;
        note_failure(FAILED_DIRECTORY, current_path, nullptr, CAUSE_REFUSED);
    } else if (current_path_length + name_length + 1 >= CURRENT_PATH_BUFFER_SIZE || !enter_new_directory(name)) {
        // Its records are skipped rather than written into the directory we are in.
        walk.skip_depth = 1;
        note_failure(FAILED_DIRECTORY, current_path, name, CAUSE_REFUSED);
    } else {
        memcpy(current_path + current_path_length, name, name_length);
        current_path_length += name_length;
        current_path[current_path_length++] = '\\';
        current_path[current_path_length] = '\0';
        ++walk.depth;
        if (!stands_where_the_walk_is()) {
            mark_damaged(walk);
        } else {
            // Logged without the trailing backslash.
            current_path[current_path_length - 1] = '\0';
            log_add(LOG_DIRECTORY, current_path, "");
            current_path[current_path_length - 1] = '\\';
        }
    }
}

void parent_record(RecordWalk& walk) {
    if (walk.skip_depth > 0) {
        --walk.skip_depth;
        return;
    }
    // A parent record above install_dir would lead the files that follow out of it.
    if (walk.depth == 0) {
        mark_damaged(walk);
        return;
    }
    --walk.depth;
    do {
        --current_path_length;
    } while (current_path_length > 0 && current_path[current_path_length - 1] != '\\');
    current_path[current_path_length] = '\0';
    if (!change_directory("..") || !stands_where_the_walk_is()) mark_damaged(walk);
}

// Unpacks the records below install_dir, where the process stands.
void walk_records() {

    RecordWalk walk{};
    PackageRecord record;
    while (!walk.stop) {
        RecordRead read = read_package_record(installer.package, record);
        if (read == RECORD_READ) {
            switch (record.kind) {
            case RECORD_FILE: file_record(walk, record.size, record.name); break;
            case RECORD_DIRECTORY: directory_record(walk, record.name); break;
            case RECORD_PARENT: parent_record(walk); break;
            default: break;  // a record without meaning, one byte long
            }
        } else if (read != RECORDS_ENDED) {
            mark_damaged(walk);  // the data cannot be trusted any further
        }
        free(record.name);
        if (read != RECORD_READ) break;
    }
}

void make_shortcuts() {
    for (int32_t i = 0; i < installer.shortcut_count; ++i) {
        const ShortcutEntry& entry = installer.shortcut_table[i];
        const char* link;
        switch (expand_link_path(entry.link_path, link)) {
        case LINK_EXPANDED:
            if (!create_shortcut(entry.target_path, link, entry.working_dir, entry.arguments, entry.description))
                note_failure(FAILED_SHORTCUT, "", link, CAUSE_REFUSED);
            break;
        case LINK_FOLDER_MISSING: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_SHELL_FOLDER_MISSING); break;
        case LINK_FOLDER_REFUSED: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_SHELL_FOLDER_REFUSED); break;
        case LINK_PATH_TOO_LONG: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_REFUSED); break;
        }
    }
}

void register_installation() {
    const PackageHeader& header = installer.header;
    size_t length = strlen(install_root);
    char* uninstaller_path = static_cast<char*>(malloc(length + sizeof UNINSTALLER_NAME));
    if (uninstaller_path) {
        memcpy(uninstaller_path, install_root, length);
        memcpy(uninstaller_path + length, UNINSTALLER_NAME, sizeof UNINSTALLER_NAME);
    }
    installer.outcome.registration_failed =
        !uninstaller_path ||
        !register_uninstall(header.product_name, uninstaller_path, header.web_address, header.publisher);
    free(uninstaller_path);
}

// Whether `install_dir` (with its trailing backslash), read as a whole path as Windows reads it,
// names install_root: then the log may spell the folder as the package does. A relative one
// names nothing that an uninstaller could find; one whose components the walk took otherwise
// than the whole path reads ("C:\\Programs\\/Orbit" went to C:\\Orbit, "C:\\A\\..\\B") would make
// the log name other places than those made.
bool names_install_root(const char* install_dir) {
    char read[CURRENT_PATH_BUFFER_SIZE];
    size_t length = strlen(install_dir);
    memcpy(read, install_dir, length + 1);
    return is_absolute_path(read) && read_as_windows(read, length) &&
           same_path_without_case(read, length, install_root, strlen(install_root));
}

// Enters `component` of install_dir from the current directory, creating it where it is missing
// as a folder only administrators can change, and then checks that nothing on the way to it is a
// link: a junction planted on the way, before or meanwhile, would lead the files anywhere.
InstallDirProblem enter_install_dir_component(const char* component, bool& existed) {
    char path[CURRENT_PATH_BUFFER_SIZE];
    if (!full_path(component, path, sizeof path)) return INSTALL_DIR_UNREACHABLE;
    existed = change_directory(component);
    if (!existed && !(make_protected_directory(component) && change_directory(component)))
        return INSTALL_DIR_UNREACHABLE;
    switch (look_along(path)) {
    case WAY_PLAIN: return INSTALL_DIR_USED;
    case WAY_THROUGH_LINK: return INSTALL_DIR_THROUGH_LINK;
    case WAY_MISSING:
    case WAY_UNREADABLE: break;
    }
    return INSTALL_DIR_UNREACHABLE;
}

// Gives install_dir its trailing backslash, creates and enters the directory chain, reads the
// folder back from the system as install_root and logs the root entry. A problem when the
// directory cannot be made or entered, lies behind a link, exists but belongs to another user,
// or is too long for the current path (CURRENT_PATH_BUFFER_SIZE with its backslash and
// terminator); nothing is made then but the folders on its way.
InstallDirProblem prepare_install_dir() {
    char*& install_dir = installer.header.install_dir;
    size_t length = strlen(install_dir);
    // The walk's current path starts as install_dir with its backslash: a longer one cannot be
    // installed, and nothing is made for it.
    if (length + 1 >= CURRENT_PATH_BUFFER_SIZE) return INSTALL_DIR_UNREACHABLE;
    if (length == 0 || install_dir[length - 1] != '\\') {
        char* widened = static_cast<char*>(malloc(length + 2));
        if (!widened) return INSTALL_DIR_UNREACHABLE;
        memcpy(widened, install_dir, length);
        memcpy(widened + length, "\\", 2);
        free(install_dir);
        install_dir = widened;
    }

    // Each component is entered relative to the one before; the trailing backslash makes the
    // last one count. A component that ends with a colon is a drive: its root is entered. Only a
    // backslash ends a component: one that holds forward slashes ("C:/Orbit/Editor") goes to the
    // system whole, which reads it as a path of its own.
    char component[DIR_COMPONENT_BUFFER_SIZE];
    size_t component_length = 0;
    bool existed = true;  // the folder the process stands in
    for (const char* c = install_dir; *c; ++c) {
        if (*c != '\\') {
            if (component_length + 1 >= DIR_COMPONENT_BUFFER_SIZE) return INSTALL_DIR_UNREACHABLE;
            component[component_length++] = *c;
            continue;
        }
        component[component_length] = '\0';
        if (component_length > 0 && component[component_length - 1] == ':') {
            const char root[] = {component[0], component[1], '\\', '\0'};
            if (!change_directory(root)) return INSTALL_DIR_UNREACHABLE;
            existed = true;
        } else if (component_length > 0) {
            InstallDirProblem problem = enter_install_dir_component(component, existed);
            if (problem != INSTALL_DIR_USED) return problem;
        }
        component_length = 0;
    }
    // A folder that was there before may hold what its owner put there, and its owner may change
    // what the installation puts there; only a trusted owner's is used.
    if (existed && !current_directory_owned_by_trusted()) return INSTALL_DIR_OF_ANOTHER;
    // The folder as the system names it: where the walk is compared against and returns to.
    size_t root_length;
    if (!read_current_directory(install_root, root_length)) return INSTALL_DIR_UNREACHABLE;
    const char* root_entry = names_install_root(install_dir) ? install_dir : install_root;
    root_entry_length = strlen(root_entry);
    memcpy(current_path, root_entry, root_entry_length + 1);
    current_path_length = root_entry_length;
    log_add(LOG_INSTALL_ROOT, "", root_entry);
    return INSTALL_DIR_USED;
}

}  // namespace

void run_installation() {
    InstallOutcome& outcome = installer.outcome;
    outcome.install_dir_problem = prepare_install_dir();
    bool in_install_dir = false;
    if (outcome.install_dir_problem == INSTALL_DIR_USED) {
        walk_records();
        make_shortcuts();
        if (outcome.uninstaller_extracted) register_installation();
        // Back by the absolute path, not by climbing: where the walk ended is not trusted.
        in_install_dir = change_directory(install_root) && stands_in("", 0);
    }

    char* install_dir = installer.header.install_dir;
    size_t length = strlen(install_dir);
    if (length > 0 && install_dir[length - 1] == '\\') install_dir[length - 1] = '\0';
    // Written nowhere but in install_dir: elsewhere it would name a stranger's files.
    if (outcome.install_dir_problem == INSTALL_DIR_USED && !(in_install_dir && write_uninstall_log(UNINSTALL_LOG_NAME)))
        note_failure(FAILED_FILE, install_root, UNINSTALL_LOG_NAME, CAUSE_REFUSED);

    enable_completed_button();
    installer.install_finished = true;
}

const char* installed_folder() { return install_root; }
