// The installation sequence: install_dir, the record walk, the shortcuts, the uninstall log.
#pragma once

#include <cstdint>

constexpr uint32_t CURRENT_PATH_BUFFER_SIZE = 16384;
constexpr uint32_t DIR_COMPONENT_BUFFER_SIZE = 1024;
constexpr uint32_t EXTRACT_CHUNK_SIZE = 32768;

// Installs the open package. It always runs to its end, enables the button as "Completed" and
// sets install_finished; what went wrong on the way is in installer.outcome.
void run_installation();

// Gives install_dir its trailing backslash, creates and enters the directory chain, and logs
// the folder by the absolute path the system reports for it. False when the directory cannot be made or entered, or is too long for the current
// path (CURRENT_PATH_BUFFER_SIZE with its backslash and terminator); nothing is made then.
bool prepare_install_dir();

enum ExtractResult {
    EXTRACT_WRITTEN,      // created and every byte written
    EXTRACT_INCOMPLETE,   // created, but a write failed
    EXTRACT_NOT_CREATED,  // could not be opened; its data was consumed all the same
};

// Writes the next `size` bytes of the package into the file `name` in the current directory,
// in chunks of EXTRACT_CHUNK_SIZE with a progress redraw after each.
ExtractResult extract_file(uint32_t size, const char* name);

// Provided by the user interface (ui/ in the stub, a recorder in the unit tests).
void draw_progress();
void enable_completed_button();
