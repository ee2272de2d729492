// The installation sequence: install_dir, the record walk, the shortcuts, the uninstall log.
#pragma once

#include <cstdint>

constexpr uint32_t CURRENT_PATH_BUFFER_SIZE = 16384;
constexpr uint32_t DIR_COMPONENT_BUFFER_SIZE = 1024;

// Installs the open package. It always runs to its end and sets install_finished; it enables the
// button as "Completed" unless the user cancelled, and then removes what it made. What went
// wrong on the way is in installer.outcome.
void run_installation();
