// The installation sequence: install_dir, the record walk, the shortcuts, the uninstall log.
#pragma once

#include <cstdint>

constexpr uint32_t CURRENT_PATH_BUFFER_SIZE = 16384;
constexpr uint32_t DIR_COMPONENT_BUFFER_SIZE = 1024;
constexpr uint32_t EXTRACT_CHUNK_SIZE = 32768;

// Installs the open package. It always runs to its end, enables the button as "Completed" and
// sets install_finished; what went wrong on the way is in installer.outcome.
void run_installation();

// The installation folder as the system names it once entered, with its trailing backslash;
// empty before run_installation, or when it could not be entered.
const char* installed_folder();
