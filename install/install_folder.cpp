#include "install/install_folder.h"

#include <cstdlib>
#include <cstring>

#include "install/installation.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

char install_root[CURRENT_PATH_BUFFER_SIZE];
const char* logged_root = "";

// Reads the process's current directory into `path` (CURRENT_PATH_BUFFER_SIZE bytes) with a
// trailing backslash, which the system gives a drive's root only.
bool read_current_directory(char* path, size_t& length) {
    if (!current_directory(path, CURRENT_PATH_BUFFER_SIZE - 1)) return false;
    length = strlen(path);
    if (length == 0 || path[length - 1] != '\\') path[length++] = '\\';
    path[length] = '\0';
    return true;
}

// Whether `install_dir`, read as a whole path as Windows reads it, names install_root.
bool names_install_root(const char* install_dir) {
    char read[CURRENT_PATH_BUFFER_SIZE];
    size_t length = strlen(install_dir);
    memcpy(read, install_dir, length + 1);
    return is_absolute_path(read) && read_as_windows(read, length) &&
           same_path_without_case(read, length, install_root, strlen(install_root));
}

// Whether the drive that install_dir names, or the current one, has room for the package's
// files. An answer the system cannot give lets the installation try.
bool has_room(const char* install_dir) {
    const char root[] = {install_dir[0], ':', '\\', '\0'};
    uint64_t free_bytes;
    if (!free_disk_space(is_absolute_path(install_dir) ? root : ".", free_bytes)) return true;
    installer.outcome.space_needed = installer.package_total;
    installer.outcome.space_free = free_bytes;
    return free_bytes >= installer.package_total;
}

// Enters `component` of install_dir from the current directory, creating it where it is missing
// as a folder only administrators can change, and then checks that nothing on the way to it is a
// link: a junction planted on the way, before or meanwhile, would lead the files anywhere.
InstallDirProblem enter_component(const char* component, bool& existed) {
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

}  // namespace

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
    if (!has_room(install_dir)) return INSTALL_DIR_TOO_SMALL;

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
            InstallDirProblem problem = enter_component(component, existed);
            if (problem != INSTALL_DIR_USED) return problem;
        }
        component_length = 0;
    }
    // A folder that was there before may hold what its owner put there, and its owner may change
    // what the installation puts there; only a trusted owner's is used.
    if (existed && !current_directory_owned_by_trusted()) return INSTALL_DIR_OF_ANOTHER;
    size_t root_length;
    if (!read_current_directory(install_root, root_length)) return INSTALL_DIR_UNREACHABLE;
    logged_root = names_install_root(install_dir) ? install_dir : install_root;
    installer.outcome.install_dir_made = !existed;
    return INSTALL_DIR_USED;
}

const char* installed_folder() { return install_root; }

const char* root_entry() { return logged_root; }

bool stands_in(const char* below, size_t below_length) {
    char actual[CURRENT_PATH_BUFFER_SIZE];
    size_t actual_length;
    size_t root_length = strlen(install_root);
    return read_current_directory(actual, actual_length) && actual_length == root_length + below_length &&
           same_path_without_case(actual, root_length, install_root, root_length) &&
           same_path_without_case(actual + root_length, below_length, below, below_length);
}
