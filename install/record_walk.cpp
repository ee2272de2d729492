#include "install/record_walk.h"

#include <cstdlib>
#include <cstring>

#include "install/failures.h"
#include "install/install_folder.h"
#include "install/installation.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "install/journal.h"
#include "package/records.h"
#include "platform/platform.h"

namespace {

// The directory the records have reached, always ending with a backslash; the prefix of the
// paths in the uninstall log. It starts as the log's root entry.
char current_path[CURRENT_PATH_BUFFER_SIZE];
size_t current_path_length;
size_t root_entry_length;  // of current_path's start, the root entry
unsigned char chunk[EXTRACT_CHUNK_SIZE];

struct RecordWalk {
    uint32_t depth;       // directories entered below install_dir
    uint32_t skip_depth;  // > 0 inside a directory that could not be entered
    bool stop;            // the data cannot be trusted any further, or the user cancelled
};

// Whether the process stands where the walk says. The name rule keeps records to plain names;
// this catches whatever it did not foresee, before anything is written in the wrong place.
bool stands_where_the_walk_is() {
    return stands_in(current_path + root_entry_length, current_path_length - root_entry_length);
}

void mark_damaged(RecordWalk& walk) {
    installer.outcome.package_damaged = true;
    walk.stop = true;
}

// Lets the window answer; true, and the walk stops, once the user has cancelled.
bool cancelled(RecordWalk& walk) {
    if (!installer.outcome.cancelled) installer.outcome.cancelled = cancel_requested();
    walk.stop = walk.stop || installer.outcome.cancelled;
    return installer.outcome.cancelled;
}

// Copies `size` bytes of file data from the package to `file`, or only consumes them when
// `file` is null, in chunks of EXTRACT_CHUNK_SIZE with a progress redraw after each. A write
// that fails is not tried again: the file is cut short. False when a write failed.
bool copy_file_data(RecordWalk& walk, uint32_t size, FILE* file) {
    bool written = true;
    for (uint32_t done = 0; done < size;) {
        uint32_t length = size - done < EXTRACT_CHUNK_SIZE ? size - done : EXTRACT_CHUNK_SIZE;
        uint32_t delivered = read_package_bytes(installer.package, chunk, length);
        if (file && written && fwrite(chunk, 1, delivered, file) != delivered) written = false;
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
        if (cancelled(walk)) break;
    }
    return written;
}

FailureCause cause_of(SystemError error) {
    switch (error) {
    case SYSTEM_ERROR_IN_USE: return CAUSE_IN_USE;
    case SYSTEM_ERROR_ACCESS_DENIED: return CAUSE_ACCESS_DENIED;
    case SYSTEM_ERROR_DISK_FULL: return CAUSE_DISK_FULL;
    case SYSTEM_ERROR_OTHER: break;
    }
    return CAUSE_REFUSED;
}

// Writes the next `size` bytes of the package into the file `name` in the current directory.
// A file cut short is removed: half a program is worse than none. False, with the cause, when
// it could not be opened or written whole.
bool extract_file(RecordWalk& walk, uint32_t size, const char* name, FailureCause& cause) {
    FILE* file = open_for_writing(name);
    if (!file) cause = cause_of(last_system_error());
    bool written = copy_file_data(walk, size, file);
    if (!written) cause = cause_of(last_system_error());
    if (!file) return false;
    if (fclose(file) != 0 && written) {
        cause = cause_of(last_system_error());
        written = false;
    }
    if (!written) delete_file(name);
    return written;
}

void file_record(RecordWalk& walk, uint32_t size, const char* name) {
    if (walk.skip_depth > 0) {
        copy_file_data(walk, size, nullptr);
        note_failure(FAILED_FILE, current_path, nullptr, CAUSE_REFUSED);
        return;
    }
    // The uninstaller is part of the installation but not of what it removes.
    bool is_uninstaller = strcmp(name, UNINSTALLER_NAME) == 0;
    if (!is_uninstaller) journal_add(LOG_FILE, current_path, name);
    bool existed = entry_exists(name);
    FailureCause cause = CAUSE_REFUSED;
    bool written = extract_file(walk, size, name, cause);
    if (!written) note_failure(FAILED_FILE, current_path, name, cause);
    // A file that could not be opened is logged all the same: one held open by the running
    // product stays the uninstaller's to remove.
    if (!is_uninstaller) log_add(LOG_FILE, current_path, name, !existed);
    if (is_uninstaller && walk.depth == 0) {
        installer.outcome.uninstaller_made = !existed;
        installer.outcome.uninstaller_extracted = written && !installer.package.incomplete;
    }
}

void directory_record(RecordWalk& walk, const char* name) {
    size_t name_length = strlen(name);
    bool made = false;
    if (walk.skip_depth > 0) {
        ++walk.skip_depth;
        note_failure(FAILED_DIRECTORY, current_path, nullptr, CAUSE_REFUSED);
        return;
    }
    // Beyond the current path's buffer, or not made: its records are skipped rather than written
    // into the directory we are in.
    bool fits = current_path_length + name_length + 1 < CURRENT_PATH_BUFFER_SIZE;
    if (fits) journal_add(LOG_DIRECTORY, current_path, name);
    if (!fits || !enter_new_directory(name, made)) {
        walk.skip_depth = 1;
        note_failure(FAILED_DIRECTORY, current_path, name, fits ? cause_of(last_system_error()) : CAUSE_REFUSED);
        return;
    }
    memcpy(current_path + current_path_length, name, name_length);
    current_path_length += name_length;
    current_path[current_path_length++] = '\\';
    current_path[current_path_length] = '\0';
    ++walk.depth;
    if (!stands_where_the_walk_is()) {
        mark_damaged(walk);
        return;
    }
    // Logged without the trailing backslash.
    current_path[current_path_length - 1] = '\0';
    log_add(LOG_DIRECTORY, current_path, "", made);
    current_path[current_path_length - 1] = '\\';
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

}  // namespace

void walk_records() {
    root_entry_length = strlen(root_entry());
    memcpy(current_path, root_entry(), root_entry_length + 1);
    current_path_length = root_entry_length;

    RecordWalk walk{};
    PackageRecord record;
    while (!walk.stop && !cancelled(walk)) {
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
